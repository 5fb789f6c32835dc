// Purchase documents: the headers of purchase orders, purchase delivery
// notes and supplier invoices, the supplier's data copied into them, the
// loaders from an order into a delivery note and from a delivery note into
// an invoice, and the order generation from the order pad. The lines' own
// effects (stock, received and pending units, accumulators, totals) are the
// line families' (rules/line_members.cpp).

#include "datamodule/areas/purchasing.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"
#include "datamodule/stock_ops.h"

#include "common/parameters.h"
#include "core/utils/identifiers.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/messages.h"

#include <QDate>

#include <algorithm>
#include <vector>

namespace {

using E = db::DatasetEvent;

// The supplier's columns a document may carry. Each one is copied where
// both tables have it: the suppliers' table has no CUENTA, and the tax
// types and discounts after it must still reach the document.
const char* const kDatosProveedor[] = {"RAZON_SOCIAL", "CALLE",           "DISTRITO",   "CIUDAD",    "PROVINCIA",
                                       "NIF",          "CODIGO_CONTABLE", "FORMA_PAGO", "BANCO",     "CUENTA",
                                       "CODIGO_IBAN",  "DESCUENTO",       "DPP",        "TIPO_RE",   "TIPO_IVA",
                                       "TIPO_IRPF",    "AGENCIA",         "DIA_PAGO1",  "DIA_PAGO2", "DIA_PAGO3",
                                       "PLAZO1",       "PLAZO2",          "PLAZO3",     "PLAZO4",    "PLAZO5"};

db::Field* campoDatos(db::Dataset& ds, const char* nombre) {
    db::Field* f = ds.findField(nombre);
    return f && f->kind() == db::FieldKind::Data ? f : nullptr;
}

// The rows of a statement on document `numero`, read in the running change.
std::vector<db::Row> filasDe(db::Connection& c, const QString& sql, int numero) {
    db::Query q(c, c.defaultTransaction(), sql);
    q.setParam("NUMERO", numero);
    q.execute();
    std::vector<db::Row> filas = q.fetchAll();
    q.close();
    return filas;
}

// The header the user is on: stored or being entered.
bool hayDocumento(const db::Dataset& ds) { return ds.isActive() && (ds.isEditing() || !ds.isEmpty()); }

// Restores the batch flag however the job ends: the zero-stock warning
// sounds again after an error too.
class ModoLote {
public:
    ModoLote() : antes_(GenerandoLineas) { GenerandoLineas = true; }
    ~ModoLote() { GenerandoLineas = antes_; }
    ModoLote(const ModoLote&) = delete;
    ModoLote& operator=(const ModoLote&) = delete;

private:
    bool antes_;
};

// A pad row on its way to an order.
struct FilaBloc {
    db::Value id;
    QString articulo;
    db::Value descripcion, unidades, referencia, coste;
};

}  // namespace

// ---- supplier data -----------------------------------------------------------------

void dm::AreaCompras::CopiaDatosProveedor(db::Dataset& Origen, db::Dataset& Destino) {
    db::Field* nombre = campoDatos(Origen, "NOMBRE");
    if (nombre) {
        if (db::Field* d = campoDatos(Destino, "NOMBRE")) d->assign(*nombre);
        if (db::Field* d = campoDatos(Destino, "PROVEEDOR")) d->assign(*nombre);
    }
    for (const char* c : kDatosProveedor)
        if (db::Field* d = campoDatos(Destino, c))
            if (db::Field* o = campoDatos(Origen, c)) d->assign(*o);
}

void dm::AreaCompras::CargaProveedor(const QString& Nombre, db::Dataset& Destino) {
    if (!Destino.isEditing()) return;
    // A table of its own: the scratch table may be in use by the caller.
    db::TableDataset lut(&DatabaseMAESTROS, "PROVEEDORES");
    lut.setIndexName("PK_PROVEEDORES");
    lut.setReadOnly(true);
    lut.open();
    bool encontrado = lut.findKey({Nombre});
    if (!encontrado) {
        QString clave;
        if (Hooks.Localiza && Hooks.Localiza("PROVEEDORES", QString(), Nombre, clave) == 1)
            encontrado = lut.findKey({clave});
    }
    if (encontrado) CopiaDatosProveedor(lut, Destino);
    lut.close();
}

