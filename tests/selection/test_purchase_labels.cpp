// The article labels of the article listing ("Generar Etiquetas"): the
// user's ETIART rows with blank labels to skip and labels to generate,
// typed into the window's spin boxes; and what is left when the table
// refuses a row.

#include "selection/support/purchase_fixture.h"

#include "platform/db/query.h"
#include "selection/purchase_windows.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

class EtiquetasArticulos : public test::PurchaseSelectionTest {
protected:
    void SetUp() override {
        test::PurchaseSelectionTest::SetUp();
        exec("INSERT INTO ETIART (OPERADOR, CODIGO_ARTICULO) VALUES ('OTRO', 'SUYA')");
    }
    // Types the counts and the from-code, presses the button.
    void genera(seleccion::TFSelArticulos& v, const QString& codigo, int generar, int saltar) {
        teclea(&v, "pCod", codigo);
        teclea(&v, "seEtiquetas", QString::number(generar));
        teclea(&v, "seSaltar", QString::number(saltar));
        QTest::mouseClick(v.findChild<QPushButton*>("bbEtiquetas"), Qt::LeftButton);
    }
    // The user's rows in key order: code, description, price (0 by default), family, bar code.
    QStringList filas(const QString& usuario = "PRUEBAS") {
        QStringList r;
        db::Query q(conn(),
                    "SELECT CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO, FAMILIA, CODIGO_BARRAS FROM ETIART "
                    "WHERE OPERADOR = :U ORDER BY ID");
        q.setParam("U", usuario);
        q.execute();
        while (q.next())
            r << QString("%1|%2|%3|%4|%5")
                     .arg(q.value(0).asString(), q.value(1).asString(),
                          q.value(2).isNull() ? QString() : QString::number(q.value(2).asDouble()),
                          q.value(3).asString(), q.value(4).asString());
        return r;
    }
};

TEST_F(EtiquetasArticulos, BlankLabelsFirstThenTheArticleAndAgainReplacesThem) {
    seleccion::TFSelArticulos v(dm());
    muestra(v, QStringLiteral("Informes/Almacén/"));
    EXPECT_EQ(v.etiquetasGenerar()->value(), 1);
    EXPECT_EQ(v.etiquetasSaltar()->value(), 0);

    genera(v, "T1", 2, 3);
    EXPECT_EQ(filas(),
              (QStringList{"||0||", "||0||", "||0||", "T1|Tornillo|0.5|TORN|T1-EAN", "T1|Tornillo|0.5|TORN|T1-EAN"}));

    genera(v, "B1", 1, 0);
    EXPECT_EQ(filas(), (QStringList{"B1|Bombilla|7.5|ELEC|B1-EAN"}));
    // Another user's labels are theirs.
    EXPECT_EQ(filas("OTRO"), (QStringList{"SUYA||0||"}));
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
}

TEST_F(EtiquetasArticulos, ACodeNoArticleHasGivesRowsWithTheUserOnly) {
    seleccion::TFSelArticulos v(dm());
    muestra(v, QStringLiteral("Informes/Almacén/"));
    for (const QString& codigo : {QString(), QString("NOEXISTE"), QString("T1' OR '1'='1")}) {
        SCOPED_TRACE(codigo.toStdString());
        genera(v, codigo, 2, 1);
        EXPECT_EQ(filas(), (QStringList{"||0||", "||0||", "||0||"}));
    }
}

TEST_F(EtiquetasArticulos, ATableThatRefusesKeepsTheUsersPreviousLabels) {
    seleccion::TFSelArticulos v(dm());
    muestra(v, QStringLiteral("Informes/Almacén/"));
    genera(v, "T1", 1, 0);
    exec("CREATE EXCEPTION E_ETIQUETAS_CERRADAS 'cerrado'");
    exec(
        "CREATE TRIGGER T_ETIQUETAS_CERRADAS FOR ETIART BEFORE INSERT AS BEGIN "
        "IF (NEW.CODIGO_ARTICULO = 'B1') THEN EXCEPTION E_ETIQUETAS_CERRADAS; END");
    genera(v, "B1", 2, 1);
    EXPECT_EQ(msgs.texts(),
              QStringList{QStringLiteral("EL fichero de etiquetas no está disponible. Inténtelo mas tarde.")});
    // Neither the deletion nor the blank label stayed.
    EXPECT_EQ(filas(), (QStringList{"T1|Tornillo|0.5|TORN|T1-EAN"}));
}

TEST_F(EtiquetasArticulos, TheLabelTemplatePrintsTheUsersRowsWhateverTheRanges) {
    seleccion::TFSelArticulos v(dm());
    muestra(v, QStringLiteral("Informes/Almacén/"));
    genera(v, "T1", 2, 1);
    // The from-code typed to generate would match no row as a range (its to-code is empty).
    const QString texto = imprimePdf(v, "Etiquetas");
    ASSERT_FALSE(texto.isEmpty());
    EXPECT_EQ(texto.count("Tornillo"), 2) << texto.toStdString();
    EXPECT_FALSE(texto.contains("SUYA")) << texto.toStdString();
    EXPECT_EQ(v.ultimasCondiciones().lista(), QStringList{"(E.OPERADOR = CAST(:Operador AS VARCHAR(7)))"});
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
}

}  // namespace
