// Cash movements (the change handed back, the incident of a deletion, one
// movement per paid document) and economic movements (their defaults, one
// movement per booked document and day, the views and the balance).

#include "datamodule/areas/cash.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/utils/money.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"

#include <QDateTime>

#include <cmath>
#include <memory>

namespace {

using E = db::DatasetEvent;

// The same wording that BorraMovimientosCajas builds in SQL for a bulk deletion. Change both
// together, or one kind of deletion will leave incidents that read differently.
QString textoBorradoCaja(const QString& caja, int documento) {
    return QString("BORRADO MOVIMIENTO DE CAJA %1 - Doc. %2").arg(caja).arg(documento);
}

// A text column's value: empty text stored as null, as typed text is.
db::Value textoONulo(const QString& t) { return t.isEmpty() ? db::Value() : db::Value(t); }

}  // namespace

void dm::AreaCaja::instala() { InstalaReglasCaja(); }

void dm::AreaCaja::InstalaReglasCaja() {
    // The change is what was handed over less the size of the amount, whatever its sign: 50 handed
    // over for 32.50 or for -32.50 gives 17.50. With nothing handed over the field is null rather
    // than zero, so "no cash given" stays distinct from "exact money".
    TCaja->addHandler(E::CalcFields, [](db::Dataset& c) {
        const double entregado = c["ENTREGADO"].asDouble();
        db::Field& cambio = c["calCambio"];
        if (c["ENTREGADO"].isNull() || entregado <= 0) cambio.clear();
        else cambio.setAsMoney(utils::Redondea(entregado - std::fabs(c["IMPORTE"].asDouble())));
    });
    // CAMBIO is the stored copy of the calculated field, so it is taken again at every save and a
    // value typed into it does not survive.
    TCaja->addHandler(E::BeforePost, [](db::Dataset& c) { c["CAMBIO"].setValue(c["calCambio"].value()); });
    // A paid document's movement is stored only while no other names that
    // document: checked with the document's row locked, in the save's
    // transaction, so two workstations paying it at once take turns.
    auto cobro = std::make_shared<dm::CambioPendiente>(modulo);
    TCaja->addHandler(E::BeforePost, [this, cobro](db::Dataset& c) {
        const int documento = int(c["DOCUMENTO"].asInt());
        const QString serie = c["SERIE_FACTURA"].asString().trimmed();
        // A new row has no stored ID yet and passes 0, so the search for another movement of the
        // document leaves out no existing row.
        const qint64 id = c.state() == db::DatasetState::Insert ? 0 : c["ID"].asInt();
        // Document 0 means a movement tied to no document; nothing has to be reserved and any
        // number of them may exist.
        if (documento == 0) return;
        if (id != 0) {
            // An edit keeping its document is no new payment.
            const db::Value guardado = db::Query::scalar(
                DatabaseMAESTROS,
                "SELECT COALESCE(SERIE_FACTURA, '') || '/' || DOCUMENTO FROM MOVIMIENTOS_CAJAS WHERE ID = :ID",
                {{"ID", id}});
            // The stored and the edited row are compared as one text, "A/12" for series A and
            // document 12, or "/12" without a series. Moving the row to another document falls
            // through to the reservation below.
            if (guardado.asString() == serie + "/" + QString::number(documento)) return;
        }
        cobro->inicia().toca(c, dm::CambioDocumento::Edicion::Conserva);
        // The row's own ID goes along so that an edited movement does not count as its own rival.
        // When the document is already taken this throws and the row is not stored.
        cobro->ejecuta([&] { dm::ReservaCobroDocumento(DatabaseMAESTROS, nullptr, serie, documento, id); });
    });
    // The change begun in BeforePost is ended here or in the AfterPost handler below. Both share
    // the one object, so a new way out of the post must end it too.
    TCaja->addHandler(E::PostError, [cobro](db::Dataset&) { cobro->anula(); });
    TCaja->addHandler(E::AfterPost, [cobro](db::Dataset&) { cobro->confirma(); });
    // Done before the deletion, while the row's box and document can still be read.
    TCaja->addHandler(E::BeforeDelete, [this](db::Dataset& c) {
        const int documento = int(c["DOCUMENTO"].asInt());
        Hooks.RegistraIncidencia("MC", documento, textoBorradoCaja(c["CAJA"].asString(), documento), true);
    });

    // Defaults for a movement added by hand, taken from the row in TWMovimientos that the current
    // view was built on. EMPRESA is copied in every case, which already covers view 0; views 1 and
    // 2 filter on other columns and need those as well.
    TMovimientos->addHandler(E::AfterInsert, [this](db::Dataset& m) {
        if (TWMovimientos->isActive() && !TWMovimientos->isEmpty()) {
            m["DOCUMENTO"].setValue(TWMovimientos->fieldByName("DOCUMENTO").value());
            m["EMPRESA"].setValue(TWMovimientos->fieldByName("EMPRESA").value());
            // What else names the view's movements, so the new one shows in it.
            QStringList vista;
            if (vista_ == 1) vista = {"TIPO", "SERIE_FACTURA"};
            if (vista_ == 2) vista = {"CAJA"};
            for (const QString& c : vista) m[c].setValue(TWMovimientos->fieldByName(c).value());
        }
        m["FECHA"].setAsDate(QDate::currentDate());
    });
    TMovimientos->addHandler(E::AfterPost, [](db::Dataset&) {
        // The hook is optional and belongs to the movements window. A failure while recalculating
        // the balance is swallowed because the movement is already stored and its save must not
        // appear to have failed.
        const auto& calcula = registry::entradas().TFMantenimientoMovimientos.CalculaSaldo;
        if (!calcula) return;
        try {
            calcula();
        } catch (...) {
        }
    });
}

