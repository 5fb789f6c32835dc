// Bills from the instalments of sales invoices, the remittances' totals, and
// the portfolio's jobs over many bills (remitted by due date, paid ones purged).
// A bill is a line of the bills' family (its remittance's totals are its
// effects), so it is written here through that family: its old effects go
// out and its new ones in, in the change of the instalment that moved it.

#include "datamodule/areas/sales.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"

#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/db/transaction.h"

#include <memory>

namespace {

using E = db::DatasetEvent;

// The first bill (by ID) of instalment `nefecto` of the invoice, or of
// each of its instalments when `nefecto` is 0. The invoice's key leads the
// order (it is fixed): the engine sorts the invoice's bills instead of
// walking every bill on file by ID.
template <class Fila>
void leeEfectos(db::Connection& c, const QString& serie, int factura, int nefecto, const Fila& fila) {
    db::CachedQuery q(c, nefecto
                             ? QStringLiteral("SELECT ID, REMESA, NEFECTO FROM EFECTOS WHERE SERIE_FACTURA = :SERIE "
                                              "AND FACTURA = :FACTURA AND NEFECTO = :NEFECTO "
                                              "ORDER BY SERIE_FACTURA, FACTURA, NEFECTO, ID")
                             : QStringLiteral("SELECT ID, REMESA, NEFECTO FROM EFECTOS WHERE SERIE_FACTURA = :SERIE "
                                              "AND FACTURA = :FACTURA ORDER BY SERIE_FACTURA, FACTURA, ID"));
    db::Params p{{"SERIE", serie}, {"FACTURA", factura}};
    if (nefecto) p.push_back({"NEFECTO", nefecto});
    q->setParams(p);
    q->execute();
    while (q->next())
        fila(int(q->value(2).asInt()), q->value(0),
             !q->value(1).isNull() && !q->value(1).asString().trimmed().isEmpty());
    q->close();
}

// The bills on screen as the running change has them, and as stored again
// should it roll back.
void releeEfectos(TDM& dm, db::Dataset& efectos) {
    if (!efectos.isActive() || efectos.isEditing()) return;
    dm::CambioDocumento cambio(dm);
    cambio.toca(efectos);
    efectos.refresh();
    cambio.confirma();
}

}  // namespace

dm::AreaVentas::EfectoLeido dm::AreaVentas::Efecto(const QString& Serie, int Factura, int Nefecto) {
    auto uno = [&] {
        EfectoLeido e;
        leeEfectos(DatabaseMAESTROS, Serie, Factura, Nefecto, [&e](int, const db::Value& id, bool remesado) {
            if (!e.existe) e = {true, id, remesado};
        });
        return e;
    };
    QHash<QString, QHash<int, EfectoLeido>>* leidos = efectos_.valores(DatabaseMAESTROS);
    if (!leidos) return uno();
    const QString clave = Serie + QChar(0x1f) + QString::number(Factura);
    auto it = leidos->find(clave);
    if (it == leidos->end()) {
        QHash<int, EfectoLeido> deFactura;
        leeEfectos(DatabaseMAESTROS, Serie, Factura, 0, [&deFactura](int n, const db::Value& id, bool remesado) {
            if (!deFactura.contains(n)) deFactura.insert(n, {true, id, remesado});
        });
        it = leidos->insert(clave, deFactura);
    }
    EfectoLeido& e = (*it)[Nefecto];
    if (e.existe && e.id.isNull()) e = uno();
    return e;
}

void dm::AreaVentas::EfectoCambiado(const QString& Serie, int Factura, int Nefecto) {
    QHash<QString, QHash<int, EfectoLeido>>* leidos = efectos_.valores(DatabaseMAESTROS);
    if (!leidos) return;
    auto it = leidos->find(Serie + QChar(0x1f) + QString::number(Factura));
    // Its ID, or whether another bill of the instalment is left, is read
    // when asked for.
    if (it != leidos->end()) (*it)[Nefecto] = {true, db::Value(), false};
}

