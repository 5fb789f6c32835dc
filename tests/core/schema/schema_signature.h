/*
 * Turns a Firebird database's catalogue into a sorted list of text lines, so that two databases
 * can be compared with a plain list equality. One UNION ALL query builds the lines, each starting
 * with a letter for its kind of object, and the loop gathers its single column. The last branches
 * read the program's own tables, so the query fails unless those exist.
 */
#pragma once
// What two upgrades that ended alike share, read from the catalogue.

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QStringList>

namespace test {

// The schema's objects (leaving out the names the engine makes up) and the
// rows the steps write: what two upgrades that ended alike share.
inline QStringList schemaSignature(db::Connection& c) {
    // A column on a domain the engine named is written by type and length, as that name can differ
    // between alike databases: type 8, length 4 gives "F A.B 8/4". COALESCE matters because one
    // NULL would make the whole joined line NULL.
    db::Query q(
        c,
        "SELECT 'F ' || TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' ' || "
        "IIF(rf.RDB$FIELD_SOURCE STARTING 'RDB$', f.RDB$FIELD_TYPE || '/' || COALESCE(f.RDB$FIELD_LENGTH, 0), "
        "TRIM(rf.RDB$FIELD_SOURCE)) FROM RDB$RELATION_FIELDS rf "
        "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0 "
        "UNION ALL SELECT 'T ' || TRIM(RDB$TRIGGER_NAME) || ' ' || COALESCE(RDB$TRIGGER_INACTIVE, 0) "
        "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$TRIGGER_NAME NOT STARTING 'CHECK_' "
        "UNION ALL SELECT 'P ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "UNION ALL SELECT 'I ' || TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$INDEX_NAME NOT STARTING 'RDB$' "
        "UNION ALL SELECT 'E ' || TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "UNION ALL SELECT 'D ' || TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$FIELD_NAME NOT STARTING 'RDB$' "
        "UNION ALL SELECT 'G ' || TRIM(RDB$USER) || ' ' || TRIM(RDB$PRIVILEGE) || ' ' || TRIM(RDB$RELATION_NAME) "
        "FROM RDB$USER_PRIVILEGES WHERE RDB$USER <> 'SYSDBA' "
        "UNION ALL SELECT 'R VERSION ' || VERSION FROM VERSION "
        "UNION ALL SELECT 'R ALERTAS ' || COUNT(*) FROM ALERTAS "
        "UNION ALL SELECT 'R SUBCUENTAS_IVA ' || COUNT(*) FROM SUBCUENTAS_IVA "
        "UNION ALL SELECT 'R PARAR_PROGRAMAS ' || COUNT(*) FROM PARAR_PROGRAMAS "
        "ORDER BY 1");
    q.execute();
    // Rows arrive ordered by their text, so creation order does not affect the comparison.
    QStringList out;
    while (q.next()) out << q.value(0).asString();
    return out;
}

}  // namespace test