// ---- cash boxes -------------------------------------------------------------

int dm::AreaCaja::MovimientoCajaDocumento(const QString& Serie, int Documento) {
    if (Documento == 0) return 0;
    // A delivery note is paid without a series: its number alone names it
    // among the movements without one.
    const db::Value id = db::Query::scalar(DatabaseMAESTROS,
                                           "SELECT FIRST 1 ID FROM MOVIMIENTOS_CAJAS WHERE DOCUMENTO = :DOCUMENTO "
                                           "AND COALESCE(SERIE_FACTURA, '') = :SERIE ORDER BY ID",
                                           {{"DOCUMENTO", Documento}, {"SERIE", Serie.trimmed()}});
    // 0 stands for "no movement"; EntradaCaja relies on it to choose between editing and adding.
    return id.isNull() ? 0 : int(id.asInt());
}

// Leaves TCaja open on the document's movement, in edit or insert state and not posted. The caller
// still has to post it, which runs the BeforePost checks, or drop it, and LiberaCaja then puts the
// table back as the balances need it.
void dm::AreaCaja::EntradaCaja(const QString& Serie, int Documento, double Importe, const QString& Concepto,
                               const QString& FormaPago) {
    const int id = MovimientoCajaDocumento(Serie, Documento);
    auto& caja = static_cast<db::TableDataset&>(*TCaja);
    // Index and master are changed with the table closed, and an edit left pending from before is
    // not carried into this entry.
    if (caja.isActive()) caja.close();
    // The row by its key, whatever box the balances stand on.
    caja.setMaster(nullptr, {});
    // findKey searches by the current index, so the primary key must be selected before looking
    // for an ID.
    caja.setIndexName("PK_MOVIMIENTOS_CAJAS");
    caja.open();
    // A movement deleted since its ID was read is not found, and a new one is added instead.
    if (id > 0 && caja.findKey({db::Value(id)})) caja.edit();
    else caja.append();
    caja["CAJA"].setValue(textoONulo(ParametrosUsuario.Caja));
    caja["IMPORTE"].setAsMoney(Importe);
    caja["SERIE_FACTURA"].setValue(textoONulo(Serie.trimmed()));
    caja["DOCUMENTO"].setAsInt(Documento);
    // Concept and payment method are cut to 100 and 15 characters before they are assigned.
    caja["CONCEPTO"].setValue(textoONulo(Concepto.left(100)));
    caja["FORMA_PAGO"].setValue(textoONulo(FormaPago.left(15)));
    caja["FECHA"].setAsDateTime(QDateTime::currentDateTime());
}

