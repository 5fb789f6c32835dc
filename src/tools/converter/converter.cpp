/*
 * Copies old Paradox tables into a Firebird database, table by table and record by record, and
 * runs some follow-up repairs on the copied data. Importa drives the main run: triggers off,
 * optional history review, PasaTabla for each row of the table map, triggers on, then the optional
 * IRIS folders. PasaTabla works in the shared transaction trMain_ and hands each record to
 * pasaRegistro, which converts it and inserts it. The row states are guarded by a mutex, and the
 * flag continuar_ is polled between tables and records, so another thread can click rows or stop
 * the work.
 */
#include "tools/converter/converter.h"

#include "common/password_hash.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/table_metadata.h"
#include "platform/files/file_error.h"
#include "platform/files/paradox_table.h"
#include "platform/ui/messages.h"
#include "tools/converter/coercion.h"
#include "tools/converter/table_map.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>

namespace converter {

using files::ParadoxTable;

namespace {

QString mensajeDe(const std::exception& e) {
    if (auto* b = dynamic_cast<const base::Error*>(&e)) return b->message();
    return QString::fromUtf8(e.what());
}

// Repair numbers compared as whole numbers whether the column is text or not.
QString claveReparacion(const QVariant& v) {
    if (v.isNull()) return {};
    bool ok = false;
    // Text "0012 " and the number 12 both give the key "12", so differently typed columns can be
    // compared. A double such as 12.5 fails the whole number parse and is cut to "12" below; other
    // text is its own key.
    qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return QString::number(n);
    if (v.typeId() == QMetaType::Double) return QString::number(qint64(v.toDouble()));
    return v.toString().trimmed();
}

}  // namespace

// What the copy of one table needs to know about its target.
struct Conversor::CopiaTabla {
    QString origen;
    QString destino;
    QString generador;  // for the ID column, when the row names one
    std::vector<db::Column> columnas;
    // Runs parallel to the fields of the source table: entry j is the index in `columnas` that
    // receives field j.
    std::vector<int> destinoDe;  // per source column: target column or -1
    int columnaObjeto = -1;
    int columnaId = -1;                                     // the generated ID column
    int columnaContrasenya = -1;                            // USUARIOS.CONTRASENYA, stored as a hash
    int columnaSerieFactura = -1;                           // LINEAS_ALBARANES_ALM_SER.SERIE_FACTURA
    int columnaNumero = -1;                                 // source column NUMERO when repeated repairs are left out
    std::map<QString, std::unique_ptr<db::Query>> inserts;  // by the columns they write
};

const QStringList& Conversor::Triggers() {
    static const QStringList t = {"ALMACENES_BD", "ALMACENES_BIU", "ARTICULOS_BIU",
                                  "CLIENTES_AIU", "CLIENTES_BI0",  "REPARACIONES_BIU"};
    return t;
}

// With autoStart off, trMain_ is not begun by merely running a query; the guards in PasaTabla and
// ArregloIRISCasio open it.
Conversor::Conversor(db::Connection& destino, QObject* parent)
    : QObject(parent), destino_(destino), trMain_(destino, db::TransactionOptions{.autoStart = false}) {
    RellenaLista();
}

Conversor::~Conversor() = default;

void Conversor::AbreParadox(const QString& carpeta) {
    QFileInfo fi(carpeta);
    if (carpeta.isEmpty() || !fi.isDir() || !fi.isReadable() || !QDir(carpeta).isReadable())
        throw files::FileError("No se puede abrir la base de datos");
    // Set only after the checks, so a failed open keeps the previous folder. The list is not
    // refilled here; that is a separate call to RellenaLista.
    carpeta_ = fi.absoluteFilePath();
}

void Conversor::RellenaLista() {
    {
        std::lock_guard<std::mutex> l(listaMutex_);
        lista_.clear();
        for (const QString& t : FilasLista(carpeta_)) lista_.push_back({t, Marcada});
    }
    // Emitted after the lock is released: a directly connected slot that calls lista() would
    // otherwise block on the same mutex, which is not recursive. The other methods that change the
    // list keep the same order.
    emit listaCambiada();
}

std::vector<Conversor::FilaLista> Conversor::lista() const {
    std::lock_guard<std::mutex> l(listaMutex_);
    return lista_;
}

void Conversor::PulsaFila(int fila) {
    {
        std::lock_guard<std::mutex> l(listaMutex_);
        if (fila < 0 || fila >= int(lista_.size())) return;
        int& e = lista_[size_t(fila)].estado;
        e = e == NoMarcada ? Marcada : NoMarcada;
    }
    emit listaCambiada();
}

void Conversor::InvierteMarcas() {
    {
        std::lock_guard<std::mutex> l(listaMutex_);
        for (FilaLista& f : lista_) f.estado = f.estado == Marcada ? NoMarcada : Marcada;
    }
    emit listaCambiada();
}

int Conversor::filaDe(const QString& tabla) const {
    std::lock_guard<std::mutex> l(listaMutex_);
    for (size_t i = 0; i < lista_.size(); ++i)
        if (lista_[i].tabla.compare(tabla, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// There is no range check here or in ponEstado, so `fila` must be a row that filaDe found.
int Conversor::estadoDe(int fila) const {
    std::lock_guard<std::mutex> l(listaMutex_);
    return lista_[size_t(fila)].estado;
}

void Conversor::ponEstado(int fila, int estado) {
    {
        std::lock_guard<std::mutex> l(listaMutex_);
        lista_[size_t(fila)].estado = estado;
    }
    emit listaCambiada();
}

void Conversor::Importa(bool revisarHistoricos, bool incluirIRIS) {
    ActivaTriggers(false);
    try {
        if (revisarHistoricos) RevisaHistoricos();
        objeto = "STANDARD";
        posicionTablas_ = 0;
        emit tablas(0, kMaximoTablas);
        continuar_ = true;
        for (const FilaMapa& f : MapaTablas(carpeta_)) {
            if (!continuar_) break;
            PasaTabla(f.vaciar, f.origen, f.generador, f.destino);
        }
        if (continuar_) ArreglaProcesos();
    } catch (...) {
        // The triggers come back on before the exception goes on to the caller. ActivaTriggers
        // logs a failed ALTER TRIGGER instead of throwing, so it does not replace the original
        // error.
        ActivaTriggers(true);
        throw;
    }
    ActivaTriggers(true);
    // The IRIS tables are copied with the triggers already active again, unlike the tables of the
    // main map.
    if (continuar_ && incluirIRIS) PasaIRIS();
}

void Conversor::ActivaTriggers(bool activos) {
    for (const QString& trigger : Triggers()) {
        db::Transaction t(destino_);
        try {
            db::TransactionGuard guarda(t);
            db::Query::exec(destino_, QString("ALTER TRIGGER %1 %2").arg(trigger, activos ? "ACTIVE" : "INACTIVE"), {},
                            &t);
            guarda.commit();
        } catch (const std::exception& e) {
            emit linea(QString("No se puede %1 el trigger %2: %3")
                           .arg(activos ? "activar" : "desactivar", trigger, mensajeDe(e)));
        }
    }
}

void Conversor::RevisaHistoricos() {
    const QString actual = ParadoxTable::findTable(carpeta_, "Reparaciones");
    const QString historico = ParadoxTable::findTable(carpeta_, "HistoricoReparaciones");
    if (actual.isEmpty() || historico.isEmpty()) {
        emit linea("No se revisan los históricos: falta la tabla Reparaciones o HistoricoReparaciones");
        return;
    }
    try {
        ParadoxTable a(actual), h(historico);
        const int na = a.fieldIndex("NUMERO"), nh = h.fieldIndex("NUMERO");
        if (na < 0 || nh < 0) {
            emit linea("No se revisan los históricos: falta la columna NUMERO");
            return;
        }
        QSet<QString> actuales;
        for (int i = 0; i < a.recordCount(); ++i) actuales.insert(claveReparacion(a.record(i)[size_t(na)]));
        QSet<QString> repetidas;
        emit registros(0, h.recordCount());
        for (int i = 0; i < h.recordCount(); ++i) {
            const QString k = claveReparacion(h.record(i)[size_t(nh)]);
            // Null and blank numbers share the empty key, so without this test one blank number in
            // each table would count as a repeated repair.
            if (!k.isEmpty() && actuales.contains(k)) repetidas.insert(k);
            emit registros(i + 1, h.recordCount());
            emit registroPasado();
        }
        // Stored only once both tables have been read to the end, so a file error halfway leaves
        // the earlier result alone. The folder is kept with it because PasaTabla applies the
        // numbers only while that same folder is open. As a set, it counts a number found on three
        // history rows once.
        repetidas_ = repetidas;
        carpetaRevisada_ = carpeta_;
        emit linea(QString("Históricos revisados: %1 reparaciones están también en el histórico; "
                           "sus filas de las tablas actuales no se copian")
                       .arg(repetidas_.size()));
    } catch (const files::FileError& e) {
        emit linea("No se revisan los históricos: " + e.message());
    }
}

// Looks for the generator in three steps: the name given, the one in the table map, and last a
// name built from the table, "Clientes" giving CLIENTES_ID_GEN, which counts only if the database
// has it. An empty result means there is no generator to adjust.
QString Conversor::generadorDe(const QString& destino, const QString& nombrado) {
    if (!nombrado.isEmpty()) return nombrado;
    QString g = GeneradorDelMapa(destino);
    if (!g.isEmpty()) return g;
    const QString propio = destino.toUpper() + "_ID_GEN";
    const db::Value n =
        db::Query::scalar(destino_, "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NOMBRE",
                          {{"NOMBRE", propio}}, &trMain_);
    return n.asInt() > 0 ? propio : QString();
}

// Leaves the generator at or above the largest ID of the table, so that
// the next value it gives is free.
void Conversor::subeGenerador(const QString& generador, const QString& tabla) {
    db::Transaction* t = &trMain_;
    const db::Value maximo = db::Query::scalar(destino_, "SELECT MAX(ID) FROM " + db::quoteIdentifier(tabla), {}, t);
    // An empty table has no maximum, and its generator is left where it is.
    if (maximo.isNull()) return;
    const QString g = db::quoteIdentifier(generador);
    // A step of 0 reads the generator without moving it. With a largest ID of 120 and a generator
    // at 100, the step below is 20, which leaves it at 120 so that the next value is 121. A
    // generator already ahead is never lowered. Firebird generators stand outside transactions, so
    // a rollback of the table does not undo the step.
    const qint64 actual = db::Query::scalar(destino_, "SELECT GEN_ID(" + g + ", 0) FROM RDB$DATABASE", {}, t).asInt();
    if (maximo.asInt() > actual)
        db::Query::scalar(destino_, "SELECT GEN_ID(" + g + ", CAST(:SALTO AS BIGINT)) FROM RDB$DATABASE",
                          {{"SALTO", maximo.asInt() - actual}}, t);
}

void Conversor::PasaTabla(bool vaciar, const QString& origen, const QString& generador, const QString& destino) {
    if (!continuar_) return;
    const QString fichero = ParadoxTable::findTable(carpeta_, origen);
    if (fichero.isEmpty()) {
        emit linea(QString("%1: no está en la carpeta Paradox; no se copia").arg(origen));
        return;
    }
    std::unique_ptr<ParadoxTable> tabla;
    try {
        tabla = std::make_unique<ParadoxTable>(fichero);
    } catch (const files::FileError& e) {
        emit linea(QString("%1: %2; no se copia").arg(origen, e.message()));
        return;
    }
    const int total = tabla->recordCount();
    if (total == 0) {
        emit linea(QString("%1: no tiene registros; no se copia").arg(origen));
        return;
    }

    // Work still open in trMain_ is discarded, so it cannot be committed together with this table.
    if (trMain_.isActive()) trMain_.rollback();
    // Declared outside the try so that the handler can tell whether a row had been found and
    // restore its mark.
    int fila = -1;
    CopiaTabla c;
    try {
        db::TransactionGuard guarda(trMain_);
        c.origen = origen;
        c.destino = destino;
        {
            // The condition is never true, so the query brings no rows, only the names and types
            // of the target columns.
            db::Query q(destino_, trMain_, "SELECT * FROM " + db::quoteIdentifier(destino) + " WHERE 1 = 0");
            q.execute();
            c.columnas = q.columns();
        }
        fila = filaDe(origen);
        if (fila < 0) {
            guarda.rollback();
            ui::Messages::error("Error: " + origen);
            return;
        }
        // The mark is read just before the copy starts, so a click made while earlier tables were
        // being copied still counts. An unmarked table ends as Omitida, with nothing deleted from
        // its target.
        if (estadoDe(fila) == NoMarcada) {
            guarda.rollback();
            ponEstado(fila, Omitida);
            return;
        }
        ponEstado(fila, Copiando);
        emit tablaEnProceso(origen);
        emit registros(0, total);

        auto columna = [&](const QString& nombre) {
            for (size_t i = 0; i < c.columnas.size(); ++i)
                if (c.columnas[i].name.compare(nombre, Qt::CaseInsensitive) == 0) return int(i);
            return -1;
        };
        c.columnaObjeto = columna("OBJETO");
        // Only a generator named by the row makes ID a generated column; otherwise columnaId stays
        // -1 and a source ID is copied with its own value.
        if (!generador.isEmpty()) {
            c.generador = generador;
            c.columnaId = columna("ID");
        }
        if (destino.compare("USUARIOS", Qt::CaseInsensitive) == 0) c.columnaContrasenya = columna("CONTRASENYA");
        if (destino.compare("LINEAS_ALBARANES_ALM_SER", Qt::CaseInsensitive) == 0)
            c.columnaSerieFactura = columna("SERIE_FACTURA");
        for (const files::ParadoxField& f : tabla->fields())
            c.destinoDe.push_back(columna(CampoDestino(destino, f.name)));
        // Repeated repairs are left out only of the current repair tables, and only if the review
        // was made on the folder now open. In other cases columnaNumero stays -1 and every record
        // goes through.
        if (carpetaRevisada_ == carpeta_ && !repetidas_.isEmpty() &&
            TablasActualesDeReparacion(carpeta_).contains(origen, Qt::CaseInsensitive))
            c.columnaNumero = tabla->fieldIndex("NUMERO");

        if (vaciar) db::Query::exec(destino_, "DELETE FROM " + db::quoteIdentifier(destino), {}, &trMain_);
        // When the target keeps its old rows, the generator must be past their IDs before the
        // first insert draws a value from it.
        if (c.columnaId >= 0) subeGenerador(generador, destino);

        // A record that fails is logged and the loop goes on with the next. A stop ends the loop
        // early, and the rows inserted up to then are still committed below.
        for (int i = 0; i < total && continuar_; ++i) {
            try {
                pasaRegistro(c, *tabla, i);
            } catch (const std::exception& e) {
                emit linea(QString("PasaRecord %1-(%2)-%3").arg(origen).arg(posicionTablas_).arg(mensajeDe(e)));
            }
            emit registros(i + 1, total);
            emit registroPasado();
        }
        // These queries belong to trMain_, so they are released before it is committed; the
        // handler below does the same.
        c.inserts.clear();
        // IDs copied from the source do not move the generator, so it is raised again after the
        // rows are in. This also covers tables whose row named no generator, through generadorDe.
        if (columna("ID") >= 0) {
            const QString g = generadorDe(destino, generador);
            if (!g.isEmpty()) subeGenerador(g, destino);
        }
        guarda.commit();
        ++posicionTablas_;
        emit tablas(posicionTablas_, kMaximoTablas);
        ponEstado(fila, Copiada);
    } catch (const std::exception& e) {
        // The guard has rolled the table's copy back.
        c.inserts.clear();
        // Only a row still shown as being copied goes back to marked; if a click changed its state
        // meanwhile, that choice stays.
        if (fila >= 0 && estadoDe(fila) == Copiando) ponEstado(fila, Marcada);
        emit linea(QString("%1: no se copia la tabla, se deshace lo copiado: %2").arg(origen, mensajeDe(e)));
    }
}

// Works in two stages: first every field is converted into `valores`, one entry per target column,
// then an INSERT is built from the entries that are not left out. A conversion error drops the
// whole record before anything is written.
void Conversor::pasaRegistro(CopiaTabla& c, ParadoxTable& t, int n) {
    const std::vector<QVariant> fila = t.record(n);
    if (c.columnaNumero >= 0 && repetidas_.contains(claveReparacion(fila[size_t(c.columnaNumero)]))) return;

    const auto& campos = t.fields();
    // Each entry starts as Omite, so a target column that no source field feeds stays out of the
    // INSERT.
    std::vector<ValorDestino> valores(c.columnas.size());
    // Kept outside the try because the log messages use them to say which source field and target
    // column were being worked on.
    int j = 0, k = -1, ultimo = -1;
    try {
        for (j = 0; j < int(campos.size()); ++j) {
            // Reset for each field, so that an error raised before the target is known does not
            // name the column of the previous field.
            k = -1;
            if (c.columnaObjeto >= 0)
                valores[size_t(c.columnaObjeto)] = {ValorDestino::Accion::Asigna, db::Value(objeto)};
            k = c.destinoDe[size_t(j)];
            if (k < 0) continue;
            ultimo = k;
            ValorDestino v =
                ConvierteValor(campos[size_t(j)].type, fila[size_t(j)], c.columnas[size_t(k)].type, k == c.columnaId);
            // A value that is already a hash is kept, since hashing it again would make the
            // password unusable; null and empty values are stored as they are.
            if (k == c.columnaContrasenya && v.accion == ValorDestino::Accion::Asigna && !v.valor.isNull() &&
                !v.valor.asString().isEmpty() && !EsHashContrasenya(v.valor.asString()))
                v.valor = db::Value(HashContrasenya(v.valor.asString()));
            valores[size_t(k)] = v;
        }
        // Done after the loop so that it also covers a source without this field: a missing, null
        // or empty series becomes "00".
        if (c.columnaSerieFactura >= 0) {
            ValorDestino& s = valores[size_t(c.columnaSerieFactura)];
            if (s.accion != ValorDestino::Accion::Asigna || s.valor.isNull() || s.valor.asString().isEmpty())
                s = {ValorDestino::Accion::Asigna, db::Value("00")};
        }
    } catch (const std::exception& e) {
        emit linea(QString("FOR %1-(%2/%3/%4) (%5/%6) -%7")
                       .arg(c.origen)
                       .arg(j)
                       .arg(k)
                       .arg(posicionTablas_)
                       .arg(j < int(campos.size()) ? campos[size_t(j)].name : QString(),
                            k >= 0 ? c.columnas[size_t(k)].name : QString(), mensajeDe(e)));
        return;
    }

    QStringList nombres, marcas;
    QString clave;
    db::Params params;
    // The key describes the shape of the INSERT, not its values. If column 0 is generated, 1 and 3
    // are assigned and 2 is left out, the key is "g0,1,3," and the values are NEXT VALUE FOR, :P1
    // and :P3.
    for (size_t i = 0; i < valores.size(); ++i) {
        const ValorDestino& v = valores[i];
        if (v.accion == ValorDestino::Accion::Omite) continue;
        nombres << db::quoteIdentifier(c.columnas[i].name);
        if (v.accion == ValorDestino::Accion::Genera) {
            marcas << "NEXT VALUE FOR " + db::quoteIdentifier(c.generador);
            clave += QString("g%1,").arg(i);
        } else {
            const QString p = QString("P%1").arg(i);
            marcas << ":" + p;
            params.emplace_back(p, v.valor);
            clave += QString("%1,").arg(i);
        }
    }
    // Records that write the same columns share one query and only change its parameters; a key
    // seen for the first time creates an empty pointer here, filled just below.
    auto& q = c.inserts[clave];
    if (!q)
        q = std::make_unique<db::Query>(destino_, trMain_,
                                        "INSERT INTO " + db::quoteIdentifier(c.destino) + " (" + nombres.join(", ") +
                                            ") VALUES (" + marcas.join(", ") + ")");
    try {
        q->setParams(params);
        q->execute();
    } catch (const db::Error& e) {
        emit linea(
            QString("POST: %1-(%2/%3)-%4").arg(c.origen).arg(int(campos.size()) - 1).arg(ultimo).arg(e.message()));
    }
}

void Conversor::ArreglaProcesos() {
    db::Transaction t(destino_);
    db::TransactionGuard guard(t);
    // A TAG of 99 on the row with ORDEN 99 shows that the renumbering has been done. The new tags
    // come from ORDEN, not from the old TAG, so repeating the update gives the same result: 1 to 4
    // keep their number, 9 becomes 5, and 5 to 8 move up by one.
    const db::Value tag = db::Query::scalar(destino_, "SELECT TAG FROM PROCESOS WHERE ORDEN = 99", {}, &t);
    if (tag.isNull() || tag.asInt() != 99)
        db::Query::exec(destino_,
                        "UPDATE PROCESOS SET TAG = CASE ORDEN WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 3 "
                        "WHEN 4 THEN 4 WHEN 9 THEN 5 WHEN 5 THEN 6 WHEN 6 THEN 7 WHEN 7 THEN 8 WHEN 8 THEN 9 "
                        "ELSE 99 END WHERE ORDEN IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 99)",
                        {}, &t);
    guard.commit();
}

void Conversor::ArreglaEstados() {
    // Inside an open trMain_ the update joins it and is left for whoever commits that transaction;
    // otherwise it gets a transaction of its own.
    if (trMain_.isActive()) {
        db::Query::exec(destino_, "UPDATE ESTADOS SET TAG = ORDEN", {}, &trMain_);
        return;
    }
    db::Transaction t(destino_);
    db::TransactionGuard guard(t);
    db::Query::exec(destino_, "UPDATE ESTADOS SET TAG = ORDEN", {}, &t);
    guard.commit();
}

// Copies one set of tables from the open folder, then another from each subfolder of its IRIS
// folder. AbreParadox and `objeto` are switched for each subfolder, so its name ends up in the
// OBJETO column of the rows copied from it.
void Conversor::PasaIRIS() {
    continuar_ = true;
    const QString raiz = carpeta_;
    for (const FilaMapa& f : TablasIRIS(true)) PasaTabla(f.vaciar, f.origen, f.generador, f.destino);

    QDir dir(raiz);
    QString iris;
    // Compared without regard to case because the file system may be case-sensitive and the folder
    // may be written "Iris".
    for (const QString& e : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (e.compare("IRIS", Qt::CaseInsensitive) == 0) iris = dir.filePath(e);
    if (iris.isEmpty()) return;
    QDir carpetaIris(iris);
    for (const QString& sub : carpetaIris.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        AbreParadox(carpetaIris.filePath(sub));
        objeto = sub;
        if (ParadoxTable::findTable(carpeta_, "CONDICION").isEmpty()) continue;
        // After a stop PasaTabla returns at once, so these loops run out without copying anything
        // more.
        for (const FilaMapa& f : TablasIRIS(false)) PasaTabla(f.vaciar, f.origen, f.generador, f.destino);
    }
}

// Runs `q` once per record of the source table. The query must have the parameters IRIS, NUMERO
// and CODIGO. A missing table is only logged, while a missing column throws and so undoes the
// caller's transaction.
void Conversor::corrigeIRIS(db::Query& q, const QString& origen) {
    const QString fichero = ParadoxTable::findTable(carpeta_, origen);
    if (fichero.isEmpty()) {
        emit linea(QString("%1: no está en la carpeta Paradox").arg(origen));
        return;
    }
    ParadoxTable t(fichero);
    const int iris = t.fieldIndex("IRIS_DEFECTO"), numero = t.fieldIndex("NUMERO"),
              codigo = t.fieldIndex("CODIGO_RECAMBIO");
    if (iris < 0 || numero < 0 || codigo < 0)
        throw files::FileError(QString("La tabla %1 no tiene IRIS_DEFECTO, NUMERO y CODIGO_RECAMBIO").arg(origen));
    emit registros(0, t.recordCount());
    for (int i = 0; i < t.recordCount() && continuar_; ++i) {
        const auto r = t.record(i);
        q.setParam("IRIS", db::Value(r[size_t(iris)].toString()));
        q.setParam("NUMERO", db::Value(r[size_t(numero)].toLongLong()));
        q.setParam("CODIGO", db::Value(r[size_t(codigo)].toString()));
        q.execute();
        emit registros(i + 1, t.recordCount());
        emit registroPasado();
    }
}

void Conversor::ArregloIRISCasio() {
    // Unlike PasaTabla, this keeps the work pending in trMain_ by committing it before the guard
    // begins.
    if (trMain_.isActive()) trMain_.commit();
    db::TransactionGuard guarda(trMain_);
    db::Query q(destino_, trMain_,
                "UPDATE LINEAS_REPARACION SET IRIS_DEFECTO = :IRIS WHERE NUMERO = :NUMERO AND "
                "CODIGO_RECAMBIO = :CODIGO");
    corrigeIRIS(q, "LineasReparacion");
    // The history goes second, so where both tables hold the same NUMERO and CODIGO_RECAMBIO its
    // value is the one that stays.
    if (continuar_) corrigeIRIS(q, "HistoricoLineasReparacion");
    q.close();
    guarda.commit();
}

}  // namespace converter
