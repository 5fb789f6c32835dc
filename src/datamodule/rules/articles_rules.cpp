// Articles, their warehouse stock rows and shops; an article's cost and
// prices from its margins, family discounts and the quote recalculation
// that a new price brings.

#include "datamodule/areas/articles.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/stock_ops.h"

#include "common/parameters.h"
#include "core/utils/identifiers.h"
#include "core/utils/money.h"
#include "core/utils/tax.h"
#include "platform/db/query.h"

#include <utility>

namespace {

using E = db::DatasetEvent;

// The articles' figures (the total stock above all) as stored now, without
// disturbing an edit of the article or of its details.
void releeArticulo(TDM& dm) {
    // The three tests keep the reread to a current record that nobody is typing in. While the
    // article is in edit its total on screen may lag behind the stock rows; the refresh in the
    // article's AfterPost brings it up to date.
    db::Dataset* a = dm.TArticulos;
    if (a->isActive() && !a->isEditing() && !a->isEmpty()) a->refreshRecord();
}

// Whether the database gives a new article stock control (a new database's
// column default does): the new row takes it at once, so the card shows
// what the save will store.
bool controlStockPorDefecto(db::Connection& c) {
    // Firebird keeps the default's source text as it was declared, keyword included, so spaces are
    // collapsed and case is ignored: "default  true" matches, while "DEFAULT 1" or a column
    // without a default gives false.
    return db::Query::scalar(c,
                             "SELECT RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS "
                             "WHERE RDB$RELATION_NAME = 'ARTICULOS' AND RDB$FIELD_NAME = 'CONTROL_STOCK'")
               .asString()
               .simplified()
               .compare("DEFAULT TRUE", Qt::CaseInsensitive) == 0;
}

}  // namespace

// Keeps the price from before the edit, which AfterPost compares with the saved one to decide
// whether the new price must be passed on.
void dm::AreaArticulos::TArticulosBeforeEdit() { PrecioArticuloEditado = TArticulos->fieldByName("PRECIO").asDouble(); }

