/*
 * Gives a test a private copy of a template database and an open connection to it, embedded or
 * through the server as the environment selects. SetUp must run first, since it sets the path that
 * the main connection and newConnection both build their parameters from. The briefLockWait
 * overloads narrow from connection to transaction to options, where the wait is set.
 */
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace test {

namespace {

// An unset variable gives a null pointer, which becomes an empty string.
QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

}  // namespace

bool useServer() { return env("BRENVO_TEST_USE_SERVER") == "1"; }

db::ConnectionParams paramsFor(const QString& file) {
    db::ConnectionParams p;
    p.database = file;
    p.user = "SYSDBA";
    if (useServer()) {
        // "host/port"
        QString server = env("BRENVO_TEST_SERVER");
        // "db1/3051" gives server "db1" and port 3051; plain "db1" gives port 0.
        int slash = server.indexOf('/');
        p.server = slash < 0 ? server : server.left(slash);
        p.port = slash < 0 ? 0 : server.mid(slash + 1).toInt();
        p.password = env("BRENVO_TEST_SERVER_PASSWORD");
    }
    return p;
}

void copyTemplate(const QString& name, const QString& target) {
    QString dir = env("BRENVO_TEST_TEMPLATES");
    QString source = QFileInfo(name).isAbsolute() ? name : QDir(dir).filePath(name + ".fdb");
    if (!QFileInfo::exists(source))
        throw std::runtime_error(("No existe la base de datos de plantilla " + source).toStdString());
    // QFile::copy refuses to overwrite, so an earlier target must go first.
    QFile::remove(target);
    if (!QFile::copy(source, target)) throw std::runtime_error(("No se pudo copiar " + source).toStdString());
    // The copy inherits the template's permissions, so a read-only template would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

db::TransactionOptions briefLockWait(db::TransactionOptions options) {
    options.wait = true;
    options.lockTimeout = kLockTimeoutSeconds;
    return options;
}

void briefLockWait(db::Transaction& transaction) { transaction.setOptions(briefLockWait(transaction.options())); }

void briefLockWait(db::Connection& connection) { briefLockWait(connection.defaultTransaction()); }

void DatabaseTest::SetUp() {
    if (useServer() && env("BRENVO_TEST_SERVER").isEmpty()) {
        if (env("BRENVO_TEST_REQUIRE_SERVER") == "1") FAIL() << "BRENVO_TEST_SERVER no está definido";
        GTEST_SKIP() << "sin servidor Firebird de pruebas (BRENVO_TEST_SERVER)";
    }
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath("test.fdb");
    try {
        copyTemplate(template_, file_);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    conn_ = std::make_unique<db::Connection>(params());
    DB_ASSERT_NO_THROW(conn_->open());
}

void DatabaseTest::TearDown() {
    // conn_ is still null when SetUp skipped or failed early.
    if (conn_) conn_->close();
    conn_.reset();
}

std::unique_ptr<db::Connection> DatabaseTest::newConnection() const {
    auto c = std::make_unique<db::Connection>(params());
    c->open();
    return c;
}

}  // namespace test
