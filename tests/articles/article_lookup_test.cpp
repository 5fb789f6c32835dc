// The article lookup window driven as a user drives it: keys typed into
// its grids position the list at the nearest code, "Aprox." and "Exacto"
// search any column (a model narrowing "Aprox."), a column that does not
// exist is refused before any statement, an equivalent chosen by double
// click, the colours of the list, the window made at start-up and the
// entry the data module's searches use; and the same on 100,000 articles.

#include "articles_fixture.h"

#include "articles/article_lookup.h"
#include "articles/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/db/query_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using articles::TVLocArt;

// Every test drives the window from inside its modal run: localiza schedules the step and opens
// the window, the step acts on its widgets, and the static helpers fill the search boxes or read
// back what a data set holds.
class LocalizaArticulos : public test::ArticulosTest {
protected:
    void TearDown() override {
        // The permanent windows go before the base fixture takes down the data module's state. It
        // runs after every test of the fixture, whether or not that test made one.
        registry::FabricaVentanas::QuitaPermanentes();
        ArticulosTest::TearDown();
    }
    // Opens the window on `codigo` and runs `paso` in it; the modal result.
    int localiza(TVLocArt& v, const QString& codigo, const std::function<void(TVLocArt*)>& paso,
                 const QString& indice = "PK_ARTICULOS") {
        // The step has to be scheduled before Localiza2, which does not return until the window is
        // closed; scheduled afterwards, it would never be reached.
        test::AlAbrir<TVLocArt>(
            [paso](TVLocArt* w) {
                paso(w);
                // A step that presses OK or chooses by double click has closed the window already.
                // Otherwise, and also when an ASSERT leaves the step early, this ends the modal
                // loop so the test cannot hang. The 2 tells such an end from the 1 of a choice.
                if (w->isVisible()) w->done(2);
            },
            test::kIntentosVentana);
        return v.Localiza2(indice, codigo);
    }
    // Reads the row through the data set the grid shows at that moment, so it follows the grid
    // from the whole list to a search result. An empty or absent data set gives an empty string.
    static QString actual(TVLocArt* w) {
        db::Dataset* d = w->gridArticulos()->datasetModel()->dataset();
        return d && !d->isEmpty() ? d->fieldByName("CODIGO_ARTICULO").asString() : QString();
    }
    // Walks the data set itself, so its cursor ends past the last row. A test that goes on to use
    // the current row must not call this first.
    static QStringList codigos(db::Dataset& d) {
        QStringList l;
        for (d.first(); !d.eof(); d.next()) l << d.fieldByName("CODIGO_ARTICULO").asString();
        return l;
    }
    // The column goes in as edited text, not as a chosen item, so a test can also name a column
    // that the combo does not offer.
    static void busca(TVLocArt* w, const QString& campo, const QString& valor, const char* boton) {
        w->cbCampos->setEditText(campo);
        w->eValor->setText(valor);
        w->findChild<QPushButton*>(boton)->click();
    }
    // Has to run before a TVLocArt is built, because the window reads its models over this
    // connection.
    void conexion() { dmConn().setDefinitionName("MAESTROS"); }
};

TEST_F(LocalizaArticulos, KeysTypedIntoTheListPositionItAtTheNearestCode) {
    for (const char* c : {"AB", "AB-05", "AB-10", "AB-20", "AC"}) articulo(c);
    conexion();
    TVLocArt v;
    QStringList vistos;
    localiza(v, "", [&](TVLocArt* w) {
        // After "AB-1" the nearest code is AB-10, which no article matches in full. Backspace
        // leaves "AB-", whose first code is AB-05, and the asterisk then changes nothing in Clave.
        for (const char* tecla : {"A", "B", "-", "1"}) QTest::keyClicks(w->gridArticulos(), tecla);
        vistos << actual(w);
        QTest::keyClick(w->gridArticulos(), Qt::Key_Backspace);
        vistos << actual(w);
        QTest::keyClicks(w->gridArticulos(), "*");
        vistos << w->Clave->text();
    });
    EXPECT_EQ(vistos, (QStringList{"AB-10", "AB-05", "AB-"})) << "a key that is not part of a code is left out";
}

