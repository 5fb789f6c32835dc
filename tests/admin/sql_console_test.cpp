// The SQL console after a start-up: for every user within the rights of the
// role; statements in the console's own
// transaction (seen by nobody else until confirmed, undone on request), the
// database's message for a failed statement, a query's rows read a page at
// a time, and no statement text anywhere in the program's files.

#include "admin/admin_fixture.h"
#include "admin/registration.h"
#include "admin/sql_console.h"

#include "core/registry/window_factory.h"
#include "platform/report/support/read_back.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>

namespace {

using admin::TFSQL;

// Checks the SQL console from typing to commit. Text goes into the editor character by character,
// Ejecutar splits it at each ^ and runs the pieces, and Confirmar or Deshacer ends the pending
// work; AbrirConsulta takes a single query and fills the row model. The tests read the tables with
// the fixture's own helpers, outside the console's transaction, to tell pending work from
// confirmed work. They also cover the rights of an ordinary role, reading in pages, files in and
// out, and what is left on disk.
class ConsolaSQL : public test::AdminTest {
protected:
    void arrancaAdministrador() {
        const QString admin = creaUsuario("secreta", "RDB$ADMIN");
        // The user is made first, and start-up then runs under it with the RDB$ADMIN role. A
        // failure here ends only this helper, so the tests wrap their call to it as well.
        ASSERT_NO_FATAL_FAILURE(arrancaComo(admin));
    }
    std::unique_ptr<TFSQL> abre() {
        auto v = std::make_unique<TFSQL>(conexion());
        muestra(v.get());
        return v;
    }
    // Types the text into the editor as the user does.
    static void escribe(TFSQL& v, const QString& texto) {
        v.editor()->clear();
        v.editor()->setFocus();
        for (const QChar c : texto) {
            if (c == '\n') {
                QTest::keyClick(v.editor(), Qt::Key_Return);
                continue;
            }
            // Sends the character as the text of the event, with no key code, so that letters and
            // marks such as ^ arrive as written whatever key would produce them. A line break has
            // its own branch, which presses Return.
            QTest::sendKeyEvent(QTest::Press, v.editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, v.editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
};

// Any user opens it from the menu; the engine holds each statement to the
// rights of the user's role.
TEST_F(ConsolaSQL, EveryUserWithinTheRightsOfTheRole) {
    ASSERT_NO_FATAL_FAILURE(arrancaComo(usuario_));  // role TECNICO
    // The factory is asked for TFSQL by name, so the windows have to be registered before Abre is
    // called.
    admin::RegistraVentanas();
    TFSQL* abierta = nullptr;
    // Abre blocks while the window is modal. The timer fires inside that event loop, notes the
    // window and rejects it, which lets Abre return. Afterwards the pointer is only compared with
    // null, since the window may be gone.
    QTimer::singleShot(0, [&] {
        abierta = qobject_cast<TFSQL*>(QApplication::activeModalWidget());
        if (abierta) abierta->reject();
    });
    EXPECT_TRUE(registry::FabricaVentanas::Abre("TFSQL", nullptr));
    EXPECT_NE(abierta, nullptr);
    EXPECT_EQ(msgs_->count(), 0) << msgs_->texts().join("|").toStdString();

    auto v = abre();
    // One allowed update and two statements beyond the role. A refusal does not stop the run: both
    // errors must appear after the single OK.
    escribe(*v,
            "UPDATE PROCESOS SET DESCRIPCION = 'Entrada' WHERE ORDEN = 1^DROP TABLE PROCESOS^"
            "DELETE FROM RDB$ROLES");
    v->Ejecutar();
    const QString r = v->resultados()->toPlainText();
    EXPECT_TRUE(r.startsWith("OK: 1 lineas afectadas.\n")) << r.toStdString();
    EXPECT_EQ(r.count("OK:"), 1) << r.toStdString();
    EXPECT_TRUE(r.contains("no permission for DROP")) << r.toStdString();
    EXPECT_TRUE(r.contains("RDB$ROLES")) << r.toStdString();
    v->Confirmar();
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM PROCESOS WHERE ORDEN = 1").asString(), "Entrada");
    // The table is still there with its 10 rows, so the refused DROP had no effect.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROCESOS"), 10);

    // Nor the users' hashes, rights or denials.
    const QString antes = scalar(
                              "SELECT LIST(USUARIO || COALESCE(CONTRASENYA, '') || COALESCE(ADMIN_TPV, FALSE)) "
                              "FROM USUARIOS")
                              .asString();
    // Results are appended to the same text, so its length now marks where the output of the next
    // run starts.
    qsizetype hasta = v->resultados()->toPlainText().size();
    escribe(*v, QString("UPDATE USUARIOS SET ADMIN_TPV = TRUE, MODIFICARFACTURAS = TRUE WHERE USUARIO = '%1'^"
                        "DELETE FROM ACCESOS^UPDATE USUARIOS SET CONTRASENYA = 'x'")
                    .arg(usuario_));
    v->Ejecutar();
    // Confirming makes sure that a statement that had got through would show in the comparison
    // below.
    v->Confirmar();
    const QString d = v->resultados()->toPlainText().mid(hasta);
    EXPECT_EQ(d.count("OK:"), 0) << d.toStdString();
    EXPECT_EQ(d.count("no permission for"), 3) << d.toStdString();
    hasta = v->resultados()->toPlainText().size();
    escribe(*v, "SELECT USUARIO, CONTRASENYA FROM USUARIOS");
    v->AbrirConsulta();
    const QString h = v->resultados()->toPlainText().mid(hasta);
    EXPECT_TRUE(h.contains("no permission for SELECT access to TABLE USUARIOS")) << h.toStdString();
    EXPECT_EQ(scalar("SELECT LIST(USUARIO || COALESCE(CONTRASENYA, '') || COALESCE(ADMIN_TPV, FALSE)) FROM USUARIOS")
                  .asString(),
              antes);
}

TEST_F(ConsolaSQL, StatementsRunInTheConsolesOwnTransaction) {
    ASSERT_NO_FATAL_FAILURE(arrancaAdministrador());
    const QString antes = scalar("SELECT DESCRIPCION FROM PROCESOS WHERE ORDEN = 1").asString();
    auto v = abre();
    // An update that works, a statement the database refuses, one that
    // fails on its second row, blanks between the marks and a last mark.
    escribe(*v,
            "UPDATE PROCESOS SET DESCRIPCION = 'Entrada'\nWHERE ORDEN = 1 ^ ^"
            "DELETE FROM NO_EXISTE^"
            "INSERT INTO TRADUCCIONES (FORM, CONTROL, ORIGINAL, NUEVO) "
            "SELECT 'F', 'C', 'O', 'N' FROM RDB$DATABASE UNION ALL SELECT 'F', 'C', 'O', 'N' FROM RDB$DATABASE^");
    v->Ejecutar();
    // The affected rows, then each refusal in Firebird's words, in order.
    const QString r = v->resultados()->toPlainText();
    EXPECT_TRUE(r.startsWith("OK: 1 lineas afectadas.\n")) << r.toStdString();
    EXPECT_LT(r.indexOf("Table unknown"), r.indexOf("PK_TRADUCCIONES")) << r.toStdString();
    EXPECT_GT(r.indexOf("NO_EXISTE"), 0) << r.toStdString();
    EXPECT_EQ(r.count("OK:"), 1);
    // The text splits into update, blank, delete and insert, which makes 4; the empty piece after
    // the last ^ is not counted.
    EXPECT_EQ(v->progreso()->value(), 4) << "the blank statement counts too";
    EXPECT_EQ(v->progreso()->maximum(), 4);

    // Nobody else sees it before it is confirmed.
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM PROCESOS WHERE ORDEN = 1").asString(), antes);
    v->Deshacer();
    // Confirming after the undo has nothing left to write, so the old description must still be
    // there.
    v->Confirmar();
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM PROCESOS WHERE ORDEN = 1").asString(), antes) << "undone";

    // The insert yields two rows with the same key. The second breaks PK_TRADUCCIONES, and the
    // database then takes back the first as well, while the update before it stays pending and is
    // confirmed.
    escribe(
        *v,
        "UPDATE PROCESOS SET DESCRIPCION = 'Entrada' WHERE ORDEN = 1^" +
            QString(
                "INSERT INTO TRADUCCIONES (FORM, CONTROL, ORIGINAL, NUEVO) "
                "SELECT 'F', 'C', 'O', 'N' FROM RDB$DATABASE UNION ALL SELECT 'F', 'C', 'O', 'N' FROM RDB$DATABASE"));
    v->Ejecutar();
    v->Confirmar();
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM PROCESOS WHERE ORDEN = 1").asString(), "Entrada");
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRADUCCIONES WHERE FORM = 'F'"), 0) << "the failed statement left nothing";

    // Leaving with work not confirmed asks; No undoes it.
    escribe(*v, "UPDATE PROCESOS SET DESCRIPCION = 'Otra' WHERE ORDEN = 1");
    v->Ejecutar();
    // The answer is queued before close(), which asks the question. The description goes back to
    // Entrada, confirmed above, not to the value the test began with.
    msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("Hay cambios sin confirmar. ¿Desea confirmarlos?"),
                  ui::Result::No);
    v->close();
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM PROCESOS WHERE ORDEN = 1").asString(), "Entrada");
}

TEST_F(ConsolaSQL, ExecuteAndOpenEachRefuseTheOthersText) {
    ASSERT_NO_FATAL_FAILURE(arrancaAdministrador());
    auto v = abre();
    // The query is in lower case, so the check that refuses it cannot depend on capitals.
    escribe(*v, "select * from PROCESOS");
    v->Ejecutar();
    ASSERT_EQ(msgs_->count(), 1);
    EXPECT_EQ(msgs_->messages()[0].text, "Sentencias con resultado de datos. Utilice Abrir SQL");
    v->AbrirConsulta();
    EXPECT_EQ(v->filas()->rowCount(), 10);
    escribe(*v, "SELECT 1 FROM RDB$DATABASE^SELECT 2 FROM RDB$DATABASE");
    v->AbrirConsulta();
    // The log is not cleared in this test, so this refusal is the second message; opening the
    // query in between added none.
    ASSERT_EQ(msgs_->count(), 2);
    EXPECT_EQ(msgs_->messages()[1].text, "Multiples sentencias SQL. Utilice Ejecutar SQL");
}

TEST_F(ConsolaSQL, AQuerysRowsAreReadAsTheGridNeedsThem) {
    ASSERT_NO_FATAL_FAILURE(arrancaAdministrador());
    auto v = abre();
    // Builds the numbers 1 to 450 without a table of that size. Firebird stops recursion at 1024
    // levels, so 450 fits.
    escribe(*v,
            "WITH RECURSIVE N (I) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 450) "
            "SELECT I FROM N");
    v->AbrirConsulta();
    AdminTest::captura(v.get(), "consola-sql");
    // Opening reads one page; kPagina has to stay below 450 or there would be no further rows for
    // the scroll to bring in.
    EXPECT_EQ(v->filas()->rowCount(), admin::FilasConsulta::kPagina);
    v->rejilla()->scrollToBottom();
    // The rows may arrive in a later pass of the event loop, so this waits up to 30 seconds for
    // the count to grow.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->filas()->rowCount() > admin::FilasConsulta::kPagina; }, 30000));
    v->filas()->leeTodo();
    EXPECT_EQ(v->filas()->rowCount(), 450);
    // Rows are numbered from 0, so row 449 holds 450.
    EXPECT_EQ(v->filas()->index(449, 0).data().toString(), "450");
    // Once the last row has been read, the query is no longer open.
    EXPECT_FALSE(v->filas()->abierta());
}

// Files: a ".SQL" loaded and saved, a query's rows exported and read back.
TEST_F(ConsolaSQL, FilesInAndOut) {
    ASSERT_NO_FATAL_FAILURE(arrancaAdministrador());
    auto v = abre();
    const QString entrada = tempPath("CONSULTA.SQL");
    {
        // The block closes the file, and so writes it out, before the console loads it.
        QFile f(entrada);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "UPDATE PROCESOS SET TAG = TAG\r\nWHERE ORDEN = 1^\r\nSELECT 1 FROM RDB$DATABASE^\r\n"
            "SELECT 2 FROM RDB$DATABASE^\r\n");
    }
    v->CargaFichero(entrada);
    EXPECT_EQ(v->windowTitle(), "CONSULTA.SQL");
    // Counts the statements, not the lines: the file has four lines, and the first statement takes
    // two of them.
    EXPECT_EQ(v->findChild<QLabel*>("lNumeroLineas")->text(), " 3");
    const QString salida = tempPath("OTRA.SQL");
    v->GuardaFichero(salida);
    QFile f(salida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared with the editor's text, not with the input file, whose lines end in CR LF while
    // toPlainText gives LF.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), v->editor()->toPlainText());

    escribe(*v, "SELECT ORDEN, DESCRIPCION FROM PROCESOS WHERE ORDEN <= 2 ORDER BY ORDEN");
    v->AbrirConsulta();
    const QString hoja = tempPath("filas.xlsx");
    v->Exporta(hoja);
    // The column names come first, then one line per record.
    EXPECT_EQ(test::xlsxCells(hoja).trimmed(), "ORDEN|DESCRIPCION\n1|Resguardo\n2|Presupuestar");
}

TEST_F(ConsolaSQL, NoStatementTextIsKeptInAnyFile) {
    ASSERT_NO_FATAL_FAILURE(arrancaAdministrador());
    {
        auto v = abre();
        // The mark 7741 is in a value that gets stored and in the name of a table the test never
        // creates, so the text of a failed statement is covered too.
        escribe(*v, "UPDATE PROCESOS SET DESCRIPCION = 'VALOR-7741' WHERE ORDEN = 1^DELETE FROM TABLA_7741");
        v->Ejecutar();
        // Confirmed first, so that closing has no pending work to ask about.
        v->Confirmar();
        v->close();
    }
    const QStringList carpetas = {qEnvironmentVariable("BRENVO_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")};
    for (const QString& carpeta : carpetas) {
        // An unset variable gives an empty string; the test stops there instead of searching some
        // other folder.
        ASSERT_FALSE(carpeta.isEmpty());
        QDirIterator it(carpeta, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // Database files are left out, since the confirmed update puts VALOR-7741 in the table
            // itself.
            if (f.endsWith(".FDB", Qt::CaseInsensitive)) continue;
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
            const QByteArray datos = file.readAll();
            EXPECT_FALSE(datos.contains("7741")) << f.toStdString();
        }
    }
}

}  // namespace
