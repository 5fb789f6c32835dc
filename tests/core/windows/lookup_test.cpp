// The lookup window on a small table: each entry point, the nearest key,
// the exact and approximate searches by column kind, the incremental search,
// filters, closing, errors and the grid layout file.

#include "lookup_fixture.h"

#include "core/utils/error.h"
#include "core/windows/lookup_window.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the lookup window through its public entry points on the five-row table and checks what
// the user sees and what the caller gets back. Each entry point blocks in a modal loop, so a test
// passes its steps to modal(), which runs them inside that loop and then closes the window with OK
// or Cancel. Checks on the grid belong in those steps, while the return value, Clave and Clave2
// are read afterwards. The window is a fixture member, so a test that opens it twice also sees
// what the first opening left behind.
class LookupTest : public test::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        creaTablaPrueba();
    }

    // First column of every row the grid shows.
    QStringList codigos() const {
        QStringList out;
        // The visible model is the table's or the search's, whichever the grid is showing. It
        // holds only the rows loaded so far, which may begin at the searched key and not at the
        // top of the table.
        const auto* m = w.modeloVisible();
        for (int i = 0; i < m->rowCount(); ++i) out << m->fila(i)[0].asString();
        return out;
    }
    // Without a current row the index is -1, and a fixed text is returned so that a comparison
    // fails readably instead of reading row -1.
    QString actual() const {
        const int r = w.Grid()->currentIndex().row();
        return r < 0 ? QString("(ninguna)") : w.modeloVisible()->fila(r)[0].asString();
    }
    void busca(const QString& campo, const QString& texto, bool exacta) {
        w.cbCampos()->setCurrentIndex(w.cbCampos()->findText(campo));
        w.eValor()->setText(texto);
        exacta ? w.BuscaExacto() : w.BuscaAproximado();
    }

    TVLoc w;
    test::ScriptedMessages msgs;
};

TEST_F(LookupTest, LocalizaStartsOnTheNearestKeyAndLeavesTheChosenRow) {
    struct Caso {
        QString valor, fila;
    } casos[] = {
        {"A15", "A20"},  // between two keys: the next higher one
        {"A10", "A10"},
        {"Z", "C30"},  // past the last key: the last row
        {"", "A10"},
    };
    for (const auto& c : casos) {
        QString enPantalla, clave;
        // The connection and table names are given in lower case here, although both were defined
        // in upper case.
        const int r = modal(
            w, [&] { return w.Localiza("maestros", "loc_prueba", c.valor); },
            [&] {
                // Copied while the window is open, because OK replaces the typed value in Clave
                // with the key of the chosen row: A15 before, A20 after.
                enPantalla = actual();
                clave = w.Clave->text();
                EXPECT_EQ(w.eValor()->text(), c.valor);
                EXPECT_EQ(w.cbCampos()->currentText(), "CODIGO");
            });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(enPantalla, c.fila) << c.valor.toStdString();
        EXPECT_EQ(clave, c.valor);
        EXPECT_EQ(w.Clave->text(), c.fila);
    }
    EXPECT_EQ(w.Clave2, "Garantía");  // the second column of the last one chosen
}

// Callers have to look at the return value to notice a cancel, since the keys are filled as they
// are after OK. The result is 2, not QDialog::Rejected, which is 0.
TEST_F(LookupTest, CancelStillLeavesTheCurrentRowsKey) {
    const int r = modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", "B"); }, [] {}, false);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(w.Clave->text(), "B10");
    EXPECT_EQ(w.Clave2, "Bosch");
    // Closing the window also closes the table model, even on Cancel.
    EXPECT_FALSE(w.modeloTabla()->abierto());
}