void dm::AreaVentas::EfectoDeVencimiento(const QString& Serie, int Factura, int Nefecto, double Importe,
                                         const QDate& Vencimiento) {
    // The invoice as the user has it, when it is the one on screen.
    db::Value formaPago, fecha, razonSocial;
    const bool enPantalla = TFacturas->isActive() && !TFacturas->isEmpty() &&
                            TFacturas->fieldByName("SERIE_FACTURA").asString() == Serie &&
                            TFacturas->fieldByName("FACTURA").asInt() == Factura;
    if (enPantalla) {
        formaPago = TFacturas->fieldByName("FORMA_PAGO").value();
        fecha = TFacturas->fieldByName("FECHA").value();
        razonSocial = TFacturas->fieldByName("RAZON_SOCIAL").value();
    } else {
        db::CachedQuery q(DatabaseMAESTROS,
                          "SELECT FORMA_PAGO, FECHA, RAZON_SOCIAL FROM CABECERAS_FACTURAS "
                          "WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA");
        q->setParams({{"SERIE", Serie}, {"FACTURA", Factura}});
        q->execute();
        if (!q->next()) return;
        formaPago = q->value(0);
        fecha = q->value(1);
        razonSocial = q->value(2);
        q->close();
    }
    auto lee = [&] {
        FormaPagoEfectos f;
        db::CachedQuery q(DatabaseMAESTROS, "SELECT EMITIR_RECIBO, REMESAR FROM FORMAS_DE_PAGO WHERE FORMA_PAGO = :F");
        q->setParam("F", formaPago);
        q->execute();
        if (q->next()) {
            f.existe = true;
            f.emitir = q->value(0).asString().trimmed();
            f.remesar = q->value(1).asString();
        }
        q->close();
        return f;
    };
    if (formaPago.isNull()) return;  // no payment form: no bills
    FormaPagoEfectos forma;
    const QString deLaFactura = Serie + QChar(0x1f) + QString::number(Factura) + QChar(0x1f) + formaPago.asString();
    if (enPantalla && formaEnPantallaDe_ == deLaFactura) {
        forma = formaEnPantalla_;
    } else if (QHash<QString, FormaPagoEfectos>* leidas = formasPago_.valores(DatabaseMAESTROS)) {
        auto it = leidas->constFind(formaPago.asString());
        forma = it != leidas->constEnd() ? *it : *leidas->insert(formaPago.asString(), lee());
    } else {
        forma = lee();
    }
    if (enPantalla) {
        formaEnPantallaDe_ = deLaFactura;
        formaEnPantalla_ = forma;
    }
    if (!forma.existe) return;  // no payment form: no bills
    const QString emitir = forma.emitir, remesar = forma.remesar;
    if (emitir == "N") return;
    if (Importe == 0) {
        BorraEfecto(Serie, Factura, Nefecto);
        return;
    }
    const db::Params valores{
        {"SERIE_FACTURA", Serie},
        {"FACTURA", Factura},
        {"F_FACTURA", fecha},
        {"NOMBRE", razonSocial.isNull() ? db::Value() : db::Value(razonSocial.asString().left(50))},
        {"NEFECTO", Nefecto},
        {"LIQUIDO", db::Value::money(Importe)},
        {"VENCIMIENTO", db::Value(Vencimiento)},
        {"REMESAR", remesar.isEmpty() ? db::Value() : db::Value(remesar)}};
    const EfectoLeido efecto = Efecto(Serie, Factura, Nefecto);
    const bool remesado = efecto.remesado;
    const db::Value id = efecto.id;
    if (efecto.existe) {
        // Its state is the portfolio's; the rest follows the instalment.
        QStringList sets;
        for (const auto& [nombre, valor] : valores) sets << QString("%1 = :%1").arg(nombre);
        if (!remesado) {
            // Outside a remittance a bill moves no totals: one statement.
            db::Params p = valores;
            p.push_back({"BRV_ID", id});
            DatabaseMAESTROS.execute(QString("UPDATE EFECTOS SET %1 WHERE ID = :BRV_ID").arg(sets.join(", ")), p);
            releeEfectos(modulo, *TEfectos);
            return;
        }
        dm::CambioDocumento cambio(modulo);
        dm::CambiaLineaGuardada(modulo, *TEfectos, id, sets.join(", "), valores);
        if (TRemesas->isActive() && !TRemesas->isEditing()) {
            cambio.toca(*TRemesas);
            TRemesas->refresh();
        }
        cambio.confirma();
        return;
    }
    db::Params p = valores;
    p.push_back({"ESTADO", emitir == "P" ? "1" : "2"});
    QStringList columnas, marcas;
    for (const auto& [nombre, valor] : p) {
        columnas << nombre;
        marcas << ":" + nombre;
    }
    DatabaseMAESTROS.execute(QString("INSERT INTO EFECTOS (ID, %1) VALUES (GEN_ID(EFECTOS_ID_GEN, 1), %2)")
                                 .arg(columnas.join(", "), marcas.join(", ")),
                             p);
    EfectoCambiado(Serie, Factura, Nefecto);
    releeEfectos(modulo, *TEfectos);
}

