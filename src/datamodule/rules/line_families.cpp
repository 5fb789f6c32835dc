// The document-line families: one set of handlers driven by each line
// dataset's registration (line_families.h).

#include "datamodule/rules/line_families.h"

#include "datamodule/areas/lines_stock.h"
#include "datamodule/stock_ops.h"
#include "datamodule/rules/line_calcs.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"
#include "core/utils/money.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/ui/messages.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <utility>

namespace dm {

namespace {

db::Transaction& transaccion(TDM& dm) { return dm.DatabaseMAESTROS.defaultTransaction(); }

// Puts a dataset back as the database has it after a rollback; a pending
// edit goes without its rules, or keeps the dataset as it is.
void relee(db::Dataset& ds, CambioDocumento::Edicion edicion) {
    try {
        if (!ds.isActive()) return;
        if (ds.isEditing()) {
            if (edicion == CambioDocumento::Edicion::Conserva) return;
            SinReglas sin(ds, {db::DatasetEvent::BeforeCancel, db::DatasetEvent::AfterCancel});
            ds.cancel();
        }
        ds.refresh();
    } catch (...) {
        // What cannot be read again now shows stale until it is.
    }
}

// The line's link to its header: header field -> line value.
bool enlaceDeLinea(const Linea& l, QStringList& maestros, std::vector<db::Value>& valores) {
    maestros = l.lineas.masterFields();
    if (maestros.isEmpty()) return false;
    QStringList detalle = l.lineas.detailFields();
    if (detalle.isEmpty()) detalle = maestros;
    valores.clear();
    for (const QString& d : detalle) valores.push_back(l.valor(d));
    return true;
}

QString tablaDe(const db::Dataset* ds) {
    auto* t = qobject_cast<const db::TableDataset*>(ds);
    return t ? t->tableName() : QString();
}

// The WHERE of the line's header row in its table, with its parameters;
// false when the header has no table or the line no link.
bool filaCabecera(const Linea& l, const db::Dataset* cabecera, QString& tabla, QString& donde, db::Params& p) {
    QStringList maestros;
    std::vector<db::Value> valores;
    tabla = tablaDe(cabecera);
    if (tabla.isEmpty() || !enlaceDeLinea(l, maestros, valores)) return false;
    QStringList partes;
    for (int i = 0; i < maestros.size(); ++i) {
        partes << QString("%1 = :K%2").arg(maestros[i]).arg(i);
        p.push_back({QString("K%1").arg(i), valores[size_t(i)]});
    }
    donde = partes.join(" AND ");
    return true;
}

void ponNumero(db::Field& f, double v) {
    if (f.type() == db::FieldType::Money) f.setAsMoney(v);
    else f.setValue(f.convert(db::Value(v)));
}

void mueveTotal(db::Field& f, double cambio, bool redondea) {
    const double nuevo = f.asDouble() + cambio;
    ponNumero(f, redondea ? utils::Redondea(nuevo) : nuevo);
}

}  // namespace

// What the current record holds, stored fields only.
QHash<QString, db::Value> valoresDe(const db::Dataset& ds) {
    QHash<QString, db::Value> out;
    for (db::Field* f : ds.fields())
        if (f->isStored()) out.insert(f->name(), f->value());
    return out;
}

// ---- CambioDocumento ----------------------------------------------------------

CambioDocumento::CambioDocumento(TDM& dm) : CambioDocumento(dm.DatabaseMAESTROS) {}

CambioDocumento::CambioDocumento(db::Connection& conexion) : db::TransactionGuard(conexion.defaultTransaction()) {}

void CambioDocumento::toca(db::Dataset& ds, Edicion edicion) {
    transaction().onRollback(&ds, [p = QPointer<db::Dataset>(&ds), edicion] {
        if (p) relee(*p, edicion);
    });
}

CambioPendiente::CambioPendiente(TDM& dm) : CambioPendiente(dm.DatabaseMAESTROS) {}

CambioDocumento& CambioPendiente::inicia() {
    cambio_.reset();
    cambio_ = std::make_unique<CambioDocumento>(conexion_);
    return *cambio_;
}

void CambioPendiente::ejecuta(const std::function<void()>& reglas) {
    try {
        reglas();
    } catch (...) {
        anula();
        throw;
    }
}

void CambioPendiente::confirma() {
    std::unique_ptr<CambioDocumento> c = std::move(cambio_);
    if (c) c->confirma();
}

void CambioPendiente::anula() { cambio_.reset(); }

// ---- Linea ---------------------------------------------------------------------

Linea::Linea(TDM& dm_, db::Dataset& lineas_, db::Dataset* cabecera, int signo_,
             const QHash<QString, db::Value>* guardada, CambioDocumento* cambio)
    : dm(dm_), lineas(lineas_), signo(signo_), cabecera_(cabecera), guardada_(guardada), cambio_(cambio) {}

db::Value Linea::valor(const QString& campo) const {
    if (guardada_) return guardada_->value(campo.toUpper());
    return lineas.fieldByName(campo).value();
}

bool Linea::vacio(const QString& campo) const {
    const db::Value v = valor(campo);
    if (v.isNull()) return true;
    if (v.type() == db::Type::Text) return v.asString().trimmed().isEmpty();
    return v.asDouble() == 0;
}

db::Dataset* Linea::cabecera() const {
    if (!cabecera_ || !cabecera_->isActive() || (cabecera_->isEmpty() && !cabecera_->isEditing())) return nullptr;
    QStringList maestros;
    std::vector<db::Value> valores;
    if (!enlaceDeLinea(*this, maestros, valores)) return cabecera_;
    for (int i = 0; i < maestros.size(); ++i) {
        db::Field& f = cabecera_->fieldByName(maestros[i]);
        if (valores[size_t(i)].isNull() || f.isNull()) return nullptr;
        if (f.convert(valores[size_t(i)]).asString() != f.value().asString()) return nullptr;
    }
    return cabecera_;
}

db::Value Linea::deCabecera(const QString& campo) const {
    if (db::Dataset* c = cabecera()) return c->fieldByName(campo).value();
    QString tabla, donde;
    db::Params p;
    if (!filaCabecera(*this, cabecera_, tabla, donde, p)) return {};
    return db::Query::scalar(dm.DatabaseMAESTROS, QString("SELECT %1 FROM %2 WHERE %3").arg(campo, tabla, donde), p);
}

void Linea::sumaCabecera(const QString& campo, double importe, bool redondea) {
    double cambio = signo * importe;
    if (FamiliaLineas* f = dm.LineasStock().FamiliaLineas(lineas); f && signo > 0 && !f->escritosConLinea.empty()) {
        // Already in the header, written with the line's own block.
        auto& escritos = f->escritosConLinea;
        auto it = std::find_if(escritos.begin(), escritos.end(), [&](const FamiliaLineas::MovimientoCabecera& m) {
            return m.campo == campo && m.redondea == redondea;
        });
        if (it != escritos.end()) {
            cambio -= it->cambio;
            escritos.erase(it);
            if (cambio == 0) return;
        }
    }
    QString tabla, donde;
    db::Params p;
    const bool fila = filaCabecera(*this, cabecera_, tabla, donde, p);
    if (db::Dataset* c = cabecera()) {
        if (cambio_) cambio_->toca(*c);
        FamiliaLineas* familia = dm.LineasStock().FamiliaLineas(lineas);
        auto* sql = qobject_cast<db::SqlDataset*>(c);
        const bool enCambio = fila && transaccion(dm).isActive() && sql &&
                              (!sql->transaction() || sql->transaction() == &transaccion(dm));
        if (!c->isEditing() && enCambio && familia && familia->cabeceraSinReleer) {
            // Read again only when the write finds the stored row changed.
            QScopedValueRollback<bool> marca(familia->editandoCabecera, true);
            c->edit();
            familia->sinReleer = true;
            familia->movimientosCabecera.clear();
        }
        if (familia && familia->sinReleer && c->isEditing())
            familia->movimientosCabecera.push_back({campo, cambio, redondea});
        if (!c->isEditing()) {
            // Another workstation may have moved the totals since this one
            // read them: the header row is held until the change ends and
            // its totals start from what is stored (read with its lock when
            // the header is read in the change's transaction).
            if (fila && transaccion(dm).isActive()) {
                auto* sql = qobject_cast<db::SqlDataset*>(c);
                if (sql && (!sql->transaction() || sql->transaction() == &transaccion(dm))) {
                    Reintenta([&] { c->lockRecord(); });
                } else {
                    Reintenta([&] {
                        db::Query::scalar(dm.DatabaseMAESTROS,
                                          QString("SELECT 1 FROM %1 WHERE %2 WITH LOCK").arg(tabla, donde), p,
                                          &transaccion(dm));
                    });
                    c->refreshRecord();
                }
            } else {
                c->refreshRecord();
            }
            FamiliaLineas* f = dm.LineasStock().FamiliaLineas(lineas);
            bool sinFamilia = false;
            QScopedValueRollback<bool> marca(f ? f->editandoCabecera : sinFamilia, true);
            c->edit();
        }
        mueveTotal(c->fieldByName(campo), cambio, redondea);
        cabeceraCambiada_ = true;
        return;
    }
    // The header is not at hand: its row moves by the same amount.
    if (cambio == 0 || !fila) return;
    p.push_back({"CAMBIO", db::Value(cambio)});
    Reintenta([&] {
        dm.DatabaseMAESTROS.execute(
            QString("UPDATE %1 SET %2 = COALESCE(%2, 0) + :CAMBIO WHERE %3").arg(tabla, campo, donde), p);
    });
    if (cabecera_ && cabecera_->isActive() && cambio_) cambio_->toca(*cabecera_);
}

void Linea::stock(const QString& campoAlmacen, double unidades, int sentido) {
    dm.Stock().ActualizaStock(deCabecera(campoAlmacen).asString().trimmed(), articulo(), unidades, sentido * signo);
}

bool Linea::enBloque(ParteBloque parte) {
    FamiliaLineas* f = dm.LineasStock().FamiliaLineas(lineas);
    if (!f || !f->recogeBloque) return false;
    f->bloque.push_back(std::move(parte));
    return true;
}

bool EscribeCabeceraConLinea(TDM& dm, FamiliaLineas& f, const BloqueConCabecera& bloque) {
    f.escritosConLinea.clear();
    db::Dataset* c = f.cabecera;
    auto* sql = qobject_cast<db::SqlDataset*>(c);
    auto solo = [&] {
        bloque(nullptr);
        return false;
    };
    if (!f.efectosCabecera || !f.cabeceraSinReleer || f.filasDeTotales || !sql || !c->isActive() || c->isEditing() ||
        !transaccion(dm).isActive() || (sql->transaction() && sql->transaction() != &transaccion(dm)))
        return solo();
    Linea l(dm, *f.lineas, c, 1, nullptr, nullptr);
    if (l.cabecera() != c) return solo();
    auto deshaz = [&] {
        f.sinReleer = false;
        f.movimientosCabecera.clear();
        f.bloque.clear();
        if (c->isEditing()) {
            SinReglas sin(*c, {db::DatasetEvent::BeforeCancel, db::DatasetEvent::AfterCancel});
            c->cancel();
        }
    };
    try {
        f.efectosCabecera(l);
        if (!l.cabeceraCambiada() || !f.sinReleer || !c->isEditing()) {
            deshaz();
            return solo();
        }
        {
            QScopedValueRollback<bool> recoge(f.recogeBloque, true);
            if (f.totales) f.totales(dm, *c);
        }
        // What the totals write besides the header needs a block of its own.
        if (!f.bloque.empty()) {
            deshaz();
            return solo();
        }
    } catch (...) {
        deshaz();
        throw;
    }
    static const QRegularExpression nombres("\\bBRV_(?=(?:[VKUR][0-9]+|RV|RN|GUARDA)\\b)");
    bool corrio = false, respondio = false;
    sql->setUpdateIfUnchanged(true);
    sql->setGuardedUpdateRunner([&](const db::SqlDataset::GuardedUpdate& u) -> std::optional<db::Row> {
        auto hecha = f.cabeceraRenombrada.find(u.statement);
        if (hecha == f.cabeceraRenombrada.end()) {
            db::SqlDataset::GuardedUpdate textos = u;
            textos.values.clear();
            for (QString* t : {&textos.inputs, &textos.outputs, &textos.variables, &textos.before, &textos.statement,
                               &textos.checkedStatement})
                t->replace(nombres, "BRC_");
            hecha = f.cabeceraRenombrada.insert(u.statement, std::move(textos));
        }
        db::SqlDataset::GuardedUpdate propia = *hecha;
        propia.values = u.values;
        // The values' names are the update's own (BRV_V1, BRV_K1, BRV_RV...).
        for (auto& [nombre, valor] : propia.values)
            if (nombre.startsWith(QLatin1String("BRV_"))) nombre.replace(0, 4, QStringLiteral("BRC_"));
        corrio = true;
        std::optional<db::Row> leida = bloque(&propia);
        respondio = true;
        return leida;
    });
    auto sinGuarda = [&] {
        sql->setUpdateIfUnchanged(false);
        sql->setGuardedUpdateRunner({});
    };
    try {
        SinReglas sin(*c, {db::DatasetEvent::BeforePost, db::DatasetEvent::AfterPost, db::DatasetEvent::PostError});
        c->post();
    } catch (const db::Error&) {
        sinGuarda();
        deshaz();
        // The block's own failure is the line's; a header not written is
        // written after the post.
        if (!respondio) throw;
        return false;
    } catch (...) {
        sinGuarda();
        deshaz();
        throw;
    }
    sinGuarda();
    f.sinReleer = false;
    f.escritosConLinea = std::exchange(f.movimientosCabecera, {});
    // Nothing of the header changed: no update went, the block goes alone.
    if (!corrio) bloque(nullptr);
    return true;
}

ParteBloque ParteVentaStock(TDM& dm, const QString& almacen, const QString& codigo, double unidades, double importe,
                            int signo) {
    using P = OperacionesStock::PartesVenta;
    ParteBloque p;
    p.entradas = OperacionesStock::psqlVenta(P::Parametros);
    p.variables = OperacionesStock::psqlVenta(P::Variables);
    p.antes = OperacionesStock::psqlVenta(P::Sentencias);
    p.salidas = QStringList{"MUEVE SMALLINT", "NUEVO CANTIDAD_DMN"};
    p.valores = OperacionesStock::parametrosVenta(almacen, codigo, unidades, importe, signo);
    p.leidas = [&dm, almacen](const db::Row& r) {
        if (r.size() > 1 && r[0].asInt() == 1 && !almacen.isEmpty() && r[1].asDouble() <= 0)
            dm.Stock().AvisaStockCero();
    };
    return p;
}

ParteBloque ParteInsercion(const QString& tabla, const QString& generador, const QHash<QString, db::Value>& fila,
                           const QString& prefijo, std::function<void(const db::Value& id)> hecho) {
    ParteBloque p;
    QStringList entradas, columnas, valores;
    int n = 0;
    for (auto it = fila.cbegin(); it != fila.cend(); ++it) {
        const QString nombre = QString("%1_%2").arg(prefijo).arg(++n);
        entradas << QString("%1 TYPE OF COLUMN %2.%3 = :%1").arg(nombre, tabla, it.key());
        columnas << it.key();
        valores << QString(":\"%1\"").arg(nombre);
        p.valores.push_back({nombre, it.value()});
    }
    const QString id = prefijo + "_ID";
    p.entradas = entradas.join(", ");
    p.salidas = QStringList{QString("%1 TYPE OF COLUMN %2.ID").arg(id, tabla)};
    p.antes = QString("INSERT INTO %1 (ID%2) VALUES (GEN_ID(%3, 1)%4) RETURNING ID INTO :\"%5\"; ")
                  .arg(tabla, columnas.isEmpty() ? QString() : ", " + columnas.join(", "), generador,
                       valores.isEmpty() ? QString() : ", " + valores.join(", "), id);
    p.leidas = [hecho](const db::Row& r) {
        if (hecho && !r.empty()) hecho(r[0]);
    };
    return p;
}

// ---- helpers -------------------------------------------------------------------

void Reintenta(const std::function<void()>& trabajo) { db::retryOnLockConflict(trabajo, 10); }

QHash<QString, db::Value> LeeFila(TDM& dm, const QString& tabla, const db::Value& id) {
    QHash<QString, db::Value> fila;
    if (id.isNull()) return fila;
    db::CachedQuery q(dm.DatabaseMAESTROS, QString("SELECT * FROM %1 WHERE ID = :ID WITH LOCK").arg(tabla));
    q->setParam("ID", id);
    q->executeForFirstRow();
    if (q->next()) {
        const auto& cols = q->columns();
        for (int i = 0; i < int(cols.size()); ++i) fila.insert(cols[size_t(i)].name.toUpper(), q->value(i));
    }
    q->close();
    return fila;
}

void CambiaLineaGuardada(TDM& dm, db::TableDataset& lineas, const db::Value& id, const QString& sets,
                         const db::Params& params) {
    FamiliaLineas* f = dm.LineasStock().FamiliaLineas(lineas);
    CambioDocumento cambio(dm);
    auto mueve = [&](int signo) {
        const QHash<QString, db::Value> fila = LeeFila(dm, lineas.tableName(), id);
        if (fila.isEmpty() || !f || !f->efectos) return;
        Linea l(dm, lineas, f->cabecera, signo, &fila, &cambio);
        f->efectos(l);
        if (signo > 0 && f->alGuardar) f->alGuardar(l);
    };
    mueve(-1);
    db::Params p = params;
    p.push_back({"BRV_ID", id});
    dm.DatabaseMAESTROS.execute(QString("UPDATE %1 SET %2 WHERE ID = :BRV_ID").arg(lineas.tableName(), sets), p);
    mueve(1);
    if (lineas.isActive() && !lineas.isEditing()) {
        cambio.toca(lineas);
        lineas.refresh();
    }
    cambio.confirma();
}

SinReglas::SinReglas(db::Dataset& ds, std::initializer_list<db::DatasetEvent> eventos) {
    for (db::DatasetEvent e : eventos) hooks_.push_back(std::make_unique<db::HandlerHook>(ds, e, nullptr));
}

void BorraConLineas(TDM& dm, db::Dataset& cabecera, db::Dataset& lineas, const QString& pregunta,
                    std::function<void(db::Dataset&)> despues) {
    auto cambios = std::make_shared<std::vector<std::unique_ptr<CambioDocumento>>>();
    cabecera.addHandler(db::DatasetEvent::BeforeDelete, [&dm, &lineas, pregunta, despues, cambios](db::Dataset& c) {
        if (!pregunta.isEmpty() && !ui::Messages::askYes(pregunta)) throw db::Abort();
        auto cambio = std::make_unique<CambioDocumento>(dm);
        cambio->toca(c);
        cambio->toca(lineas);
        {
            // Closed, the lines are opened for this: none goes without its rules.
            dm::Abierto abiertas(lineas);
            lineas.applyMasterChange();
            lineas.first();
            while (!lineas.isEmpty()) lineas.deleteRecord();
        }
        if (despues) despues(c);
        cambios->push_back(std::move(cambio));
    });
    cabecera.addHandler(db::DatasetEvent::DeleteError, [cambios](db::Dataset&) {
        if (cambios->empty()) return;
        cambios->back()->anula();
        cambios->pop_back();
    });
    cabecera.addHandler(db::DatasetEvent::AfterDelete, [cambios](db::Dataset&) {
        if (cambios->empty()) return;
        std::unique_ptr<CambioDocumento> c = std::move(cambios->back());
        cambios->pop_back();
        c->confirma();
    });
}

}  // namespace dm