TEST_F(LookupTest, SearchesByColumnKind) {
    struct Caso {
        QString campo, texto;
        bool exacta;
        QStringList filas;
    } casos[] = {
        {"NOMBRE", "gar", false, {"A10", "A20"}},  // UTF-8 text: contains, any case
        {"SIMPLE", "gar", false, {"A10", "A20"}},  // one-byte text: the whole value, any case
        {"SIMPLE", "gar", true, {"A10"}},
        {"NOMBRE", " Bosch ", true, {"B10"}},  // typed blanks trimmed
        {"NOMBRE", "bosch", true, {}},
        {"CANTIDAD", "15", true, {"AC5"}},
        {"CANTIDAD", "2", false, {"B10", "C30"}},       // numbers: as text, contains
        {"FECHA", "02/03/2024", true, {"A20", "AC5"}},  // dates in the short date format
        {"FECHA", "02/03/2024", false, {"A20", "AC5"}},
        {"CODIGO", "'A10' OR 1=1", false, {}},  // typed text never becomes SQL
        // Longer than the column, or than any column: no match and no error.
        {"NOMBRE", "Garantía" + QString("x").repeated(40), false, {}},
        {"NOMBRE", "Garantía" + QString("x").repeated(40), true, {}},
        {"SIMPLE", "gar" + QString("x").repeated(30), false, {}},
        {"CODIGO", "A10" + QString("0").repeated(20), true, {}},
        {"NOMBRE", QString("G").repeated(9000), false, {}},
        {"NOMBRE", QString("G").repeated(9000), true, {}},
        {"SIMPLE", QString("g").repeated(9000), false, {}},
        {"CANTIDAD", QString("1").repeated(9000), false, {}},
    };
    // All the cases run in one opening, so each search also has to replace the result of the one
    // before, empty results included.
    modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", "A10"); },
        [&] {
            for (const auto& c : casos) {
                busca(c.campo, c.texto, c.exacta);
                // Compares pointers: after a search the grid shows the query's model and no longer
                // the table's.
                EXPECT_EQ(w.modeloVisible(), w.modeloConsulta());
                EXPECT_EQ(codigos(), c.filas) << c.campo.toStdString() << " " << c.texto.toStdString();
            }
        });
    // A search without matches, or with text longer than its column, ends in an empty grid and not
    // in a message.
    EXPECT_EQ(msgs.count(), 0);
}

TEST_F(LookupTest, ATextThatIsNoDateIsRefusedAndTheWindowStays) {
    msgs.acknowledgeNotices();
    modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", "A10"); },
        [&] {
            busca("FECHA", "ayer", true);
            EXPECT_TRUE(w.isVisible());
            // A refused search leaves the grid on the table's model instead of switching to an
            // empty result.
            EXPECT_EQ(w.modeloVisible(), w.modeloTabla());
            busca("CANTIDAD", "diez", true);
        });
    // Ends the test on a wrong count, because the lines below index both messages.
    ASSERT_EQ(msgs.count(), 2);
    EXPECT_EQ(msgs.messages()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(msgs.messages()[0].text, "«ayer» no es una fecha válida.");
    EXPECT_EQ(msgs.messages()[1].text, "«diez» no es un número.");
}

// The counterpart of cancelling: OK returns 1 even with no row to choose, and both keys come back
// empty. A caller therefore has to check the key as well as the return value.
TEST_F(LookupTest, ASearchThatFindsNothingLeavesTheKeysEmpty) {
    const int r = modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", "A10"); }, [&] { busca("NOMBRE", "zzz", false); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(w.Clave->text(), "");
    EXPECT_EQ(w.Clave2, "");
}

TEST_F(LookupTest, IncrementalSearchTypesTheKeyInTheGrid) {
    QStringList pasos;
    modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", ""); },
        [&] {
            // The letters are typed into the grid and not into the value box, so the grid takes
            // the focus first.
            w.Grid()->setFocus();
            for (auto tecla : {Qt::Key_A, Qt::Key_B, Qt::Key_Backspace, Qt::Key_C}) {
                QTest::keyClick(w.Grid(), tecla, Qt::NoModifier);
                // Clave gathers the typed text while the grid moves to the nearest key. No code
                // starts with AB, so the next higher one, AC5, becomes current; Backspace shortens
                // the text to A and returns to A10.
                pasos << w.Clave->text() + "=" + actual();
            }
        });
    EXPECT_EQ(pasos, (QStringList{"A=A10", "AB=AC5", "A=A10", "AC=AC5"}));
}

TEST_F(LookupTest, Localiza2UsesTheNamedIndexAndPutsTheFocusOnTheValue) {
    bool foco = false;
    modal(
        w, [&] { return w.Localiza2("MAESTROS", "LOC_PRUEBA", "IDX_LOC_PRUEBA_NOMBRE", "Bo"); },
        [&] {
            // Lets pending events run, so that a focus change still in the queue has taken effect
            // before it is checked.
            QApplication::processEvents();
            foco = w.eValor()->hasFocus() || QApplication::focusWidget() == w.eValor();
            EXPECT_EQ(actual(), "B10");
            EXPECT_EQ(w.modeloTabla()->orden(), QStringList{"NOMBRE"});
        });
    EXPECT_TRUE(foco);
    EXPECT_FALSE(w.Busqueda);
    // The search ran on the names, yet Clave receives the first column of the row found: Bo leads
    // to Bosch, whose code is B10.
    EXPECT_EQ(w.Clave->text(), "B10");
    // An empty index: the primary key's order.
    modal(
        w, [&] { return w.Localiza2("MAESTROS", "LOC_PRUEBA", "", "B"); }, [&] { EXPECT_EQ(actual(), "B10"); });
}

