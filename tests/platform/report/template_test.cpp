/*
 * Checks how XML report templates are read, refused and changed. A full template is parsed and
 * written back, broken ones must raise report::Error with a Spanish message, and a caller extends
 * the main query's SQL and sets its parameters. The first and last tests share kFull and reach its
 * items and parameters by position, so reordering it breaks them. The broken templates go through
 * files on disk, because the message has to name the path.
 */
#include "platform/report/report.h"
#include "platform/report/support/read_back.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The line breaks inside the sql element count: the tests expect three SQL lines, with no
// indentation. The detail holds one item of each kind, in the order in which the first test
// indexes them.
const char* kFull = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Prueba">
  <page size="A5" orientation="landscape" left="12" top="8" right="12" bottom="9"/>
  <query name="qMain">
    <sql>SELECT R.NUMERO
FROM
REPARACIONES R</sql>
    <param name="Num" type="integer">1523</param>
    <param name="Desde" type="date">2026-03-01</param>
  </query>
  <dataset name="DatosEmpresa"/>
  <title height="20"><text left="0" top="0" width="100" height="8" size="14" bold="true" align="center">[DatosEmpresa.EMPRESA]</text></title>
  <group expression="[qMain.NOMBRE]" newPage="true">
    <header height="6"><text left="0" top="0" width="80" height="5">[qMain.NOMBRE]</text></header>
    <footer height="6"><text left="100" top="0" width="30" height="5" align="right" format="#,##0.00">[SUM(qMain.IMPORTE)]</text></footer>
  </group>
  <detail dataset="qMain" height="5" stretch="true">
    <text left="0" top="0" width="50" height="5" wrap="true" border="left,bottom">[qMain.AVERIA]</text>
    <line x1="0" y1="4.5" x2="190" y2="4.5" lineWidth="0.3"/>
    <rect left="1" top="1" width="3" height="3" fill="#eeeeee"/>
    <image left="60" top="0" width="10" height="5" source="logo.png" keepAspect="false"/>
    <barcode left="80" top="0" width="40" height="5" type="qr" showText="false">[qMain.NUMERO]</barcode>
  </detail>
  <pageFooter height="5"><text left="0" top="0" width="190" height="5" align="right">[PAGE] de [PAGES]</text></pageFooter>
</report>)";

TEST(TemplateTest, ReadsEveryPartAndWritesItBackUnchanged) {
    const report::Template t = report::Template::parse(kFull, "prueba.fr3");
    EXPECT_EQ(t.name, "Prueba");
    EXPECT_EQ(t.page.size, QPageSize::A5);
    EXPECT_EQ(t.page.orientation, QPageLayout::Landscape);
    EXPECT_DOUBLE_EQ(t.page.left, 12);
    // A5 is 148 x 210 mm, so in landscape the width is the long side; the half millimetre allows
    // for rounding in the paper size.
    EXPECT_NEAR(t.page.paperSize().width(), 210, 0.5);
    ASSERT_EQ(t.queries.size(), 1u);
    EXPECT_EQ(t.queries[0].sql, "SELECT R.NUMERO\nFROM\nREPARACIONES R");
    ASSERT_EQ(t.queries[0].params.size(), 2u);
    EXPECT_EQ(t.queries[0].params[0].value, db::Value(1523));
    EXPECT_EQ(t.queries[0].params[1].value, db::Value(QDate(2026, 3, 1)));
    EXPECT_EQ(t.datasets, QStringList{"DatosEmpresa"});
    // These are dereferenced below, so a missing band has to end the test here.
    ASSERT_TRUE(t.title && t.detail && t.pageFooter);
    EXPECT_TRUE(t.title->items[0].font.bold);
    ASSERT_EQ(t.groups.size(), 1u);
    EXPECT_TRUE(t.groups[0].newPage);
    EXPECT_EQ(t.groups[0].footer->items[0].format, "#,##0.00");
    const auto& items = t.detail->items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].border, report::BorderLeft | report::BorderBottom);
    EXPECT_EQ(items[1].kind, report::ItemKind::Line);
    // A line keeps its two end points as corners of its rect: x2="190" and y2="4.5" become the
    // bottom right.
    EXPECT_EQ(items[1].rect.bottomRight(), QPointF(190, 4.5));
    EXPECT_EQ(items[3].source, "logo.png");
    EXPECT_FALSE(items[3].keepAspect);
    EXPECT_EQ(items[4].barcodeType, "qr");

    // Compares two generated texts and not kFull itself, whose spacing and attribute order the
    // writer need not keep. A part lost on the second reading would show up as a difference.
    const QByteArray again = report::Template::parse(t.toXml()).toXml();
    EXPECT_EQ(again, t.toXml());
}