// ---- the shared handlers --------------------------------------------------------

namespace {

using dm::CambioDocumento;
using dm::FamiliaLineas;
using dm::Linea;
using Familia = std::shared_ptr<FamiliaLineas>;

bool transaccionActiva(TDM& dm) { return dm.DatabaseMAESTROS.defaultTransaction().isActive(); }

bool enSuCabecera(TDM& dm, const FamiliaLineas& f) {
    Linea l(dm, *f.lineas, f.cabecera, 1, nullptr, nullptr);
    return l.cabecera() != nullptr;
}

// The header's warehouse can no longer change once the document has lines.
void bloqueaAlmacen(TDM& dm, const FamiliaLineas& f) {
    if (!f.cabecera || !f.cabecera->isActive() || !f.lineas->isActive()) return;
    f.lineas->applyMasterChange();
    const bool hayLineas = !f.lineas->isEmpty();
    for (const QString& campo : f.almacenesCabecera)
        if (db::Field* c = f.cabecera->findField(campo)) c->setReadOnly(hayLineas);
    if (f.alMoverCabecera) f.alMoverCabecera(dm, *f.cabecera);
}

// What a run of the line's block left: whether its parts went on to the
// header (none stopped it), whether the header's update wrote its row and
// what it read back, and the parts' outputs to hand them once the header
// is stored.
struct BloqueEjecutado {
    bool sigue = true;
    bool escrita = false;
    db::Row salidas;
    std::vector<std::function<void()>> avisos;
};

// The parts of the line's block, with the header's guarded update when
// given, as one statement in the line's change. Without the update the
// parts of the header's totals run too, and `sigue` tells whether they
// wrote; with it, when the update writes nothing they are gone (the totals
// are worked out again).
BloqueEjecutado ejecutaBloque(TDM& dm, FamiliaLineas& f, const db::SqlDataset::GuardedUpdate* u) {
    BloqueEjecutado hecho;
    if (f.bloque.empty() && !u) return hecho;
    const std::vector<dm::ParteBloque> partes = f.bloque;
    QStringList entradas, salidas;
    QString variables, antes, despues;
    db::Params valores;
    for (const dm::ParteBloque& p : partes) {
        if (!p.entradas.isEmpty()) entradas << p.entradas;
        salidas << p.salidas;
        variables += p.variables;
        antes += p.antes;
        despues += p.despues;
        valores.insert(valores.end(), p.valores.begin(), p.valores.end());
    }
    if (u) {
        if (!u->inputs.isEmpty()) entradas << u->inputs;
        if (!u->outputs.isEmpty()) salidas << u->outputs;
        variables += u->variables;
        valores.insert(valores.end(), u->values.begin(), u->values.end());
    }
    salidas << "SIGUE SMALLINT"
            << "FILAS INTEGER";
    // The header's guard before the parts: they may lock its row.
    QString cuerpo = "SIGUE = 1; FILAS = 0; " + (u ? u->before : QString()) + antes;
    if (u) cuerpo += "IF (SIGUE = 1) THEN BEGIN " + u->statement + "FILAS = ROW_COUNT; END ";
    if (!despues.isEmpty())
        cuerpo += QString("IF (SIGUE = 1%1) THEN BEGIN %2END ").arg(u ? " AND FILAS > 0" : "", despues);
    const QString sql = QString("EXECUTE BLOCK %1RETURNS (%2) AS %3BEGIN %4SUSPEND; END")
                            .arg(entradas.isEmpty() ? QString() : "(" + entradas.join(", ") + ") ", salidas.join(", "),
                                 variables, cuerpo);
    db::Row fila;
    dm::Reintenta([&] {
        db::CachedQuery q(dm.DatabaseMAESTROS, sql, &dm::transaccion(dm));
        q->setParamRewriting(true);
        q->setParams(valores);
        q->executeForFirstRow();
        if (!q->next()) throw db::Error("No se pudo guardar la línea");
        fila = q->row();
        q->close();
    });
    // Run: its parts are written, or gone with the header's totals.
    f.bloque.clear();
    const qsizetype n = fila.size();
    hecho.sigue = n >= 2 && fila[size_t(n - 2)].asInt() == 1;
    hecho.escrita = u ? hecho.sigue && fila[size_t(n - 1)].asInt() > 0 : hecho.sigue;
    size_t at = 0;
    for (const dm::ParteBloque& p : partes) {
        const size_t k = size_t(p.salidas.size());
        db::Row suyas(fila.begin() + qsizetype(at), fila.begin() + qsizetype(at + k));
        at += k;
        if (p.leidas && (!p.deCabecera || hecho.escrita))
            hecho.avisos.push_back([leidas = p.leidas, suyas] { leidas(suyas); });
    }
    if (u && hecho.escrita) hecho.salidas.assign(fila.begin() + qsizetype(at), fila.end() - 2);
    return hecho;
}

void avisa(const BloqueEjecutado& b) {
    for (const auto& a : b.avisos) a();
}

// The header's totals, stored with the line: its own save rules (questions
// about what the user typed) are not a total's business.
void guardaCabecera(TDM& dm, FamiliaLineas& f, bool cambiada) {
    db::Dataset* c = f.cabecera;
    const bool sinReleer = std::exchange(f.sinReleer, false);
    const std::vector<FamiliaLineas::MovimientoCabecera> movimientos = std::move(f.movimientosCabecera);
    f.movimientosCabecera.clear();
    if (!cambiada || !c || !c->isActive() || !c->isEditing()) {
        avisa(ejecutaBloque(dm, f, nullptr));
        return;
    }
    auto* sql = qobject_cast<db::SqlDataset*>(c);
    if (!sinReleer || !sql) {
        avisa(ejecutaBloque(dm, f, nullptr));
        if (f.totales) f.totales(dm, *c);
        dm::SinReglas sin(*c, {db::DatasetEvent::BeforePost, db::DatasetEvent::AfterPost});
        c->post();
        return;
    }
    // The rows the totals write besides, as this workstation shows them,
    // are written under the same guard.
    auto* filas =
        f.filasDeTotales && f.filasDeTotales->isActive() ? qobject_cast<db::SqlDataset*>(f.filasDeTotales) : nullptr;
    struct Guarda {
        db::SqlDataset* cabecera;
        db::SqlDataset* filas;
        void pon(bool on) const {
            cabecera->setUpdateIfUnchanged(on);
            if (filas) filas->setUpdateIfUnchanged(on);
        }
        Guarda(db::SqlDataset* c, db::SqlDataset* f) : cabecera(c), filas(f) { pon(true); }
        ~Guarda() {
            pon(false);
            cabecera->setGuardedUpdateRunner({});
        }
    };
    BloqueEjecutado hecho;
    try {
        // Its failure is no failure of the header's own save.
        dm::SinReglas sinError(*c, {db::DatasetEvent::PostError});
        std::unique_ptr<dm::SinReglas> sinErrorFilas;
        if (filas)
            sinErrorFilas = std::make_unique<dm::SinReglas>(
                *filas, std::initializer_list<db::DatasetEvent>{db::DatasetEvent::PostError});
        const Guarda guarda(sql, filas);
        {
            QScopedValueRollback<bool> recoge(f.recogeBloque, true);
            if (f.totales) f.totales(dm, *c);
        }
        // The header's update goes with the line's block: one statement.
        if (!f.bloque.empty())
            sql->setGuardedUpdateRunner([&](const db::SqlDataset::GuardedUpdate& u) -> std::optional<db::Row> {
                hecho = ejecutaBloque(dm, f, &u);
                if (!hecho.escrita) return std::nullopt;
                return hecho.salidas;
            });
        {
            dm::SinReglas sin(*c, {db::DatasetEvent::BeforePost, db::DatasetEvent::AfterPost});
            c->post();
        }
        avisa(std::exchange(hecho, {}));
        // The header had nothing to write: the block goes alone.
        const BloqueEjecutado solo = ejecutaBloque(dm, f, nullptr);
        avisa(solo);
        if (solo.sigue) return;
        // Its totals' rows need their rules: written as without the block.
        throw db::Error("Los vencimientos necesitan sus reglas");
    } catch (const db::Error&) {
    }
    // The line's parts the block wrote before the header's update failed.
    avisa(std::exchange(hecho, {}));
    // What went into the header's update with it is worked out again.
    f.bloque.erase(
        std::remove_if(f.bloque.begin(), f.bloque.end(), [](const dm::ParteBloque& p) { return p.deCabecera; }),
        f.bloque.end());
    // Another workstation moved the header or its rows: the stored ones, the
    // header held, are the start.
    if (filas && filas->isEditing()) {
        dm::SinReglas sinCancelar(*filas, {db::DatasetEvent::BeforeCancel, db::DatasetEvent::AfterCancel});
        filas->cancel();
    }
    {
        dm::SinReglas sinCancelar(*c, {db::DatasetEvent::BeforeCancel, db::DatasetEvent::AfterCancel});
        c->cancel();
    }
    dm::Reintenta([&] { c->lockRecord(); });
    if (filas && filas->isActive()) filas->refresh();
    {
        QScopedValueRollback<bool> marca(f.editandoCabecera, true);
        c->edit();
    }
    for (const auto& m : movimientos) dm::mueveTotal(c->fieldByName(m.campo), m.cambio, m.redondea);
    if (f.totales) f.totales(dm, *c);
    {
        dm::SinReglas sin(*c, {db::DatasetEvent::BeforePost, db::DatasetEvent::AfterPost});
        c->post();
    }
    // The line's parts, when the block that failed did not write them.
    avisa(ejecutaBloque(dm, f, nullptr));
}

// A change rolled back: the moves it noted went with it.
void olvidaMovimientos(FamiliaLineas& f) {
    f.sinReleer = false;
    f.movimientosCabecera.clear();
    f.recogeBloque = false;
    f.bloque.clear();
    f.escritosConLinea.clear();
}

// Takes the stored line out; true when the header's totals moved.
bool quitaGuardada(TDM& dm, FamiliaLineas& f, CambioDocumento& cambio) {
    if (!f.efectos) return false;
    db::Field* id = f.lineas->findField("ID");
    QHash<QString, db::Value> guardada;
    if (id) {
        guardada = dm::LeeFila(dm, f.lineas->tableName(), id->value());
        if (guardada.isEmpty()) return false;  // gone: nothing of it is left to take out
    } else {
        const bool editando = f.lineas->isEditing();
        for (db::Field* c : f.lineas->fields())
            if (c->isStored()) guardada.insert(c->name().toUpper(), editando ? c->oldValue() : c->value());
    }
    Linea l(dm, *f.lineas, f.cabecera, -1, &guardada, &cambio);
    f.efectos(l);
    return l.cabeceraCambiada();
}

bool ponGuardada(TDM& dm, FamiliaLineas& f, CambioDocumento& cambio) {
    Linea l(dm, *f.lineas, f.cabecera, 1, nullptr, &cambio);
    if (f.efectos) f.efectos(l);
    if (f.alGuardar) f.alGuardar(l);
    // A move written with the line that its effects no longer make goes back.
    for (const auto& m : std::exchange(f.escritosConLinea, {})) l.sumaCabecera(m.campo, -m.cambio, m.redondea);
    return l.cabeceraCambiada();
}

// A new line's row, handed out by its dataset as `part`, written in the
// block of its effects and its header's totals: what the row read back.
db::Row escribeConEfectos(TDM& dm, FamiliaLineas& f, const db::SqlDataset::InsertPart& part) {
    f.corredorPuesto = false;
    f.lineas->setInsertRunner({});
    FamiliaLineas::Operacion& op = f.operaciones.back();
    // Its names are the dataset's, as the header's update names its own:
    // the line's get a prefix of their own.
    static const QRegularExpression nombres("\\bBRV_([VR])");
    static const QRegularExpression entreSalidas(",\\s*(?=BRV_L)");
    auto propios = [](QString texto) { return texto.replace(nombres, "BRV_L\\1"); };
    dm::ParteBloque fila;
    fila.entradas = propios(part.inputs);
    if (!part.outputs.isEmpty()) fila.salidas = propios(part.outputs).split(entreSalidas);
    fila.antes = propios(part.statement);
    for (const auto& [nombre, valor] : part.values) fila.valores.push_back({propios(nombre), valor});
    db::Row leida;
    bool escrita = false;
    fila.leidas = [&](const db::Row& r) {
        leida = r;
        escrita = true;
    };
    bool cabecera = false;
    {
        QScopedValueRollback<bool> recoge(f.recogeBloque, true);
        f.bloque.push_back(std::move(fila));
        cabecera = ponGuardada(dm, f, *op.cambio);
    }
    guardaCabecera(dm, f, cabecera || op.cabecera);
    if (!escrita) throw db::Error("No se pudo guardar la línea");
    op.escrita = true;
    return leida;
}

// A save that failed after the line was written: the user gets the line
// back as it was being saved, to put right or cancel.
void restaura(FamiliaLineas& f, const FamiliaLineas::Operacion& op) {
    db::Dataset& ds = *f.lineas;
    f.restaurando = true;
    try {
        if (op.insertando) {
            ds.refresh();
            ds.append();
        } else {
            const db::Value id = op.pendiente.value("ID");
            ds.refresh();
            if (!id.isNull()) ds.locate("ID", {id});
            ds.edit();
        }
        for (db::Field* c : ds.fields()) {
            if (!c->isStored() || c->isReadOnly() || c->isAutoIncrement()) continue;
            auto it = op.pendiente.find(c->name());
            if (it != op.pendiente.end()) c->setValue(*it);
        }
    } catch (...) {
        // The error being reported says enough; the line shows as stored.
    }
    f.restaurando = false;
}

void instala(TDM& dm, const Familia& f) {
    using E = db::DatasetEvent;
    db::TableDataset& ds = *f->lineas;
    TDM* d = &dm;

    ds.addHandler(E::BeforeInsert, [d, f](db::Dataset& x) {
        if (!f->restaurando && f->compruebaCambio) f->compruebaCambio(*d, x);
    });
    ds.addHandler(E::AfterInsert, [f](db::Dataset& x) {
        if (f->restaurando || !f->descuentoCabecera || !Parametros.DescuentoALinea || !f->cabecera) return;
        if (f->cabecera->isActive()) x.fieldByName("DESCUENTO").setValue(f->cabecera->fieldByName("DESCUENTO").value());
    });
    ds.addHandler(E::BeforeEdit, [d, f](db::Dataset& x) {
        if (f->restaurando) return;
        // The user edits what is stored, not what the screen last showed.
        x.refreshRecord();
        if (f->compruebaCambio) f->compruebaCambio(*d, x);
    });
    ds.addHandler(E::BeforePost, [d, f](db::Dataset& x) {
        if (std::exchange(f->corredorPuesto, false)) f->lineas->setInsertRunner({});
        // A header still being entered is saved before its lines, by its own rules.
        if (f->cabecera && f->cabecera->isEditing() && enSuCabecera(*d, *f)) f->cabecera->post();
        FamiliaLineas::Operacion op;
        op.insertando = x.state() == db::DatasetState::Insert;
        op.cambio = std::make_unique<CambioDocumento>(*d);
        if (f->cabecera) op.cambio->toca(*f->cabecera);
        if (!op.cambio->esPrincipal()) op.cambio->toca(x);
        bool cabecera = false;
        try {
            if (!op.insertando) cabecera = quitaGuardada(*d, *f, *op.cambio);
            if (f->calculaLinea) d->Stock().CalculosLinea(x);
            if (f->antesDeGuardar) f->antesDeGuardar(*d, x);
        } catch (...) {
            olvidaMovimientos(*f);
            op.cambio->anula();
            throw;
        }
        op.pendiente = dm::valoresDe(x);
        op.cabecera = cabecera;
        const bool enBloque = op.insertando && f->filaEnBloque && f->cabeceraSinReleer && !f->alGuardar &&
                              !f->lineas->updateTransaction() && !f->lineas->hasInsertRunner() && transaccionActiva(*d);
        f->operaciones.push_back(std::move(op));
        if (enBloque) {
            f->corredorPuesto = true;
            f->lineas->setInsertRunner(
                [d, f](const db::SqlDataset::InsertPart& part) { return escribeConEfectos(*d, *f, part); });
        }
    });
    ds.addHandler(E::PostError, [f](db::Dataset&) {
        if (std::exchange(f->corredorPuesto, false)) f->lineas->setInsertRunner({});
        olvidaMovimientos(*f);
        if (f->operaciones.empty()) return;
        f->operaciones.back().cambio->anula();
        f->operaciones.pop_back();
    });
    ds.addHandler(E::AfterPost, [d, f](db::Dataset&) {
        if (std::exchange(f->corredorPuesto, false)) f->lineas->setInsertRunner({});
        FamiliaLineas::Operacion op;
        if (!f->operaciones.empty()) {
            op = std::move(f->operaciones.back());
            f->operaciones.pop_back();
        } else {
            op.cambio = std::make_unique<CambioDocumento>(*d);
        }
        try {
            if (!op.escrita) {
                bool cabecera = false;
                {
                    // The effects that can go with the header's guarded update do.
                    QScopedValueRollback<bool> recoge(f->recogeBloque, f->cabeceraSinReleer && transaccionActiva(*d));
                    cabecera = ponGuardada(*d, *f, *op.cambio);
                }
                guardaCabecera(*d, *f, cabecera || op.cabecera);
            }
            op.cambio->confirma();
        } catch (...) {
            olvidaMovimientos(*f);
            const bool principal = op.cambio->esPrincipal();
            op.cambio->anula();
            if (principal) restaura(*f, op);
            throw;
        }
        if (f->trasConfirmar) {
            Linea l(*d, *f->lineas, f->cabecera, 1, nullptr, nullptr);
            f->trasConfirmar(l);
        }
        bloqueaAlmacen(*d, *f);
    });
    ds.addHandler(E::BeforeCancel, [f](db::Dataset& x) {
        if (f->restaurando) return;
        if (f->cancelarGuarda) {
            db::autoPostOnClose(x);
            if (!x.isEditing()) return;
        }
        if (!f->preguntaCancelar.isEmpty() && x.isEditing() && !ui::Messages::askYes(f->preguntaCancelar))
            throw db::Abort();
    });
    ds.addHandler(E::BeforeDelete, [d, f](db::Dataset& x) {
        // A refused deletion starts nothing that would have to be undone.
        if (f->compruebaCambio) f->compruebaCambio(*d, x);
        FamiliaLineas::Operacion op;
        op.cambio = std::make_unique<CambioDocumento>(*d);
        if (f->cabecera) op.cambio->toca(*f->cabecera);
        if (!op.cambio->esPrincipal()) op.cambio->toca(x);
        try {
            op.cabecera = quitaGuardada(*d, *f, *op.cambio);
            if (f->alBorrar) {
                Linea l(*d, x, f->cabecera, -1, nullptr, op.cambio.get());
                f->alBorrar(l);
            }
        } catch (...) {
            olvidaMovimientos(*f);
            op.cambio->anula();
            throw;
        }
        f->operaciones.push_back(std::move(op));
    });
    ds.addHandler(E::DeleteError, [f](db::Dataset&) {
        olvidaMovimientos(*f);
        if (f->operaciones.empty()) return;
        f->operaciones.back().cambio->anula();
        f->operaciones.pop_back();
    });
    ds.addHandler(E::AfterDelete, [d, f](db::Dataset& x) {
        if (!f->operaciones.empty()) {
            FamiliaLineas::Operacion op = std::move(f->operaciones.back());
            f->operaciones.pop_back();
            try {
                guardaCabecera(*d, *f, op.cabecera);
                op.cambio->confirma();
            } catch (...) {
                olvidaMovimientos(*f);
                const bool principal = op.cambio->esPrincipal();
                op.cambio->anula();
                // The line is back in the database: back on the screen too.
                if (principal) {
                    try {
                        x.refresh();
                    } catch (...) {
                    }
                }
                throw;
            }
        }
        bloqueaAlmacen(*d, *f);
    });
    ds.addHandler(E::AfterOpen, [d, f](db::Dataset&) { bloqueaAlmacen(*d, *f); });
    if (f->guardaAlCerrar) ds.addHandler(E::BeforeClose, [](db::Dataset& x) { db::autoPostOnClose(x); });
    if (f->cabecera && (!f->almacenesCabecera.isEmpty() || f->alMoverCabecera))
        f->cabecera->addHandler(E::AfterScroll, [d, f](db::Dataset&) { bloqueaAlmacen(*d, *f); });
}

}  // namespace

