// Sales invoices and the guards of sales documents: the new invoice's
// defaults, the refusals of a closed invoice and of an invoiced delivery
// note (checked before anything is stored), a note marked invoiced and an
// invoice closed (the one place each is written, but for the notes made
// invoices, marked in the statement that copies their lines: see
// dm::LineasDeAlbaran), the invoice's deletion,
// the VAT-inclusive amounts of the lines and the customer card offered when
// a document names a customer that is not on file.

#include "datamodule/areas/repairs.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "core/utils/money.h"
#include "core/utils/tax.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

using E = db::DatasetEvent;

const QString kFacturaCerrada = QStringLiteral("Factura cerrada. No se puede modificar.");
const QString kAlbaranFacturado = QStringLiteral("Albarán facturado. No se puede modificar.");
const QString kDesmarcarAlbaranes =
    QStringLiteral("¿ Desea borrar la condición de Facturados en los albaranes asociados a esta factura?");
const QString kFichaCliente = QStringLiteral("¿Desea crear una ficha para este cliente?");
const QString kFichaClienteCreada = QStringLiteral("Se va ha crear una ficha para este cliente");

void engancha(db::Dataset& ds, E e, db::DatasetHandler h) { ds.addHandler(e, std::move(h)); }

// The document the header dataset stands on, when it has one.
bool enDocumento(const db::Dataset& cabecera) {
    return cabecera.isActive() && (!cabecera.isEmpty() || cabecera.isEditing());
}

bool facturaCerrada(const db::Dataset& facturas) {
    return enDocumento(facturas) && facturas.fieldByName("CERRADA").asBool() && !ModificarFacturas;
}

bool albaranFacturado(const db::Dataset& albaranes) {
    return enDocumento(albaranes) && albaranes.fieldByName("FACTURADA").asBool() && !ModificarFacturas;
}

}  // namespace

void dm::AreaVentas::TFacturasAfterInsert(db::Dataset& F) {
    F["FECHA"].setAsDate(QDate::currentDate());
    F["GRUPO_DE_VENTAS"].setAsString(Parametros.CuentaFactura);
    F["CODIGO_CONTABLE"].setAsString(Parametros.CuentaClienteFactura);
    F["FORMA_PAGO"].setAsString(Parametros.FormaDePagoFactura);
    F["TIPO_IVA"].setAsString(Parametros.TipoIVAFactura);
    F["TIPO_RE"].setAsString(Parametros.TipoREFactura);
    F["DESCUENTO"].setAsDouble(Parametros.DescuentoFactura);
    F["DPP"].setAsDouble(Parametros.DPPfactura);
    F["PAGADA"].setAsBool(Parametros.PagadaFactura);
    F["SERIE_FACTURA"].setAsString(ParametrosUsuario.SerieVentas);
    F["ALMACEN"].setReadOnly(false);
    F["ALMACEN"].setAsString(ParametrosUsuario.Almacen);
}

void dm::AreaVentas::TFacturasBeforeEdit(db::Dataset& F) {
    if (facturaCerrada(F)) throw db::Error(kFacturaCerrada);
}

void dm::AreaVentas::TFacturasAfterScroll(db::Dataset& F) {
    if (!F.isActive()) return;
    // A user who may not modify invoices cannot reopen a closed one.
    F["CERRADA"].setReadOnly(!F.isEmpty() && F["CERRADA"].asBool() && !ModificarFacturas);
}

void dm::AreaVentas::TAlbVentasBeforeEdit(db::Dataset& A) {
    if (albaranFacturado(A)) throw db::Error(kAlbaranFacturado);
}

void dm::AreaVentas::MarcaAlbaranFacturado(const db::Value& Albaran, const db::Value& Factura) {
    DatabaseMAESTROS.execute("UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE, FACTURA = :F WHERE ALBARAN = :A",
                             {{"F", Factura}, {"A", Albaran}});
}

bool dm::AreaVentas::CierraFactura(const QString& Serie, qint64 Factura) {
    return DatabaseMAESTROS.execute(
               "UPDATE CABECERAS_FACTURAS SET CERRADA = TRUE WHERE SERIE_FACTURA = :S AND FACTURA = :F",
               {{"S", Serie}, {"F", Factura}}) > 0;
}

void dm::AreaVentas::CierraFacturas(const QString& condicion, const db::Params& valores) {
    db::Transaction t(DatabaseMAESTROS);
    db::TransactionGuard guarda(t);
    db::Query::exec(DatabaseMAESTROS, "UPDATE CABECERAS_FACTURAS C\nSET CERRADA = TRUE\nWHERE\n" + condicion, valores,
                    &t);
    guarda.commit();
}