namespace {

// The instalments of invoice (V_S, V_F) and their bills as a part of a
// block (dm::ParteBloque), its names prefixed. Before the header's update
// the invoice's row is locked, and SIGUE is 0, nothing to be written, when
// an instalment is paid or a bill is in a remittance: those go through
// their rows' rules. Once the update wrote the header: an instalment
// without an amount goes with its bill; with one, it is updated (every row
// of its number, so no duplicate survives) or inserted, and its bill (the
// first by ID) follows when the payment form issues bills, a new one paid
// when the form says "P".
const QString kVencimientosEntradas = QStringLiteral(
    "V_S VARCHAR(2) = :V_S, V_F INTEGER = :V_F, V_FP VARCHAR(15) = :V_FP, V_FE DATE = :V_FE, "
    "V_NOM VARCHAR(50) = :V_NOM, V_I1 MONEDA_DMN = :V_I1, V_V1 DATE = :V_V1, V_I2 MONEDA_DMN = :V_I2, "
    "V_V2 DATE = :V_V2, V_I3 MONEDA_DMN = :V_I3, V_V3 DATE = :V_V3, V_I4 MONEDA_DMN = :V_I4, V_V4 DATE = :V_V4, "
    "V_I5 MONEDA_DMN = :V_I5, V_V5 DATE = :V_V5");
const QString kVencimientosVariables = QStringLiteral(
    "DECLARE V_N INTEGER; DECLARE V_IMP MONEDA_DMN; DECLARE V_V DATE; DECLARE V_FILA INTEGER; "
    "DECLARE V_HAY INTEGER; DECLARE V_EMITIR VARCHAR(10); DECLARE V_REMESAR VARCHAR(10); ");
const QString kVencimientosAntes = QStringLiteral(
    "SELECT 1 FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :\"V_S\" AND FACTURA = :\"V_F\" WITH LOCK "
    "INTO :\"V_FILA\"; "
    "IF (EXISTS (SELECT 1 FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = :\"V_S\" AND NUMERO = :\"V_F\" "
    "AND FECHA_PAGO IS NOT NULL) OR EXISTS (SELECT 1 FROM EFECTOS WHERE SERIE_FACTURA = :\"V_S\" "
    "AND FACTURA = :\"V_F\" AND TRIM(COALESCE(REMESA, '')) <> '')) THEN SIGUE = 0; ");
const QString kVencimientosDespues = QStringLiteral(
    "V_HAY = NULL; "
    "IF (:\"V_FP\" IS NOT NULL) THEN SELECT FIRST 1 1, TRIM(EMITIR_RECIBO), REMESAR FROM FORMAS_DE_PAGO "
    "WHERE FORMA_PAGO = :\"V_FP\" INTO :\"V_HAY\", :\"V_EMITIR\", :\"V_REMESAR\"; "
    "IF (COALESCE(V_REMESAR, '') = '') THEN V_REMESAR = NULL; "
    "V_N = 1; "
    "WHILE (V_N <= 5) DO BEGIN "
    "V_IMP = DECODE(V_N, 1, :\"V_I1\", 2, :\"V_I2\", 3, :\"V_I3\", 4, :\"V_I4\", :\"V_I5\"); "
    "V_V = DECODE(V_N, 1, :\"V_V1\", 2, :\"V_V2\", 3, :\"V_V3\", 4, :\"V_V4\", :\"V_V5\"); "
    "V_FILA = NULL; "
    "SELECT FIRST 1 ID FROM EFECTOS WHERE SERIE_FACTURA = :\"V_S\" AND FACTURA = :\"V_F\" "
    "AND NEFECTO = :\"V_N\" ORDER BY SERIE_FACTURA, FACTURA, NEFECTO, ID INTO :\"V_FILA\"; "
    "IF (V_IMP <> 0) THEN BEGIN "
    "UPDATE FACTURAS_CLIENTES_VENCIMIENTOS SET IMPORTE = :\"V_IMP\", VENCIMIENTO = :\"V_V\" "
    "WHERE SERIE = :\"V_S\" AND NUMERO = :\"V_F\" AND NEFECTO = :\"V_N\"; "
    "IF (ROW_COUNT = 0) THEN INSERT INTO FACTURAS_CLIENTES_VENCIMIENTOS (ID, SERIE, NUMERO, NEFECTO, IMPORTE, "
    "VENCIMIENTO) VALUES (NEXT VALUE FOR FACTURAS_CLI_VEN_ID_GEN, :\"V_S\", :\"V_F\", :\"V_N\", :\"V_IMP\", "
    ":\"V_V\"); "
    "IF (V_HAY IS NOT NULL AND COALESCE(V_EMITIR, '') <> 'N') THEN BEGIN "
    "IF (V_FILA IS NULL) THEN INSERT INTO EFECTOS (ID, SERIE_FACTURA, FACTURA, F_FACTURA, NOMBRE, NEFECTO, "
    "LIQUIDO, VENCIMIENTO, REMESAR, ESTADO) VALUES (GEN_ID(EFECTOS_ID_GEN, 1), :\"V_S\", :\"V_F\", :\"V_FE\", "
    ":\"V_NOM\", :\"V_N\", :\"V_IMP\", :\"V_V\", :\"V_REMESAR\", IIF(:\"V_EMITIR\" = 'P', '1', '2')); "
    "ELSE UPDATE EFECTOS SET SERIE_FACTURA = :\"V_S\", FACTURA = :\"V_F\", F_FACTURA = :\"V_FE\", "
    "NOMBRE = :\"V_NOM\", NEFECTO = :\"V_N\", LIQUIDO = :\"V_IMP\", VENCIMIENTO = :\"V_V\", "
    "REMESAR = :\"V_REMESAR\" WHERE ID = :\"V_FILA\"; "
    "END "
    "END ELSE IF (EXISTS (SELECT 1 FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = :\"V_S\" "
    "AND NUMERO = :\"V_F\" AND NEFECTO = :\"V_N\")) THEN BEGIN "
    "DELETE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = :\"V_S\" AND NUMERO = :\"V_F\" "
    "AND NEFECTO = :\"V_N\"; "
    "IF (V_FILA IS NOT NULL) THEN DELETE FROM EFECTOS WHERE ID = :\"V_FILA\"; "
    "END "
    "V_N = V_N + 1; "
    "END ");

// The part alone, when no header's update goes with it: SIGUE 1 once written.
const QString kVencimientosEnBloque =
    QStringLiteral("EXECUTE BLOCK (") + kVencimientosEntradas + QStringLiteral(") RETURNS (SIGUE SMALLINT) AS ") +
    kVencimientosVariables + QStringLiteral("BEGIN SIGUE = 1; ") + kVencimientosAntes +
    QStringLiteral("IF (SIGUE = 1) THEN BEGIN ") + kVencimientosDespues + QStringLiteral("END SUSPEND; END");

}  // namespace