// ---- the documents' headers ----------------------------------------------------------

void dm::AreaCompras::numeraCabecera(db::Dataset& cabecera, const QString& contador, const QString& error,
                                     bool almacen) {
    int numero = -1;
    if (!GetNumero(contador, numero)) {
        ui::Messages::error(error);
        return;
    }
    cabecera["NUMERO"].setAsInt(numero);
    cabecera["FECHA"].setAsDate(QDate::currentDate());
    if (almacen) cabecera["ALMACEN"].setAsString(ParametrosUsuario.Almacen);
}

void dm::AreaCompras::InstalaReglasDocumentos() {
    // Supplier invoices open on the newest one, their date masked.
    TFacProv->addHandler(E::AfterOpen, [](db::Dataset& F) {
        dm::mascara(F, {"FECHA"}, utils::GetMascaraFecha());
        F.last();
    });
    // Supplier invoices: the purchase defaults and the user's series.
    TFacProv->addHandler(E::AfterInsert, [](db::Dataset& F) {
        F["FECHA"].setAsDate(QDate::currentDate());
        F["GRUPO_GASTO"].setAsString(Parametros.CuentaFacturaCompra);
        F["TIPO_IVA"].setAsString(Parametros.TipoIVAFacturaCompra);
        F["TIPO_RE"].setAsString(Parametros.TipoREFacturaCompra);
        F["TIPO_IRPF"].setAsString(Parametros.TipoIRPFFacturaCompra);
        F["PAGADA"].setAsBool(Parametros.PagadaCompras);
        F["SERIE"].setAsString(ParametrosUsuario.SerieVentas);
    });
    // The supplier's card, offered when the invoice names a supplier not on file.
    TFacProv->addHandler(E::AfterPost, [this](db::Dataset& F) {
        if (ActualizandoFacturas) return;
        const QString nombre = F["NOMBRE"].asString();
        if (nombre.trimmed().isEmpty() ||
            dm::hayFila(DatabaseMAESTROS, "SELECT 1 FROM PROVEEDORES WHERE NOMBRE = :NOMBRE", {{"NOMBRE", nombre}}))
            return;
        if (!ui::Messages::askOk(QStringLiteral("¿Desea crear una ficha para este proveedor?"))) return;
        db::TableDataset lut(&DatabaseMAESTROS, "PROVEEDORES");
        lut.setIndexName("PK_PROVEEDORES");
        lut.open();
        lut.append();
        CopiaDatosProveedor(F, lut);
        lut.post();
        lut.close();
        if (TProveedores->isActive() && !TProveedores->isEditing()) TProveedores->refresh();
    });
    // Deleting an invoice: its lines through their rules, its instalments and
    // the incident, in one change; the invoice goes whatever the user does
    // in the incident window.
    dm::BorraConLineas(modulo, *TFacProv, *TLineasFacProv, {}, [this](db::Dataset& F) {
        dm::CambioDocumento cambio(modulo);
        cambio.toca(*TFacProvVenc);
        DatabaseMAESTROS.execute("DELETE FROM FACTURAS_PROVEEDORES_VTOS WHERE SERIE = :SERIE AND NUMERO = :NUMERO",
                                 {{"SERIE", F["SERIE"].value()}, {"NUMERO", F["NUMERO"].value()}});
        cambio.confirma();
        try {
            Hooks.RegistraIncidencia("FC", int(F["NUMERO"].asInt()), "BORRADA FACTURA DE COMPRAS ", true);
        } catch (const db::Abort&) {
        }
    });

    // Purchase orders.
    TPedidos->addHandler(E::AfterInsert, [this](db::Dataset& P) {
        P["ALMACEN"].setReadOnly(false);
        numeraCabecera(P, "PEDIDO ALMACEN", QStringLiteral("No puedo obtener Número de Pedido"), true);
    });
    dm::BorraConLineas(modulo, *TPedidos, *TLineasPedidos, {}, [this](db::Dataset& P) {
        Hooks.RegistraIncidencia("PA", int(P["NUMERO"].asInt()), "BORRADO PEDIDO DE ALMACEN", true);
    });
    // Where the article of an order line is kept in the order's warehouse.
    TLineasPedidos->addHandler(E::CalcFields, [this](db::Dataset& L) {
        db::Field& situacion = L["calSITUACION"];
        try {
            if (!TPedidos->isActive() || L["CODIGO_RECAMBIO"].isNull()) return;
            situacion.setValue(db::Query::scalar(
                DatabaseMAESTROS,
                "SELECT SITUACION FROM ALMACENES WHERE ALMACEN = :ALMACEN AND CODIGO_ARTICULO = :CODIGO",
                {{"ALMACEN", TPedidos->fieldByName("ALMACEN").value()}, {"CODIGO", L["CODIGO_RECAMBIO"].value()}}));
        } catch (...) {
            situacion.clear();
        }
    });

    // Purchase delivery notes.
    TAlbProv->addHandler(E::AfterInsert, [this](db::Dataset& A) {
        numeraCabecera(A, "ALBARAN COMPRAS", QStringLiteral("No puedo obtener Número de Albarán"), true);
    });
    dm::BorraConLineas(modulo, *TAlbProv, *TLineasAlbProv, QStringLiteral("¿Desea eliminar este albarán?"),
                       [this](db::Dataset& A) {
                           dm::CambioDocumento cambio(modulo);
                           cambio.toca(*TAlbProvVenc);
                           DatabaseMAESTROS.execute("DELETE FROM ALB_PROV_VENTOS WHERE NUMERO = :NUMERO",
                                                    {{"NUMERO", A["NUMERO"].value()}});
                           cambio.confirma();
                       });

    // A supplier price list goes with its rows, in the deletion's own
    // change: left behind, they would show again under a new list of the
    // same name. One statement, as a list may hold many thousands of rows.
    auto cambioTarifa = std::make_shared<dm::CambioPendiente>(modulo);
    TTarifa->addHandler(E::BeforeDelete, [this, cambioTarifa](db::Dataset& t) {
        dm::CambioDocumento& c = cambioTarifa->inicia();
        c.toca(t);
        c.toca(*TTarifas);
        cambioTarifa->ejecuta([&] {
            DatabaseMAESTROS.execute("DELETE FROM TARIFAS_PROVEEDOR WHERE TARIFA = :TARIFA",
                                     {{"TARIFA", t["TARIFA"].value()}});
        });
    });
    TTarifa->addHandler(E::DeleteError, [cambioTarifa](db::Dataset&) { cambioTarifa->anula(); });
    TTarifa->addHandler(E::AfterDelete, [cambioTarifa](db::Dataset&) { cambioTarifa->confirma(); });
}

