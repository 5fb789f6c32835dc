/*
 * Loads the rows of a spreadsheet into one supplier's price list, inserting new codes and updating
 * those the list already has. The constructor checks the options and ties each linked column to
 * its place in the sheet, throwing before anything is written. Then importa locks the list,
 * deletes the old rows if asked, reads the codes present and passes each sheet row to fila, which
 * converts the cells and queues the row; vacia sends the queues to the database. A bad row becomes
 * an error line and the rest go on, while lack of disk space stops everything. Committing is left
 * to the caller.
 */
#include "suppliers/price_list_import.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/readable_name.h"
#include "platform/db/table_metadata.h"
#include "platform/db/transaction.h"
#include "platform/files/whole_file.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

namespace suppliers {

namespace {

const char* const kTablaTarifa = "TARIFAS_PROVEEDOR";

[[noreturn]] void rechazaImportacion(const QString& motivo) { throw std::runtime_error(motivo.toStdString()); }

// A row the engine could not write for want of disk is no fault of the
// row: the whole import stops, and its transaction goes back.
void siSinEspacio(const db::Error& e, const db::Connection& c) {
    if (!e.isWriteFailure()) return;
    rechazaImportacion(
        QStringLiteral("%1 para la base de datos; no se ha importado nada y la tarifa queda como estaba.")
            .arg(files::writeFailure(ENOSPC, QFileInfo(c.params().database).absolutePath())));
}

// An amount as a supplier's sheet writes it: "1.234,56", "1234.56",
// "1,234.56", with a currency sign or blanks around; false when it is not one.
bool leeImporte(QString t, db::Decimal& d) {
    // Blanks go from the inside too, so "1 234,50 €" becomes "1234,50" before the separators are
    // looked at.
    t.remove(QChar(0x20AC));
    t.remove(' ');
    t.remove(QChar(0xA0));
    if (t.isEmpty()) return false;
    const int coma = t.lastIndexOf(','), punto = t.lastIndexOf('.');
    if (coma >= 0 && punto >= 0) {
        // Both: the last one is the decimal separator.
        if (coma > punto) {
            // "1.234,56" loses its dot and turns its comma into one, giving "1234.56"; "1,234.56"
            // takes the other branch and gives the same.
            t.remove('.');
            t.replace(',', '.');
        } else {
            t.remove(',');
        }
    } else if (coma >= 0) {
        // One separator alone is read as the decimal one, so "1,234" is 1.234; the same sign
        // repeated, as in "1,234,567", is refused instead of guessed.
        if (t.count(',') > 1) return false;
        t.replace(',', '.');
    } else if (t.count('.') > 1) {
        return false;
    }
    bool ok = false;
    d = db::Decimal::fromString(t, &ok);
    return ok;
}

// The common case without a copy of the text: digits with at most one
// separator ("12,5", "3.40", "-7"), straight at the column's scale; false
// for anything else, which goes the long way.
bool importeSencillo(QStringView t, int escala, db::Decimal& d) {
    // The amount is built as a whole number of the column's smallest units. At scale 2, "12,5"
    // gives 125 with one decimal, and one missing zero makes it 1250, that is 12.50. The sign is
    // applied at the end, so rounding works on the magnitude: "-3,456" becomes -3.46.
    qint64 unidades = 0;
    // decimales is -1 until a separator appears, then counts the decimals kept.
    int cifras = 0, decimales = -1;
    bool negativo = false;
    qsizetype i = 0;
    if (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+')) negativo = t[i++] == u'-';
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (decimales >= escala) {
                // Past the column's scale: rounded half away from zero.
                if (decimales == escala && c >= u'5') ++unidades;
                // One past the scale marks that the deciding digit has been seen, so later ones
                // are ignored: at scale 2, "3,4549" stays 3.45.
                decimales = escala + 1;
                continue;
            }
            // Eighteen digits always fit in a qint64; nineteen may not, so longer numbers are left
            // to the other parser.
            if (++cifras > 18) return false;
            unidades = unidades * 10 + (c - u'0');
            if (decimales >= 0) ++decimales;
        } else if ((c == u',' || c == u'.') && decimales < 0) {
            decimales = 0;
        } else {
            return false;
        }
    }
    // The clamp turns -1 (no separator) into 0 and the mark past the scale back into the scale:
    // "7" at scale 2 lacks two zeros, "3,456" none.
    const int faltan = escala - std::clamp(decimales, 0, escala);
    if (cifras == 0 || cifras + faltan > 18) return false;
    for (int e = 0; e < faltan; ++e) unidades *= 10;
    d = db::Decimal{negativo ? -unidades : unidades, escala};
    return true;
}

// One mapped column: where it is read and what it takes.
struct Destino {
    QString columna;
    db::ColumnInfo info;
    // Position in the sheet counted from 0; -1 until the title is found.
    int columnaHoja = -1;
    QString titulo;
};

}  // namespace