// Undoes what EntradaCaja set up: an entry not yet posted is cancelled, and the table goes back to
// its index and to following the box selected in dsQCaja. It stays closed, so whoever needs it
// next opens it.
void dm::AreaCaja::LiberaCaja() {
    auto& caja = static_cast<db::TableDataset&>(*TCaja);
    if (caja.isActive()) {
        if (caja.isEditing()) caja.cancel();
        caja.close();
    }
    caja.setIndexName("IDX_MOVIMIENTOS_CAJAS");
    caja.setMaster(dsQCaja, "CAJA");
}

// Locks the document's row first and only then looks for another movement. The other way round,
// two workstations could both find none and both store theirs. The lock lasts as long as the
// transaction, so the movement must be saved in that same one. Series A with number 12 locks a
// matching customer invoice and a matching supplier invoice; a query that matches no row simply
// locks nothing.
void dm::ReservaCobroDocumento(db::Connection& c, db::Transaction* t, const QString& Serie, int Documento,
                               qint64 Propio) {
    const QString serie = Serie.trimmed();
    // The rows that can be the document: a delivery note has no series.
    const QStringList bloqueos =
        serie.isEmpty() ? QStringList{"SELECT ALBARAN FROM CABECERAS_ALBARANES WHERE ALBARAN = :DOCUMENTO WITH LOCK"}
                        : QStringList{
                              "SELECT FACTURA FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :SERIE "
                              "AND FACTURA = :DOCUMENTO WITH LOCK",
                              "SELECT NUMERO FROM FACTURAS_PROVEEDORES WHERE SERIE = :SERIE "
                              "AND NUMERO = :DOCUMENTO WITH LOCK"};
    for (const QString& sql : bloqueos) {
        const db::Params p = serie.isEmpty() ? db::Params{{"DOCUMENTO", Documento}}
                                             : db::Params{{"SERIE", serie}, {"DOCUMENTO", Documento}};
        // Waited for while the other workstation saved: the row has a new
        // version then, and locking it again takes that one.
        for (int intento = 0;; ++intento) {
            try {
                db::Query::scalar(c, sql, p, t);
                break;
            } catch (const db::Error& e) {
                // Only a lock conflict is tried again. Attempts count from 0, so the 21st conflict
                // in a row is passed on to the caller, as is any other error at once.
                if (!e.isLockConflict() || intento >= 20) throw;
            }
        }
    }
    // Propio is the movement being saved, or 0 for a new one. The series is compared with null
    // read as empty, the same way MovimientoCajaDocumento does it, so both agree on which movement
    // belongs to a document.
    const db::Value otro = db::Query::scalar(c,
                                             "SELECT FIRST 1 ID FROM MOVIMIENTOS_CAJAS WHERE DOCUMENTO = :DOCUMENTO "
                                             "AND COALESCE(SERIE_FACTURA, '') = :SERIE AND ID <> :PROPIO",
                                             {{"DOCUMENTO", Documento}, {"SERIE", serie}, {"PROPIO", Propio}}, t);
    if (otro.isNull()) return;
    const QString nombre = serie.isEmpty() ? QString::number(Documento) : serie + "/" + QString::number(Documento);
    throw db::Error(QStringLiteral("El documento %1 ya tiene su movimiento de caja: lo acaba de anotar otro "
                                   "puesto. Cierre la caja y vuelva a abrirla para modificarlo.")
                        .arg(nombre));
}

int dm::AreaCaja::NumeroMovimientosCajas() {
    return int(db::Query::scalar(DatabaseMAESTROS, "SELECT COUNT(*) FROM MOVIMIENTOS_CAJAS").asInt());
}