void dm::AreaVentas::FichaClienteDocumento(db::Dataset& D, bool siempre) {
    const QString nombre = D["NOMBRE"].asString();
    if (nombre.trimmed().isEmpty() || (!FichaVista.isEmpty() && nombre == FichaVista)) return;
    // One row at most: a name on two cards still answers with the statement's execution.
    if (dm::hayFila(DatabaseMAESTROS, "SELECT FIRST 1 1 FROM CLIENTES WHERE NOMBRE = :NOMBRE", {{"NOMBRE", nombre}}))
        return;
    if (siempre) ui::Messages::information(kFichaClienteCreada);
    else if (!ui::Messages::askOk(kFichaCliente)) return;
    dm::Abierto clientes(*TClientes);
    dm::Abierto direcciones(*TCliDir);
    TClientes->append();
    // The card's own new account goes into the document (an order too): the
    // copy back into the card would otherwise empty it.
    D["CODIGO_CONTABLE"].assign((*TClientes)["CODIGO_CONTABLE"]);
    modulo.Reparaciones().CopiaDatosCliente(D, *TClientes);
    try {
        TClientes->post();
    } catch (...) {
        db::HandlerHook sinPregunta(*TClientes, E::BeforeCancel, {});
        if (TClientes->isEditing()) TClientes->cancel();
        throw;
    }
}