// The columns a sheet may fill: the key, the list and computed columns are left out. The article
// code remains, though the importer takes it from the sheet's first column and refuses a link to
// it.
QStringList ColumnasTarifa(db::Connection& conexion) {
    QStringList l;
    for (const db::ColumnInfo& c : db::tableInfo(conexion, kTablaTarifa)->columns)
        if (c.name != QLatin1String("ID") && c.name != QLatin1String("TARIFA") && !c.computed) l << c.name;
    return l;
}

struct ImportadorTarifa::Impl {
    // The connection, the transaction and the sheet are held by reference, so they must outlive
    // the importer; the options are its own copy.
    db::Connection& conn;
    db::Transaction& tra;
    const files::HojaCalculo& hoja;
    OpcionesImportacion op;
    db::ColumnInfo codigo;
    std::vector<Destino> destinos;
    QString requeridaSinDar;    // a required column no sheet column gives: new rows lack it
    QSet<QString> existentes;   // codes of the list's rows
    QSet<QString> porInsertar;  // codes waiting in the insert batch
    struct Pendiente {
        int fila;
        std::vector<db::Value> valores;  // code, then each destination
    };
    // Insertions gather up to kFilasPorLote rows; an update is sent as soon as it is queued, so
    // that list never holds more than one.
    std::vector<Pendiente> inserciones, actualizaciones;
    // Prepared statements are kept for reuse: full batches share one, and the shorter last batch
    // and the single-row retries have their own.
    std::map<std::pair<bool, int>, std::unique_ptr<db::Query>> lotes;  // (insert?, rows) -> statement
    ResultadoImportacion r;

    Impl(db::Connection& c, db::Transaction& t, const files::HojaCalculo& h, OpcionesImportacion o)
        : conn(c), tra(t), hoja(h), op(std::move(o)) {}

    // The number in front is the row counted from 0, padded to six places, while the text after it
    // counts from 1: row 41 is announced as "Línea 42".
    QString lineaError(int fila, const QString& texto) const { return QString::asprintf("%6d ", fila) + texto; }
    QString donde(int fila, int columnaHoja, const QString& titulo) const {
        return QStringLiteral("Línea %1, columna %2%3: ")
            .arg(fila + 1)
            .arg(files::LetraColumna(columnaHoja))
            .arg(titulo.isEmpty() ? QString() : QStringLiteral(" («%1»)").arg(titulo));
    }