// Deletes every cash movement and returns how many there were. The incidents and the deletion
// share one transaction, so neither is stored without the other.
int dm::AreaCaja::BorraMovimientosCajas() {
    const bool abierta = TCaja->isActive();
    // TCaja is not opened again here.
    if (abierta) TCaja->close();
    db::Transaction t(DatabaseMAESTROS);
    db::TransactionGuard g(t);
    // Each movement leaves its incident, as deleting it by hand does.
    db::Query incidencias(DatabaseMAESTROS, t,
                          "INSERT INTO INCIDENCIAS (FECHA, USUARIO, DOCUMENTO, NUMERO, INCIDENCIA) "
                          "SELECT CURRENT_TIMESTAMP, CURRENT_USER, 'MC', COALESCE(DOCUMENTO, 0), "
                          "SUBSTRING('BORRADO MOVIMIENTO DE CAJA ' || COALESCE(CAJA, '') || ' - Doc. ' || "
                          "COALESCE(DOCUMENTO, 0) FROM 1 FOR 50) FROM MOVIMIENTOS_CAJAS");
    // Must run before the deletion, since the incidents are selected from the very rows about to
    // go. Null box and document are replaced because joining a null would make the whole text
    // null.
    incidencias.execute();
    db::Query borra(DatabaseMAESTROS, t, "DELETE FROM MOVIMIENTOS_CAJAS");
    borra.execute();
    const int n = int(borra.rowsAffected());
    g.commit();
    // The balances per box were computed from the deleted rows, so they are read again once the
    // commit has made the deletion visible.
    if (QCaja->isActive()) QCaja->refresh();
    return n;
}

// ---- economic movements -----------------------------------------------------

void dm::AreaCaja::abreMovimientosSinVista() {
    auto& m = static_cast<db::TableDataset&>(*TMovimientos);
    // vista_ is -1 when no view is set and 0 to 2 for the views of VistaMovimientos. A table open
    // without a view is left as it is; otherwise a view's filter could hide the row that
    // ApuntaMovimiento wants to find, and its index would not be the ID one that findKey needs.
    if (vista_ >= 0 || !m.isActive()) {
        if (m.isActive()) {
            // An edit pending in the view is saved, not lost, before the table is closed.
            if (m.isEditing()) m.post();
            m.close();
        }
        m.setFilter({});
        m.setIndexName("ID");
        vista_ = -1;
    }
    if (!m.isActive()) m.open();
}

// Keeps one movement per type, series, document and day. Booking an invoice at 100 and again the
// same day at 120 leaves one row of 120; booking it the next day adds a second row. When the row
// exists only its amount changes, so a description corrected by hand stays.
void dm::AreaCaja::ApuntaMovimiento(const ApunteDocumento& a) {
    const db::Value id = db::Query::scalar(
        DatabaseMAESTROS,
        "SELECT FIRST 1 ID FROM MOVIMIENTOS WHERE COALESCE(TIPO, '') = :TIPO AND COALESCE(SERIE_FACTURA, '') = :SERIE "
        "AND COALESCE(DOCUMENTO, '') = :DOCUMENTO AND FECHA = :FECHA ORDER BY ID",
        {{"TIPO", a.tipo}, {"SERIE", a.serie.trimmed()}, {"DOCUMENTO", a.documento.trimmed()}, {"FECHA", a.fecha}});
    // Has to come before findKey, which looks in the table as it is open now.
    abreMovimientosSinVista();
    db::Dataset& m = *TMovimientos;
    if (!id.isNull() && m.findKey({id})) {
        m.edit();
    } else {
        m.append();
        // Appending has already run the AfterInsert defaults, which may come from another
        // document's view; these assignments replace them.
        m["EMPRESA"].setValue(textoONulo(a.cliente.left(50)));
        m["SERIE_FACTURA"].setValue(textoONulo(a.serie.trimmed()));
        m["DOCUMENTO"].setValue(textoONulo(a.documento.trimmed().left(20)));
        m["FECHA"].setAsDate(a.fecha);
        m["TIPO"].setValue(textoONulo(a.tipo));
        m["DESCRIPCION"].setValue(textoONulo(a.descripcion.left(50)));
        m["CAJA"].setValue(textoONulo(ParametrosUsuario.Caja));
    }
    m["IMPORTE"].setAsMoney(a.importe);
    m.post();

    // TWMovimientos is then pointed at the same document, reusing its row if it has one, so that a
    // following VistaMovimientos shows what was just booked.
    db::Dataset& w = *TWMovimientos;
    if (!w.isActive()) w.open();
    if (w.isEditing()) w.cancel();
    if (w.isEmpty()) w.append();
    else w.edit();
    w["EMPRESA"].setValue(textoONulo(a.cliente.left(50)));
    w["SERIE_FACTURA"].setValue(textoONulo(a.serie.trimmed()));
    w["DOCUMENTO"].setValue(textoONulo(a.documento.trimmed().left(15)));
    w["TIPO"].setValue(textoONulo(a.tipo));
    w["FECHA"].setAsDate(a.fecha);
    w["CAJA"].setValue(textoONulo(ParametrosUsuario.Caja));
    w.post();
}

