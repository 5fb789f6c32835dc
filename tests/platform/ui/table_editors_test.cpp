// Bound editors over a table: a text its field refuses stops the post that
// asked for it; the record stays in edit with the text typed, and nothing
// reaches the table until the user mends it.

#include "platform/ui/bound_editors.h"
#include "platform/ui/support/scripted_messages.h"

#include "support/database_fixture.h"

#include "platform/db/data_source.h"
#include "platform/db/table_dataset.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

class TableEditors : public test::DatabaseTest {
protected:
    TableEditors() : test::DatabaseTest("empty") {}
    void SetUp() override {
        test::DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DB_ASSERT_NO_THROW(
            conn().execute("CREATE TABLE PIEZAS_T (CODIGO INTEGER NOT NULL PRIMARY KEY, PRECIO NUMERIC(15,4), "
                           "FECHA DATE, DESCRIPCION VARCHAR(40))"));
        DB_ASSERT_NO_THROW(
            conn().execute("INSERT INTO PIEZAS_T VALUES (1, 12.5, DATE '2024-03-15', 'Fuente de alimentación')"));
        table.setConnection(&conn());
        table.setTableName("PIEZAS_T");
        DB_ASSERT_NO_THROW(table.open());
        layout->addWidget(elsewhere);
        price->bind(&source, "PRECIO");
        date->bind(&source, "FECHA");
        layout->addWidget(price);
        layout->addWidget(date);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // As the user does: into the editor, everything selected, new text.
    static void retype(QWidget* w, const QString& text) {
        w->setFocus();
        QWidget* target = QApplication::focusWidget();
        if (auto* line = qobject_cast<QLineEdit*>(target)) line->selectAll();
        QTest::keyClicks(target, text);
    }
    db::Value stored(const char* column) {
        return conn().scalar(QString("SELECT %1 FROM PIEZAS_T WHERE CODIGO = 1").arg(column));
    }

    db::TableDataset table;
    db::DataSource source{&table};
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QLineEdit* elsewhere = new QLineEdit(&window);
    ui::DbEdit* price = new ui::DbEdit(&window);
    ui::DbDateEdit* date = new ui::DbDateEdit(&window);
};

}  // namespace

TEST_F(TableEditors, ARefusedTextStopsThePostAndKeepsTheEdit) {
    struct Case {
        const char* name;
        QWidget* editor;
        std::function<QString()> text;
        QString typed;
        QString message;
        const char* column;
        db::Value before;
    };
    const Case cases[] = {
        {"not a number", price, [this] { return price->text(); }, "doce",
         "'doce' no es un valor válido para el campo Precio", "PRECIO", db::Value(db::Decimal{125000, 4})},
        {"not a date", date, [this] { return date->lineEdit()->text(); }, "31022024",
         "\"31/02/2024\" no es una fecha válida.", "FECHA", db::Value(QDate(2024, 3, 15))},
        {"a rule refuses it", price, [this] { return price->text(); }, "-3", "El precio no puede ser negativo",
         "PRECIO", db::Value(db::Decimal{125000, 4})},
    };
    table["PRECIO"].setOnChange([](db::Field& f) {
        if (!f.isNull() && f.asDouble() < 0) throw db::Error("El precio no puede ser negativo");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages msgs;
        retype(c.editor, c.typed);
        const QString typed = c.text();
        ASSERT_EQ(table.state(), db::DatasetState::Edit) << "typing put the table into edit";

        // Posting without leaving the editor: the message, and no post.
        msgs.expect(ui::MessageKind::Error, c.message, ui::Result::Ok);
        EXPECT_THROW(table.post(), db::Abort);
        EXPECT_EQ(table.state(), db::DatasetState::Edit);
        EXPECT_EQ(c.text(), typed) << "the text stays for the user to mend";
        EXPECT_EQ(stored(c.column), c.before);

        // Leaving reports it once; a post after that stops without a second
        // message and gives the editor the focus back.
        elsewhere->setFocus();
        EXPECT_THROW(table.post(), db::Abort);
        EXPECT_EQ(msgs.count(), 1);
        EXPECT_TRUE(c.editor->hasFocus() || c.editor->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(c.text(), typed);
        EXPECT_EQ(stored(c.column), c.before);
        table.cancel();
    }

    // Mended, the same post goes through.
    test::ScriptedMessages msgs;
    retype(price, "-3");
    msgs.expect(ui::MessageKind::Error, "El precio no puede ser negativo", ui::Result::Ok);
    EXPECT_THROW(table.post(), db::Abort);
    retype(price, "14,75");
    DB_ASSERT_NO_THROW(table.post());
    EXPECT_EQ(table.state(), db::DatasetState::Browse);
    EXPECT_EQ(stored("PRECIO"), db::Value(db::Decimal{147500, 4}));
}

// A field another workstation changed since it was read: the refusal names
// it by the caption beside its editor, and the field has no label of its
// own once the record is saved.
TEST_F(TableEditors, AChangeByAnotherWorkstationIsNamedByTheEditorsCaption) {
    auto* caption = new QLabel(QStringLiteral("Descripción de la pieza"), &window);
    auto* description = new ui::DbEdit(&window);
    caption->setBuddy(description);
    layout->addWidget(caption);
    layout->addWidget(description);
    description->bind(&source, "DESCRIPCION");
    caption->show();  // added to the window already on screen
    description->show();
    const auto other = newConnection();
    DB_ASSERT_NO_THROW(other->execute("UPDATE PIEZAS_T SET DESCRIPCION = 'Fuente 12 V' WHERE CODIGO = 1"));

    test::ScriptedMessages msgs;
    retype(description, "Fuente 24 V");
    elsewhere->setFocus();
    try {
        table.post();
        ADD_FAILURE() << "the other workstation's change was written over";
    } catch (const db::ChangedByOther& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Otro usuario ha cambiado Descripción de la pieza del "
                                                  "registro 1 de PIEZAS_T desde que la leyó: Descripción "
                                                  "de la pieza ahora es «Fuente 12 V»")))
            << e.message().toStdString();
    }
    EXPECT_EQ(table.state(), db::DatasetState::Edit);
    EXPECT_EQ(description->text(), "Fuente 24 V");

    // Saved again, it goes in; the caption was only lent for the save.
    DB_ASSERT_NO_THROW(table.post());
    EXPECT_EQ(stored("DESCRIPCION"), db::Value(QStringLiteral("Fuente 24 V")));
    EXPECT_EQ(table["DESCRIPCION"].displayLabel(), "DESCRIPCION");

    // Refused again and its dataset closed under the edit: a dataset whose
    // fields outlive it (declared, as the data module's are) gets the label back too.
    db::TableDataset declarada(&conn(), "PIEZAS_T");
    declarada.addField("CODIGO", db::FieldType::Integer);
    declarada.addField("DESCRIPCION", db::FieldType::String, 40);
    db::DataSource origen{&declarada};
    DB_ASSERT_NO_THROW(declarada.open());
    description->bind(&origen, "DESCRIPCION");
    DB_ASSERT_NO_THROW(other->execute("UPDATE PIEZAS_T SET DESCRIPCION = 'Fuente 5 V' WHERE CODIGO = 1"));
    retype(description, "Fuente 9 V");
    elsewhere->setFocus();
    EXPECT_THROW(declarada.post(), db::ChangedByOther);
    declarada.close();
    ASSERT_TRUE(declarada.findField("DESCRIPCION"));
    EXPECT_EQ(declarada.findField("DESCRIPCION")->displayLabel(), "DESCRIPCION");
    EXPECT_EQ(msgs.count(), 0);
}