    // The cell's value for the column, or the reason it cannot be.
    bool convierte(const db::ColumnInfo& c, const QString& celda, db::Value& v, QString& error) const {
        const QString t = celda.trimmed();
        // An empty cell becomes null, which in an update clears the column; it is an error only
        // where the column is required and has no default.
        if (t.isEmpty()) {
            if (c.notNull && !c.hasDefault) {
                error = QStringLiteral("falta %1").arg(db::readableName(c.name));
                return false;
            }
            v = db::Value();
            return true;
        }
        switch (c.type()) {
        case db::FieldType::String:
            if (c.charLength > 0 && t.size() > c.charLength) {
                error = QStringLiteral("«%1» tiene más de %2 caracteres (%3)")
                            .arg(t)
                            .arg(c.charLength)
                            .arg(db::readableName(c.name));
                return false;
            }
            v = t;
            return true;
        case db::FieldType::Memo: v = t; return true;
        case db::FieldType::SmallInt:
        case db::FieldType::Integer:
        case db::FieldType::BigInt: {
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            const qint64 tope = c.type() == db::FieldType::SmallInt  ? 32767
                                : c.type() == db::FieldType::Integer ? 2147483647
                                                                     : std::numeric_limits<qint64>::max();
            // The lower limit is one further from zero, as in two's complement: SmallInt takes
            // -32768 to 32767. For BigInt the sum ends exactly at the type's minimum, without
            // overflow.
            if (!ok || n > tope || n < -tope - 1) {
                error = QStringLiteral("«%1» no es un número entero (%2)").arg(t, db::readableName(c.name));
                return false;
            }
            v = db::Value(n);
            return true;
        }
        case db::FieldType::Decimal:
        case db::FieldType::Money:
            // At the column's scale: every row then binds the same layout.
            if (db::Decimal d;
                importeSencillo(t, c.scale, d) || (leeImporte(t, d) && (d = d.rescaled(c.scale), true))) {
                v = db::Value(d);
                return true;
            }
            error = QStringLiteral("«%1» no es un importe (%2)").arg(t, db::readableName(c.name));
            return false;
        case db::FieldType::Float: {
            db::Decimal d;
            // Read as a decimal first, so that decimal commas and currency signs are accepted here
            // too.
            if (!leeImporte(t, d)) {
                error = QStringLiteral("«%1» no es un importe (%2)").arg(t, db::readableName(c.name));
                return false;
            }
            v = db::Value(d.toDouble());
            return true;
        }
        default: v = t; return true;
        }
    }

    // List, code, then destinations: lote and ejecuta follow this same order, because values are
    // bound by position and not by name.
    QString columnas() const {
        QStringList l{"\"TARIFA\"", db::quoteIdentifier("CODIGO_ARTICULO")};
        for (const Destino& d : destinos) l << db::quoteIdentifier(d.columna);
        return l.join(", ");
    }

    // The statement of `n` rows: plain for one; for more, one INSERT of a
    // UNION ALL of their values, each parameter cast to its column's type.
    // Updates go one by one.
    db::Query& lote(bool insertar, int n) {
        auto& q = lotes[{insertar, n}];
        if (q) return *q;
        const QString tabla = db::quoteIdentifier(kTablaTarifa);
        QString sql;
        if (n == 1 && !insertar) {
            QStringList set;
            // The SET parameters come first in the text and the list and code last, which is the
            // order ejecuta binds them in.
            for (size_t i = 0; i < destinos.size(); ++i)
                set << QString("%1 = :V%2").arg(db::quoteIdentifier(destinos[i].columna)).arg(i);
            // By the code's index alone: with the list's index too the engine
            // ANDs in a bitmap of every row of the list, once per row updated.
            sql = QString(
                      "UPDATE %1 SET %2 WHERE \"TARIFA\" = :T AND \"CODIGO_ARTICULO\" = :C "
                      "PLAN (%1 INDEX (IDX_TARIFAS_PROVEEDOR_CODIGO))")
                      .arg(tabla, set.join(", "));
        } else if (n == 1) {
            QStringList v{":T", ":C"};
            for (size_t i = 0; i < destinos.size(); ++i) v << QString(":V%1").arg(i);
            sql = QString("INSERT INTO %1 (%2) VALUES (%3)").arg(tabla, columnas(), v.join(", "));
        } else {
            // The code takes index 0, so :R0_1 is the first destination of the first row, matching
            // the layout of Pendiente::valores.
            QStringList cols{"CODIGO_ARTICULO"};
            for (const Destino& d : destinos) cols << d.columna;
            QStringList selects;
            for (int f = 0; f < n; ++f) {
                // A bare parameter in a SELECT list gives the engine no type to go by, hence the
                // casts; RDB$DATABASE has a single row, so each SELECT yields exactly one.
                QStringList v{QString("CAST(:T%1 AS TYPE OF COLUMN %2.\"TARIFA\")").arg(f).arg(tabla)};
                for (int i = 0; i < cols.size(); ++i)
                    v << QString("CAST(:R%1_%2 AS TYPE OF COLUMN %3.%4)")
                             .arg(f)
                             .arg(i)
                             .arg(tabla, db::quoteIdentifier(cols[i]));
                selects << "SELECT " + v.join(", ") + " FROM RDB$DATABASE";
            }
            sql = QString("INSERT INTO %1 (%2) %3").arg(tabla, columnas(), selects.join(" UNION ALL "));
        }
        q = std::make_unique<db::Query>(conn, tra);
        q->setParamRewriting(true);
        q->setSql(sql);
        q->prepare();
        return *q;
    }