// ---- TDM -------------------------------------------------------------------------

dm::FamiliaLineas& dm::AreaLineasStock::RegistraFamiliaLineas(dm::FamiliaLineas familia) {
    if (!familia.lineas) throw db::Error("Una familia de líneas necesita su dataset de líneas");
    auto f = std::make_shared<dm::FamiliaLineas>(std::move(familia));
    familiasLineas_.push_back(f);
    ::instala(modulo, f);
    return *f;
}

dm::FamiliaLineas* dm::AreaLineasStock::FamiliaLineas(const db::Dataset& lineas) const {
    for (const auto& f : familiasLineas_)
        if (f->lineas == &lineas) return f.get();
    return nullptr;
}

void dm::OperacionesStock::CalculosLinea(db::Dataset& TLin) {
    const auto l =
        dm::calc::importeLinea(TLin.fieldByName("CODIGO_RECAMBIO").asString(), TLin.fieldByName("UNIDADES").asDouble(),
                               TLin.fieldByName("PRECIO").asDouble(), TLin.fieldByName("DESCUENTO").asDouble());
    if (!l) return;
    if (!TLin.isEditing()) TLin.edit();
    TLin.fieldByName("BRUTO").setAsMoney(l->bruto);
    TLin.fieldByName("IMPORTE").setAsMoney(l->importe);
}