bool dm::AreaVentas::ParteVencimientos(const std::array<double, 5>& Importes, const std::array<QDate, 5>& Fechas,
                                       dm::ParteBloque& Parte) {
    db::Dataset& F = *TFacturas;
    // An invoice not stored yet, or a due date the user is typing, go row by row.
    if (!DatabaseMAESTROS.defaultTransaction().isActive() || !F.isActive() || F.isEmpty() ||
        F.state() == db::DatasetState::Insert)
        return false;
    if (TFacCliVen->isActive() && TFacCliVen->isEditing()) return false;
    ParteVencimientosDe(Importes, Fechas, Parte);
    return true;
}

void dm::AreaVentas::ParteVencimientosDe(const std::array<double, 5>& Importes, const std::array<QDate, 5>& Fechas,
                                         dm::ParteBloque& Parte) {
    db::Dataset& F = *TFacturas;
    const QString serie = F.fieldByName("SERIE_FACTURA").asString();
    const int factura = int(F.fieldByName("FACTURA").asInt());
    const db::Value razonSocial = F.fieldByName("RAZON_SOCIAL").value();
    db::Params p{{"V_S", serie},
                 {"V_F", factura},
                 {"V_FP", F.fieldByName("FORMA_PAGO").value()},
                 {"V_FE", F.fieldByName("FECHA").value()},
                 {"V_NOM", razonSocial.isNull() ? db::Value() : db::Value(razonSocial.asString().left(50))}};
    for (size_t n = 0; n < 5; ++n) {
        p.push_back({QString("V_I%1").arg(n + 1), db::Value::money(Importes[n])});
        p.push_back({QString("V_V%1").arg(n + 1), Fechas[n].isValid() ? db::Value(Fechas[n]) : db::Value()});
    }
    Parte = {};
    Parte.entradas = kVencimientosEntradas;
    Parte.variables = kVencimientosVariables;
    Parte.antes = kVencimientosAntes;
    Parte.despues = kVencimientosDespues;
    Parte.deCabecera = true;
    Parte.valores = std::move(p);
    // Written: what this transaction read of the invoice's bills is read again.
    Parte.leidas = [this, serie, factura](const db::Row&) {
        if (QHash<QString, QHash<int, EfectoLeido>>* leidos = efectos_.valores(DatabaseMAESTROS))
            leidos->remove(serie + QChar(0x1f) + QString::number(factura));
        releeEfectos(modulo, *TEfectos);
        if (TFacCliVen->isActive() && !TFacCliVen->isEditing()) TFacCliVen->refresh();
    };
}

