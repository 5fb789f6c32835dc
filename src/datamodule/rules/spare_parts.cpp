// Articles found by code, barcode, description or supplier reference and
// loaded into a document line (description, price of the kind asked, cost,
// serial number) after the stock of the document's warehouse is checked;
// the repair line's hooks into them: the article loaded again on a save
// whose serial was missing, a reservation that became a stock line merged
// into the order's line of the same article; and the Philips conditions of
// the order's save.

#include "datamodule/areas/articles.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/rules/line_calcs.h"
#include "datamodule/rules/line_families.h"

#include "common/parameters.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <optional>

namespace {

const QString kSinStockSerie = QStringLiteral("<sin stock>");

// Lines of the several document kinds have different columns: what a line lacks is skipped.
void pon(db::Dataset& lin, const char* campo, const db::Value& v) {
    if (db::Field* f = lin.findField(campo)) f->setValue(v);
}

void ponPrecio(db::Dataset& lin, const db::Value& v) {
    if (db::Field* f = lin.findField("PRECIO")) f->setAsMoney(v.asDouble());
}

QString codigoExistente(db::Connection& c, const QString& codigo) {
    if (codigo.trimmed().isEmpty()) return {};
    return db::Query::scalar(c, "SELECT CODIGO_ARTICULO FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", codigo}})
        .asString();
}

}  // namespace

bool dm::AreaArticulos::cargaEncontrado(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock,
                                        const QString& Codigo, const QString& Serie) {
    if (Codigo.isEmpty()) return true;  // nothing found: no limit (999999)
    const double unidades = TLin.fieldByName("UNIDADES").asDouble();
    const double stock = modulo.Reparaciones().HayStockRecambio(Almacen, Codigo);
    if (unidades <= stock || PermiteSinStock || Parametros.StockNegativo) CargaArticulo(Codigo, TLin, Tipo, Serie);
    else ui::Messages::information(QStringLiteral("No hay stock de este artículo."));
    return stock > 0;
}

bool dm::AreaArticulos::BuscaRecambios(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock,
                                       bool CBarras) {
    const QString tecleado = TLin.fieldByName("CODIGO_RECAMBIO").asString();
    QString codigo;
    if (!tecleado.trimmed().isEmpty())
        codigo = CBarras ? db::Query::scalar(DatabaseMAESTROS,
                                             "SELECT FIRST 1 CODIGO_ARTICULO FROM ARTICULOS WHERE CODIGO_BARRAS = :C "
                                             "ORDER BY CODIGO_BARRAS, CODIGO_ARTICULO",
                                             {{"C", tecleado}})
                               .asString()
                         : codigoExistente(DatabaseMAESTROS, tecleado);
    QString serie;
    TArticuloElegido elegido;
    // An empty code is a free-text line: there is nothing to look up.
    if (codigo.isEmpty() && !tecleado.trimmed().isEmpty() && Hooks.LocalizaArticulo &&
        Hooks.LocalizaArticulo(QString(), tecleado, elegido)) {
        codigo = codigoExistente(DatabaseMAESTROS, elegido.Codigo);
        if (elegido.StockSerie == 1) serie = elegido.Serie;
    }
    return cargaEncontrado(Almacen, TLin, Tipo, PermiteSinStock, codigo, serie);
}