TEST(TemplateTest, ABrokenTemplateNamesItsFileInSpanish) {
    QTemporaryDir dir;
    struct Case {
        const char* content;  // null: no file at all
        const char* expected;
    };
    // The null and the empty content are different cases: the first leaves no file on disk, the
    // second a file of zero bytes, and each has its own message.
    const Case cases[] = {
        {nullptr, "No existe el formato de impresión"},
        {"", "el fichero está vacío"},
        {"esto no es XML", "No se puede leer el formato de impresión"},
        {"<informe/>", "no es un formato de impresión"},
        {"<report><page size=\"B9\"/></report>", "tamaño de papel desconocido \"B9\""},
        {"<report><detail height=\"cinco\"/></report>", "no es un número: \"cinco\""},
        {"<report><detail><circle/></detail></report>", "elemento desconocido <circle>"},
        {"<report><query name=\"qMain\"></query></report>", "la consulta \"qMain\" no tiene SQL"},
        {"<report><detail><text>sin cerrar</detail></report>", "No se puede leer"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case (roto1.fr3, roto2.fr3 and so on), so the case without a file
        // cannot find one left by another.
        const QString file = dir.filePath(QString("roto%1.fr3").arg(++n));
        if (c.content) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        try {
            report::Report r;
            r.load(file);
            // Reached only when load() accepts the broken template, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "se leyó " << c.expected;
        } catch (const report::Error& e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
}

TEST(TemplateTest, CallersRewriteTheMainQueryLineByLineAndSetParametersByPosition) {
    report::Report r;
    r.setTemplate(report::Template::parse(kFull, "prueba.fr3"));
    // The template calls it qMain: queries are found whatever the case of the name.
    report::ReportQuery q = r.query("QMAIN");
    EXPECT_EQ(q.sqlLines(), (QStringList{"SELECT R.NUMERO", "FROM", "REPARACIONES R"}));
    // A colon inside a quoted string or a comment is not a parameter. The "--" comment ends with
    // its line, so the :Desde added on the next line still counts.
    q.addSqlLine("WHERE (R.NUMERO = :Num) AND R.NOMBRE <> ':nada' -- :comentario");
    q.addSqlLine("AND R.F_ENTRADA BETWEEN :Desde AND :Hasta /* :otro */ AND R.NUMERO <> :num");
    // Names are listed once, in order of first appearance and with that spelling: the final :num
    // is the same parameter as :Num. That gives Num position 0, Desde 1 and Hasta 2.
    EXPECT_EQ(q.paramNames(), (QStringList{"Num", "Desde", "Hasta"}));
    q.setParam(2, QDate(2026, 4, 1));
    EXPECT_EQ(q.param("hasta"), db::Value(QDate(2026, 4, 1)));
    EXPECT_EQ(q.param("Num"), db::Value(1523));  // kept from the template
    // Positions start at 0, so with three parameters 3 is the first one out of range.
    EXPECT_THROW(q.setParam(3, 1), report::Error);
    EXPECT_THROW(r.query("qLineas"), report::Error);
    // Double-quoted identifiers are skipped as well, and :a1 repeats :A1, so one name is left.
    EXPECT_EQ(report::sqlParamNames("SELECT 'a:b', \"X:Y\" FROM T WHERE A=:A1 AND B=:a1"), QStringList{"A1"});
}

}  // namespace