    // Writes n rows starting at desde. For updates n must be 1: only the row at desde is bound,
    // and lote has an UPDATE text for one row alone.
    void ejecuta(bool insertar, const std::vector<Pendiente>& filas, size_t desde, int n) {
        db::Query& q = lote(insertar, n);
        int p = 0;
        if (!insertar) {
            // SET V0..Vn WHERE T AND C
            const Pendiente& f = filas[desde];
            // Starts at 1 because valores[0] is the code, which belongs to the WHERE and is bound
            // last.
            for (size_t i = 1; i < f.valores.size(); ++i) q.setParamAt(p++, f.valores[i]);
            q.setParamAt(p++, op.tarifa);
            q.setParamAt(p++, f.valores[0]);
            q.execute();
            return;
        }
        for (int f = 0; f < n; ++f) {
            q.setParamAt(p++, op.tarifa);
            for (const db::Value& v : filas[desde + size_t(f)].valores) q.setParamAt(p++, v);
        }
        q.execute();
    }

    // Sends one queue and empties it, whatever happens to its rows, short of a lack of disk space,
    // which leaves by exception. With nothing queued it does nothing, so it can be called freely.
    void vacia(bool insertar) {
        std::vector<Pendiente>& filas = insertar ? inserciones : actualizaciones;
        if (filas.empty()) return;
        try {
            ejecuta(insertar, filas, 0, int(filas.size()));
            (insertar ? r.nuevas : r.actualizadas) += int(filas.size());
        } catch (const db::Error& e) {
            siSinEspacio(e, conn);
            // The batch left nothing behind; row by row, to name the bad ones.
            for (size_t i = 0; i < filas.size(); ++i) {
                // Each row has its own try, so one refused by the engine adds an error line and
                // the following ones are still written and counted.
                try {
                    ejecuta(insertar, filas, i, 1);
                    ++(insertar ? r.nuevas : r.actualizadas);
                } catch (const db::Error& e) {
                    siSinEspacio(e, conn);
                    r.errores << lineaError(filas[i].fila,
                                            QStringLiteral("Línea %1: %2").arg(filas[i].fila + 1).arg(e.what()));
                    // The code never got into the list, so a row read after this flush with the
                    // same code must count as new again.
                    if (insertar) existentes.remove(filas[i].valores[0].asString());
                }
            }
        }
        if (insertar) porInsertar.clear();
        filas.clear();
    }