bool dm::AreaArticulos::BuscaRecambiosporDescripcion(const QString& Almacen, db::Dataset& TLin, int Tipo,
                                                     bool PermiteSinStock) {
    QString codigo, serie;
    TArticuloElegido elegido;
    // A description no article begins with is a free-text line: the lookup
    // would only stand between the user and the next cell.
    const QString descripcion = TLin.fieldByName("DESCRIPCION").asString();
    const bool hayParecido =
        !descripcion.trimmed().isEmpty() &&
        !db::Query::scalar(DatabaseMAESTROS,
                           "SELECT FIRST 1 1 FROM ARTICULOS WHERE UPPER(DESCRIPCION_ARTICULO) STARTING WITH UPPER(:D)",
                           {{"D", descripcion.trimmed()}})
             .isNull();
    if (hayParecido && Hooks.LocalizaArticulo &&
        Hooks.LocalizaArticulo("IDX_ARTICULOS_DESCRIPCION", descripcion, elegido)) {
        codigo = codigoExistente(DatabaseMAESTROS, elegido.Codigo);
        if (elegido.StockSerie == 1) serie = elegido.Serie;
    }
    return cargaEncontrado(Almacen, TLin, Tipo, PermiteSinStock, codigo, serie);
}

bool dm::AreaArticulos::BuscaRecambiosporReferencia(const QString& Almacen, db::Dataset& TLin, int Tipo,
                                                    bool PermiteSinStock, const QString& AProveedor) {
    const db::Value codigo = db::Query::scalar(
        DatabaseMAESTROS,
        "SELECT FIRST 1 CODIGO FROM ARTICULOS_PROVEEDORES WHERE REF_PROVEEDOR = :R AND PROVEEDOR = :P ORDER BY CODIGO",
        {{"R", TLin.fieldByName("REFERENCIA").value()}, {"P", AProveedor}});
    if (!codigo.isNull()) {
        if (!TLin.isEditing()) TLin.edit();
        TLin.fieldByName("CODIGO_RECAMBIO").setValue(codigo);
    }
    return BuscaRecambios(Almacen, TLin, Tipo, PermiteSinStock, false);
}

void dm::AreaArticulos::CargaArticulo(const QString& Codigo, db::Dataset& TLin, int Tipo, const QString& SerieEnVL) {
    db::Query a(DatabaseMAESTROS,
                "SELECT CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO, PRECIO_GARANTIA, PRECIO_DISTRIBUIDOR, COSTE, "
                "SERIES, NOTAS FROM ARTICULOS WHERE CODIGO_ARTICULO = :C");
    a.setParam("C", Codigo);
    a.execute();
    if (!a.next()) return;
    const db::Row art = a.row();
    a.close();
    const db::Value& precio = art[2];
    const db::Value& garantia = art[3];
    const db::Value& distribuidor = art[4];

    if (!TLin.isEditing()) TLin.edit();
    TLin.fieldByName("CODIGO_RECAMBIO").setValue(art[0]);
    TLin.fieldByName("DESCRIPCION").setValue(art[1]);
    if (Tipo == 1) ponPrecio(TLin, precio);
    if (Tipo == 2 && !garantia.isNull()) ponPrecio(TLin, garantia);
    if (Tipo == 3 && !distribuidor.isNull()) ponPrecio(TLin, distribuidor);
    pon(TLin, "COSTE", art[5]);
    pon(TLin, "PRECIO_GARANTIA", garantia);
    pon(TLin, "SERIES", art[6]);

    if (TLin.findField("NSERIE") && art[6].asBool()) {
        TLin.fieldByName("UNIDADES").setAsDouble(1);
        TLin.fieldByName("NSERIE").setAsString(kSinStockSerie);
        db::Query s(DatabaseMAESTROS,
                    "SELECT FIRST 1 SERIE, SERIE_FACTURA, NUMERO_FACTURA FROM ARTICULOS_SERIES "
                    "WHERE CODIGO_ARTICULO = :C AND SERIE >= :S ORDER BY SERIE");
        s.setParams({{"C", Codigo}, {"S", SerieEnVL}});
        s.execute();
        if (s.next()) {
            TLin.fieldByName("NSERIE").setValue(s.value(0));
            pon(TLin, "SERIE_ULTIMA_FACTURA", s.value(1));
            pon(TLin, "NUMERO_ULTIMA_FACTURA", s.value(2));
            if (Tipo == 2 && !garantia.isNull()) ponPrecio(TLin, garantia);
        }
    }

    const QString notas = art[7].asString().trimmed();
    if (Parametros.MostrarNotasArticulos && !notas.isEmpty() && Hooks.MuestraNotasArticulo)
        Hooks.MuestraNotasArticulo(art[0].asString(), notas);
}

