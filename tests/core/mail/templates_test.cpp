/*
 * Checks how mail templates are read and filled: decoding a file's bytes, finding the file
 * whatever the case of its name, and replacing #FIELD# marks with values. The merge runs first on
 * a literal record and then on the current row of a live query, the one test here that needs a
 * database. Values print under the process-wide regional format, so the merge test sets it and
 * puts it back.
 */
#include "core/mail/templates.h"
#include "core/utils/error.h"
#include "core/utils/regional.h"
#include "platform/db/query.h"
#include "support/qt_print.h"

#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(TextTemplates, EncodingsOfTemplateFiles) {
    // F3 followed by 'n' is not valid UTF-8, so that case must fall back to Windows-1252, where 80
    // is the euro sign. The UTF-16 case gives lengths 2 and 4 because its zero bytes would
    // otherwise end the string early.
    const std::pair<QByteArray, QString> cases[] = {
        {"\xEF\xBB\xBFReparaci\xC3\xB3n lista", "Reparación lista"},
        {"Reparaci\xC3\xB3n lista", "Reparación lista"},
        {"Reparaci\xF3n \x80 10", "Reparación € 10"},  // Windows-1252
        {QByteArray("\xFF\xFE", 2) + QByteArray("A\0\xF1\0", 4), "Añ"},
        {"", ""},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(mail::DecodificaTexto(bytes), text) << bytes.toHex().toStdString();

    QTemporaryDir dir;
    mail::GuardaFicheroTexto(dir.filePath("facturaVentas.fe"), "Señor #NOMBRE#");
    EXPECT_EQ(mail::BuscaFichero(dir.path(), "FacturaVentas.FE"), dir.filePath("facturaVentas.fe"));
    EXPECT_EQ(mail::LeeFicheroTexto(mail::BuscaFichero(dir.path(), "FACTURAVENTAS.FE")), "Señor #NOMBRE#");
    // With no match the path comes back as asked for, not empty, so the missing file surfaces as
    // an error on reading.
    EXPECT_EQ(mail::BuscaFichero(dir.path(), "Otra.FE"), dir.filePath("Otra.FE"));
    EXPECT_THROW(mail::LeeFicheroTexto(dir.filePath("Otra.FE")), utils::Error);

    mail::GuardaFicheroTexto(dir.filePath("Factura de Reparación.tms"), "x");
    EXPECT_EQ(mail::FicheroPlantillaCorreo(dir.path(), "Factura de Reparación"),
              dir.filePath("Factura de Reparación.tms"));
    EXPECT_EQ(mail::FicheroPlantillaCorreo(dir.path(), ""), dir.filePath(".TMS"));
}

TEST(TextTemplates, PlaceholdersMergeWithTheRecord) {
    // The decimal is 1250000 with 4 decimals, that is 125.0000, and must print as "125". The null
    // phone must print as nothing.
    const db::Params record{
        {"NUMERO", 1042},
        {"NOMBRE", "Ana #NUMERO# #NOMBRE#"},  // holds a later-visited... and its own placeholder
        {"NOTAS", "50% #descuento#"},
        {"IMPORTE", db::Value(db::Decimal{1250000, 4})},
        {"FECHA", QDate(2024, 3, 5)},
        {"TELEFONO", db::Value()},
        {"LISTO", true},
    };
    struct Case {
        const char* in;
        const char* out;
    };
    // A closing '#' is used up by its placeholder: in "#NUMERO#NOMBRE#" it cannot also open
    // NOMBRE. Unknown names and names in another case stay as written.
    const Case cases[] = {
        {"Orden #NUMERO#, repito #NUMERO#; #XYZ# queda", "Orden 1042, repito 1042; #XYZ# queda"},
        {"#NOMBRE#", "Ana #NUMERO# #NOMBRE#"},  // inserted text is not searched again
        {"#NOTAS#", "50% #descuento#"},
        {"#numero# en minúsculas", "#numero# en minúsculas"},
        {"##NUMERO##", "#1042#"},
        {"Total #IMPORTE# el #FECHA#", "Total 125 el 05/03/2024"},
        {"Tel: #TELEFONO#.", "Tel: ."},
        {"#LISTO#", "Sí"},
        {"Sin marcas", "Sin marcas"},
        {"# suelto", "# suelto"},
        {"N.# #NUMERO#", "N.# 1042"},  // a lone '#' before a placeholder
        {"#NUMERO#NOMBRE#", "1042NOMBRE#"},
    };
    const auto saved = utils::formatoRegional();
    auto f = saved;
    f.formatoFechaCorta = "dd/MM/yyyy";
    f.separadorDecimal = ',';
    utils::setFormatoRegional(f);
    // EXPECT lets the loop run on after a mismatch, so the restoring call at the end is still
    // reached; an ASSERT would skip it.
    for (const Case& c : cases)
        EXPECT_EQ(mail::SustituyeCampos(QString::fromUtf8(c.in), record), QString::fromUtf8(c.out)) << c.in;
    // The template is read once: a value holding another field's placeholder, visited
    // before or after it, stays as it was put in.
    EXPECT_EQ(mail::SustituyeCampos("#A# #B#", {{"A", "<#B#>"}, {"B", "b"}}), "<#B#> b");
    EXPECT_EQ(mail::SustituyeCampos("#B# #A#", {{"A", "a"}, {"B", "<#A#>"}}), "<#A#> a");
    EXPECT_EQ(mail::TextoCampo(db::Value(12.5)), "12,5");
    utils::setFormatoRegional(saved);
}

class TemplateQueryTest : public test::DatabaseTest {
protected:
    TemplateQueryTest() : DatabaseTest("empty") {}
};

TEST_F(TemplateQueryTest, MergeWithTheCurrentRowOfAQuery) {
    // RDB$DATABASE holds exactly one row, so the select needs no table of its own.
    db::Query q(conn(), "SELECT 15 AS NUMERO, 'Luis' AS NOMBRE, CAST(NULL AS VARCHAR(5)) AS MOVIL FROM RDB$DATABASE");
    DB_ASSERT_NO_THROW(q.execute());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(mail::SustituyeCampos("#NOMBRE#, su orden #NUMERO# está lista.#MOVIL#", q),
              "Luis, su orden 15 está lista.");
}

}  // namespace