// ---- loaders -----------------------------------------------------------------------

void dm::AreaCompras::CargaPedidoProveedorEnAlbaran(int Numero) {
    db::Dataset& A = *TAlbProv;
    db::Dataset& L = *TLineasAlbProv;
    if (!hayDocumento(A)) return;
    if (A.isEditing()) A.post();
    dm::Abierto abiertas(L);
    L.applyMasterChange();
    dm::CambioDocumento cambio(modulo);
    cambio.toca(A);
    cambio.toca(L);
    cambio.toca(*TLineasPedidos);
    // A line never received has no received or cancelled units yet: they count as 0.
    const std::vector<db::Row> pendientes =
        filasDe(DatabaseMAESTROS,
                "SELECT NUMERO, ITEM, CODIGO_RECAMBIO, DESCRIPCION, COSTE, "
                "UNIDADES - (COALESCE(RECIBIDAS, 0) + COALESCE(UDES_CANCELADAS, 0)) "
                "FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :NUMERO "
                "AND UNIDADES > COALESCE(RECIBIDAS, 0) + COALESCE(UDES_CANCELADAS, 0) ORDER BY ITEM, ID",
                Numero);
    for (const db::Row& p : pendientes) {
        if (p[5].asDouble() <= 0) continue;
        L.append();
        L["CODIGO_RECAMBIO"].setValue(p[2]);
        L["DESCRIPCION"].setValue(p[3]);
        L["UNIDADES"].setAsDouble(p[5].asDouble());
        L["PRECIO"].setValue(L["PRECIO"].convert(p[4]));
        L["PEDIDO"].setValue(p[0]);
        L["ITEM"].setValue(p[1]);
        L.post();
    }
    cambio.confirma();
}