    // Takes one sheet row, n counted from 0, to a queue or to the errors. Blank rows are skipped
    // in silence, and a row is refused whole at its first bad cell, so it gives at most one error
    // here.
    void fila(int n) {
        const QStringList& celdas = hoja.filas[size_t(n)];
        if (std::all_of(celdas.begin(), celdas.end(),
                        [](const QString& c) { return QStringView(c).trimmed().isEmpty(); }))
            return;
        Pendiente p{n, {}};
        p.valores.reserve(destinos.size() + 1);
        QString error;
        db::Value v;
        // value() gives an empty text past the end of a short row, so missing cells are treated
        // like blank ones.
        const QString codigoTexto = celdas.value(0).trimmed();
        if (codigoTexto.isEmpty()) error = QStringLiteral("falta el código del artículo");
        else if (!convierte(codigo, codigoTexto, v, error)) {
        }
        if (!error.isEmpty()) {
            r.errores << lineaError(n, donde(n, 0, hoja.celda(op.filaTitulos - 1, 0)) + error);
            return;
        }
        p.valores.push_back(v);
        const bool nueva = !existentes.contains(codigoTexto);
        for (const Destino& d : destinos) {
            if (!convierte(d.info, celdas.value(d.columnaHoja), v, error)) {
                r.errores << lineaError(n, donde(n, d.columnaHoja, d.titulo) + error);
                return;
            }
            p.valores.push_back(v);
        }
        if (nueva) {
            // Only new rows need the column; an existing one keeps the value it has.
            if (!requeridaSinDar.isEmpty()) {
                r.errores << lineaError(n, QStringLiteral("Línea %1: falta %2 (ninguna columna de la hoja la da)")
                                               .arg(n + 1)
                                               .arg(db::readableName(requeridaSinDar)));
                return;
            }
            existentes.insert(codigoTexto);
            porInsertar.insert(codigoTexto);
            inserciones.push_back(std::move(p));
            if (int(inserciones.size()) >= kFilasPorLote) vacia(true);
        } else {
            // An update of a row still waiting to be inserted goes after it.
            if (porInsertar.contains(codigoTexto)) vacia(true);
            actualizaciones.push_back(std::move(p));
            // Sent at once because updates go one by one; it also keeps several rows of one code
            // in sheet order.
            vacia(false);
        }
    }
};

ImportadorTarifa::ImportadorTarifa(db::Connection& conexion, db::Transaction& transaccion,
                                   const files::HojaCalculo& hoja, OpcionesImportacion opciones)
    : d_(new Impl(conexion, transaccion, hoja, std::move(opciones))) {
    // If a check below throws, the destructor does not run, so this guard frees the Impl;
    // release() hands it back to d_ once all have passed.
    std::unique_ptr<Impl> guarda(d_);
    if (d_->op.tarifa.trimmed().isEmpty()) rechazaImportacion("Seleccione la tarifa a la que importar.");
    if (!hoja.avisos.isEmpty() && !d_->op.aceptaAvisos)
        rechazaImportacion(QStringLiteral("El fichero tiene líneas mal formadas; no se ha importado nada:\n") +
                           hoja.avisos.join('\n'));
    auto info = db::tableInfo(conexion, kTablaTarifa);
    d_->codigo = *info->column("CODIGO_ARTICULO");
    // The title row is given counting from 1; a number outside the sheet finds no title and ends
    // in the refusal below.
    const int titulos = d_->op.filaTitulos - 1;
    QSet<QString> vistas;
    for (const EnlaceColumna& e : d_->op.enlaces) {
        const db::ColumnInfo* c = info->column(e.columna);
        // Only the table's own columns, never its key, the list or the code.
        if (!c || c->computed || c->name == QLatin1String("ID") || c->name == QLatin1String("TARIFA") ||
            c->name == QLatin1String("CODIGO_ARTICULO"))
            rechazaImportacion(
                QStringLiteral("«%1» no es una columna de la tarifa que se pueda importar.").arg(e.columna));
        if (vistas.contains(c->name))
            rechazaImportacion(QStringLiteral("La columna %1 está enlazada dos veces.").arg(db::readableName(c->name)));
        vistas.insert(c->name);
        Destino d{c->name, *c, -1, e.titulo};
        if (titulos >= 0 && titulos < int(hoja.filas.size())) {
            const QStringList& cab = hoja.filas[size_t(titulos)];
            for (int i = 0; i < cab.size(); ++i)
                if (cab[i].trimmed() == e.titulo.trimmed()) {
                    // Titles are compared without outer blanks but with case, and the first of two
                    // equal ones is taken.
                    d.columnaHoja = i;
                    break;
                }
        }
        if (d.columnaHoja < 0)
            rechazaImportacion(QStringLiteral("La columna «%1» no está en la fila de títulos (línea %2).")
                                   .arg(e.titulo)
                                   .arg(d_->op.filaTitulos));
        d_->destinos.push_back(d);
    }
    for (const db::ColumnInfo& c : info->columns) {
        if (!c.notNull || c.hasDefault || c.name == QLatin1String("ID") || c.name == QLatin1String("TARIFA") ||
            c.name == QLatin1String("CODIGO_ARTICULO") || vistas.contains(c.name))
            continue;
        // The first one found is enough, since a single missing column already stops new rows.
        d_->requeridaSinDar = c.name;
        break;
    }
    guarda.release();
}

