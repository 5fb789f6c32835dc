/*
 * These tests drive the report designer window as a user would, by filling its editors and
 * clicking its buttons, then load the saved template from disk to see what was really written.
 * Hooks on the window stand in for the file dialog and the preview, and ScriptedMessages answers
 * the notices, so nothing waits for a person.
 */
#include "platform/report/designer.h"
#include "platform/ui/support/scripted_messages.h"
#include "platform/report/support/read_back.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Finds a button by its exact caption, or gives null. The callers click the result directly, so a
// caption changed in the window must be changed in the tests too.
QPushButton* button(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(DesignerTest, ANewTemplateIsAnEmptyA4PageThatSavesWhereTheUserSays) {
    QTemporaryDir dir;
    report::DesignerWindow w;
    const report::Template blank = w.edited();
    EXPECT_EQ(blank.page.size, QPageSize::A4);
    EXPECT_EQ(blank.page.orientation, QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(blank.page.left, 10);
    EXPECT_DOUBLE_EQ(blank.page.bottom, 10);

    // The template has no queries, so the preview can be prepared without a database.
    w.bandsEdit()->setPlainText(
        "<title height=\"10\"><text left=\"0\" top=\"0\" width=\"80\" height=\"6\">Hoja [PAGE] de [PAGES]</text></title>");
    int pages = 0;
    QString firstText;
    // Receives the prepared report in place of a preview window. The texts are already expanded
    // here, so [PAGE] and [PAGES] arrive as numbers.
    w.showPrepared = [&](const report::PreparedReport& r) {
        pages = r.pageCount();
        firstText = r.text(r.pages[0].items[0]);
    };
    button(w, "Vista previa")->click();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(firstText, "Hoja 1 de 1");

    QString asked;
    w.askFileName = [&](const QString& proposed) {
        asked = proposed;
        // The name is returned without an extension, and the window is expected to add .fr3.
        return dir.filePath("Informes/Mio");
    };
    QDir().mkpath(dir.filePath("Informes"));
    button(w, "Guardar")->click();  // never saved: asks where
    EXPECT_EQ(asked, "Nuevo.fr3");
    EXPECT_EQ(w.fileName(), dir.filePath("Informes/Mio.fr3"));
    const report::Template back = report::Template::load(w.fileName());
    ASSERT_TRUE(back.title.has_value());
    EXPECT_EQ(back.title->items[0].text, "Hoja [PAGE] de [PAGES]");
}

TEST(DesignerTest, EditsOfQueriesPageAndBandsReachTheFileAndFaultsAreToldInSpanish) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Listado.fr3");
    report::Template t = report::Template::blank();
    t.name = "Listado";
    t.queries.push_back({"qMain", "SELECT 1 AS UNO\nFROM\nRDB$DATABASE", {}});
    t.queries.push_back({"qEmpresa", "SELECT 2 AS DOS FROM RDB$DATABASE", {}});
    // Nothing in the window edits this list below, so finding it after the save shows that
    // untouched parts are kept.
    t.datasets << "Cliente";
    t.save(file);

    report::DesignerWindow w;
    w.open(file);
    EXPECT_TRUE(w.windowTitle().contains("Listado.fr3"));
    ASSERT_EQ(w.queryList()->count(), 2);
    EXPECT_EQ(w.sqlEdit()->toPlainText(), "SELECT 1 AS UNO\nFROM\nRDB$DATABASE");
    w.sqlEdit()->setPlainText("SELECT 1 AS UNO\nFROM\nRDB$DATABASE\nWHERE 1 = :Uno");
    // Changing row must store the text of the first query. The second is then edited and saved
    // with no further change of row, so saving has to collect the text still in the editor.
    w.queryList()->setCurrentRow(1);
    w.sqlEdit()->setPlainText("SELECT 3 AS TRES FROM RDB$DATABASE");
    w.bandsEdit()->setPlainText(
        "<detail height=\"6\"><text left=\"0\" top=\"0\" width=\"20\" height=\"5\">[qMain.UNO]</text></detail>");
    button(w, "Guardar")->click();

    const report::Template back = report::Template::load(file);
    EXPECT_EQ(back.queries[0].sql, "SELECT 1 AS UNO\nFROM\nRDB$DATABASE\nWHERE 1 = :Uno");
    EXPECT_EQ(back.queries[1].sql, "SELECT 3 AS TRES FROM RDB$DATABASE");
    EXPECT_EQ(back.datasets, QStringList{"Cliente"});
    ASSERT_TRUE(back.detail.has_value());
    EXPECT_DOUBLE_EQ(back.detail->height, 6);

    w.bandsEdit()->setPlainText("<detail><circulo/></detail>");
    test::ScriptedMessages msgs;
    // Set up before the click, because the notice appears while the click is being handled.
    msgs.acknowledgeNotices();
    button(w, "Guardar")->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.texts()[0].contains("elemento desconocido <circulo>")) << msgs.texts()[0].toStdString();
    // The height of 6 comes from the earlier save, so the faulty bands were refused before the
    // file was written.
    EXPECT_EQ(report::Template::load(file).detail->height, 6);  // the file is left as it was

    // The preview needs the database for a template with queries.
    msgs.clear();
    // Emptying the bands removes the unknown element, which leaves the missing database as the one
    // thing to report.
    w.bandsEdit()->setPlainText("");
    button(w, "Vista previa")->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.texts()[0].contains("necesita la base de datos")) << msgs.texts()[0].toStdString();
}

}  // namespace