// A reserved repair line saved again with the stock it lacked is now a
// stock line: its units join the order's stock line of the same article
// and it goes, both through the lines' effects, in one change. Only plain
// stock lines merge: a reservation or a line that takes no stock would
// lose the units' move, a serial number stands for one unit.
void dm::AreaReparaciones::fusionaReserva(dm::Linea& l) {
    const bool eraReservada = LineaEraReservada;
    LineaEraReservada = false;
    if (fusionando_ || !eraReservada || Parametros.StockNegativo) return;
    db::TableDataset& L = *TLineasReparacion;
    if (&l.lineas != &L || l.texto("DESCONTAR") != "S" || !l.texto("NSERIE").isEmpty() || l.valor("ID").isNull())
        return;
    const db::Value id = l.valor("ID");
    db::Query q(DatabaseMAESTROS,
                "SELECT FIRST 1 ID, UNIDADES, PRECIO, DESCUENTO FROM LINEAS_REPARACION WHERE NUMERO = :NUMERO "
                "AND CODIGO_RECAMBIO = :CODIGO AND ID <> :ID AND DESCONTAR = 'S' "
                "AND COALESCE(NSERIE, '') = '' ORDER BY NUMERO, ID");
    q.setParams({{"NUMERO", l.valor("NUMERO")}, {"CODIGO", l.articulo()}, {"ID", id}});
    q.execute();
    if (!q.next()) return;
    const db::Row otra = q.row();
    q.close();

    db::Dataset& R = *TReparaciones;
    const bool ordenEditada = R.isEditing();
    fusionando_ = true;
    try {
        dm::CambioDocumento cambio(modulo);
        cambio.toca(L);
        cambio.toca(R);
        const double unidades = otra[1].asDouble() + l.numero("UNIDADES");
        QString sets = "UNIDADES = :U";
        db::Params p{{"U", db::Value(unidades)}};
        if (const auto importe =
                dm::calc::importeLinea(l.articulo(), unidades, otra[2].asDouble(), otra[3].asDouble())) {
            sets += ", BRUTO = :B, IMPORTE = :I";
            p.push_back({"B", db::Value::money(importe->bruto)});
            p.push_back({"I", db::Value::money(importe->importe)});
        }
        dm::CambiaLineaGuardada(modulo, L, otra[0], sets, p);
        // The merged line goes through its own delete rules.
        if (!L.locate("ID", {id})) L.refresh();
        if (L.locate("ID", {id})) L.deleteRecord();
        if (!ordenEditada && R.isEditing()) {
            CalculosReparacion();
            dm::SinReglas sin(R, {db::DatasetEvent::BeforePost, db::DatasetEvent::AfterPost});
            R.post();
        }
        cambio.confirma();
    } catch (...) {
        fusionando_ = false;
        throw;
    }
    fusionando_ = false;
    L.locate("ID", {otra[0]});
}

void dm::AreaReparaciones::InstalaReglasRecambios() {
    // The repair line's save loads its article again when its serial was missing.
    ReglasExternas.BuscaRecambios = [this](const QString& Almacen, db::Dataset& TLin) {
        modulo.Articulos().BuscaRecambios(Almacen, TLin, 0, true, false);
    };
    ReglasExternas.CargaCondicionesPhilips = [this] { CargaCondicionesPhilips(); };
    if (dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*TLineasReparacion)) {
        // After the save is committed: a failed merge leaves both lines as they were saved.
        auto antes = f->trasConfirmar;
        f->trasConfirmar = [this, antes](dm::Linea& l) {
            if (antes) antes(l);
            fusionaReserva(l);
        };
    }
}
