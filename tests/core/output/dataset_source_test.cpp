// A dataset printed through the report engine: every row or the current
// record, calculated fields and unsaved edits included, the dataset left
// where it was.

#include "core/output/dataset_source.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/report/render.h"
#include "platform/report/report.h"
#include "platform/report/support/read_back.h"
#include "support/database_fixture.h"

namespace {

// The second column prints a calculated field, and COUNT() in the summary tells how many rows the
// source handed over, which the tests compare with 3, 1 and 0.
const char* kLineas = R"(<report name="Lineas">
  <dataset name="Lineas"/>
  <detail dataset="Lineas" height="5">
    <text left="0" top="0" width="40" height="5">[Lineas.ARTICULO]</text>
    <text left="45" top="0" width="40" height="5">[Lineas.calEtiqueta]</text>
  </detail>
  <summary height="6"><text left="0" top="0" width="150" height="5">Lineas impresas: [COUNT()]</text></summary>
</report>)";

class FuenteDatasetTest : public test::DatabaseTest {
protected:
    FuenteDatasetTest() : DatabaseTest("empty") {}

    // Builds a table of three rows, ART1 to ART3, and opens a dataset on it that rests on the
    // first one.
    void SetUp() override {
        DatabaseTest::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it has to
        // be tested before the connection is used.
        if (HasFatalFailure() || IsSkipped()) return;
        conn().execute("CREATE TABLE LINEAS (ID INTEGER NOT NULL PRIMARY KEY, ARTICULO VARCHAR(20))");
        for (int i = 1; i <= 3; ++i)
            db::Query::exec(conn(), "INSERT INTO LINEAS VALUES (:ID, :A)", {{"ID", i}, {"A", QString("ART%1").arg(i)}});
        lineas_ = std::make_unique<db::TableDataset>(&conn(), "LINEAS");
        // The field and its handler are added before open(), so the rows already have the
        // calculated value when first read. For ART3 the handler gives "etiqueta-art3".
        lineas_->addCalculatedField("calEtiqueta", db::FieldType::String, 30);
        lineas_->addHandler(db::DatasetEvent::CalcFields, [](db::Dataset& d) {
            d["calEtiqueta"].setAsString("etiqueta-" + d["ARTICULO"].asString().toLower());
        });
        lineas_->open();
    }

    // The text of the PDF printed from the dataset.
    QString imprime(output::FuenteDataset::Filas filas) {
        // The report gets only a pointer to the source, so the source must stay alive until
        // prepare() has read the rows.
        output::FuenteDataset fuente(*lineas_, filas);
        report::Report r;
        r.setTemplate(report::Template::parse(kLineas, tempPath("lineas.fr3")));
        r.setDataSource("Lineas", &fuente);
        const QString pdf = tempPath("lineas.pdf");
        report::writePdf(r.prepare(), pdf, "Lineas");
        return test::pdfText(pdf);
    }

    std::unique_ptr<db::TableDataset> lineas_;
};

TEST_F(FuenteDatasetTest, EveryRowPrintsAndTheCurrentRecordStays) {
    // Moves off the first row to ID 2, so that a source which rewound the dataset and left it
    // there would be noticed.
    lineas_->next();
    const QString texto = imprime(output::FuenteDataset::Filas::Todas);
    for (const char* a : {"ART1", "ART2", "ART3"}) EXPECT_TRUE(texto.contains(a)) << a;
    EXPECT_TRUE(texto.contains("etiqueta-art3"));
    EXPECT_TRUE(texto.contains("Lineas impresas: 3"));
    EXPECT_EQ((*lineas_)["ID"].asInt(), 2);
}

TEST_F(FuenteDatasetTest, TheCurrentRecordOnlyWithItsUnsavedEdit) {
    lineas_->next();
    lineas_->edit();
    (*lineas_)["ARTICULO"].setAsString("NUEVO");
    const QString texto = imprime(output::FuenteDataset::Filas::Actual);
    EXPECT_TRUE(texto.contains("NUEVO"));
    // The label follows the unsaved text, so the calculated field is worked out from the edit
    // buffer and not from the stored row.
    EXPECT_TRUE(texto.contains("etiqueta-nuevo"));
    EXPECT_FALSE(texto.contains("ART1"));
    EXPECT_FALSE(texto.contains("ART3"));
    EXPECT_TRUE(texto.contains("Lineas impresas: 1"));
    // Printing must neither post nor cancel the edit.
    EXPECT_EQ(lineas_->state(), db::DatasetState::Edit);
}

TEST_F(FuenteDatasetTest, AnEmptyDatasetPrintsNoRow) {
    conn().execute("DELETE FROM LINEAS");
    // The dataset was opened in SetUp with three rows; the refresh makes it see the delete.
    lineas_->refresh();
    // The current-record mode matters most here: with no record to stand on it must print none,
    // not a blank one.
    for (auto filas : {output::FuenteDataset::Filas::Todas, output::FuenteDataset::Filas::Actual})
        EXPECT_TRUE(imprime(filas).contains("Lineas impresas: 0"));
}

}  // namespace