void dm::AreaVentas::InstalaReglasFacturas() {
    engancha(*TFacturas, E::AfterInsert, [this](db::Dataset& d) { TFacturasAfterInsert(d); });
    engancha(*TFacturas, E::BeforeEdit, [this](db::Dataset& d) { TFacturasBeforeEdit(d); });
    // The look for the customer's card reads beside it the VAT and surcharge
    // percentages of the invoice's types: its lines' totals take them from
    // there once the invoice is stored under its number.
    // A new invoice whose customer is on file is written by that same
    // statement, in a change of its own that the post ends.
    auto leidos = std::make_shared<std::optional<PorcentajesLeidos>>();
    auto cambio = std::make_shared<dm::CambioPendiente>(modulo);
    engancha(*TFacturas, E::BeforePost, [this, leidos, cambio](db::Dataset& d) {
        leidos->reset();
        cambio->anula();
        const QString nombre = d["NOMBRE"].asString();
        // Its card already found, its percentages given: nothing to read.
        if (!FichaVista.isEmpty() && nombre == FichaVista) return;
        const QString iva = d["TIPO_IVA"].asString(), re = d["TIPO_RE"].asString();
        if (nombre.trimmed().isEmpty() || iva.size() > 64 || re.size() > 64) {
            FichaClienteDocumento(d);
            return;
        }
        auto* filas = qobject_cast<db::SqlDataset*>(&d);
        std::optional<db::SqlDataset::InsertPart> insercion;
        // Its number given already: one the series gives is taken later in the save.
        // A caller's own block writes it when it has a runner for it.
        if (filas && d.state() == db::DatasetState::Insert && !filas->updateTransaction() &&
            !filas->hasInsertRunner() && d["FACTURA"].asInt() != 0) {
            cambio->inicia();
            insercion = filas->pendingInsert();
        }
        static const QString lectura =
            "SELECT (SELECT FIRST 1 1 FROM CLIENTES WHERE NOMBRE = :NOMBRE), "
            "(SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = CAST(:IVA AS VARCHAR(64))), "
            "(SELECT RE FROM TIPOS_DE_RE WHERE TIPO = CAST(:RE AS VARCHAR(64))) FROM RDB$DATABASE";
        auto mas = [](const QString& lista) { return lista.isEmpty() ? QString() : ", " + lista; };
        const QString sql =
            !insercion ? lectura
                       : "EXECUTE BLOCK (P_NOMBRE TYPE OF COLUMN CLIENTES.NOMBRE = :NOMBRE, P_IVA VARCHAR(64) = :IVA, "
                         "P_RE VARCHAR(64) = :RE" +
                             mas(insercion->inputs) +
                             ") RETURNS (EN_FICHERO SMALLINT, PORCENTAJE_IVA TYPE OF COLUMN TIPOS_DE_IVA.IVA, "
                             "PORCENTAJE_RE TYPE OF COLUMN TIPOS_DE_RE.RE" +
                             mas(insercion->outputs) +
                             ") AS BEGIN "
                             "EN_FICHERO = NULL; "
                             "SELECT FIRST 1 1 FROM CLIENTES WHERE NOMBRE = :\"P_NOMBRE\" INTO :\"EN_FICHERO\"; "
                             "SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = :\"P_IVA\" INTO :\"PORCENTAJE_IVA\"; "
                             "SELECT RE FROM TIPOS_DE_RE WHERE TIPO = :\"P_RE\" INTO :\"PORCENTAJE_RE\"; "
                             "IF (:\"EN_FICHERO\" IS NOT NULL) THEN BEGIN " +
                             insercion->statement + "END SUSPEND; END";
        db::Params valores{{"NOMBRE", nombre}, {"IVA", iva}, {"RE", re}};
        if (insercion) valores.insert(valores.end(), insercion->values.begin(), insercion->values.end());
        bool enFichero = false;
        cambio->ejecuta([&] {
            db::CachedQuery q(DatabaseMAESTROS, sql);
            if (insercion) q->setParamRewriting(true);
            q->setParams(valores);
            q->executeForFirstRow();
            if (q->next()) {
                enFichero = !q->value(0).isNull();
                *leidos = PorcentajesLeidos{iva + QChar(0x1f) + re, q->value(1).asDouble(), q->value(2).asDouble()};
                if (enFichero && insercion) {
                    const db::Row fila = q->row();
                    filas->answerNextInsert(
                        std::pair{std::move(*insercion),
                                  db::Row(fila.begin() + std::min<qsizetype>(3, qsizetype(fila.size())), fila.end())});
                }
            }
            q->close();
        });
        if (enFichero) return;
        // The card comes first, saved on its own as ever; so does the invoice.
        cambio->anula();
        FichaClienteDocumento(d);
    });
    engancha(*TFacturas, E::PostError, [cambio](db::Dataset& d) {
        if (auto* filas = qobject_cast<db::SqlDataset*>(&d)) filas->answerNextInsert(std::nullopt);
        cambio->anula();
    });
    engancha(*TFacturas, E::AfterPost, [this, leidos, cambio](db::Dataset& d) {
        cambio->confirma();
        if (!*leidos) return;
        PorcentajesLeidos p = **leidos;
        leidos->reset();
        if (d["TIPO_IVA"].asString() + QChar(0x1f) + d["TIPO_RE"].asString() != p.de) return;
        p.de = PorcentajesLeidos::clave(d);
        porcentajesFactura_ = p;
    });
    engancha(*TAlbVentas, E::BeforeEdit, [this](db::Dataset& d) { TAlbVentasBeforeEdit(d); });

    // Lines of a closed invoice or an invoiced delivery note: refused before
    // anything of the change is stored.
    if (auto* f = modulo.LineasStock().FamiliaLineas(*TLineasFactura)) {
        f->compruebaCambio = [this](TDM&, db::Dataset&) {
            if (facturaCerrada(*TFacturas)) throw db::Error(kFacturaCerrada);
        };
        f->alMoverCabecera = [this](TDM&, db::Dataset& c) { TFacturasAfterScroll(c); };
    }
    if (auto* f = modulo.LineasStock().FamiliaLineas(*TLinAlbVentas)) {
        f->compruebaCambio = [this](TDM&, db::Dataset&) {
            if (albaranFacturado(*TAlbVentas)) throw db::Error(kAlbaranFacturado);
        };
    }

    // Amounts with VAT: the percentage of each type read once per opening of the lines.
    auto porcentajes = std::make_shared<QHash<QString, double>>();
    engancha(*TLineasFactura, E::AfterOpen, [porcentajes](db::Dataset&) { porcentajes->clear(); });
    engancha(*TLineasFactura, E::CalcFields, [this, porcentajes](db::Dataset& l) {
        const QString tipo = enDocumento(*TFacturas) ? TFacturas->fieldByName("TIPO_IVA").asString() : QString();
        auto it = porcentajes->find(tipo);
        if (it == porcentajes->end()) it = porcentajes->insert(tipo, utils::GetPorcentajeIVA(DatabaseMAESTROS, tipo));
        const double factor = *it / 100 + 1;
        l["calPrecioIVA"].setAsMoney(utils::Redondea(factor * l["PRECIO"].asDouble()));
        l["calImporteIVA"].setAsMoney(utils::Redondea(factor * l["IMPORTE"].asDouble()));
    });
    engancha(*TLinAlbVentas, E::CalcFields, [this](db::Dataset& l) {
        const double iva = enDocumento(*TAlbVentas) ? TAlbVentas->fieldByName("IVA").asDouble() : 0;
        l["calIMPORTE_CON_IVA"].setAsMoney((iva + 100) * l["IMPORTE"].asDouble() / 100);
    });

    // Deleting an invoice: its lines through their rules (stock, sales and
    // totals given back), its instalments and their bills, the delivery
    // notes it took released when the user says so, and the incident, all
    // in one change; the deletion stops when the incident is not recorded.
    auto desmarca = std::make_shared<bool>(false);
    engancha(*TFacturas, E::BeforeDelete,
             [desmarca](db::Dataset&) { *desmarca = ui::Messages::askYes(kDesmarcarAlbaranes); });
    dm::BorraConLineas(modulo, *TFacturas, *TLineasFactura, {}, [this, desmarca](db::Dataset& F) {
        const db::Value serie = F["SERIE_FACTURA"].value(), factura = F["FACTURA"].value();
        if (*desmarca)
            DatabaseMAESTROS.execute(
                "UPDATE CABECERAS_ALBARANES SET FACTURADA = FALSE, FACTURA = 0 "
                "WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA",
                {{"SERIE", serie}, {"FACTURA", factura}});
        {
            dm::CambioDocumento cambio(modulo);
            cambio.toca(*TFacCliVen);
            dm::Abierto vencimientos(*TFacCliVen);
            TFacCliVen->applyMasterChange();
            TFacCliVen->first();
            while (!TFacCliVen->isEmpty()) TFacCliVen->deleteRecord();
            cambio.confirma();
        }
        Hooks.RegistraIncidencia("FV", int(factura.asInt()), "BORRADA FACTURA DE VENTAS", true);
    });
}