void dm::AreaCompras::CargaAlbaranProveedorEnFactura(int Numero) {
    db::Dataset& F = *TFacProv;
    db::Dataset& L = *TLineasFacProv;
    if (!hayDocumento(F)) return;
    if (F.isEditing()) F.post();
    const std::vector<db::Row> albaran =
        filasDe(DatabaseMAESTROS, "SELECT FACTURADO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :NUMERO", Numero);
    if (albaran.empty()) return;
    // Billed twice, its goods would be paid twice.
    if (albaran[0][0].asBool()) {
        ui::Messages::notice(QStringLiteral("El albarán %1 ya está facturado.").arg(Numero));
        return;
    }
    dm::Abierto abiertas(L);
    L.applyMasterChange();
    dm::CambioDocumento cambio(modulo);
    cambio.toca(F);
    cambio.toca(L);
    cambio.toca(*TAlbProv);
    const std::vector<db::Row> lineas =
        filasDe(DatabaseMAESTROS,
                "SELECT CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, PEDIDO, ALBARAN, ITEM, DESCUENTO, TIPO_IVA "
                "FROM LINEAS_ALBARANES_ENTRADA WHERE ALBARAN = :NUMERO AND UNIDADES > 0 ORDER BY ALBARAN, ID",
                Numero);
    // The invoice line is what the note's line was: its discount and, for
    // an expense, its tax type come with it.
    const char* campos[] = {"CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES",  "PRECIO",  "PEDIDO",
                            "ALBARAN",         "ITEM",        "DESCUENTO", "TIPO_IVA"};
    for (const db::Row& r : lineas) {
        L.append();
        for (size_t i = 0; i < std::size(campos); ++i) {
            db::Field& c = L[campos[i]];
            c.setValue(c.convert(r[i]));
        }
        L.post();
    }
    DatabaseMAESTROS.execute(
        "UPDATE CABECERAS_ALBARANES_ENTRADA SET FACTURADO = TRUE, SERIE = :SERIE, FACTURA = :FACTURA "
        "WHERE NUMERO = :NUMERO",
        {{"SERIE", F["SERIE"].value()}, {"FACTURA", F["NUMERO"].value()}, {"NUMERO", Numero}});
    // The units the note brought in are now of this invoice.
    DatabaseMAESTROS.execute(
        "UPDATE ARTICULOS_SERIES S SET SERIE_FACTURA = :SERIE, NUMERO_FACTURA = :FACTURA "
        "WHERE EXISTS (SELECT 1 FROM LINEAS_ALBARANES_ENT_SER E WHERE E.NUMERO = :NUMERO "
        "AND E.CODIGO_RECAMBIO = S.CODIGO_ARTICULO AND E.NSERIE = S.SERIE)",
        {{"SERIE", F["SERIE"].value()}, {"FACTURA", F["NUMERO"].value()}, {"NUMERO", Numero}});
    if (TAlbProv->isActive() && !TAlbProv->isEditing()) TAlbProv->refresh();
    cambio.confirma();
}

void dm::AreaCompras::DevuelveAlbaranProveedor(int Numero) {
    DatabaseMAESTROS.execute(
        "UPDATE CABECERAS_ALBARANES_ENTRADA SET FACTURADO = FALSE, FACTURA = NULL WHERE NUMERO = :NUMERO",
        {{"NUMERO", Numero}});
}

// ---- order generation ------------------------------------------------------------------