bool dm::AreaVentas::VencimientosEnBloque(const std::array<double, 5>& Importes, const std::array<QDate, 5>& Fechas) {
    dm::ParteBloque parte;
    if (!ParteVencimientos(Importes, Fechas, parte)) return false;
    bool hecho = false;
    {
        db::CachedQuery q(DatabaseMAESTROS, kVencimientosEnBloque, &DatabaseMAESTROS.defaultTransaction());
        q->setParamRewriting(true);
        q->setParams(parte.valores);
        q->executeForFirstRow();
        hecho = q->next() && q->value(0).asInt() == 1;
        q->close();
    }
    if (hecho) parte.leidas({});
    return hecho;
}

bool dm::AreaVentas::VencimientosAlBloque(const std::array<double, 5>& Importes, const std::array<QDate, 5>& Fechas,
                                          dm::FamiliaLineas& Familia) {
    dm::ParteBloque parte;
    if (!Familia.recogeBloque || !ParteVencimientos(Importes, Fechas, parte)) return false;
    Familia.bloque.push_back(std::move(parte));
    return true;
}

void dm::AreaVentas::BorraEfecto(const QString& Serie, int Factura, int Nefecto) {
    const EfectoLeido efecto = Efecto(Serie, Factura, Nefecto);
    if (!efecto.existe) return;
    const db::Value id = efecto.id;
    dm::CambioDocumento cambio(modulo);
    if (dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*TEfectos); f && f->efectos) {
        const QHash<QString, db::Value> fila = dm::LeeFila(modulo, "EFECTOS", id);
        dm::Linea l(modulo, *TEfectos, nullptr, -1, &fila, &cambio);
        if (!fila.isEmpty()) f->efectos(l);
    }
    DatabaseMAESTROS.execute("DELETE FROM EFECTOS WHERE ID = :ID", {{"ID", id}});
    EfectoCambiado(Serie, Factura, Nefecto);
    cambio.toca(*TEfectos);
    cambio.confirma();
    releeEfectos(modulo, *TEfectos);
    if (TRemesas->isActive() && !TRemesas->isEditing()) TRemesas->refresh();
}

