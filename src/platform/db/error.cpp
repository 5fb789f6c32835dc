/*
 * Sorts database failures into kinds by the engine codes they carry. hasCode searches the whole
 * code list, not just its first entry, because the telling code may follow a generic one. The
 * predicates build on it, and two look further: the lock test at the engine's text, the
 * missing-object test at the SQL code.
 */
#include "platform/db/error.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <ibase.h>

#include <algorithm>

namespace db {

Error::Error(const QString& message, int sqlCode, long gdsCode, std::vector<long> gdsCodes, QString exceptionName)
    : base::Error(message),
      sqlCode_(sqlCode),
      gdsCode_(gdsCode),
      gdsCodes_(std::move(gdsCodes)),
      exceptionName_(std::move(exceptionName)) {
    // A caller that passes only gdsCode still gets a searchable list: with isc_login and no list,
    // isLoginRefused() holds. Zero means no code and adds nothing.
    if (gdsCodes_.empty() && gdsCode_) gdsCodes_.push_back(gdsCode_);
}

bool Error::hasCode(long gds) const { return std::find(gdsCodes_.begin(), gdsCodes_.end(), gds) != gdsCodes_.end(); }

bool Error::isUniqueViolation() const { return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup); }

bool Error::isForeignKeyViolation() const { return hasCode(isc_foreign_key); }

bool Error::isLockConflict() const {
    if (hasCode(isc_lock_conflict) || hasCode(isc_deadlock) || hasCode(isc_update_conflict)) return true;
    // A row its holder deleted while this statement waited for it: the
    // engine reports it with its generic code and this text only.
    return hasCode(isc_random) && engineMessage().contains(QLatin1String("cannot update erased record"));
}

// "Database is not in the physical backup mode" (DYN message 218), which
// the client's headers do not name.
constexpr long kNotInBackupMode = 336068826;

bool Error::isNotInBackupMode() const { return hasCode(kNotInBackupMode); }

bool Error::isReadOnlyTransaction() const { return hasCode(isc_read_only_trans); }

bool Error::isNoServer() const { return hasCode(isc_network_error); }

bool Error::isDatabaseUnopenable() const {
    return hasCode(isc_io_error) || hasCode(isc_io_open_err) || hasCode(isc_bad_db_format);
}

bool Error::isShutdownRefused() const { return hasCode(isc_shutfail); }

// Either kind of evidence is enough: an error built with sqlCode -206 and no engine codes still
// counts.
bool Error::isMissingObject() const {
    return hasCode(isc_dsql_relation_err) || hasCode(isc_dsql_field_err) || hasCode(isc_dsql_procedure_err) ||
           sqlCode_ == -204 || sqlCode_ == -206;
}

bool Error::isUserException() const { return hasCode(isc_except); }

// isc_network_error satisfies isNoServer() too, so the two tests do not exclude each other.
bool Error::isConnectionLost() const {
    return hasCode(isc_network_error) || hasCode(isc_net_read_err) || hasCode(isc_net_write_err) ||
           hasCode(isc_att_shutdown) || hasCode(isc_shutdown) || hasCode(isc_bad_db_handle);
}

bool Error::isWriteFailure() const { return hasCode(isc_io_write_err); }

QString Error::userMessage() const {
    if (!isWriteFailure()) return message();
    // The engine names the file: '... operation for file "/path/BASE.FDB"'.
    static const QRegularExpression fichero(QStringLiteral("for file \"([^\"]+)\""));
    const QRegularExpressionMatch m = fichero.match(message());
    // For "/path/BASE.FDB" the folder is "/path" and the sentence gets " (/path)". When the
    // message names no file, the folder stays empty and the parentheses go with it.
    const QString carpeta = m.hasMatch() ? QFileInfo(m.captured(1)).absolutePath() : QString();
    return QStringLiteral("No queda espacio en el disco%1 para la base de datos; el cambio no se ha guardado.")
        .arg(carpeta.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(carpeta));
}

bool Error::isLoginRefused() const { return hasCode(isc_login); }

}  // namespace db
