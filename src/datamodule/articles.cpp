// Running totals of an article and its prices with VAT. Each accumulator is
// one relative update on the article, so documents posted at the same time
// on several workstations never lose each other's amounts; an empty total
// counts as 0. A statement that waited on a row another workstation was
// changing runs again once that one is done.

#include "datamodule/areas/articles.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/stock_ops.h"
#include "datamodule/rules/line_families.h"

#include "core/utils/money.h"
#include "core/utils/tax.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"

// Keeps the running figures on the ARTICULOS rows and sets an article's cost and prices. The
// accumulators take a quantity and a Signo that multiplies it, so a call with -1 takes back what
// the same call with 1 booked; a code that matches no row changes nothing and raises no error.
// Prices go another way, through the TArticulos dataset, where the VAT-included prices are worked
// out again before the post and the new retail price is then passed on to the lines area.
void dm::OperacionesStock::ActualizaVentas(const QString& Codigo, double Unidades, double Ptas, int Signo) {
    dm::Reintenta([&] {
        // Run for its effect alone on every stored line: kept prepared, and
        // the count of rows it changed is never asked for.
        db::CachedQuery q(DatabaseMAESTROS,
                          "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + :UNIDADES, "
                          "VENTAS_PESETAS = COALESCE(VENTAS_PESETAS, 0) + :IMPORTE WHERE CODIGO_ARTICULO = :CODIGO");
        // Signo turns units and amount together: 3 units for 30 with Signo -1 lower the two totals
        // by 3 and 30.
        q->setParams({{"UNIDADES", Signo * Unidades}, {"IMPORTE", db::Value::money(Signo * Ptas)}, {"CODIGO", Codigo}});
        q->execute();
    });
}

// The amount is ignored: only the units count, whether or not the article has CONTROL_STOCK.
void dm::OperacionesStock::ActualizaCompras(const QString& Codigo, double Unidades, double /*Ptas*/, int Signo) {
    dm::Reintenta([&] {
        DatabaseMAESTROS.execute(
            "UPDATE ARTICULOS SET ACUMULADO_ENTRADAS = COALESCE(ACUMULADO_ENTRADAS, 0) + :UNIDADES "
            "WHERE CODIGO_ARTICULO = :CODIGO",
            {{"UNIDADES", Signo * Unidades}, {"CODIGO", Codigo}});
    });
}

// Adds to the same column as ActualizaCompras, but leaves articles without CONTROL_STOCK
// untouched.
void dm::OperacionesStock::ActualizaAcumuladoEtradas(const QString& Codigo, double Unidades, int Signo) {
    dm::Reintenta([&] {
        DatabaseMAESTROS.execute(
            "UPDATE ARTICULOS SET ACUMULADO_ENTRADAS = COALESCE(ACUMULADO_ENTRADAS, 0) + :UNIDADES "
            "WHERE CODIGO_ARTICULO = :CODIGO AND CONTROL_STOCK",
            {{"UNIDADES", Signo * Unidades}, {"CODIGO", Codigo}});
    });
}

// The statement subtracts, so Signo 1 lowers the units on order and -1 raises them. With 10
// ordered and 4 received, 6 are pending and Signo 1 takes off 6; with 12 received the pending
// units stop at 0 and the total stays as it was.
void dm::OperacionesStock::ActualizaEnPedido(const QString& Codigo, double Pedidas, double Recibidas, int Signo) {
    const double pendientes = Pedidas - Recibidas < 0 ? 0 : Pedidas - Recibidas;
    dm::Reintenta([&] {
        DatabaseMAESTROS.execute(
            "UPDATE ARTICULOS SET UNIDADES_EN_PEDIDO = COALESCE(UNIDADES_EN_PEDIDO, 0) - :UNIDADES "
            "WHERE CODIGO_ARTICULO = :CODIGO",
            {{"UNIDADES", Signo * pendientes}, {"CODIGO", Codigo}});
    });
}

