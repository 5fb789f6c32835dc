// A server killed and started again under an open connection, a dataset
// being edited and a save half written: the action says so in Spanish,
// the connection comes back when asked, nothing of the half save is left,
// and the edit on screen goes in once saved again.

#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"
#include "platform/ui/connection_watch.h"
#include "platform/ui/messages.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>

namespace {

// A Firebird server of this test alone (scripts/fbserver's, in a folder of
// its own), that the test kills and starts again on the same port.
class Servidor {
public:
    explicit Servidor(const QString& dir) : dir_(dir) {}
    ~Servidor() { QProcess::execute("sh", {script(), "stop", dir_}); }

    bool arranca() {
        QProcess p;
        p.start("sh", {script(), "start", dir_});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) return false;
        for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
            if (l.startsWith("BRENVO_TEST_SERVER=")) servidor_ = l.section('=', 1);
            if (l.startsWith("BRENVO_TEST_SERVER_PASSWORD=")) clave_ = l.section('=', 1);
        }
        return !servidor_.isEmpty();
    }
    void mata() {
        QFile f(dir_ + "/pid");
        if (f.open(QIODevice::ReadOnly)) ::kill(pid_t(f.readAll().trimmed().toLongLong()), SIGKILL);
        for (int i = 0; i < 100 && responde(); ++i) QThread::msleep(50);
    }
    // Started again as it was: same settings, port and users.
    bool rearranca() {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("FIREBIRD", dir_);
        p.setProcessEnvironment(e);
        p.setProgram("/usr/sbin/firebird");
        p.setStandardOutputFile(dir_ + "/server2.log");
        p.setStandardErrorFile(dir_ + "/server2.log");
        qint64 pid = 0;
        if (!p.startDetached(&pid)) return false;
        QFile f(dir_ + "/pid");
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(pid));
        f.close();
        for (int i = 0; i < 600; ++i) {
            if (responde()) return true;
            QThread::msleep(100);
        }
        return false;
    }
    db::ConnectionParams params(const QString& file) const {
        db::ConnectionParams p;
        p.server = servidor_.section('/', 0, 0);
        p.port = servidor_.section('/', 1).toInt();
        p.database = file;
        p.password = clave_;
        return p;
    }

private:
    static QString script() { return qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/scripts/fbserver"; }
    bool responde() const {
        try {
            db::Connection c(params(dir_ + "/security3.fdb"));
            c.open();
            c.close();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    QString dir_, servidor_, clave_;
};

// Answers the questions as a user at the desk: "Reintentar" while the
// server is down (the first time, the server is started meanwhile).
class Usuario : public ui::Responder {
public:
    std::function<void()> alSeguirCaido;
    QStringList textos;
    ui::Answer respond(const ui::Message& m) override {
        textos << m.text;
        ui::Answer a;
        a.result = m.buttons.contains(ui::Result::Retry) ? ui::Result::Retry : ui::Result::Ok;
        if (m.text.startsWith("El servidor de la base de datos sigue sin responder") && alSeguirCaido)
            std::exchange(alSeguirCaido, {})();
        return a;
    }
};

TEST(ConexionPerdida, AServerRestartedUnderAnEditIsSaidAndSurvived) {
    // The test starts a server of its own: run once, with the server tests.
    if (!test::useServer()) GTEST_SKIP() << "con los tests del servidor";
    if (!QFileInfo::exists("/usr/sbin/firebird")) GTEST_SKIP() << "sin /usr/sbin/firebird";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Servidor servidor(dir.filePath("fb"));
    ASSERT_TRUE(servidor.arranca());
    const db::ConnectionParams p = servidor.params(dir.filePath("tienda.fdb"));
    db::Connection::createDatabase(p);
    db::Connection c(p);
    c.open();
    c.execute("CREATE TABLE FICHAS (ID INTEGER NOT NULL PRIMARY KEY, NOTA VARCHAR(40))");
    c.execute("INSERT INTO FICHAS VALUES (1, 'antes')");

    db::TableDataset ds(&c, "FICHAS");
    ds.open();
    ds.edit();
    ds["NOTA"].setAsString("escrita en pantalla");
    // A save of several rows half written when the server goes.
    db::Transaction t(c);
    t.start();
    db::Query::exec(c, "INSERT INTO FICHAS VALUES (2, 'a medias')", {}, &t);
    servidor.mata();

    Usuario usuario;
    ui::Messages::setResponder(&usuario);
    ui::watchConnection(c);
    usuario.alSeguirCaido = [&] { ASSERT_TRUE(servidor.rearranca()); };
    EXPECT_FALSE(ui::guard([&] { ds.post(); }));
    ui::unwatchConnection();
    ui::Messages::setResponder(nullptr);

    // Said in Spanish, asked again while the server was down, then back.
    ASSERT_EQ(usuario.textos.size(), 3) << usuario.textos.join("\n|").toStdString();
    EXPECT_TRUE(usuario.textos[0].startsWith("Se ha perdido la conexión con la base de datos"))
        << usuario.textos[0].toStdString();
    EXPECT_TRUE(usuario.textos[1].startsWith("El servidor de la base de datos sigue sin responder"));
    EXPECT_TRUE(usuario.textos[2].startsWith("Conexión con la base de datos recuperada"));
    for (const QString& s : usuario.textos) EXPECT_FALSE(s.contains("Error")) << s.toStdString();

    // Nothing of the half save; the edit is still there and goes in.
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM FICHAS").asInt(), 1);
    ASSERT_TRUE(ds.isEditing());
    EXPECT_EQ(ds["NOTA"].asString(), "escrita en pantalla");
    DB_ASSERT_NO_THROW(ds.post());
    db::Connection otra(p);
    otra.open();
    EXPECT_EQ(otra.scalar("SELECT NOTA FROM FICHAS WHERE ID = 1").asString(), "escrita en pantalla");
    otra.close();
    ds.close();
    c.close();
}

}  // namespace
