/*
 * Drives the converter window TMain through its buttons and its methods for choosing a database
 * and a folder, then checks widgets, messages and the target database. An import needs both
 * choices made first; the trigger buttons need only the database. The copy runs on another thread,
 * yet the click that starts it returns only when the import is over, so checks can follow at once.
 * Lambdas connected to the Conversor without a receiver run on the thread that emits, so they see
 * the import from inside.
 */
#include "tools/converter/converter_fixture.h"

#include "tools/converter/loravan_window.h"
#include "platform/net/script_server.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <atomic>

using namespace converter;

namespace {

using namespace test;

class LoravanWindow : public ConverterTest {
protected:
    // Server and port are joined as server/port, for instance db1/3050, and the port is left out
    // when it is 0. An empty server is passed on as empty text.
    AjustesLoravan ajustes() const {
        const db::ConnectionParams p = params();
        AjustesLoravan a;
        a.servidor = p.server.isEmpty() ? QString() : p.server + (p.port ? "/" + QString::number(p.port) : QString());
        a.usuario = p.user;
        a.password = p.password;
        return a;
    }
    // Reads the state the window shows, kept as user data in column 0, and not the one in the
    // Conversor's list; -1 means that the table has no row.
    int estado(TMain& w, const QString& tabla) {
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
            if (w.ListView1->topLevelItem(i)->text(0) == tabla)
                return w.ListView1->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        return -1;
    }
};

TEST_F(LoravanWindow, ImportsFromTheChosenFolderIntoTheChosenDatabase) {
    tabla("Marcas", {alpha("MARCA", 15)}, {{QString("A")}, {QString("B")}});
    TMain w(ajustes());
    EXPECT_EQ(w.windowTitle(), "Paso Taliora Paradox a Firebird");
    EXPECT_EQ(w.LTabla->text(), "<vacío>");
    EXPECT_EQ(w.LContador->text(), "<vacío>");
    EXPECT_TRUE(w.IncluirIRIS->isChecked());
    EXPECT_TRUE(w.cbRevisarHistoricos->isChecked());
    EXPECT_EQ(w.ListView1->headerItem()->text(0), "Tabla");

    w.CambiaDatabaseFirebird(databaseFile());
    ASSERT_TRUE(w.cnDestino().isOpen());
    w.CambiaCarpetaParadox(carpeta_);
    EXPECT_EQ(w.eDirectorioParadox->text(), QDir::toNativeSeparators(carpeta_));
    ASSERT_EQ(w.ListView1->topLevelItemCount(), int(w.conversor().lista().size()));
    EXPECT_EQ(estado(w, "Marcas"), Conversor::Marcada);

    // Set while a record is passing, since after the click returns the buttons are enabled again
    // and the blocked state can't be seen.
    bool ocupada = false;
    QObject::connect(&w.conversor(), &Conversor::registroPasado, [&] {
        ocupada = !w.Button3->isEnabled() && !w.btnParametros->isEnabled() && w.Button5->isEnabled();
    });
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    EXPECT_TRUE(ocupada) << "the other buttons answered during the import";
    EXPECT_TRUE(w.Button3->isEnabled());
    EXPECT_EQ(entero("SELECT COUNT(*) FROM MARCAS"), 2);
    EXPECT_EQ(w.LTabla->text(), "Marcas");
    EXPECT_EQ(w.LContador->text(), "2");
    EXPECT_EQ(w.pbTablas->value(), 1);
    EXPECT_EQ(w.pbTablas->maximum(), 154);
    EXPECT_EQ(estado(w, "Marcas"), Conversor::Copiada);
    EXPECT_TRUE(w.Memo1->toPlainText().contains("Agencias: no está en la carpeta Paradox; no se copia"));

    // A click on a row unmarks it; a double click on the label swaps every mark.
    w.show();
    // visualItemRect gives a usable position only once the list is laid out, so the click waits
    // until the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTreeWidgetItem* item = w.ListView1->topLevelItem(0);
    w.ListView1->scrollToItem(item);
    QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, w.ListView1->visualItemRect(item).center());
    EXPECT_EQ(estado(w, item->text(0)), Conversor::NoMarcada);
    QTest::mouseDClick(w.Label1, Qt::LeftButton);
    EXPECT_EQ(estado(w, item->text(0)), Conversor::Marcada);
    EXPECT_EQ(estado(w, "Marcas"), Conversor::Marcada);
}

// The copy runs off the window thread: a click on "Detener" is answered
// while a record is being copied, not only between records.
TEST_F(LoravanWindow, DetenerIsAnsweredWhileATableIsBeingCopied) {
    std::vector<std::vector<QVariant>> marcas;
    // Forty records leave plenty to copy when the stop comes at the third.
    for (int i = 0; i < 40; ++i) marcas.push_back({QString("M%1").arg(i)});
    tabla("Marcas", {alpha("MARCA", 15)}, marcas);
    TMain w(ajustes());
    w.CambiaDatabaseFirebird(databaseFile());
    ASSERT_TRUE(w.cnDestino().isOpen());
    w.CambiaCarpetaParadox(carpeta_);
    // Written on the copying thread and read on the window thread, hence atomic.
    std::atomic<bool> offThread{false}, answered{false};
    std::atomic<int> pasados{0};
    QObject::connect(&w.conversor(), &Conversor::registroPasado, [&] {  // on the copying thread
        offThread = QThread::currentThread() != w.thread();
        if (++pasados != 3) return;
        // Queued on the button's own thread: the click is handled by the window's event loop while
        // this thread waits below.
        QMetaObject::invokeMethod(
            w.Button5, [&] { QTest::mouseClick(w.Button5, Qt::LeftButton); }, Qt::QueuedConnection);
        // Only the window thread can answer; a window busy copying never does.
        QDeadlineTimer limite(30000);
        while (w.conversor().continuar() && !limite.hasExpired()) QThread::msleep(1);
        answered = !w.conversor().continuar();
    });
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    EXPECT_TRUE(offThread);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(w.Button3->isEnabled());
    // The third record was under way and is kept; the other 37 are not copied.
    EXPECT_EQ(entero("SELECT COUNT(*) FROM MARCAS"), 3);
}