dm::ResultadoGeneraPedidos dm::AreaCompras::GeneraPedidos(const ProgresoLote& progreso) {
    ResultadoGeneraPedidos r;
    ModoLote lote;
    dm::Abierto pedidos(*TPedidos);
    dm::Abierto lineas(*TLineasPedidos);

    db::Query bloc(DatabaseMAESTROS,
                   "SELECT ID, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, REFERENCIA_PROVEEDOR, COSTE "
                   "FROM BLOCK_PEDIDOS ORDER BY CODIGO_RECAMBIO, ID");
    bloc.execute();
    const std::vector<db::Row> filas = bloc.fetchAll();
    bloc.close();
    if (progreso.inicia) progreso.inicia(int(filas.size()));

    // The pad grouped by the articles' default suppliers, in pad order.
    std::vector<std::pair<QString, std::vector<FilaBloc>>> porProveedor;
    std::vector<db::Value> sinUnidades;
    for (const db::Row& f : filas) {
        FilaBloc fila{f[0], f[1].asString().trimmed(), f[2], f[3], f[4], f[5]};
        if (fila.unidades.asDouble() <= 0) {
            sinUnidades.push_back(fila.id);
            continue;
        }
        const QString proveedor = db::Query::scalar(DatabaseMAESTROS,
                                                    "SELECT FIRST 1 PROVEEDOR FROM ARTICULOS_PROVEEDORES "
                                                    "WHERE CODIGO = :CODIGO AND DEFECTO = TRUE ORDER BY PROVEEDOR",
                                                    {{"CODIGO", f[1]}})
                                      .asString()
                                      .trimmed();
        // Not ordered from nobody: it waits on the pad for a supplier.
        if (proveedor.isEmpty()) {
            r.sinProveedor << fila.articulo;
            continue;
        }
        auto it =
            std::find_if(porProveedor.begin(), porProveedor.end(), [&](const auto& g) { return g.first == proveedor; });
        if (it == porProveedor.end()) it = porProveedor.insert(porProveedor.end(), {proveedor, {}});
        it->second.push_back(std::move(fila));
    }

    int hechas = 0;
    auto avanza = [&](int n) {
        hechas += n;
        if (progreso.avanza) progreso.avanza(hechas);
    };
    if (!sinUnidades.empty()) {
        dm::CambioDocumento cambio(modulo);
        for (const db::Value& id : sinUnidades)
            DatabaseMAESTROS.execute("DELETE FROM BLOCK_PEDIDOS WHERE ID = :ID", {{"ID", id}});
        cambio.confirma();
        r.descartadas = int(sinUnidades.size());
        avanza(r.descartadas);
    }

    for (size_t g = 0; g < porProveedor.size(); ++g) {
        if (g > 0 && progreso.parar && progreso.parar()) {
            r.parado = true;
            break;
        }
        const QString& proveedor = porProveedor[g].first;
        dm::CambioDocumento cambio(modulo);
        cambio.toca(*TPedidos);
        cambio.toca(*TLineasPedidos);
        cambio.toca(*TBlock);
        const db::Value abierto =
            db::Query::scalar(DatabaseMAESTROS,
                              "SELECT FIRST 1 NUMERO FROM CABECERA_PEDIDO_MATERIAL "
                              "WHERE NOMBRE = :NOMBRE AND COALESCE(EMITIDO, FALSE) = FALSE ORDER BY NUMERO",
                              {{"NOMBRE", proveedor}});
        if (!abierto.isNull() && TPedidos->findKey({abierto})) {
            // on the supplier's open order
        } else {
            TPedidos->append();
            (*TPedidos)["FECHA"].setAsDate(QDate::currentDate());
            (*TPedidos)["NOMBRE"].setAsString(proveedor);
            (*TPedidos)["EMITIDO"].setAsBool(false);
            TPedidos->post();
            ++r.pedidosNuevos;
        }
        const db::Value numero = (*TPedidos)["NUMERO"].value();
        TLineasPedidos->applyMasterChange();
        // Items go on after the highest one, so each line keeps an item of its own.
        qint64 item = db::Query::scalar(DatabaseMAESTROS,
                                        "SELECT COALESCE(MAX(ITEM), 0) FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :NUMERO",
                                        {{"NUMERO", numero}})
                          .asInt();
        for (const FilaBloc& f : porProveedor[g].second) {
            db::Dataset& L = *TLineasPedidos;
            L.append();
            L["NUMERO"].setValue(numero);
            L["ITEM"].setAsInt(++item);
            L["CODIGO_RECAMBIO"].setAsString(f.articulo);
            L["REFERENCIA"].setValue(L["REFERENCIA"].convert(f.referencia));
            L["DESCRIPCION"].setValue(L["DESCRIPCION"].convert(f.descripcion));
            L["UNIDADES"].setValue(L["UNIDADES"].convert(f.unidades));
            L["COSTE"].setValue(L["COSTE"].convert(f.coste));
            L.post();
            DatabaseMAESTROS.execute("DELETE FROM BLOCK_PEDIDOS WHERE ID = :ID", {{"ID", f.id}});
            ++r.lineas;
            avanza(1);
        }
        cambio.confirma();
    }
    if (TBlock->isActive() && !TBlock->isEditing()) TBlock->refresh();
    return r;
}