void dm::AreaVentas::SumaRemesa() {
    if (!TRemesas->isActive() || TRemesas->isEmpty()) return;
    const db::Value remesa = TRemesas->fieldByName("REMESA").value();
    db::CachedQuery q(
        DatabaseMAESTROS,
        "SELECT COALESCE(SUM(LIQUIDO), 0), COALESCE(SUM(GASTOS_DEVOLUCION), 0) FROM EFECTOS WHERE REMESA = :R");
    q->setParam("R", remesa);
    q->execute();
    q->next();
    const double total = q->value(0).asDouble(), gastos = q->value(1).asDouble();
    q->close();
    // The remittance's own expenses (GASTOS_REMESA) are not the bills' to sum.
    DatabaseMAESTROS.execute("UPDATE REMESAS SET T_REMESA = :T, GASTOS_DEVOLUCION = :G WHERE REMESA = :R",
                             {{"T", db::Value::money(total)}, {"G", db::Value::money(gastos)}, {"R", remesa}});
    TRemesas->refreshRecord();
}

int dm::AreaVentas::RemesaPorFechas(const QString& remesa, const QDate& desde, const QDate& hasta) {
    db::Connection& c = DatabaseMAESTROS;
    // One statement: each bill joins with its amount as it was when it
    // joined, and the total is the sum of exactly those; a bill another
    // workstation commits meanwhile either joins with its amount or not at all.
    static const QString sql =
        "EXECUTE BLOCK (P_REMESA VARCHAR(15) = :R, P_DESDE DATE = :DESDE, P_HASTA DATE = :HASTA) "
        "RETURNS (N INTEGER, SUMA MONEDA_DMN) AS "
        "DECLARE FILA INTEGER; DECLARE IMPORTE MONEDA_DMN; "
        "BEGIN "
        "N = 0; SUMA = 0; "
        "FOR SELECT ID FROM EFECTOS WHERE COALESCE(REMESA, '') = '' AND REMESAR = 'S' "
        "AND VENCIMIENTO BETWEEN :\"P_DESDE\" AND :\"P_HASTA\" INTO :\"FILA\" DO BEGIN "
        "IMPORTE = NULL; "
        "UPDATE EFECTOS SET REMESA = :\"P_REMESA\", ESTADO = '1' WHERE ID = :\"FILA\" "
        "AND COALESCE(REMESA, '') = '' AND REMESAR = 'S' RETURNING LIQUIDO INTO :\"IMPORTE\"; "
        "IF (ROW_COUNT > 0) THEN BEGIN N = N + 1; SUMA = SUMA + COALESCE(:\"IMPORTE\", 0); END "
        "END "
        "UPDATE REMESAS SET T_REMESA = COALESCE(T_REMESA, 0) + :\"SUMA\" WHERE REMESA = :\"P_REMESA\"; "
        "SUSPEND; "
        "END";
    // Another workstation remitting the same bills at once: this one waited
    // for its commit, and runs again from the start over what is left.
    int n = 0;
    dm::Reintenta([&] {
        db::Transaction t(c);
        db::TransactionGuard g(t);
        db::Query q(c, t, sql);
        q.setParamRewriting(true);
        q.setParams({{"R", remesa}, {"DESDE", desde}, {"HASTA", hasta}});
        q.executeForFirstRow();
        n = q.next() ? int(q.value(0).asInt()) : 0;
        q.close();
        g.commit();
    });
    if (TRemesas->isActive() && !TRemesas->isEditing()) TRemesas->refresh();
    if (TEfectos->isActive() && !TEfectos->isEditing()) TEfectos->refresh();
    return n;
}

