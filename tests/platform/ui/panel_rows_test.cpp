// Toggle-button panels built from table rows.

#include "platform/ui/toggle_panel.h"

#include "support/database_fixture.h"

#include "platform/db/query.h"

#include <QBuffer>
#include <QImage>
#include <QToolButton>

namespace {

// Starts from the "empty" database, so the test creates the table it reads.
class PanelRows : public test::DatabaseTest {
protected:
    PanelRows() : test::DatabaseTest("empty") {}
};

QByteArray bmp(QColor color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

}  // namespace

TEST_F(PanelRows, ButtonsFollowTheRowsOfTheTable) {
    DB_ASSERT_NO_THROW(
        conn().execute("CREATE TABLE BOTONES (ORDEN INTEGER NOT NULL PRIMARY KEY, TAG INTEGER, "
                       "DESCRIPCION VARCHAR(50), DESCRIPCION_BOTON VARCHAR(20), BMP BLOB SUB_TYPE 0)"));
    // The tags are out of numeric order, so only ORDEN, counted 1, 2, 3 as the rows go in, can
    // give the expected 4, 1, 99. Tag 99 is the one stored with a null picture.
    const QList<QPair<int, QString>> rows{{4, "Reparar"}, {1, "Resguardo"}, {99, "Archivar"}};
    int orden = 0;
    for (const auto& [tag, caption] : rows)
        DB_ASSERT_NO_THROW(conn().execute("INSERT INTO BOTONES VALUES (:ORDEN, :TAG, :DESCRIPCION, :BOTON, :BMP)",
                                          {{"ORDEN", ++orden},
                                           {"TAG", tag},
                                           {"DESCRIPCION", "Pendientes: " + caption},
                                           {"BOTON", caption},
                                           {"BMP", tag == 99 ? db::Value() : db::Value(bmp(Qt::green))}}));

    db::Query q(conn(), "SELECT TAG, DESCRIPCION, DESCRIPCION_BOTON, BMP FROM BOTONES ORDER BY ORDEN");
    QList<ui::ToggleItem> items;
    // The names say which column feeds the tag, the caption, the picture and the tooltip, in that
    // order. They are listed differently from the SELECT, where DESCRIPCION comes second, so a
    // mapping by position would swap caption and tooltip.
    DB_ASSERT_NO_THROW(items = ui::ToggleButtonPanel::itemsFrom(q, {"TAG", "DESCRIPCION_BOTON", "BMP", "DESCRIPCION"}));
    ui::ToggleButtonPanel panel;
    panel.setItems(items);

    ASSERT_EQ(panel.count(), 3);
    QList<int> tags;
    // tagOf() goes from button to tag, the reverse of button(tag), and so shows the order the
    // buttons really have.
    for (QToolButton* b : panel.buttons()) tags << panel.tagOf(b);
    EXPECT_EQ(tags, (QList<int>{4, 1, 99}));
    EXPECT_EQ(panel.button(1)->text(), "Resguardo");
    EXPECT_EQ(panel.button(1)->toolTip(), "Pendientes: Resguardo");
    EXPECT_FALSE(panel.button(4)->icon().isNull());
    // A null BMP must pass through as no picture, not stop the rows from loading.
    EXPECT_TRUE(panel.button(99)->icon().isNull()) << "a row without picture";
}