void dm::AreaArticulos::InstalaReglasArticulos() {
    TArticulos->addHandler(E::AfterInsert, [this](db::Dataset& a) {
        a.fieldByName("TIPO_IVA").setAsString(Parametros.TipoIVAFactura);
        // Without that default the field is left untouched, not set to false.
        if (controlStockPorDefecto(DatabaseMAESTROS)) a.fieldByName("CONTROL_STOCK").setAsBool(true);
    });
    TArticulos->addHandler(E::AfterOpen, [this](db::Dataset& a) {
        for (const char* campo : {"FECHA_ULTIMA_ENTRADA", "FECHA_ULTIMO_PEDIDO"})
            a.fieldByName(campo).setEditMask(utils::GetMascaraFecha());
        // The families dataset opens and closes with the articles.
        TFamilias->open();
    });
    TArticulos->addHandler(E::AfterClose, [this](db::Dataset&) { TFamilias->close(); });
    TArticulos->addHandler(E::BeforeEdit, [this](db::Dataset&) { TArticulosBeforeEdit(); });
    // The insert trigger gives every new article the general VAT type; the
    // one the card showed and the user kept is written back, and the
    // trigger works out the prices with VAT from it.
    TArticulos->addHandler(E::BeforePost, [this](db::Dataset& a) {
        // An edit leaves this string empty, and AfterPost takes a non-empty one as its sign that
        // the saved row was a new one with a VAT type to write back.
        TipoIVAInsertado =
            a.state() == db::DatasetState::Insert ? a.fieldByName("TIPO_IVA").asString().trimmed() : QString();
    });
    TArticulos->addHandler(E::AfterPost, [this](db::Dataset& a) {
        if (!TipoIVAInsertado.isEmpty()) {
            // The member is emptied before the UPDATE runs, so a statement that fails cannot leave
            // the type behind for a later save of another article.
            const QString tipo = std::exchange(TipoIVAInsertado, QString());
            // IS DISTINCT FROM also compares nulls, and a row that already has this type is not
            // updated at all.
            db::Query::exec(DatabaseMAESTROS,
                            "UPDATE ARTICULOS SET TIPO_IVA = :TIPO WHERE CODIGO_ARTICULO = :CODIGO "
                            "AND TIPO_IVA IS DISTINCT FROM :TIPO",
                            {{"TIPO", tipo}, {"CODIGO", a.fieldByName("CODIGO_ARTICULO").value()}});
        }
        const double precio = a.fieldByName("PRECIO").asDouble();
        // Only a changed price reaches the order and quote lines: 10.00 saved again as 10.00 does
        // nothing, 12.00 goes on with the article's code. The kept price is moved forward first,
        // so a repeated save at 12.00 does not pass it on twice.
        if (precio != PrecioArticuloEditado) {
            PrecioArticuloEditado = precio;
            modulo.LineasStock().ActualizaPreciosPedidosPresupuestosNoEmitidos(
                a.fieldByName("CODIGO_ARTICULO").asString(), precio);
        }
        if (TEquivalentes->isActive() && !TEquivalentes->isEditing()) TEquivalentes->refresh();
        // Comes last because the VAT type was written by a direct statement, past the dataset;
        // without this reread the card would keep the figures from before it.
        a.refresh();
    });
    TArticulos->addHandler(E::CalcFields, [this](db::Dataset& a) {
        const QString tipo = a.fieldByName("TIPO_IVA").asString();
        a.fieldByName("calNombreIVA")
            .setValue(db::Query::scalar(DatabaseMAESTROS, "SELECT DESCRIPCION FROM TIPOS_DE_IVA WHERE TIPO = :TIPO",
                                        {{"TIPO", tipo}}));
        a.fieldByName("calPorcentajeIVA")
            .setValue(db::Query::scalar(DatabaseMAESTROS, "SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = :TIPO",
                                        {{"TIPO", tipo}}));
        db::Query q(DatabaseMAESTROS,
                    "SELECT PREDEFINIDO1, PREDEFINIDO2, PREDEFINIDO3, PREDEFINIDO4, PREDEFINIDO5 "
                    "FROM FAMILIAS WHERE FAMILA = :FAMILIA");
        q.setParam("FAMILIA", a.fieldByName("FAMILIA").value());
        q.execute();
        const bool hay = q.next();
        // Column i, counted from 0, fills calPREDEFINIDO i+1. When no family row is found all five
        // are blanked, so nothing from another article's family stays on the card.
        for (int i = 0; i < 5; ++i)
            a.fieldByName(QString("calPREDEFINIDO%1").arg(i + 1)).setAsString(hay ? q.value(i).asString() : QString());
        q.close();
    });
    // The article goes with its stock rows, each by its own rule, in one change.
    dm::BorraConLineas(modulo, *TArticulos, *TAlmacenes, {}, [this](db::Dataset& a) {
        Hooks.RegistraIncidencia("FM", 0, "BORRADO RECAMBIO " + a.fieldByName("CODIGO_ARTICULO").asString(), true);
    });

    // Stock rows: the article shows the total the database keeps from them.
    auto releeFila = [this](db::Dataset& fila) {
        // The state is read before the row is refreshed, and the article is reread only if the row
        // was being browsed. Stock rows and model rows share this rule, so an edit of either
        // starts from the stored values.
        const bool hojeando = fila.state() == db::DatasetState::Browse;
        fila.refreshRecord();
        if (hojeando) releeArticulo(modulo);
    };
    TAlmacenes->addHandler(E::BeforeEdit, releeFila);
    TAlmacenes->addHandler(E::BeforeDelete, [this](db::Dataset& fila) {
        // The log text takes the article and warehouse from the row here, before the deletion,
        // while the row still holds them.
        if (fila.state() == db::DatasetState::Browse) releeArticulo(modulo);
        Hooks.RegistraIncidencia("FM", 0,
                                 "BORRADO " + fila.fieldByName("CODIGO_ARTICULO").asString() + " DEL ALMACEN " +
                                     fila.fieldByName("ALMACEN").asString(),
                                 true);
    });
    TAlmacenes->addHandler(E::AfterPost, [this](db::Dataset&) { releeArticulo(modulo); });
    TAlmacenes->addHandler(E::AfterDelete, [this](db::Dataset&) { releeArticulo(modulo); });
    // A model row names its own article and model when it goes.
    TArtMod->addHandler(E::BeforeEdit, releeFila);
    TArtMod->addHandler(E::BeforeDelete, [this](db::Dataset& fila) {
        Hooks.RegistraIncidencia("FM", 0,
                                 "BORRADO MODELO " + fila.fieldByName("MODELO").asString() + " DE " +
                                     fila.fieldByName("CODIGO_ARTICULO").asString(),
                                 true);
    });

    TTiendas->addHandler(E::BeforeDelete, [this](db::Dataset& t) {
        Hooks.RegistraIncidencia("FM", 0, "BORRADA TIENDA " + t.fieldByName("NOMBRE").asString(), true);
    });
}

