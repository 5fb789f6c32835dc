#pragma once
// Database errors carry Firebird's own text and codes so callers can tell
// a duplicate key from a lock conflict or a user exception.

#include "platform/base/error.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace db {

class Error : public base::Error {
public:
    Error(const QString& message, int sqlCode = 0, long gdsCode = 0, std::vector<long> gdsCodes = {},
          QString exceptionName = {});

    int sqlCode() const { return sqlCode_; }
    long gdsCode() const { return gdsCode_; }  // the first code of the status vector
    const std::vector<long>& gdsCodes() const { return gdsCodes_; }
    bool hasCode(long gds) const;

    bool isUniqueViolation() const;  // primary or unique key
    bool isForeignKeyViolation() const;
    bool isLockConflict() const;         // lock conflict, deadlock, update conflict, row erased while waited for
    bool isNotInBackupMode() const;      // END BACKUP refused: the database is not in its physical backup state
    bool isReadOnlyTransaction() const;  // a write refused by a read-only transaction
    bool isNoServer() const;             // no database server answers at the address
    // The database file cannot be opened: missing, unreadable or not a database.
    bool isDatabaseUnopenable() const;
    bool isShutdownRefused() const;  // the database could not be shut down: someone is still attached
    bool isMissingObject() const;    // table, column or procedure unknown
    bool isUserException() const;    // an exception raised by PSQL
    QString exceptionName() const { return exceptionName_; }  // for user exceptions
    bool isConnectionLost() const;
    // The engine could not write the database file: its disk is full (or
    // the file may grow no more). Nothing of the statement was kept.
    bool isWriteFailure() const;
    // For a write failure, the user's words: "No queda espacio en el disco"
    // and the database's folder; else the engine's message.
    QString userMessage() const;
    bool isLoginRefused() const;  // user name or password not accepted

    // Firebird's own text where the message says it in the user's words
    // (a lock conflict, a lost connection); for logs and test output.
    QString engineMessage() const { return engineMessage_.isEmpty() ? message() : engineMessage_; }
    void setEngineMessage(const QString& s) { engineMessage_ = s; }

    // The statement that failed, for test output and logs (never shown to users).
    QString statement() const { return statement_; }
    void setStatement(const QString& s) { statement_ = s; }

private:
    int sqlCode_;
    long gdsCode_;
    std::vector<long> gdsCodes_;
    QString exceptionName_;
    QString statement_;
    QString engineMessage_;
};

// Thrown by a dataset handler to cancel the operation without a message.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operación cancelada"; }
};

}  // namespace db