TEST_F(LocalizaArticulos, ApproximateAndExactSearchesFindAnyColumn) {
    articulo("M-1", "Mando TV");
    articulo("M-2", "MANDO aire");
    // Here the word is in the family and not in the description, so a search that looked in the
    // wrong column would show up as an extra or a lost M-3.
    articulo("M-3", "Cable", 0, "FAMILIA", "'mando'");
    articulo("M-4", "Pila mando");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'KD55')");
    // The article is linked to KD55X while the combo offers KD55, and the search below still
    // expects M-4: the model is not compared for equality.
    exec("INSERT INTO ARTICULOS_MODELOS (CODIGO_ARTICULO, MODELO) VALUES ('M-4', 'KD55X')");
    conexion();
    TVLocArt v;
    localiza(v, "M-1", [&](TVLocArt* w) {
        busca(w, "DESCRIPCION_ARTICULO", "mando", "btnAprox");
        ASSERT_TRUE(w->MuestraResultado());
        // Without regard to case, "MANDO aire" sorts before "Mando TV", and "Pila mando" comes
        // last, hence M-2, M-1, M-4. With rbCodigo checked the same three rows come in code order.
        EXPECT_EQ(codigos(*w->QArt), (QStringList{"M-2", "M-1", "M-4"})) << "any case, by the column then the code";
        w->rbCodigo->setChecked(true);
        busca(w, "DESCRIPCION_ARTICULO", "mando", "btnAprox");
        EXPECT_EQ(codigos(*w->QArt), (QStringList{"M-1", "M-2", "M-4"}));
        w->cbModelos->setCurrentIndex(w->cbModelos->findText("KD55"));
        busca(w, "DESCRIPCION_ARTICULO", "mando", "btnAprox");
        EXPECT_EQ(codigos(*w->QArt), QStringList{"M-4"}) << "only the articles of the model";
        busca(w, "FAMILIA", "MANDO", "btnExacto");
        EXPECT_EQ(codigos(*w->QArt), QStringList{"M-3"}) << "exact, in any case, without the model";
        // KD55 is still chosen in cbModelos. The exact search before this one ignored it, and the
        // approximate one narrows by it again, so one row comes back instead of three.
        busca(w, QStringLiteral("Descripción Artículo"), "mando", "btnAprox");
        EXPECT_EQ(codigos(*w->QArt), QStringList{"M-4"}) << "the column by the caption the list shows";
        // No description is exactly "mando", so the result is open but empty when OK is pressed.
        busca(w, "DESCRIPCION_ARTICULO", "mando", "btnExacto");
        EXPECT_TRUE(codigos(*w->QArt).isEmpty());
        w->findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_EQ(v.Clave->text(), "") << "OK on an empty result";

    // Entering the key box goes back to the whole list.
    localiza(v, "M-3", [&](TVLocArt* w) {
        busca(w, "CODIGO_ARTICULO", "M-2", "btnExacto");
        EXPECT_EQ(actual(w), "M-2");
        w->Clave->setFocus();
        EXPECT_FALSE(w->MuestraResultado());
        w->gridArticulos()->setFocus();
        // M-4 is not in the one-row result for M-2, so reaching it from the keys shows that the
        // grid is back on the whole table.
        QTest::keyClicks(w->gridArticulos(), "M-4");
        w->findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_EQ(v.Clave->text(), "M-4");
    EXPECT_EQ(v.codigo_seleccionado, "M-4");
}

// A column that is not one of ARTICULOS, or a value its type cannot hold,
// stops the search with its message before any statement runs.
TEST_F(LocalizaArticulos, ASearchOnAColumnTheTableDoesNotHaveIsRefused) {
    articulo("X-1", "Uno");
    conexion();
    TVLocArt v;
    localiza(v, "", [&](TVLocArt* w) {
        // The first name would alter the condition if it were pasted into the statement, and the
        // second is no column at all. The last two are real columns given text that is neither a
        // number nor a date. Spelling out std::pair turns the literals into pointers, so entries
        // of different lengths share one type.
        for (const auto& [campo, valor] : {std::pair{"DESCRIPCION_ARTICULO) OR (1=1", "x"}, std::pair{"NO_EXISTE", "x"},
                                           std::pair{"PRECIO", "caro"}, std::pair{"FECHA_ULTIMA_ENTRADA", "ayer"}}) {
            SCOPED_TRACE(campo);
            // msgs keeps the messages of earlier passes, so the refusal is checked as a difference
            // of exactly one.
            const int antes = msgs.count();
            busca(w, campo, valor, "btnAprox");
            EXPECT_EQ(msgs.count(), antes + 1);
            // QArt must stay closed: an open but empty result would mean that the statement had
            // run.
            EXPECT_FALSE(w->QArt->isActive());
            EXPECT_FALSE(w->MuestraResultado());
        }
        busca(w, "PRECIO", "0", "btnExacto");
        EXPECT_TRUE(w->MuestraResultado()) << "a number is searched as a number";
    });
}

// A text longer than its column, typed as a user pastes it, is no engine
// error but no match, either search, with or without a model; the same
// text that fits still finds.
TEST_F(LocalizaArticulos, ATextLongerThanTheColumnFindsNothing) {
    articulo("L-1", "Mando largo");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'KD55')");
    conexion();
    TVLocArt v;
    localiza(v, "", [&](TVLocArt* w) {
        struct Caso {
            const char* campo;
            QString valor;
            const char* boton;
            bool modelo;
            int filas;
        };
        // The first five rows hold values too long for their column and expect no rows. The last
        // two are the counterpart that fits, so an empty result cannot come from a search that
        // never finds anything.
        const Caso casos[] = {
            {"CODIGO_ARTICULO", QString(99, 'L'), "btnAprox", false, 0},
            {"CODIGO_ARTICULO", QString(99, 'L'), "btnExacto", false, 0},
            {"DESCRIPCION_ARTICULO", QString(200, 'm'), "btnAprox", false, 0},
            {"DESCRIPCION_ARTICULO", QString(200, 'm'), "btnExacto", false, 0},
            {"DESCRIPCION_ARTICULO", QString(200, 'm'), "btnAprox", true, 0},
            {"CODIGO_ARTICULO", "L-1", "btnExacto", false, 1},
            {"DESCRIPCION_ARTICULO", "mando", "btnAprox", false, 1},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.campo) + " " + c.boton + " " + std::to_string(c.valor.size()));
            w->cbModelos->setCurrentIndex(c.modelo ? w->cbModelos->findText("KD55") : 0);
            QLineEdit* campo = w->cbCampos->lineEdit();
            campo->setFocus();
            // The previous case's text is still in the box; selecting it makes the typed keys
            // replace it instead of adding to it.
            campo->selectAll();
            QTest::keyClicks(campo, c.campo);
            w->eValor->setFocus();
            w->eValor->selectAll();
            QTest::keyClicks(w->eValor, c.valor);
            const int antes = msgs.count();
            QTest::mouseClick(w->findChild<QPushButton*>(c.boton), Qt::LeftButton);
            EXPECT_EQ(msgs.count(), antes) << msgs.texts().join(" | ").toStdString();
            // No message and an open query together mean that the search ran and found nothing, as
            // opposed to being refused. The check also keeps codigos from walking a closed data
            // set.
            ASSERT_TRUE(w->QArt->isActive());
            EXPECT_EQ(codigos(*w->QArt).size(), c.filas);
        }
    });
}