void dm::AreaCaja::SeleccionaCliente(const QString& Cliente) {
    db::Dataset& w = *TWMovimientos;
    if (!w.isActive()) w.open();
    if (w.isEditing()) w.cancel();
    if (w.isEmpty()) w.append();
    else w.edit();
    // These would still name the document last booked; cleared, the row stands for the customer
    // alone, today and in this user's box.
    for (const char* c : {"SERIE_FACTURA", "DOCUMENTO", "TIPO"}) w[c].clear();
    w["EMPRESA"].setValue(textoONulo(Cliente.left(50)));
    w["FECHA"].setAsDate(QDate::currentDate());
    w["CAJA"].setValue(textoONulo(ParametrosUsuario.Caja));
    w.post();
}

// Reopens the movements filtered by the TWMovimientos row: 0 by customer, 2 by box and day,
// anything else by document. The index of each view starts with its filter's columns and ends in
// ID, so movements of the same day keep their order of entry.
void dm::AreaCaja::VistaMovimientos(int Orden) {
    db::Dataset& w = *TWMovimientos;
    if (!w.isActive()) w.open();
    // Posted first so the filter uses what the user has just typed.
    if (w.isEditing()) w.post();
    auto& m = static_cast<db::TableDataset&>(*TMovimientos);
    if (m.isActive()) {
        if (m.isEditing()) m.post();
        m.close();
    }
    m.setMaster(nullptr, {});
    // A condition rather than a master link: a document without a series
    // (a delivery note) has its movements too.
    auto valor = [&w](const char* campo) {
        return w.isEmpty() ? QString() : w.fieldByName(campo).asString().trimmed();
    };
    switch (Orden) {
    case 0:
        m.setIndexName("EMPRESA;FECHA;ID");
        m.setFilter("EMPRESA = :BRV_EMPRESA", {{"BRV_EMPRESA", valor("EMPRESA")}});
        break;
    case 2:
        m.setIndexName("CAJA;FECHA;ID");
        // Without a row the date goes in as null, which equals nothing in SQL, and the view opens
        // empty.
        m.setFilter(
            "COALESCE(CAJA, '') = :BRV_CAJA AND FECHA = :BRV_FECHA",
            {{"BRV_CAJA", valor("CAJA")}, {"BRV_FECHA", w.isEmpty() ? db::Value() : w.fieldByName("FECHA").value()}});
        break;
    default:
        // Normalised so that vista_ holds 1 for any other number; the AfterInsert defaults test
        // for that exact value.
        Orden = 1;
        m.setIndexName("TIPO;SERIE_FACTURA;DOCUMENTO;FECHA;ID");
        m.setFilter(
            "COALESCE(TIPO, '') = :BRV_TIPO AND COALESCE(SERIE_FACTURA, '') = :BRV_SERIE "
            "AND COALESCE(DOCUMENTO, '') = :BRV_DOCUMENTO",
            {{"BRV_TIPO", valor("TIPO")},
             {"BRV_SERIE", valor("SERIE_FACTURA")},
             {"BRV_DOCUMENTO", valor("DOCUMENTO")}});
        break;
    }
    vista_ = Orden;
    m.open();
}

