/*
 * Takes apart SQL held as a list of lines, and looks up columns in the database's metadata. The
 * text functions do not parse SQL: they look for keywords line by line, so they depend on each
 * clause starting its own line. The functions that separate clauses shorten the caller's list and
 * hand back the lines they removed.
 */
#include "core/utils/sql_text.h"

#include "core/output/output_folders.h"
#include "core/utils/error.h"
#include "core/utils/identifiers.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/table_metadata.h"

namespace utils {

namespace {

// Firebird's SQL_* codes.
enum : int {
    kVarying = 448,
    kText = 452,
    kDouble = 480,
    kFloat = 482,
    kLong = 496,
    kShort = 500,
    kTimestamp = 510,
    kBlob = 520,
    kDFloat = 530,
    kTime = 560,
    kDate = 570,
    kInt64 = 580,
    kInt128 = 32752,
    kTimestampTz = 32754,
    kTimeTz = 32756,
    kDecFloat16 = 32760,
    kDecFloat34 = 32762,
};

// "Clientes C" becomes "CLIENTES=C." and "Clientes" becomes "CLIENTES."; the blank between table
// and alias turns into the equals sign.
QString aliasEntry(const QString& text) {
    QString t = text.trimmed().toUpper();
    t.replace(' ', '=');
    return t + '.';
}

}  // namespace

int GetCategoriaCampo(const db::Column& c) {
    switch (c.sqlType) {
    case kShort:
    case kLong:
    case kInt64:
    // Firebird stores exact decimals as scaled integers, so a scale other than 0 marks a decimal
    // column.
    case kInt128: return c.scale == 0 ? 0 : 1;
    case kFloat: return 0;
    case kDouble:
    case kDFloat:
    case kDecFloat16:
    case kDecFloat34: return 1;
    case kText:
    case kVarying: return 2;
    case kBlob: return c.subType == 1 ? 2 : 5;  // text blobs are wide memos
    case kDate:
    case kTime:
    case kTimestamp:
    case kTimeTz:
    case kTimestampTz: return 3;
    default: return 5;
    }
}

QStringList GetAliasTablas(const QStringList& sql) {
    QStringList out;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QString up = sql[i].toUpper();
        if (Contiene(up, "FROM")) {
            if (i + 1 < sql.size()) out << aliasEntry(sql[i + 1]);
        } else if (Contiene(up, "JOIN")) {
            const QString t = up.trimmed();
            // Positions are 1-based, 0 when absent. In "JOIN PIEZAS P ON ..." join is 1 and on is
            // 14, so 8 characters from position 6 give "PIEZAS P". Without " ON " on the line the
            // count is negative and the entry is just ".".
            const int join = Pos("JOIN ", t), on = Pos(" ON ", t);
            const int start = join + 5, count = on - join - 5;
            out << aliasEntry(count > 0 ? t.mid(start - 1, count) : QString());
        }
    }
    return out;
}

QString GetAliasPrincipal(const QStringList& sql) { return output::aliasPrincipal(sql); }

QStringList SeparaWhere(QStringList& sql) {
    // The search starts at the second line, so the first one is never taken for a WHERE.
    for (qsizetype i = 1; i < sql.size(); ++i) {
        if (sql[i].left(5).toUpper() != "WHERE") continue;
        QStringList where;
        // A condition written on the keyword's own line is kept, not lost.
        if (const QString rest = sql[i].mid(5).trimmed(); !rest.isEmpty()) where << rest;
        where << sql.mid(i + 1);
        sql.erase(sql.begin() + i, sql.end());
        return where;
    }
    return {};
}

// The tail has to go first: SeparaWhere takes everything down to the end of the list, and would
// return an ORDER BY line among the conditions.
QStringList SeparaClausulas(QStringList& sql, QStringList& cola) {
    cola.clear();
    for (qsizetype i = 1; i < sql.size(); ++i) {
        const QString t = sql[i].trimmed().toUpper();
        if (t.startsWith("GROUP") || t.startsWith("HAVING") || t.startsWith("ORDER")) {
            cola = sql.mid(i);
            sql.erase(sql.begin() + i, sql.end());
            break;
        }
    }
    return SeparaWhere(sql);
}

// The lines "DELETE FROM A" and "WHERE B=1^ ^COMMIT" give "DELETE FROM A WHERE B=1" and "COMMIT".
QStringList NormalizaSQL(const QStringList& lineas) {
    QStringList out;
    for (const QString& s : lineas.join(' ').split('^')) {
        const QString t = s.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

QStringList ColumnasTabla(db::Connection& conn, const QString& tabla) {
    QStringList out;
    if (const auto info = db::findTableInfo(conn, tabla.trimmed().toUpper()))
        for (const db::ColumnInfo& c : info->columns) out << c.name;
    return out;
}

// Compares without regard to case but returns the table's own spelling. An unknown table has an
// empty column list, so it ends in the same error.
QString CompruebaColumna(db::Connection& conn, const QString& tabla, const QString& columna) {
    const QString wanted = columna.trimmed();
    for (const QString& c : ColumnasTabla(conn, tabla))
        if (c.compare(wanted, Qt::CaseInsensitive) == 0) return c;
    throw Error(QString("La tabla «%1» no tiene ninguna columna «%2».").arg(tabla, columna));
}

}  // namespace utils