TEST_F(LookupTest, Localiza3OrdersByTheGivenFields) {
    modal(
        w, [&] { return w.Localiza3("MAESTROS", "LOC_PRUEBA", "GRUPO;CODIGO", "Y"); },
        [&] {
            // The single value Y is matched against GRUPO, the first field of the order; CODIGO
            // then decides between the two rows of that group, AC5 before B10.
            EXPECT_EQ(actual(), "AC5");
            EXPECT_EQ(codigos(), (QStringList{"AC5", "B10"}));  // rows from the key on
        });
}

TEST_F(LookupTest, LocalizaConFiltroFiltersTheTableAndTheSearches) {
    modal(
        w, [&] { return w.LocalizaConFiltro("MAESTROS", "LOC_PRUEBA", "CODIGO", "GRUPO = 'X'", "A"); },
        [&] {
            EXPECT_EQ(codigos(), (QStringList{"A10", "A20", "C30"}));
            // Acme, Bosch and Cecotec all contain the letter, but only Cecotec is in group X, so
            // the search has to keep the filter of the opening.
            busca("NOMBRE", "c", false);  // Acme is of group Y
            EXPECT_EQ(codigos(), QStringList{"C30"});
        });
    // The next call clears the filter.
    modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", "A"); }, [&] { EXPECT_EQ(codigos().size(), 5); });
}

TEST_F(LookupTest, BuscaStartsEmptyOnTheGivenField) {
    // The field name is given in lower case and still selects NOMBRE in the list of fields.
    modal(
        w, [&] { return w.Busca("MAESTROS", "LOC_PRUEBA", "nombre"); },
        [&] {
            EXPECT_EQ(w.cbCampos()->currentText(), "NOMBRE");
            EXPECT_EQ(w.eValor()->text(), "");
            EXPECT_EQ(w.Clave->text(), "");
            // A row is current from the start although Clave is still empty; Clave gets its code
            // when the window closes with OK.
            EXPECT_EQ(actual(), "A10");
            busca("NOMBRE", "cec", false);
        });
    EXPECT_EQ(w.Clave->text(), "C30");
}