void dm::AreaCaja::LiberaMovimientos() {
    auto& m = static_cast<db::TableDataset&>(*TMovimientos);
    if (m.isActive()) m.close();
    if (TWMovimientos->isActive()) TWMovimientos->close();
    // Filter, index and vista_ are reset together: abreMovimientosSinVista trusts vista_ to tell
    // whether the other two are clean.
    m.setFilter({});
    m.setIndexName("ID");
    vista_ = -1;
}

// Adds up the rows the current view lets through, not the whole table, and leaves the cursor on
// the last one. Movements of 100.10 and -40 give 60.10; a closed or empty table gives 0.
double dm::AreaCaja::SaldoMovimientos() {
    db::Dataset& m = *TMovimientos;
    if (!m.isActive() || m.isEmpty()) return 0;
    double saldo = 0;
    // Keeps bound controls from following the cursor row by row. Both ways out below enable them
    // again, because they would otherwise stay frozen.
    m.disableControls();
    try {
        for (m.first(); !m.eof(); m.next()) saldo += m["IMPORTE"].asDouble();
        m.last();
    } catch (...) {
        m.enableControls();
        throw;
    }
    m.enableControls();
    // Rounded once at the end, as sums of doubles drift: 0.1 + 0.2 is not exactly 0.3.
    return utils::Redondea(saldo);
}

// Adds a movement for the same document, customer and type as the current one, dated today. The
// callback receives the current type and amount and returns the new amount.
void dm::AreaCaja::ApunteDelActual(const std::function<double(const QString& tipo, double importe)>& importe,
                                   const QString& prefijo) {
    db::Dataset& m = *TMovimientos;
    if (!m.isActive() || m.isEmpty()) return;
    if (m.isEditing()) m.post();
    // Read before the append, which makes the new, empty row the current one.
    const db::Value documento = m["DOCUMENTO"].value(), serie = m["SERIE_FACTURA"].value(), tipo = m["TIPO"].value(),
                    empresa = m["EMPRESA"].value();
    const double actual = m["IMPORTE"].asDouble();
    const QString descripcion = m["DESCRIPCION"].asString();
    m.append();
    m["FECHA"].setAsDate(QDate::currentDate());
    m["CAJA"].setValue(textoONulo(ParametrosUsuario.Caja));
    m["TIPO"].setValue(tipo);
    m["SERIE_FACTURA"].setValue(serie);
    m["DOCUMENTO"].setValue(documento);
    m["EMPRESA"].setValue(empresa);
    m["IMPORTE"].setAsMoney(importe(tipo.asString(), actual));
    // The prefix goes in front before the cut to 50, so with a long description it is the tail
    // that is lost.
    m["DESCRIPCION"].setAsString((prefijo + descripcion).left(50));
    m.post();
}

void dm::AreaCaja::CobraMovimiento() {
    const db::Dataset& m = *TMovimientos;
    const bool venta = m.isActive() && !m.isEmpty() && m.fieldByName("TIPO").asString() == "V";
    // The opposite amount cancels the current one in the balance: a sale of 121 gets a movement of
    // -121. Type V is worded as money collected, the others as money paid.
    ApunteDelActual([](const QString&, double actual) { return -actual; }, venta ? "Cobro " : "Pago ");
}

void dm::AreaCaja::PagoACuenta(double Importe) {
    // The amount comes from the caller; the current movement's own is ignored and only its type is
    // looked at.
    ApunteDelActual([Importe](const QString& tipo, double) { return tipo == "V" ? Importe : -Importe; }, "A cuenta ");
}
