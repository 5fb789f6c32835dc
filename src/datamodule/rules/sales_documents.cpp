// Quotes, sales delivery notes, customer orders and carrier shipping notes:
// a new header takes its number from its counter and is never stored
// without one; deleting a header deletes its lines through their rules; a
// quote's reservations last until it becomes an order; a delivery line of
// an article that another has replaced moves to the substitute; a new
// order asks before making a customer card.

#include "datamodule/areas/repairs.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/line_calcs.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"
#include "datamodule/stock_ops.h"

#include "common/parameters.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QDate>

#include <functional>
#include <memory>

namespace {

using E = db::DatasetEvent;
using dm::Linea;

struct Numeracion {
    db::Dataset* cabecera;
    QString contador;
    QString campo;
    QString error;
    void (dm::AreaVentas::*alta)(db::Dataset&);
};

// The substitute at the end of the article's chain (replaced by one that
// was replaced in turn), or empty when the article has none.
QString sustitutoFinal(TDM& dm, const QString& articulo) {
    QString actual = articulo;
    QStringList vistos{articulo};
    for (;;) {
        const QString s = dm.Stock().Sustituto(actual);
        if (s.isEmpty() || vistos.contains(s)) break;
        vistos << s;
        actual = s;
    }
    return actual == articulo ? QString() : actual;
}

}  // namespace

int dm::BuscaTipoPrecio(db::Connection& conexion, const QString& Cliente) {
    db::Query q(conexion, "SELECT DISTRIBUIDOR, ES_GARANTIA FROM CLIENTES WHERE NOMBRE = :NOMBRE");
    q.setParam("NOMBRE", Cliente);
    q.execute();
    if (!q.next()) return 1;
    if (q.value(0).asBool()) return 3;
    return q.value(1).asBool() ? 2 : 1;
}

int dm::AreaVentas::BuscaTipoPrecio(const QString& Cliente) { return dm::BuscaTipoPrecio(DatabaseMAESTROS, Cliente); }

void dm::AreaVentas::TPresupuestosAfterInsert(db::Dataset& P) {
    int numero = -1;
    if (GetNumero("PRESUPUESTO VENTAS", numero)) {
        P["NUMERO"].setAsInt(numero);
        P["FECHA"].setAsDate(QDate::currentDate());
        P["TIPO_IVA"].setAsString(Parametros.TipoIVAFactura);
        P["TIPO_RE"].setAsString(Parametros.TipoREFactura);
    } else {
        ui::Messages::error("No puedo obtener Número de Presupuesto");
    }
    P["VALIDEZ"].setAsDate(QDate::currentDate().addDays(Parametros.PlazoPresupuestosVenta));
    P["SERIE_FACTURA"].setAsString(ParametrosUsuario.SerieVentas);
}

void dm::AreaVentas::TAlbVentasAfterInsert(db::Dataset& A) {
    int numero = -1;
    if (GetNumero("ALBARAN VENTAS", numero)) {
        A["ALBARAN"].setAsInt(numero);
        A["FECHA"].setAsDate(QDate::currentDate());
    } else {
        ui::Messages::error("No puedo obtener Número de Albarán");
    }
    A["SERIE_FACTURA"].setAsString(ParametrosUsuario.SerieVentas);
    A["ALMACEN"].setReadOnly(false);
    A["ALMACEN"].setAsString(ParametrosUsuario.Almacen);
    A["GRUPO_DE_VENTAS"].setAsString(Parametros.CuentaFactura);
    A["CODIGO_CONTABLE"].setAsString(Parametros.CuentaClienteFactura);
    A["FORMA_PAGO"].setAsString(Parametros.FormaDePagoFactura);
    A["TIPO_IVA"].setAsString(Parametros.TipoIVAFactura);
    A["TIPO_RE"].setAsString(Parametros.TipoREFactura);
    A["DESCUENTO"].setAsDouble(Parametros.DescuentoFactura);
    A["DPP"].setAsDouble(Parametros.DPPfactura);
}

void dm::AreaVentas::TPedClientesAfterInsert(db::Dataset& P) {
    int numero = -1;
    if (GetNumero("PEDIDO VENTAS", numero)) {
        P["PEDIDO"].setAsInt(numero);
        P["FECHA"].setAsDate(QDate::currentDate());
    } else {
        ui::Messages::error("No puedo obtener Número de Pedido");
    }
    P["SERIE_FACTURA"].setAsString(ParametrosUsuario.SerieVentas);
}

void dm::AreaVentas::TAlbSalidaAfterInsert(db::Dataset& A) {
    int numero = -1;
    if (!GetNumero("ALBARAN AGENCIA", numero)) {
        ui::Messages::error("No puedo obtener Número de Albarán de Agencia");
        return;
    }
    A["NUMERO"].setAsInt(numero);
    A["FECHA"].setAsDate(QDate::currentDate());
    A["CERRADO"].setAsString("N");
}

void dm::AreaVentas::RegistraBorradoAlbaran(int Albaran) {
    Hooks.RegistraIncidencia("AV", Albaran, "BORRADO ALBARAN DE VENTAS", true);
}