TEST_F(LookupTest, NamesThatDoNotExistFailBeforeTheWindowShows) {
    // Runs a call that should throw and returns the message. The calls are made without modal(),
    // so nothing is scheduled to close the window: one that opened would block the test.
    auto mensaje = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const base::Error& e) {
            return e.message();
        }
        // Returned when nothing was thrown, so a missing error shows up as a mismatch in the
        // comparison.
        return QString("(sin error)");
    };
    EXPECT_EQ(mensaje([&] { w.Localiza("OTRA", "LOC_PRUEBA", ""); }), "No hay ninguna conexión «OTRA» abierta.");
    EXPECT_EQ(mensaje([&] { w.Localiza("MAESTROS", "NO_HAY", ""); }), "No existe la tabla «NO_HAY».");
    EXPECT_EQ(mensaje([&] { w.Localiza2("MAESTROS", "LOC_PRUEBA", "IDX_NO_HAY", ""); }),
              "La tabla «LOC_PRUEBA» no tiene ningún índice «IDX_NO_HAY».");
    EXPECT_EQ(mensaje([&] { w.Localiza3("MAESTROS", "LOC_PRUEBA", "GRUPO;NO_HAY", ""); }),
              "La tabla «LOC_PRUEBA» no tiene ninguna columna «NO_HAY».");
    EXPECT_EQ(mensaje([&] { w.Busca("MAESTROS", "LOC_PRUEBA", "NO_HAY"); }),
              "La tabla «LOC_PRUEBA» no tiene ninguna columna «NO_HAY».");
    EXPECT_EQ(mensaje([&] {
                  w.LocalizaConFiltro("MAESTROS", "LOC_PRUEBA", "CODIGO", "GRUPO = 'X'; DELETE FROM LOC_PRUEBA", "");
              }),
              "El filtro «GRUPO = 'X'; DELETE FROM LOC_PRUEBA» no es válido: no se esperaba «;».");
    EXPECT_EQ(mensaje([&] { w.LocalizaConFiltro("MAESTROS", "LOC_PRUEBA", "CODIGO", "CLAVE = 1", ""); }),
              "El filtro «CLAVE = 1» no es válido: la tabla no tiene ninguna columna «CLAVE».");
    // All five rows are still there, so the DELETE behind the semicolon never reached the
    // database.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM LOC_PRUEBA").asInt(), 5);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(LookupTest, TheGridLayoutFileIsWrittenOnFirstUseAndTheMenuEditsIt) {
    const QString fichero = env.programDir() + "/GRIDS/VL_LOC_PRUEBA.COL";
    ASSERT_FALSE(QFile::exists(fichero));
    // The answer is queued before the window opens, because the Título action asks for the new
    // title while the steps are running.
    msgs.type("Nombre comercial");
    // Finds a menu entry by its exact text, including the & of its shortcut, and triggers it. An
    // unknown text is recorded as a failure, as otherwise the step would silently do nothing.
    auto accion = [&](const QString& texto) {
        for (QAction* a : w.menuGrid()->actions())
            if (a->text() == texto) return a->trigger();
        ADD_FAILURE() << "no action " << texto.toStdString();
    };
    modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", ""); },
        [&] {
            // A failed ASSERT leaves only this lambda; modal() still closes the window, and the
            // checks after it still run.
            ASSERT_TRUE(QFile::exists(fichero));
            const auto inicial = ui::GridLayout::load(fichero);
            ASSERT_TRUE(inicial);
            ASSERT_EQ(inicial->columns.size(), 6);
            EXPECT_EQ(inicial->columns[1].field, "NOMBRE");

            // The menu actions work on the current column, so the cell is chosen first: column 1
            // is NOMBRE, and column 2 below is SIMPLE.
            w.Grid()->setCurrentIndex(w.Grid()->model()->index(0, 1));
            accion("Título");
            EXPECT_EQ(w.Grid()->model()->headerData(1, Qt::Horizontal).toString(), "Nombre comercial");
            w.Grid()->setCurrentIndex(w.Grid()->model()->index(0, 2));
            accion("&Eliminar Columna");
            // The column is hidden and not taken out of the model, so the column numbers used
            // below stay valid.
            EXPECT_TRUE(w.Grid()->isColumnHidden(2));
            accion("&Guardar");
            // The search results keep the layout.
            busca("NOMBRE", "a", false);
            EXPECT_TRUE(w.Grid()->isColumnHidden(2));
            EXPECT_EQ(w.Grid()->model()->headerData(1, Qt::Horizontal).toString(), "Nombre comercial");
            // Regenerating brings the default columns back in the grid but leaves the saved file
            // alone, which is why loading it next hides column 2 again.
            accion("&Regenerar");
            EXPECT_FALSE(w.Grid()->isColumnHidden(2));
            accion("&Cargar Ultima");
            EXPECT_TRUE(w.Grid()->isColumnHidden(2));
        });
    const auto guardado = ui::GridLayout::load(fichero);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->columns[1].title, "Nombre comercial");
    // A removed column stays in the file with width 0, so the positions of the others do not
    // shift.
    EXPECT_EQ(guardado->columns[2].width, 0);
    EXPECT_TRUE(guardado->columns[2].readOnly);
    // The next opening shows the saved layout.
    modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", ""); },
        [&] {
            EXPECT_TRUE(w.Grid()->isColumnHidden(2));
            EXPECT_EQ(w.Grid()->model()->headerData(1, Qt::Horizontal).toString(), "Nombre comercial");
        });
}

TEST_F(LookupTest, NavigatorMovesAndEnterChooses) {
    modal(
        w, [&] { return w.Localiza("MAESTROS", "LOC_PRUEBA", "B"); },
        [&] {
            // From B10 the buttons go to the last row C30, back to B10, to the first row A10 and
            // on to A20, so each step lands on a different row from the one before.
            QTest::mouseClick(w.findChild<QToolButton*>("bUltimo"), Qt::LeftButton);
            EXPECT_EQ(actual(), "C30");
            QTest::mouseClick(w.findChild<QToolButton*>("bAnterior"), Qt::LeftButton);
            EXPECT_EQ(actual(), "B10");
            QTest::mouseClick(w.findChild<QToolButton*>("bPrimero"), Qt::LeftButton);
            EXPECT_EQ(actual(), "A10");
            QTest::mouseClick(w.findChild<QToolButton*>("bSiguiente"), Qt::LeftButton);
            EXPECT_EQ(actual(), "A20");
            // Return closes the window by itself; modal() then finds it hidden and does not accept
            // it a second time.
            QTest::keyClick(w.Grid(), Qt::Key_Return);
            EXPECT_FALSE(w.isVisible());
        });
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.Clave->text(), "A20");
}

}  // namespace