void dm::AreaArticulos::CambiaCosteArticulo(const QString& Codigo, const QString& Proveedor, double Coste) {
    // The cost, the prices and the default supplier form one change, closed by confirma() below;
    // the statements in between run on the connection's default transaction.
    dm::CambioDocumento cambio(modulo);
    db::Transaction& t = DatabaseMAESTROS.defaultTransaction();
    // WITH LOCK holds the article's row until the transaction ends, so the margins read here
    // cannot change before the prices worked out from them are written.
    db::Query a(DatabaseMAESTROS, t,
                "SELECT TIPO_IVA, BENEFICIO_PVP, BENEFICIO_PVM, BENEFICIO_PVD, BENEFICIO_PC "
                "FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO WITH LOCK");
    a.setParam("CODIGO", Codigo);
    db::Row articulo;
    // Only the locking read is repeated, never a write, and each attempt replaces the row read
    // before. An unknown code leaves it empty.
    dm::Reintenta([&] {
        a.execute();
        articulo = a.next() ? a.row() : db::Row();
        a.close();
    });
    if (!articulo.empty()) {
        // Turns the percentage into a multiplier: 21 becomes 1.21.
        const double iva = utils::GetPorcentajeIVA(DatabaseMAESTROS, articulo[0].asString()) / 100 + 1;
        db::Params p{{"CODIGO", Codigo}, {"COSTE", db::Value::money(Coste)}};
        QString sets = "COSTE = :COSTE";
        if (Parametros.CalculoBeneficio) {
            // Each selling price from the cost and its margin, then with VAT.
            const char* precios[] = {"PRECIO", "PRECIO_GARANTIA", "PRECIO_DISTRIBUIDOR", "PRECIO_CAMBIO"};
            const char* conIva[] = {"PRECIO_CON_IVA", "PRECIO_GARANTIA_IVA", "PRECIO_DISTRIBUIDOR_IVA",
                                    "PRECIO_CAMBIO_IVA"};
            // The order of both arrays must match the SELECT above, where column 0 is the VAT type
            // and columns 1 to 4 are the margins: BENEFICIO_PVP gives PRECIO, and BENEFICIO_PC
            // gives PRECIO_CAMBIO.
            for (int i = 0; i < 4; ++i) {
                // The price is rounded before VAT is applied, so the two stored figures agree.
                // With a cost of 10.00, a factor of 1.3 and 21 % VAT, 13.00 and 15.73 are stored.
                const double precio =
                    utils::Redondea(Coste * utils::CalculaFactorBeneficio(articulo[size_t(i) + 1].asDouble(),
                                                                          Parametros.CalculoBeneficioInverso));
                // For i = 0 this adds ", PRECIO = :P0, PRECIO_CON_IVA = :I0"; the names P0 and I0
                // must match the parameters pushed below.
                sets += QString(", %1 = :P%2, %3 = :I%2").arg(precios[i]).arg(i).arg(conIva[i]);
                p.push_back({QString("P%1").arg(i), db::Value::money(precio)});
                p.push_back({QString("I%1").arg(i), db::Value::money(utils::Redondea(precio * iva))});
            }
        }
        // With CalculoBeneficio off, the statement sets only the cost and the selling prices stay
        // as they were.
        db::Query::exec(DatabaseMAESTROS, "UPDATE ARTICULOS SET " + sets + " WHERE CODIGO_ARTICULO = :CODIGO", p, &t);
    }

    // The supplier of this purchase becomes the article's default one.
    QString referencia = Codigo;
    // With order lines open, the reference is the one this order's line carries for the article;
    // if it is blank or there is none, the article's own code is used.
    if (TLineasPedidos->isActive() && !TLineasPedidos->isEmpty()) {
        const QString ref =
            db::Query::scalar(DatabaseMAESTROS,
                              "SELECT FIRST 1 REFERENCIA FROM LINEAS_PEDIDOS_MAT "
                              "WHERE NUMERO = :NUMERO AND CODIGO_RECAMBIO = :CODIGO",
                              {{"NUMERO", TLineasPedidos->fieldByName("NUMERO").value()}, {"CODIGO", Codigo}}, &t)
                .asString()
                .trimmed();
        if (!ref.isEmpty()) referencia = ref;
    }
    // The old default is cleared before the new one is set; the other way round would clear the
    // new one too. With an empty supplier the article ends up with no default.
    db::Query::exec(DatabaseMAESTROS, "UPDATE ARTICULOS_PROVEEDORES SET DEFECTO = FALSE WHERE CODIGO = :CODIGO",
                    {{"CODIGO", Codigo}}, &t);
    if (!Proveedor.isEmpty()) {
        // MATCHING makes article and supplier the key: a known pair gets the new price and
        // reference, a new pair gets a row. The reference is cut to 30 characters.
        db::Query::exec(
            DatabaseMAESTROS,
            "UPDATE OR INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, PRECIO, DEFECTO, REF_PROVEEDOR) "
            "VALUES (:CODIGO, :PROVEEDOR, :PRECIO, TRUE, :REFERENCIA) MATCHING (CODIGO, PROVEEDOR)",
            {{"CODIGO", Codigo},
             {"PROVEEDOR", Proveedor},
             {"PRECIO", db::Value::money(Coste)},
             {"REFERENCIA", referencia.left(30)}},
            &t);
    }
    cambio.confirma();
    // The card is reread only after the change is confirmed, and only if it shows this same
    // article and is not being edited.
    if (TArticulos->isActive() && !TArticulos->isEditing() && !TArticulos->isEmpty() &&
        TArticulos->fieldByName("CODIGO_ARTICULO").asString() == Codigo)
        TArticulos->refreshRecord();
}