void dm::AreaVentas::InstalaReglasDocumentos() {
    // Numbers: given on insert; a header still without one tries its
    // counter again when saved, and is refused when there is none.
    const Numeracion numeraciones[] = {
        {TPresupuestos, "PRESUPUESTO VENTAS", "NUMERO", "No puedo obtener Número de Presupuesto",
         &AreaVentas::TPresupuestosAfterInsert},
        {TAlbVentas, "ALBARAN VENTAS", "ALBARAN", "No puedo obtener Número de Albarán",
         &AreaVentas::TAlbVentasAfterInsert},
        {TPedClientes, "PEDIDO VENTAS", "PEDIDO", "No puedo obtener Número de Pedido",
         &AreaVentas::TPedClientesAfterInsert},
        {TAlbSalida, "ALBARAN AGENCIA", "NUMERO", "No puedo obtener Número de Albarán de Agencia",
         &AreaVentas::TAlbSalidaAfterInsert},
    };
    for (const Numeracion& n : numeraciones) {
        n.cabecera->addHandler(E::AfterInsert, [this, n](db::Dataset& d) { (this->*n.alta)(d); });
        n.cabecera->addHandler(E::BeforePost, [this, n](db::Dataset& d) {
            if (d.state() != db::DatasetState::Insert || !dm::sinNumero(d[n.campo])) return;
            int numero = -1;
            if (!GetNumero(n.contador, numero)) throw db::Error(n.error);
            d[n.campo].setAsInt(numero);
            if (d["FECHA"].isNull()) d["FECHA"].setAsDate(QDate::currentDate());
        });
    }

    // Deleting a header: its lines first, through their rules, then the
    // incident, all in the deletion's change.
    auto incidencia = [this](const QString& doc, const QString& campo, const QString& texto) {
        return [this, doc, campo, texto](db::Dataset& c) {
            Hooks.RegistraIncidencia(doc, int(c[campo].asInt()), texto, true);
        };
    };
    dm::BorraConLineas(modulo, *TPresupuestos, *TLineasPresupuestos, {},
                       incidencia("PR", "NUMERO", "BORRADO PRESUPUESTO DE VENTAS"));
    dm::BorraConLineas(modulo, *TAlbVentas, *TLinAlbVentas, {},
                       [this](db::Dataset& c) { RegistraBorradoAlbaran(int(c["ALBARAN"].asInt())); });
    dm::BorraConLineas(modulo, *TPedClientes, *TLinPedClientes, {},
                       incidencia("PV", "PEDIDO", "BORRADO PEDIDO DE VENTAS"));
    dm::BorraConLineas(modulo, *TAlbSalida, *TLinAlbSalida, {}, {});

    // A quote's lines hold their units reserved until it becomes an order:
    // marking it converted (or not) moves them, in the header's save.
    auto reservas = std::make_shared<dm::CambioPendiente>(modulo);
    TPresupuestos->addHandler(E::BeforePost, [this, reservas](db::Dataset& P) {
        if (P.state() != db::DatasetState::Edit) return;
        const db::Value numero = P["NUMERO"].value();
        const bool ahora = P["FACTURADO"].asBool();
        const bool antes =
            db::Query::scalar(DatabaseMAESTROS, "SELECT FACTURADO FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = :N",
                              {{"N", numero}})
                .asBool();
        if (ahora == antes) return;
        dm::CambioDocumento& c = reservas->inicia();
        c.toca(P);
        reservas->ejecuta([&] { ReservasPresupuesto(numero, ahora ? -1 : 1); });
    });
    TPresupuestos->addHandler(E::PostError, [reservas](db::Dataset&) { reservas->anula(); });
    TPresupuestos->addHandler(E::AfterPost, [reservas](db::Dataset&) { reservas->confirma(); });

    // A new order for a customer not on file makes the card (the user is
    // told), and a new postcode is kept, in the order's save.
    auto pedido = std::make_shared<dm::CambioPendiente>(modulo);
    TPedClientes->addHandler(E::BeforePost, [this, pedido](db::Dataset& P) {
        dm::CambioDocumento& c = pedido->inicia();
        c.toca(P);
        pedido->ejecuta([&] {
            if (P.state() == db::DatasetState::Insert) FichaClienteDocumento(P, true);
            const QString distrito = P["DISTRITO"].asString().trimmed();
            if (distrito.isEmpty() ||
                dm::hayFila(DatabaseMAESTROS, "SELECT 1 FROM DISTRITOS_POSTALES WHERE DISTRITO = :DISTRITO",
                            {{"DISTRITO", distrito}}))
                return;
            DatabaseMAESTROS.execute(
                "INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES (:DISTRITO, :CIUDAD, :PROVINCIA)",
                {{"DISTRITO", distrito}, {"CIUDAD", P["CIUDAD"].value()}, {"PROVINCIA", P["PROVINCIA"].value()}});
        });
    });
    TPedClientes->addHandler(E::PostError, [pedido](db::Dataset&) { pedido->anula(); });
    TPedClientes->addHandler(E::AfterPost, [pedido](db::Dataset&) { pedido->confirma(); });

    // A quote or a delivery note naming a customer not on file offers the
    // card; the card made is stored with the document, or not at all.
    for (db::Dataset* cabecera : {TPresupuestos, TAlbVentas}) {
        auto ficha = std::make_shared<dm::CambioPendiente>(modulo);
        cabecera->addHandler(E::BeforePost, [this, ficha, cabecera](db::Dataset& D) {
            const QString nombre = D["NOMBRE"].asString();
            if (cabecera == TAlbVentas && nombre != nombre.trimmed()) D["NOMBRE"].setAsString(nombre.trimmed());
            // A save that fails keeps what the user typed.
            ficha->inicia().toca(D, dm::CambioDocumento::Edicion::Conserva);
            ficha->ejecuta([&] { FichaClienteDocumento(D); });
        });
        cabecera->addHandler(E::PostError, [ficha](db::Dataset&) { ficha->anula(); });
        cabecera->addHandler(E::AfterPost, [ficha](db::Dataset&) { ficha->confirma(); });
    }

    // A repair shipping note's remark may stay empty: the table wants a
    // value, an empty one will do.
    TAlbEnvio->addHandler(E::BeforePost, [](db::Dataset& A) {
        if (A["OBSERVACIONES"].isNull()) A["OBSERVACIONES"].setAsString("");
    });

    // A delivery line of an article replaced by another: the line stays
    // with 0 units and no amounts, and a line of the substitute takes its
    // units (its stock, the header's gross, the order's served units and
    // its fee line), all in the line's save.
    dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*TLinAlbVentas);
    if (!f) return;
    auto sustituida = std::make_shared<db::Value>();
    f->alGuardar = [this, f, sustituida](Linea& l) {
        if (l.esCanon() || l.numero("UNIDADES") == 0) return;
        const QString sustituto = sustitutoFinal(modulo, l.articulo());
        if (sustituto.isEmpty()) return;
        dm::CambioDocumento cambio(modulo);
        const db::Value id = l.valor("ID");
        const QHash<QString, db::Value> fila = dm::LeeFila(modulo, "LINEAS_ALBARANES", id);
        if (fila.isEmpty()) return;
        {
            Linea fuera(modulo, *TLinAlbVentas, TAlbVentas, -1, &fila, &cambio);
            f->efectos(fuera);
        }
        DatabaseMAESTROS.execute("UPDATE LINEAS_ALBARANES SET UNIDADES = 0, BRUTO = 0, IMPORTE = 0 WHERE ID = :ID",
                                 {{"ID", id}});

        db::Query a(DatabaseMAESTROS,
                    "SELECT DESCRIPCION_ARTICULO, PRECIO, PRECIO_GARANTIA, PRECIO_DISTRIBUIDOR, COSTE FROM ARTICULOS "
                    "WHERE CODIGO_ARTICULO = :C");
        a.setParam("C", sustituto);
        a.execute();
        const bool existe = a.next();
        const db::Row art = existe ? a.row() : db::Row();
        a.close();
        QHash<QString, db::Value> nueva = fila;
        nueva.remove("ID");
        for (const char* c : {"NSERIE", "SERIE_ULTIMA_FACTURA", "NUMERO_ULTIMA_FACTURA"}) nueva.remove(c);
        nueva["CODIGO_RECAMBIO"] = sustituto;
        if (existe) {
            const int tipo = BuscaTipoPrecio(l.deCabecera("NOMBRE").asString().trimmed());
            db::Value precio = art[1];
            if (tipo == 2 && !art[2].isNull()) precio = art[2];
            if (tipo == 3 && !art[3].isNull()) precio = art[3];
            nueva["DESCRIPCION"] = art[0];
            nueva["PRECIO"] = precio;
            nueva["COSTE"] = art[4];
        }
        const auto importe =
            dm::calc::importeLinea(sustituto, nueva.value("UNIDADES").asDouble(), nueva.value("PRECIO").asDouble(),
                                   nueva.value("DESCUENTO").asDouble());
        nueva["BRUTO"] = db::Value::money(importe ? importe->bruto : 0);
        nueva["IMPORTE"] = db::Value::money(importe ? importe->importe : 0);
        const db::Value nuevoId =
            dm::insertaFila(DatabaseMAESTROS, "LINEAS_ALBARANES", "LINEAS_ALBARANES_ID_GEN", nueva);
        const QHash<QString, db::Value> filaNueva = dm::LeeFila(modulo, "LINEAS_ALBARANES", nuevoId);
        Linea dentro(modulo, *TLinAlbVentas, TAlbVentas, 1, &filaNueva, &cambio);
        f->efectos(dentro);
        cambio.confirma();
        *sustituida = id;
    };
    // The lines show the replaced line's 0 units and the substitute's line.
    f->trasConfirmar = [sustituida](Linea& l) {
        const db::Value id = std::exchange(*sustituida, db::Value());
        if (id.isNull() || !l.lineas.isActive() || l.lineas.isEditing()) return;
        l.lineas.refresh();
        l.lineas.locate("ID", {id});
    };
}
