#pragma once
// Every database test runs on its own copy of a template database, made once
// per test run (ctest fixture "template_db"). The same binary runs a second
// time against the Firebird server (label "server").

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace test {

// True when this run goes through the server over TCP.
bool useServer();

// Connection parameters for a database file, embedded or through the server.
db::ConnectionParams paramsFor(const QString& file);

// Copies template `name` ("empty", "v1", "current", or the path of a
// database file a test area made for itself) to `target`.
void copyTemplate(const QString& name, const QString& target);

// Tests where attachments meet wait at most this long on a lock, so a lock
// held by mistake fails the test instead of hanging it (the counter
// procedures retry a conflict up to 100 times: keep it short).
constexpr int kLockTimeoutSeconds = 1;
db::TransactionOptions briefLockWait(db::TransactionOptions options = {});
void briefLockWait(db::Connection& connection);  // its default transaction
void briefLockWait(db::Transaction& transaction);

class DatabaseTest : public ::testing::Test {
protected:
    explicit DatabaseTest(QString templateName = "current") : template_(std::move(templateName)) {}
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return *conn_; }
    const QString& databaseFile() const { return file_; }
    db::ConnectionParams params() const { return paramsFor(file_); }
    // A second, independent attachment to the same database.
    std::unique_ptr<db::Connection> newConnection() const;
    QString tempPath(const QString& name) const { return dir_.filePath(name); }

private:
    QString template_;
    QTemporaryDir dir_;
    QString file_;
    std::unique_ptr<db::Connection> conn_;
};

}  // namespace test

// Prints Firebird's message and the statement when a database call fails.
#define DB_ASSERT_NO_THROW(stmt)                                                                                   \
    do {                                                                                                           \
        try {                                                                                                      \
            stmt;                                                                                                  \
        } catch (const db::Error& e__) {                                                                           \
            FAIL() << "db::Error: " << e__.message().toStdString() << "\n  in: " << e__.statement().toStdString(); \
        }                                                                                                          \
    } while (0)
