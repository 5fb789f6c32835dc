// Column-layout files of grids.

#include "platform/ui/grid_layout.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

// The fresh temporary directory has no GRIDS folder, so save has to create it. What load reads
// back must equal what was saved, column order and accented titles included.
TEST(GridLayoutFile, RoundTripCreatingTheFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("GRIDS/DBGridLineas.COL");
    ui::GridLayout layout{
        {{"UNIDADES", "Udes.", 48, false}, {"CODIGO_RECAMBIO", "Código", 120, false}, {"COSTE", "Coste «€»", 0, true}}};
    layout.save(path);
    EXPECT_EQ(ui::GridLayout::load(path), layout);

    // Reading the raw JSON as well shows that the title is stored as plain text, which a round
    // trip alone would not prove.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    EXPECT_EQ(doc["columns"][2]["title"].toString(), "Coste «€»") << "UTF-8 text";
}

// load tells two cases apart: a missing file gives nullopt, while a file it cannot read as a
// layout throws.
TEST(GridLayoutFile, MissingAndDamagedFiles) {
    QTemporaryDir dir;
    EXPECT_EQ(ui::GridLayout::load(dir.filePath("GRIDS/none.COL")), std::nullopt);

    const QString bad = dir.filePath("bad.COL");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Columns]\nUNIDADES=48\n");  // not ours (an old file, say)
    f.close();
    try {
        ui::GridLayout::load(bad);
        FAIL() << "a damaged file must not load";
    } catch (const ui::GridLayoutError& e) {
        EXPECT_TRUE(QString(e.what()).contains("no es una disposición de columnas válida"));
    }
    // bad.COL is a plain file here, so no folder of that name can be made and save must throw.
    EXPECT_THROW(ui::GridLayout{}.save(dir.filePath("bad.COL/x.COL")), ui::GridLayoutError);
}