TEST_F(LocalizaArticulos, ADoubleClickOnAnEquivalentChoosesIt) {
    articulo("Q-1", "Original");
    articulo("Q-2", "Equivalente");
    // With no WHERE, Q-1 also points to itself, which is why the equivalents page lists two rows
    // and not one.
    exec("UPDATE ARTICULOS SET EQUIVALENCIA = 'Q-1'");
    conexion();
    TVLocArt v;
    const int r = localiza(v, "Q-1", [&](TVLocArt* w) {
        w->PageControl1->setCurrentIndex(1);
        // Lets the page that has just been shown lay itself out, since visualRect below needs the
        // grid's final geometry.
        QApplication::processEvents();
        ui::DataGrid* g = w->gridEquivalentes();
        ASSERT_EQ(w->TEqui->recordCount(), 2);
        w->TEqui->locate("CODIGO_ARTICULO", {db::Value("Q-2")});
        // visualRect answers in viewport coordinates, so the clicks go to the viewport and not to
        // the grid.
        const QRect celda = g->visualRect(g->model()->index(w->TEqui->currentRow(), 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celda.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celda.center());
    });
    // 1 shows that the double click closed the window; had it done nothing, localiza would have
    // ended it with 2.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(v.codigo_seleccionado, "Q-2");
    EXPECT_EQ(v.Clave->text(), "Q-1") << "Clave is left as it was";
}

TEST_F(LocalizaArticulos, TheListMarksArticlesWithoutStockOrWithASubstitute) {
    articulo("C-1", "Con stock", 4);
    articulo("C-2", "Sin stock", 0.5);
    articulo("C-3", "Sustituido sin stock", 0, "SUSTITUTO", "'C-1'");
    conexion();
    TVLocArt v;
    localiza(v, "", [&](TVLocArt* w) {
        QAbstractItemModel* m = w->gridArticulos()->model();
        // The list opens in code order, so rows 0, 1 and 2 are C-1, C-2 and C-3. C-3 has both
        // conditions and shows yellow on red, not the plain red text of C-2.
        auto color = [&](int fila, int rol) { return m->index(fila, 0).data(rol).value<QColor>(); };
        EXPECT_FALSE(m->index(0, 0).data(Qt::ForegroundRole).isValid());
        EXPECT_EQ(color(1, Qt::ForegroundRole), QColor(Qt::red)) << "0.5 is no whole unit";
        EXPECT_EQ(color(2, Qt::ForegroundRole), QColor(Qt::yellow));
        EXPECT_EQ(color(2, Qt::BackgroundRole), QColor(Qt::red));
    });
}

// The window is made once the main window has started (it needs the
// connection for its models), and the data module's searches reach it
// through the entry: the chosen article with the serial under the cursor.
TEST_F(LocalizaArticulos, TheProgramMakesItAtStartAndTheSearchesUseIt) {
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'KD55')");
    articulo("S-1", "Serializado", 2, "SERIES", "TRUE");
    articulo("S-2", "Otro");
    for (const char* s : {"SA", "SB"})
        exec("INSERT INTO ARTICULOS_SERIES (CODIGO_ARTICULO, SERIE, STOCK) VALUES ('S-1', :S, 1)", {{"S", s}});
    articles::RegistraVentanas();
    auto principal = std::make_unique<QWidget>();
    // The first attempt runs on a name without a connection: it must report the error and leave
    // VLocArt null. The second, after conexion(), succeeds with the same registration.
    dmConn().setDefinitionName("SIN_NOMBRE");
    {
        test::ScriptedMessages m;
        m.expect(ui::MessageKind::Error, QStringLiteral("No hay conexión con la base de datos"), ui::Result::Ok);
        registry::FabricaVentanas::CreaPermanentes(principal.get());
        EXPECT_FALSE(articles::VLocArt);
    }
    conexion();
    registry::FabricaVentanas::CreaPermanentes(principal.get());
    ASSERT_TRUE(articles::VLocArt);
    EXPECT_EQ(articles::VLocArt->parentWidget(), principal.get());
    EXPECT_EQ(articles::VLocArt->cbModelos->itemText(0), "Todos");
    EXPECT_GE(articles::VLocArt->cbModelos->findText("KD55"), 1);

    const auto& localiza = registry::entradas().TVLocArt.LocalizaArticulo;
    ASSERT_TRUE(localiza);
    QString codigo, serie;
    double stock = 0;
    test::AlAbrir<TVLocArt>(
        [](TVLocArt* w) {
            w->PageControl1->setCurrentIndex(1);
            // Moves from SA to SB, so the answer must come from the serial under the cursor and
            // not from the first one. The stock expected is likewise that serial's 1, not the
            // article's 2.
            w->TSer->last();
            w->findChild<QPushButton*>("btnOK")->click();
        },
        test::kIntentosVentana);
    EXPECT_TRUE(localiza("", "S-1", codigo, serie, stock));
    EXPECT_EQ(codigo, "S-1");
    EXPECT_EQ(serie, "SB");
    EXPECT_DOUBLE_EQ(stock, 1);

    test::AlAbrir<TVLocArt>([](TVLocArt* w) { w->findChild<QPushButton*>("btnCancelar")->click(); },
                            test::kIntentosVentana);
    EXPECT_FALSE(localiza("", "S-2", codigo, serie, stock));
    // Deleting the parent deletes the window with it, and VLocArt must then read as null instead
    // of pointing to a dead window.
    principal.reset();
    EXPECT_FALSE(articles::VLocArt);
}