void dm::OperacionesStock::ActualizaReservadas(const QString& Codigo, double Unidades, double Entregadas, int Signo) {
    dm::Reintenta([&] {
        DatabaseMAESTROS.execute(
            "UPDATE ARTICULOS SET UNIDADES_RESERVADAS = COALESCE(UNIDADES_RESERVADAS, 0) + :UNIDADES "
            "WHERE CODIGO_ARTICULO = :CODIGO",
            {{"UNIDADES", Signo * (Unidades - Entregadas)}, {"CODIGO", Codigo}});
    });
    // Apart from the update above because Reintenta runs its whole body again: in one body, a
    // conflict here would add the units twice. A date already present is kept.
    dm::Reintenta([&] {
        DatabaseMAESTROS.execute(
            "UPDATE ARTICULOS SET FECHA_ULTIMO_PEDIDO = :HOY WHERE CODIGO_ARTICULO = :CODIGO "
            "AND FECHA_ULTIMO_PEDIDO IS NULL",
            {{"HOY", QDate::currentDate()}, {"CODIGO", Codigo}});
    });
}

void dm::OperacionesStock::ActualizaStockSerie(const QString& Alma, const QString& Codigo, double Unidades, int Signo,
                                               const QString& /*serie*/) {
    ActualizaStock(Alma, Codigo, Unidades, Signo);
}

void dm::OperacionesStock::ActualizaStocksTotal(const QString&, double, int) {}

// A value of -1 leaves that price as it is, while 0 is stored as a real price. A failure cancels
// the edit and reaches the caller, and the lines are then not repriced.
void dm::AreaArticulos::ActualizaCosteyPrecio(const QString& Codigo, double Coste, double Precio,
                                              double Precio_Garantia, double Precio_Distribuidor) {
    // A window may have the articles open; it gets them back as it had them.
    const bool abierto = TArticulos->isActive();
    const db::Bookmark donde = abierto ? TArticulos->bookmark() : db::Bookmark();
    if (!abierto) TArticulos->open();
    try {
        if (TArticulos->findKey({Codigo})) {
            TArticulos->edit();
            auto pon = [this](const char* campo, double valor) {
                if (valor != -1) TArticulos->fieldByName(campo).setAsMoney(valor);
            };
            pon("COSTE", Coste);
            pon("PRECIO", Precio);
            pon("PRECIO_GARANTIA", Precio_Garantia);
            pon("PRECIO_DISTRIBUIDOR", Precio_Distribuidor);
            const double iva =
                utils::GetPorcentajeIVA(DatabaseMAESTROS, TArticulos->fieldByName("TIPO_IVA").asString());
            // A base of 100 with 21 percent VAT gives 100 * 1.21 = 121.
            auto conIva = [this, iva](const char* destino, const char* base) {
                TArticulos->fieldByName(destino).setAsMoney(
                    utils::Redondea(TArticulos->fieldByName(base).asDouble() * (1 + iva / 100)));
            };
            // These read the fields, not the arguments, so they must follow the assignments above;
            // a price left alone by -1 still gets its VAT-included figure at the article's current
            // rate.
            conIva("PRECIO_CON_IVA", "PRECIO");
            conIva("PRECIO_GARANTIA_IVA", "PRECIO_GARANTIA");
            conIva("PRECIO_CAMBIO_IVA", "PRECIO_CAMBIO");
            conIva("PRECIO_DISTRIBUIDOR_IVA", "PRECIO_DISTRIBUIDOR");
            TArticulos->post();
        }
    } catch (...) {
        // The failure may come before edit() or after it, hence the check.
        if (TArticulos->isEditing()) TArticulos->cancel();
        if (!abierto) TArticulos->close();
        throw;
    }
    if (abierto) TArticulos->gotoBookmark(donde);
    else TArticulos->close();
    if (Precio != -1) modulo.LineasStock().ActualizaPreciosPedidosPresupuestosNoEmitidos(Codigo, Precio);
}