ImportadorTarifa::~ImportadorTarifa() { delete d_; }

ResultadoImportacion ImportadorTarifa::importa(const std::function<bool(int, int)>& progreso) {
    Impl& d = *d_;
    d.r = {};
    // The list's row, locked until the transaction ends: two imports of one
    // list never run at once (rows of a list without its row still meet
    // the list's unique key on the code).
    try {
        db::Query q(d.conn, d.tra, "SELECT TARIFA FROM TARIFAS_PROVEEDORES WHERE TARIFA = :T WITH LOCK");
        q.setParam("T", d.op.tarifa);
        q.execute();
        // The engine locks a row when it is fetched, so this call is needed although its result is
        // not used.
        q.next();
    } catch (const db::Error& e) {
        if (!e.isLockConflict()) throw;
        rechazaImportacion(
            QStringLiteral("Otro puesto está importando la tarifa «%1» o acaba de hacerlo; no se ha importado nada. "
                           "Vuelva a intentarlo cuando termine.")
                .arg(d.op.tarifa));
    }
    try {
        // Done before the codes are read, so that after deleting, the rows of the sheet go in as
        // new instead of as updates of rows that are gone.
        if (d.op.borrarAnteriores)
            db::Query::exec(d.conn, "DELETE FROM TARIFAS_PROVEEDOR WHERE TARIFA = :T", {{"T", d.op.tarifa}}, &d.tra);
    } catch (const db::Error& e) {
        siSinEspacio(e, d.conn);
        throw;
    }
    {
        db::Query q(d.conn, d.tra, "SELECT CODIGO_ARTICULO FROM TARIFAS_PROVEEDOR WHERE TARIFA = :T");
        q.setParam("T", d.op.tarifa);
        q.execute();
        while (q.next()) d.existentes.insert(q.value(0).asString());
    }
    const int total = int(d.hoja.filas.size());
    // primeraFila counts from 1, so 2 skips one title row; 0 and 1 both start at the top.
    const int desde = std::max(0, d.op.primeraFila - 1);
    for (int n = desde; n < total; ++n) {
        d.fila(n);
        // Progress counts rows read, blank and refused ones included, and is reported once per
        // kFilasPorLote; a false answer stops the loop.
        if (progreso && (n - desde + 1) % kFilasPorLote == 0 && !progreso(n - desde + 1, total - desde)) {
            // A stop asked for on the last row has nothing left to skip, so the import counts as
            // complete.
            d.r.parada = n + 1 < total;
            break;
        }
    }
    // Runs after a stop too: the rows read so far are written, and the caller decides from parada
    // whether to keep them.
    d.vacia(true);
    d.vacia(false);
    if (progreso && !d.r.parada) progreso(total - desde, total - desde);
    return d.r;
}

}  // namespace suppliers
