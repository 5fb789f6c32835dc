// The report-format manager through its real window, on a program folder
// that holds only what the program's start made (the database), so the
// window itself brings the shipped templates; preview, printer and the
// desktop are the output services a test replaces.

#include "listings/format_manager.h"
#include "listings/registration.h"

#include "core/output/document_output.h"
#include "core/registry/main_menu.h"
#include "core/registry/window_factory.h"
#include "core/startup/help.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/db/query.h"
#include "platform/report/designer.h"
#include "platform/ui/support/scripted_messages.h"
#include "platform/ui/window_positions.h"
#include "support/database_fixture.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <iterator>
#include <optional>
#include <set>

namespace {

using listings::TDlgNombreFormato;
using listings::TFConfiguracionFormatos;

// Ends in a slash, and the code relies on it: paths are built by plain concatenation, and the same
// constant goes both after the temporary program folder and after the "/resources/" folder of the
// sources.
const QString kRaiz = QStringLiteral("Formatos Impresión/");

// A file that cannot be opened gives an empty array, just as an empty file does; tests that need
// the file to exist check that with QFileInfo.
QByteArray leeFichero(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Types as a keyboard does, accented letters included.
void teclea(QWidget* w, const QString& texto) {
    // Goes one UTF-16 unit at a time, because QTest::keyClicks turns characters into key codes and
    // is only used here for plain ASCII.
    for (const QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
        } else {
            // The letter travels as the text of the event, which is what a line edit inserts, so
            // the unknown key code does not matter. In "Técnicos" only the "é" takes this path.
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// The folders and ".fr3" files under `raiz`, relative, as a directory walk sees them.
std::set<QString> arbolEnDisco(const QString& raiz) {
    std::set<QString> s;
    // QDir::AllDirs lists folders without applying the name filter, so they come back although
    // they do not end in ".fr3". The root passed in must end in a slash: its length is cut from
    // each path, and "Informes" would otherwise come out as "/Informes" and match nothing in the
    // window's tree.
    QDirIterator it(raiz, {"*.fr3"}, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) s.insert(it.next().mid(raiz.size()));
    return s;
}

// Builds each node's path by joining the texts from the top level down with slashes, which gives
// the same form as the disk walk, so that the two sets can be compared directly.
std::set<QString> arbolEnVentana(const QTreeWidget* arbol) {
    std::set<QString> s;
    // A std::function and not a plain auto lambda, since the body calls itself by name for the
    // children.
    std::function<void(const QTreeWidgetItem*, const QString&)> recorre = [&](const QTreeWidgetItem* n,
                                                                              const QString& ruta) {
        // A top-level node arrives with an empty path and gets no leading slash; below it,
        // "Informes" and "Auxiliares" become "Informes/Auxiliares".
        const QString r = ruta.isEmpty() ? n->text(0) : ruta + '/' + n->text(0);
        s.insert(r);
        for (int i = 0; i < n->childCount(); ++i) recorre(n->child(i), r);
    };
    for (int i = 0; i < arbol->topLevelItemCount(); ++i) recorre(arbol->topLevelItem(i), {});
    return s;
}

// Flattens a prepared report to one line per item, page after page, so that a test can look for a
// piece of data without knowing where the template places it.
QString textosDe(const report::PreparedReport& r) {
    QStringList t;
    for (const report::RenderPage& p : r.pages)
        for (const report::RenderItem& i : p.items) t << r.text(i);
    return t.join('\n');
}

// Gives each test its own program folder and database, and replaces the output services by lambdas
// that note down what they receive. A test opens the window with abre(), picks a node with
// focaliza() and triggers an action by its name.
class GestorFormatos : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A fatal failure or a skip in the base SetUp only leaves that function, so it has to be
        // asked for here before conn() is used.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        // Set before any window exists, because the window brings its templates into the folder
        // this variable names.
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        output::SalidaDocumentos& st = output::SalidaDocumentos::instancia();
        // The output object is shared by the whole process; assigning a new one drops what an
        // earlier test configured before this fixture puts in its own services.
        st = output::SalidaDocumentos();
        output::Servicios& s = st.servicios;
        s.conexion = &conn();
        // The recorders capture this fixture, so they must not outlive it; TearDown replaces the
        // whole object.
        s.vistaPrevia = [this](const report::PreparedReport& r) { vistas << textosDe(r); };
        s.imprime = [this](const report::PreparedReport& r) { impresos << textosDe(r); };
        s.abreFichero = [this](const QString& f) { abiertos << f; };
        // The row the Operarios template is expected to print. Its accented name is what the
        // preview and print tests search for in the recorded text.
        db::Query::exec(conn(), "INSERT INTO OPERARIOS (OPERARIO, NOMBRE, TELEFONO1) VALUES ('T1', :N, '600111222')",
                        {{"N", QStringLiteral("Técnico Úrsula Peña")}});
    }
    void TearDown() override {
        // The position test registers a store that lives on its own stack, so the pointer is
        // cleared here, after that store is gone and before another window can ask for it.
        ui::PositionStore::setDefault(nullptr);
        // Done before the base TearDown, since the services still hold a pointer to the test's
        // connection.
        output::SalidaDocumentos::instancia() = output::SalidaDocumentos();
        qunsetenv("BRENVO_HOME");
        DatabaseTest::TearDown();
    }

    QString raiz() const { return home_.path() + '/' + kRaiz; }

    // Returns a window that is shown and active, which the simulated keys and clicks depend on.
    // The caller owns it, and opening it is also what fills the template folder, so files a test
    // wants there beforehand must be written first.
    std::unique_ptr<TFConfiguracionFormatos> abre() {
        auto v = std::make_unique<TFConfiguracionFormatos>();
        v->show();
        v->activateWindow();
        // An EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    // Focuses the node as a click does; fails when it is not in the tree.
    static void focaliza(TFConfiguracionFormatos& v, const QString& relativa) {
        QTreeWidgetItem* n = v.Nodo(v.raiz() + relativa);
        // A failed ASSERT leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE; otherwise the test would go on with the wrong node selected.
        ASSERT_NE(n, nullptr) << relativa.toStdString();
        // Scrolling comes first: the item's rectangle is measured in viewport coordinates, and a
        // click on a row outside the visible part would not reach it.
        v.arbol()->scrollToItem(n);
        QTest::mouseClick(v.arbol()->viewport(), Qt::LeftButton, {}, v.arbol()->visualItemRect(n).center());
        ASSERT_EQ(v.arbol()->currentItem(), n) << relativa.toStdString();
    }
    // Answers the name dialog: folder and name typed, then "Aceptar".
    static void responde(TDlgNombreFormato* d, const QString& carpeta, const QString& nombre) {
        // A null folder leaves the one the dialog proposes. Otherwise the folder is looked up by
        // the item's data, a path relative to the root such as "Informes/Reparaciones", and not by
        // its visible text.
        if (!carpeta.isNull()) {
            const int i = d->comboCarpeta()->findData(carpeta);
            ASSERT_GE(i, 0) << carpeta.toStdString();
            d->comboCarpeta()->setCurrentIndex(i);
        }
        // Selecting everything makes the first typed character replace the proposed name instead
        // of being added to it.
        d->editNombre()->selectAll();
        teclea(d->editNombre(), nombre);
        // A refused name leaves the dialog open, so this helper can be called again on the same
        // dialog with another answer.
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    // Removed with its contents when the fixture is destroyed, which GoogleTest does after each
    // test.
    QTemporaryDir home_;
    test::ScriptedMessages msgs;
    // Text of the reports previewed, text of the reports printed and paths sent to the desktop,
    // each in call order. They start empty in each test.
    QStringList vistas, impresos, abiertos;
};

TEST_F(GestorFormatos, TheTreeListsTheShippedFoldersAndTemplatesExpanded) {
    // Without this the comparison below would prove nothing: it must be the window that creates
    // the folder.
    ASSERT_FALSE(QFileInfo::exists(raiz())) << "the program folder starts without templates";
    auto v = abre();
    // Titled as its menu item, not by its form's name.
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Informes y Formatos Gráficos"));
    const std::set<QString> enDisco = arbolEnDisco(raiz());
    // Both walks give paths relative to their own root, so equal sets mean the same folders and
    // file names; the contents are not compared here.
    EXPECT_EQ(enDisco, arbolEnDisco(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/resources/" + kRaiz))
        << "every shipped template copied into the program folder";
    EXPECT_EQ(arbolEnVentana(v->arbol()), enDisco);
    EXPECT_TRUE(enDisco.count(QStringLiteral("Informes/Auxiliares/Operarios.fr3")));
    EXPECT_EQ(v->arbol()->topLevelItem(0)->text(0), "Documentos") << "folders in name order";
    QTreeWidgetItemIterator it(v->arbol());
    // Nodes without children pass, because a template or an empty folder has nothing to expand.
    for (; *it; ++it) EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded()) << (*it)->text(0).toStdString();

    // A template deep down resolves to the root and every folder level.
    const QString hondo = QStringLiteral("Documentos/Reparaciones/Facturas Garantía/Standard.fr3");
    // Nodo() goes from an absolute path to the tree item and RutaNodo() goes back, so the two must
    // agree even four levels down and with an accented folder name.
    QTreeWidgetItem* n = v->Nodo(v->raiz() + hondo);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(v->RutaNodo(n), raiz() + hondo);
    EXPECT_TRUE(QFileInfo(v->RutaNodo(n)).isFile());

    // For a look at the window (xvfb-run with BRENVO_CAPTURAS set).
    if (const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS"); !carpeta.isEmpty()) {
        // Gives the window time to paint before it is grabbed. This block asserts nothing and runs
        // only when the variable is set.
        QTest::qWait(200);
        QDir().mkpath(carpeta);
        v->grab().save(carpeta + "/FConfiguracionFormatos.png");
    }
}

TEST_F(GestorFormatos, UserTemplatesAreKeptAndOneAddedMeanwhileShowsAfterNuevo) {
    const QString propio = raiz() + "Informes/Auxiliares/Operarios.fr3";
    QDir().mkpath(QFileInfo(propio).absolutePath());
    {
        // The inner block closes the file, and so writes it out, before the window opens and looks
        // at the folder.
        QFile f(propio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The shipped template with one word changed: it has the shipped name but contents that
        // tell it apart, so an overwrite would be noticed.
        f.write(leeFichero(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/resources/" + kRaiz +
                           "Informes/Auxiliares/Operarios.fr3")
                    .replace("Técnicos", "Mis técnicos"));
    }
    auto v = abre();
    EXPECT_TRUE(leeFichero(propio).contains("Mis técnicos")) << "the user's own file is not replaced";

    const QString otro = raiz() + "Informes/Auxiliares/De otro programa.fr3";
    QFile::copy(propio, otro);
    EXPECT_EQ(v->Nodo(otro), nullptr) << "not before the tree is loaded again";
    // Prepared before the action, as the designer is closed from inside this callback. It is
    // cancelled, which shows that the tree is loaded again even when nothing is saved.
    test::AlAbrir<report::DesignerWindow>([](report::DesignerWindow* d) { d->reject(); });
    v->accion("acNuevo")->trigger();
    EXPECT_NE(v->Nodo(otro), nullptr);
}

TEST_F(GestorFormatos, CopyMakesANewFileInTheChosenFolderAndTheTreeShowsIt) {
    auto v = abre();
    ASSERT_NO_FATAL_FAILURE(focaliza(*v, "Informes/Auxiliares/Operarios.fr3"));
    const QByteArray original = leeFichero(raiz() + "Informes/Auxiliares/Operarios.fr3");
    QString propuesto;
    test::AlAbrir<TDlgNombreFormato>([&](TDlgNombreFormato* d) {
        // Read before the answer is typed, to catch the name and folder the dialog offers by
        // itself: "Copia de" plus the template's name, in the template's own folder.
        propuesto = d->editNombre()->text() + " en " + d->comboCarpeta()->currentData().toString();
        responde(d, "Informes/Reparaciones", "Técnicos 2026");
    });
    v->accion("acCopiar")->trigger();
    EXPECT_EQ(propuesto, "Copia de Operarios en Informes/Auxiliares");
    const QString copia = raiz() + QStringLiteral("Informes/Reparaciones/Técnicos 2026.fr3");
    // The copy is compared byte for byte, and the source is read again to show that copying left
    // it as it was.
    EXPECT_EQ(leeFichero(copia), original);
    EXPECT_EQ(leeFichero(raiz() + "Informes/Auxiliares/Operarios.fr3"), original);
    ASSERT_NE(v->arbol()->currentItem(), nullptr);
    EXPECT_EQ(v->RutaNodo(v->arbol()->currentItem()), copia) << "the copy is in the tree and focused";
    EXPECT_EQ(msgs.count(), 0);
}

TEST_F(GestorFormatos, CopyOntoAnExistingTemplateIsRefusedAndWritesNothing) {
    auto v = abre();
    ASSERT_NO_FATAL_FAILURE(focaliza(*v, "Informes/Auxiliares/Operarios.fr3"));
    const QString destino = raiz() + QStringLiteral("Informes/Reparaciones/Listado por Cliente.fr3");
    const QByteArray antes = leeFichero(destino);
    msgs.expect(ui::MessageKind::Error,
                QStringLiteral("Ya existe el formato «Listado por Cliente.fr3» en la carpeta «Informes/Reparaciones»: "
                               "elija otro nombre."),
                ui::Result::Ok);
    bool siguioAbierto = false;
    test::AlAbrir<TDlgNombreFormato>([&](TDlgNombreFormato* d) {
        // The name is typed with its extension and must still be found as the existing file, so
        // ".fr3" is not added a second time.
        responde(d, "Informes/Reparaciones", "Listado por Cliente.fr3");
        // Noted after the click on "Aceptar" and before the reject, which is needed to end the
        // dialog because the refusal keeps it open.
        siguioAbierto = d->isVisible();
        d->reject();
    });
    v->accion("acCopiar")->trigger();
    EXPECT_TRUE(siguioAbierto) << "the user may type another name";
    EXPECT_EQ(leeFichero(destino), antes);
}

TEST_F(GestorFormatos, HostileNamesAreRefusedAndNothingLeavesTheRoot) {
    auto v = abre();
    // Taken from the program folder and not from the template root, so a file written one level
    // above the root would change the set.
    const std::set<QString> antes = arbolEnDisco(home_.path() + '/');
    const QString carpetas = QStringLiteral(
        "El nombre del formato no puede llevar carpetas: escriba sólo el nombre y elija la carpeta en la lista.");
    const QString caracteres = QStringLiteral("El nombre del formato no puede llevar los caracteres : * ? \" < > |.");
    // Some names break more than one rule, and the expected text fixes which is reported:
    // "C:\Fuera" has a colon and a backslash and gets the folder message, while "C:Fuera" gets the
    // one about characters. A bare ".fr3" counts as no name at all.
    const struct {
        const char* nombre;
        QString mensaje;
    } casos[] = {
        {"../Fuera", carpetas},
        {"../../../tmp/fuera", carpetas},
        {"/tmp/fuera", carpetas},
        {"Informes/Otro", carpetas},
        {"..\\Fuera", carpetas},
        {"C:\\Fuera", carpetas},
        {"C:Fuera", caracteres},
        {"a*b", caracteres},
        {"..", QStringLiteral("El nombre «..» no es válido para un formato.")},
        {".oculto", QStringLiteral("El nombre «.oculto» no es válido para un formato.")},
        {"   ", QStringLiteral("Escriba el nombre del formato.")},
        {".fr3", QStringLiteral("Escriba el nombre del formato.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        msgs.expect(ui::MessageKind::Error, c.mensaje, ui::Result::Ok);
        // Built directly and shown without a nested event loop, so the click returns here and the
        // dialog can be examined while it is still open.
        TDlgNombreFormato d(v->raiz(), {"", "Informes/Auxiliares"}, "Informes/Auxiliares", "Nuevo", v.get());
        d.show();
        d.editNombre()->selectAll();
        teclea(d.editNombre(), QString::fromUtf8(c.nombre));
        QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // A refused name leaves no file path behind, so a caller that reads it after a cancel gets
        // nothing to write to.
        EXPECT_TRUE(d.fichero().isEmpty());
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    // Nothing left pending means that each of the expected errors was really shown.
    EXPECT_EQ(msgs.pending(), 0);
    EXPECT_EQ(arbolEnDisco(home_.path() + '/'), antes);
    // Outside the program folder, so the comparison of the two walks could not see it.
    EXPECT_FALSE(QFileInfo::exists("/tmp/fuera.fr3"));
    EXPECT_FALSE(QFileInfo::exists(home_.path() + "/Fuera.fr3"));
}

TEST_F(GestorFormatos, NuevoSavesFromTheDesignerIntoTheFocusedFolderOnly) {
    auto v = abre();
    ASSERT_NO_FATAL_FAILURE(focaliza(*v, "Informes/Auxiliares"));
    // Loads a report with a query into the window first; otherwise the empty SQL seen in the
    // designer would not show that acNuevo clears the previous report.
    v->informe().load(raiz() + "Informes/Auxiliares/Operarios.fr3");
    QString sqlAlAbrir = "sin abrir";
    test::AlAbrir<report::DesignerWindow>([&](report::DesignerWindow* d) {
        sqlAlAbrir = d->sqlEdit()->toPlainText();
        msgs.expect(ui::MessageKind::Error,
                    QStringLiteral("El nombre del formato no puede llevar carpetas: escriba sólo el nombre y elija "
                                   "la carpeta en la lista."),
                    ui::Result::Ok);
        // Registered inside the designer's callback, because the name dialog only appears when its
        // save button is clicked. The first answer is refused with the message expected above, and
        // the second goes into the same dialog; both keep the proposed folder, which must be that
        // of the focused node.
        test::AlAbrir<TDlgNombreFormato>([](TDlgNombreFormato* n) {
            responde(n, QString(), "../../Escapado");
            responde(n, QString(), "Mi listado");
        });
        // The button is found by its visible text, so changing that text means changing it here
        // too.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Guardar como...")) QTest::mouseClick(b, Qt::LeftButton);
        d->accept();
    });
    v->accion("acNuevo")->trigger();
    EXPECT_EQ(sqlAlAbrir, "") << "the designer starts on an empty report";
    const QString nuevo = raiz() + "Informes/Auxiliares/Mi listado.fr3";
    EXPECT_TRUE(QFileInfo(nuevo).isFile());
    EXPECT_TRUE(leeFichero(nuevo).contains("<report")) << "a template the engine can read";
    EXPECT_FALSE(QFileInfo::exists(home_.path() + "/Escapado.fr3"));
    ASSERT_NE(v->arbol()->currentItem(), nullptr);
    // Saving also loads the new template into the tree and focuses it, as copying does.
    EXPECT_EQ(v->RutaNodo(v->arbol()->currentItem()), nuevo);
}

TEST_F(GestorFormatos, EditarOpensTheDesignerOnTheFocusedTemplate) {
    auto v = abre();
    const QString ruta = raiz() + "Informes/Auxiliares/Operarios.fr3";
    ASSERT_NO_FATAL_FAILURE(focaliza(*v, "Informes/Auxiliares/Operarios.fr3"));
    // By the action and by a double click on the template.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        QString fichero, titulo, sql;
        // The values are copied out inside the callback because the designer window may not be
        // used after it has been accepted.
        test::AlAbrir<report::DesignerWindow>([&](report::DesignerWindow* d) {
            fichero = d->fileName();
            titulo = d->windowTitle();
            sql = d->sqlEdit()->toPlainText();
            d->accept();
        });
        if (vez == 0) {
            v->accion("acEditar")->trigger();
        } else {
            // Taken from the tree again and not kept from before the first pass, so the test does
            // not depend on the item surviving an edit.
            QTreeWidgetItem* n = v->arbol()->currentItem();
            ASSERT_NE(n, nullptr);
            v->arbol()->scrollToItem(n);
            // A user's double click: the first click, then the second as a double click.
            const QPoint p = v->arbol()->visualItemRect(n).center();
            QTest::mouseClick(v->arbol()->viewport(), Qt::LeftButton, {}, p);
            QTest::mouseDClick(v->arbol()->viewport(), Qt::LeftButton, {}, p);
        }
        EXPECT_EQ(fichero, ruta);
        EXPECT_EQ(titulo, QStringLiteral("Diseño de formato - Operarios.fr3"));
        EXPECT_TRUE(sql.contains("FROM\nOPERARIOS O")) << sql.toStdString();
    }
    // A double click on a folder only closes it: no designer, no message.
    ASSERT_NO_FATAL_FAILURE(focaliza(*v, "Informes/Auxiliares"));
    QTreeWidgetItem* carpeta = v->arbol()->currentItem();
    // Folders start expanded, so the tree's own double-click handling collapses this one.
    QTest::mouseDClick(v->arbol()->viewport(), Qt::LeftButton, {}, v->arbol()->visualItemRect(carpeta).center());
    EXPECT_FALSE(carpeta->isExpanded());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(GestorFormatos, PreviewAndPrintGoThroughTheOutputServices) {
    auto v = abre();
    ASSERT_NO_FATAL_FAILURE(focaliza(*v, "Informes/Auxiliares/Operarios.fr3"));
    v->accion("acPrevisualizar")->trigger();
    // Fatal, since the next line reads the first element of the list.
    ASSERT_EQ(vistas.size(), 1);
    // The name comes from the row inserted in SetUp, so finding it shows that the template's query
    // ran on the test's connection and not just that a page was made.
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("Técnico Úrsula Peña"))) << vistas[0].toStdString();
    EXPECT_TRUE(impresos.isEmpty());
    v->accion("acImprimir")->trigger();
    ASSERT_EQ(impresos.size(), 1);
    EXPECT_TRUE(impresos[0].contains(QStringLiteral("Técnico Úrsula Peña")));
    EXPECT_EQ(msgs.count(), 0);
}

TEST_F(GestorFormatos, WithoutATemplateFocusedNothingIsLoadedOrShown) {
    auto v = abre();
    // A broken file in the tree: its error, nothing shown.
    const QString roto = raiz() + "Informes/Auxiliares/Roto.fr3";
    {
        QFile f(roto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // XML cut off in the middle of a tag, so that loading it fails.
        f.write("<report><page");
    }
    // The file was written after the window had loaded its tree, so it needs another load before
    // it can be focused.
    v->CargaArbol();
    const QString aviso = QStringLiteral("Seleccione un formato de la lista.");
    const struct {
        const char* nodo;  // null: none focused
        const char* accion;
    } casos[] = {
        {nullptr, "acPrevisualizar"}, {nullptr, "acImprimir"},         {nullptr, "acEditar"},
        {nullptr, "acCopiar"},        {"Informes", "acPrevisualizar"}, {"Informes/Auxiliares", "acImprimir"},
        {"Informes", "acEditar"},     {"Informes", "acCopiar"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nodo ? c.nodo : "(ninguno)") + " " + c.accion);
        // The last case's node would stay current, so the cases without one clear the selection
        // themselves.
        if (c.nodo) ASSERT_NO_FATAL_FAILURE(focaliza(*v, c.nodo));
        else v->arbol()->setCurrentItem(nullptr);
        msgs.expect(ui::MessageKind::Warning, aviso, ui::Result::Ok);
        v->accion(c.accion)->trigger();
    }
    ASSERT_NO_FATAL_FAILURE(focaliza(*v, "Informes/Auxiliares/Roto.fr3"));
    // Only the reply is scripted, not the text, as the wording of the error is not fixed here; its
    // kind is checked below.
    msgs.reply(ui::Result::Ok);
    v->accion("acPrevisualizar")->trigger();
    // Eight cases with one warning each plus the broken file make nine messages.
    ASSERT_EQ(msgs.count(), int(std::size(casos)) + 1);
    EXPECT_EQ(msgs.messages().last().kind, ui::MessageKind::Error);

    // Deleted by another program since the tree was loaded.
    ASSERT_NO_FATAL_FAILURE(focaliza(*v, "Informes/Auxiliares/Operarios.fr3"));
    // The node stays in the tree and focused, so the action starts from a path that no longer
    // exists and has to notice it when loading.
    QFile::remove(raiz() + "Informes/Auxiliares/Operarios.fr3");
    msgs.expect(ui::MessageKind::Error,
                QStringLiteral("No se encuentra el formato «%1».").arg(raiz() + "Informes/Auxiliares/Operarios.fr3"),
                ui::Result::Ok);
    v->accion("acImprimir")->trigger();
    // Covers the whole test: neither the missing selections, nor the broken file, nor the deleted
    // one reached an output service.
    EXPECT_TRUE(vistas.isEmpty());
    EXPECT_TRUE(impresos.isEmpty());
}

TEST_F(GestorFormatos, MostrarEnCarpetaOpensTheFolderThatHoldsTheNode) {
    auto v = abre();
    // A template opens the folder it is in, and a folder opens its parent: "Albaranes de Compra"
    // gives "Etiquetas/Almacén", not itself.
    const struct {
        const char* nodo;
        const char* carpeta;
    } casos[] = {
        {"Documentos/Reparaciones/Facturas Garantía/Standard.fr3", "Documentos/Reparaciones/Facturas Garantía"},
        {"Etiquetas/Almacén/Albaranes de Compra", "Etiquetas/Almacén"},
    };
    QAction* mostrar = v->accion("MostrarenCarpeta1");
    ASSERT_NE(mostrar, nullptr);
    EXPECT_EQ(mostrar->text(), "Mostrar en Carpeta");
    for (const auto& c : casos) {
        ASSERT_NO_FATAL_FAILURE(focaliza(*v, QString::fromUtf8(c.nodo)));
        mostrar->trigger();
    }
    EXPECT_EQ(abiertos, QStringList({raiz() + QString::fromUtf8(casos[0].carpeta),
                                     raiz() + QString::fromUtf8(casos[1].carpeta)}));
}

TEST_F(GestorFormatos, F1ShowsTheHelpPageUnlessCtrlIsHeld) {
    QStringList temas;
    const auto antes = MuestraTemaAyuda();
    // Replaces a process-wide hook with one that captures a local list, so the previous hook has
    // to be put back before this test ends.
    MuestraTemaAyuda() = [&](const QString& t) { temas << t; };
    auto v = abre();
    v->arbol()->setFocus();
    // Three inputs but two topics expected: F1 with Ctrl held adds none, while plain F1 and the
    // help action add one each.
    QTest::keyClick(v->arbol(), Qt::Key_F1, Qt::ControlModifier);
    QTest::keyClick(v->arbol(), Qt::Key_F1);
    v->accion("acAyuda")->trigger();
    MuestraTemaAyuda() = antes;
    EXPECT_EQ(temas, QStringList({"InformesyFormatosGraficos.html", "InformesyFormatosGraficos.html"}));
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("BRENVO_SOURCE_DIR") +
                                  "/resources/Ayuda/TalioraCS/Manual/InformesyFormatosGraficos.html"))
        << "the topic is a page the program ships";
}

TEST_F(GestorFormatos, ItsPlaceIsKeptPerUserAndMachine) {
    ui::PositionStore store(conn(), "ANA", "TALLER-1");
    ui::PositionStore::setDefault(&store);
    {
        // The first window is closed and destroyed in its own block, so its size has to come back
        // from the store and not from a live window.
        auto v = abre();
        v->resize(700, 500);
        v->reject();
    }
    // The key is the form's name, without the leading T of the class.
    std::optional<ui::WindowPlacement> guardada = store.load("FConfiguracionFormatos");
    ASSERT_TRUE(guardada.has_value());
    EXPECT_EQ(guardada->geometry.size(), QSize(700, 500));
    auto v = abre();
    EXPECT_EQ(v->size(), QSize(700, 500)) << "restored when shown again";
}

TEST_F(GestorFormatos, TheMainMenuItemOpensTheManager) {
    // Registration comes before the menu is built, because the menu asks the factory whether each
    // destination exists.
    listings::RegistraVentanas();
    QMainWindow principal;
    // The three functions answer whether a destination exists, whether it is permitted (here
    // always yes) and how to open it, so the click goes through the real factory.
    registry::ConstruyeMenuPrincipal(
        principal.menuBar(),
        {[](const QString& d) { return registry::FabricaVentanas::Existe(d); }, [](const QString&) { return true; },
         [&](const QString& d) { registry::FabricaVentanas::Abre(d, &principal); }});
    registry::ActualizaMenuPrincipal(principal.menuBar());
    QAction* item = nullptr;
    // Found by the destination it carries and not by its text, which is then checked separately.
    for (QAction* a : principal.findChildren<QAction*>())
        if (a->property("destino").toString() == QLatin1String("TFConfiguracionFormatos")) item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Informes y Formatos Gráficos"));
    ASSERT_TRUE(item->isEnabled());
    QString abierta;
    // Has to be registered before the trigger, as the window opens modal and is closed from here.
    test::AlAbrir<TFConfiguracionFormatos>([&](TFConfiguracionFormatos* v) {
        abierta = v->windowTitle() + (v->isModal() ? " modal" : "");
        v->reject();
    });
    item->trigger();
    EXPECT_EQ(abierta, QStringLiteral("Informes y Formatos Gráficos modal"));
}

}  // namespace