TEST_F(LoravanWindow, OperationsNeedTheirDatabaseAndFolder) {
    TMain w(ajustes());
    // An expected message is queued just before the step that raises it, so these pairs of lines
    // must keep their order.
    mensajes_.expect(ui::MessageKind::Error, "Elija primero la base de datos Firebird", ui::Result::Ok);
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    mensajes_.expect(ui::MessageKind::Error, "No se puede abrir la base de datos", ui::Result::Ok);
    w.CambiaDatabaseFirebird(tempPath("no-existe.fdb"));
    EXPECT_FALSE(w.cnDestino().isOpen());

    w.CambiaDatabaseFirebird(databaseFile());
    mensajes_.expect(ui::MessageKind::Error, "Elija primero la carpeta de la base de datos Paradox", ui::Result::Ok);
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    mensajes_.expect(ui::MessageKind::Error, "No se puede abrir la base de datos", ui::Result::Ok);
    // A folder that does not exist is reported with the same text as a missing database.
    w.CambiaCarpetaParadox(tempPath("no-existe"));

    // Triggers need only the database.
    QTest::mouseClick(w.Button6, Qt::LeftButton);
    EXPECT_FALSE(triggersActivos());
    QTest::mouseClick(w.Button7, Qt::LeftButton);
    EXPECT_TRUE(triggersActivos());
}

// A database that cannot be opened is said in the log in Spanish, the
// file or the server named, not in the engine's words.
TEST_F(LoravanWindow, AnUnopenableDatabaseIsSaidInSpanishInTheLog) {
    const QString falta = tempPath("no-existe.fdb");
    const QString noEsBase = tempPath("no-es-base.fdb");
    QFile f(noEsBase);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This file exists and can be read but holds no database, unlike falta, which is never
    // created.
    f.write(QByteArray(8192, 'x'));
    f.close();
    const QString servidorMudo = QString("127.0.0.1/%1").arg(test::closedPort());
    struct Caso {
        QString servidor, fichero, texto;
    };
    // The whole sentence is required only for the missing file. The other two cases fix just the
    // part that names the file or the server.
    const Caso casos[] = {
        {ajustes().servidor, falta,
         QString("No se puede abrir la base de datos %1: el fichero no existe, no se puede leer o no es una base de "
                 "datos.")
             .arg(QDir::toNativeSeparators(falta))},
        {ajustes().servidor, noEsBase, QString("No se puede abrir la base de datos %1").arg(noEsBase)},
        {servidorMudo, databaseFile(), "No se puede conectar con el servidor de la base de datos 127.0.0.1"},
    };
    for (const Caso& c : casos) {
        AjustesLoravan a = ajustes();
        a.servidor = c.servidor;
        // A new window for each case brings its own log, so no text can come from the case before.
        TMain w(a);
        mensajes_.expect(ui::MessageKind::Error, "No se puede abrir la base de datos", ui::Result::Ok);
        w.CambiaDatabaseFirebird(c.fichero);
        EXPECT_FALSE(w.cnDestino().isOpen());
        const QString log = w.Memo1->toPlainText();
        EXPECT_TRUE(log.contains(c.texto)) << log.toStdString();
        EXPECT_FALSE(log.contains("I/O error") || log.contains("Unable to complete network request") ||
                     log.contains("not a valid database"))
            << log.toStdString();
    }
}

TEST_F(LoravanWindow, ParametrosShowsTheOldFileAndLogsWhatWasPassed) {
    const QString home = tempPath("home");
    const QString anterior = tempPath("anterior");
    QDir().mkpath(home);
    QDir().mkpath(anterior);
    // The variable holds for the whole process, so it is set before the window exists and removed
    // once the parameters have been passed.
    qputenv("BRENVO_HOME", home.toLocal8Bit());
    TMain w(ajustes());
    w.CambiaDatabaseFirebird(databaseFile());
    // The test puts nothing in this folder, yet the notice must name the old file with its full
    // path.
    mensajes_.expect(ui::MessageKind::Notice, QDir::toNativeSeparators(anterior + "/BRENVO2011.INI"), ui::Result::Ok);
    w.PasaParametrosDesde(anterior);
    qunsetenv("BRENVO_HOME");
    EXPECT_TRUE(w.Memo1->toPlainText().contains("Parámetros generales:"));
    EXPECT_EQ(entero("SELECT COUNT(*) FROM PARAMETROS"), 1);
    EXPECT_FALSE(w.conversor().trMain().isActive());
}

}  // namespace