int dm::AreaVentas::EfectosPagadosAntes(const QDate& fecha) {
    return int(db::Query::scalar(DatabaseMAESTROS,
                                 "SELECT COUNT(*) FROM EFECTOS WHERE ESTADO = '1' AND VENCIMIENTO < :F", {{"F", fecha}})
                   .asInt());
}

int dm::AreaVentas::BorraEfectosPagados(const QDate& fecha) {
    db::Connection& c = DatabaseMAESTROS;
    db::Transaction t(c);
    db::TransactionGuard g(t);
    db::Query borra(c, t, "DELETE FROM EFECTOS WHERE ESTADO = '1' AND VENCIMIENTO < :F");
    borra.setParam("F", fecha);
    borra.execute();
    const int n = int(borra.rowsAffected());
    db::Query inc(c, t,
                  "INSERT INTO INCIDENCIAS (FECHA, USUARIO, DOCUMENTO, NUMERO, INCIDENCIA) "
                  "VALUES (CURRENT_TIMESTAMP, CURRENT_USER, 'EF', :N, :TEXTO)");
    inc.setParams({{"N", n}, {"TEXTO", "BORRADOS EFECTOS PAGADOS ANTES DEL " + fecha.toString("dd/MM/yyyy")}});
    inc.execute();
    g.commit();
    if (TEfectos->isActive() && !TEfectos->isEditing()) TEfectos->refresh();
    return n;
}

void dm::AreaVentas::InstalaReglasEfectos() {
    TFacCliVen->addHandler(E::AfterPost, [this](db::Dataset& v) {
        EfectoDeVencimiento(v["SERIE"].asString(), int(v["NUMERO"].asInt()), int(v["NEFECTO"].asInt()),
                            v["IMPORTE"].asDouble(), v["VENCIMIENTO"].isNull() ? QDate() : v["VENCIMIENTO"].asDate());
    });
    TFacCliVen->addHandler(E::BeforeDelete, [this](db::Dataset& v) {
        BorraEfecto(v["SERIE"].asString(), int(v["NUMERO"].asInt()), int(v["NEFECTO"].asInt()));
    });

    // A deleted remittance frees its bills, in the deletion's own change.
    auto cambio = std::make_shared<dm::CambioPendiente>(modulo);
    TRemesas->addHandler(E::BeforeDelete, [this, cambio](db::Dataset& r) {
        dm::CambioDocumento& c = cambio->inicia();
        c.toca(r);
        c.toca(*TEfectos);
        cambio->ejecuta([&] {
            DatabaseMAESTROS.execute("UPDATE EFECTOS SET REMESA = NULL WHERE REMESA = :R",
                                     {{"R", r["REMESA"].value()}});
        });
    });
    TRemesas->addHandler(E::DeleteError, [cambio](db::Dataset&) { cambio->anula(); });
    TRemesas->addHandler(E::AfterDelete, [this, cambio](db::Dataset&) {
        cambio->confirma();
        releeEfectos(modulo, *TEfectos);
    });
}