// The same searches over 100,000 articles: the list opens at the code asked
// for, follows the keys, orders by description for Localiza2, and "Aprox."
// finds every description with the word.
TEST_F(LocalizaArticulos, OnAHundredThousandArticles) {
    // One block on the server fills the table in a single call. 7919 and 100003 share no factor,
    // so the descriptions get distinct numbers in an order unlike that of the codes: I = 1 gives
    // A0000001 with "Pieza 007919", and I = 13 gives "Pieza 002944". Each thousandth row gets the
    // extra word, 100 rows in all.
    exec(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100000) DO BEGIN "
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, STOCK) VALUES ('A' || LPAD(:I, 7, '0'), "
        "'Pieza ' || LPAD(MOD(:I * 7919, 100003), 6, '0') || IIF(MOD(:I, 1000) = 0, ' condensador', ''), MOD(:I, 5)); "
        "I = I + 1; END END");
    conexion();
    TVLocArt v;
    localiza(v, "A0050000", [&](TVLocArt* w) {
        EXPECT_EQ(actual(w), "A0050000");
        w->gridArticulos()->setFocus();
        // Two Backspaces cut A0050000 to A00500, and typing 99 makes A0050099.
        QTest::keyClick(w->gridArticulos(), Qt::Key_Backspace);
        QTest::keyClick(w->gridArticulos(), Qt::Key_Backspace);
        QTest::keyClicks(w->gridArticulos(), "99");
        EXPECT_EQ(actual(w), "A0050099");
        w->rbCodigo->setChecked(true);
        busca(w, "DESCRIPCION_ARTICULO", "CONDENSADOR", "btnAprox");
        // Counted without codigos, so the cursor stays on the first row. In code order that is
        // A0001000, the code OK then takes.
        EXPECT_EQ(w->QArt->recordCount(), 100);
        w->findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_EQ(v.Clave->text(), "A0001000");

    // With this index the text is looked up among the descriptions. Comparing ten characters
    // accepts any number from 050000 to 050099, with or without the extra word.
    localiza(
        v, "Pieza 050000",
        [&](TVLocArt* w) { EXPECT_EQ(w->TArt->fieldByName("DESCRIPCION_ARTICULO").asString().left(10), "Pieza 0500"); },
        "IDX_ARTICULOS_DESCRIPCION");
}

}  // namespace