void dm::AreaArticulos::RecalculaPresupuestoVentas() {
    dm::CambioDocumento cambio(modulo);
    cambio.toca(*TPresupuestos);
    cambio.toca(*TLineasPresupuestos);
    // A line still being typed is saved before the walk moves the cursor, so its figures count
    // too.
    TLineasPresupuestos->post();
    // Each line saved through its rules, then the gross amount summed anew.
    for (TLineasPresupuestos->first(); !TLineasPresupuestos->eof(); TLineasPresupuestos->next()) {
        modulo.Stock().CalculosLinea(*TLineasPresupuestos);
        TLineasPresupuestos->post();
    }
    TPresupuestos->edit();
    double bruto = 0;
    // A second pass, so the sum uses the amounts as each line's save left them. Rounding at every
    // step stops binary fractions from piling up: 0.1 + 0.2 in doubles is 0.30000000000000004.
    for (TLineasPresupuestos->first(); !TLineasPresupuestos->eof(); TLineasPresupuestos->next())
        bruto = utils::Redondea(bruto + TLineasPresupuestos->fieldByName("IMPORTE").asDouble());
    TPresupuestos->fieldByName("BRUTO").setAsMoney(bruto);
    // The remaining totals come from the line family's own function, which needs BRUTO already
    // set; without one, only BRUTO changes.
    if (dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*TLineasPresupuestos); f && f->totales)
        f->totales(modulo, *TPresupuestos);
    {
        // A change of totals, not the user's save of the quote.
        dm::SinReglas sin(*TPresupuestos, {E::BeforePost, E::AfterPost});
        // The quote's save handlers are off only inside this block and apply again once it ends.
        TPresupuestos->post();
    }
    cambio.confirma();
}

QString dm::AreaArticulos::GetFamilia(const QString& AProducto) {
    return db::Query::scalar(DatabaseMAESTROS, "SELECT FAMILIA FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO",
                             {{"CODIGO", AProducto}})
        .asString()
        .trimmed();
}

double dm::AreaArticulos::GetDescuentoFamilia(const QString& ANombre, const QString& AFamilia) {
    return db::Query::scalar(
               DatabaseMAESTROS,
               "SELECT FIRST 1 DESCUENTO FROM DESCUENTOS_FAMILIA WHERE NOMBRE = :NOMBRE AND FAMILIA = :FAMILIA",
               {{"NOMBRE", ANombre}, {"FAMILIA", AFamilia}})
        .asDouble();
}

// Goes through the article's family, and an article without one gets 0 without the discounts being
// queried.
double dm::AreaArticulos::GetDescuentoFamiliaArticulo(const QString& Anombre, const QString& ACodigoArticulo) {
    const QString familia = GetFamilia(ACodigoArticulo);
    return familia.isEmpty() ? 0 : GetDescuentoFamilia(Anombre, familia);
}
