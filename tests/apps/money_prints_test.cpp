// The bill portfolio's "Imprimir Efecto" and "Imprimir Remesa" as a user
// presses them: the bills window opens on the current bill or remittance,
// its document template printed to PDF and read back; the remittance's
// totals are summed again before it prints.

#include "finance/portfolio_window.h"
#include "selection/money_listings.h"
#include "selection/support/selection_fixture.h"

#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/report/support/read_back.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Looks every 10 ms for a visible top-level widget of type T and hands it to `paso`. Arm it before
// the action that opens the window: that action may block in the window's own event loop, and the
// timer then fires from inside it. With 500 retries it gives up after some five seconds and
// records a failure, but closes nothing.
template <class T>
void alAbrirCartera(std::function<void(T*)> paso, int quedan = 500) {
    QTimer::singleShot(10, [paso, quedan] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (T* t = qobject_cast<T*>(w); t && t->isVisible()) {
                // `paso` may close the window, so the search stops here and does not go on through
                // the widgets listed before it ran.
                paso(t);
                return;
            }
        if (quedan > 0) alAbrirCartera<T>(paso, quedan - 1);
        else ADD_FAILURE() << "no se abrió la ventana esperada";
    });
}

class ImpresionCartera : public test::SeleccionTest {
protected:
    void SetUp() override {
        SeleccionTest::SetUp();
        // A skip or a fatal failure in the base set-up only leaves that function, so it is tested
        // here before the inserts run.
        if (IsSkipped() || HasFatalFailure()) return;
        seleccion::RegistraListadosEconomicos();
        msgs.acknowledgeNotices();
        exec(
            "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CIUDAD, CODIGO_IBAN) "
            "VALUES ('C', 'Cliente SL', 'Huesca', 'ES9121000418450200051332')");
        exec(
            "INSERT INTO CUENTAS_REMESAS (CODIGO, NOMBRE, CODIGO_IBAN) "
            "VALUES ('001', 'Banco Uno', 'ES7620770024003102575766')");
        exec(
            "INSERT INTO REMESAS (REMESA, CUENTA_BANCO, F_ENTRADA, T_REMESA) VALUES ('RB001', '001', '2026-03-01', 0)");
        // Bills 1 and 2 belong to RB001 and add up to 121 + 60.5 = 181.5, while the remittance row
        // starts with a total of 0. Bill 3 belongs to no remittance and must stay out of its
        // print.
        for (const auto& [factura, liquido, remesa] :
             {std::tuple{1, 121.0, "RB001"}, std::tuple{2, 60.5, "RB001"}, std::tuple{3, 10.0, ""}}) {
            exec(
                "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, RAZON_SOCIAL, FECHA) "
                "VALUES ('A', :F, 'C', 'Cliente SL', '2026-02-01')",
                {{"F", factura}});
            // NULLIF stores the empty text given for bill 3 as NULL, so that bill refers to no
            // remittance at all.
            exec(
                "INSERT INTO EFECTOS (ID, SERIE_FACTURA, FACTURA, NEFECTO, F_FACTURA, NOMBRE, LIQUIDO, VENCIMIENTO, "
                "ESTADO, REMESA) VALUES (GEN_ID(EFECTOS_ID_GEN, 1), 'A', :F, 1, '2026-02-01', 'Cliente SL', :L, "
                "'2026-03-03', '1', NULLIF(:R, ''))",
                {{"F", factura}, {"L", db::Value::money(liquido)}, {"R", remesa}});
        }
    }

    // The check is an EXPECT because ASSERT returns without a value and would not compile in a
    // function that returns one. The caller owns the window and must keep it while it uses the
    // buttons.
    std::unique_ptr<finance::TFCartera> abre() {
        auto v = std::make_unique<finance::TFCartera>(dm());
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }

    // Presses `boton` of the portfolio; in the bills window that opens,
    // prints its "Standard" to PDF. The PDF's text, and what the window's
    // ranges held when it opened.
    QString imprimeDesde(QPushButton* boton, QStringList& rangos) {
        QString texto;
        alAbrirCartera<seleccion::TFSelEfectos>([&](seleccion::TFSelEfectos* v) {
            // Read before printing, in the order the tests compare: series, invoice, bill,
            // remittance. Invoice 2 at both ends gives "2-2"; a range with both ends empty gives
            // "-".
            for (const seleccion::RangoEdits& r : {v->series, v->numeros, v->efectos, v->remesas})
                rangos << r.desde->text() + "-" + r.hasta->text();
            // The answer to the selector is prepared before the click that needs it.
            respondeSelector(v->selector(), "Standard", {tsiPDF});
            v->botonImprimir()->click();
            // With no listing produced the text stays empty, so the callers' checks for expected
            // content fail.
            if (!v->ultimoListado().isEmpty()) texto = test::pdfText(pdf(v->ultimoListado()));
            v->reject();
        });
        // The callback writes to the local `texto` and to the caller's `rangos` by reference, so
        // this click has to return only after the bills window has closed; the reject above is
        // what lets it.
        QTest::mouseClick(boton, Qt::LeftButton);
        return texto;
    }
};

TEST_F(ImpresionCartera, PrintingTheCurrentBill) {
    auto v = abre();
    // The button takes its bill from the current row of the data module's TEfectos, so the row is
    // placed before the press.
    ASSERT_TRUE(dm().TEfectos->locate("SERIE_FACTURA;FACTURA;NEFECTO", {db::Value("A"), db::Value(2), db::Value(1)}));
    QPushButton* boton = v->boton("btnImprimirEfecto");
    ASSERT_TRUE(boton->isEnabled());
    QStringList rangos;
    const QString texto = imprimeDesde(boton, rangos);
    // Series A, invoice 2, bill 1, and no remittance, although this bill does belong to RB001.
    EXPECT_EQ(rangos, QStringList({"A-A", "2-2", "1-1", "-"}));
    EXPECT_TRUE(texto.contains("RECIBO")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("A/2-1")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("60,50 €"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains("ES9121000418450200051332")) << "the debtor's account";
    EXPECT_FALSE(texto.contains("A/1-1")) << texto.toStdString();
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
}

// A bill without series prints alone, not with the bills of every series
// that share its numbers.
TEST_F(ImpresionCartera, ABillWithoutSeriesPrintsAlone) {
    // Same invoice and bill number as A/2-1 but without series; the amounts, 33.33 against 60.50,
    // tell the two apart in the print.
    exec(
        "INSERT INTO EFECTOS (ID, SERIE_FACTURA, FACTURA, NEFECTO, F_FACTURA, NOMBRE, LIQUIDO, VENCIMIENTO, ESTADO) "
        "VALUES (GEN_ID(EFECTOS_ID_GEN, 1), '', 2, 1, '2026-02-01', 'Cliente SL', 33.33, '2026-03-03', '2')");
    auto v = abre();
    ASSERT_TRUE(dm().TEfectos->locate("SERIE_FACTURA;FACTURA;NEFECTO", {db::Value(""), db::Value(2), db::Value(1)}));
    QStringList rangos;
    const QString texto = imprimeDesde(v->boton("btnImprimirEfecto"), rangos);
    // The series range reads "-", just like the unused remittance range, so the ranges cannot show
    // that the bill prints alone. The amounts below do.
    EXPECT_EQ(rangos, QStringList({"-", "2-2", "1-1", "-"}));
    EXPECT_TRUE(texto.contains(QStringLiteral("33,33 €"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains("60,50")) << texto.toStdString();
}

TEST_F(ImpresionCartera, PrintingTheRemittanceSumsItFirst) {
    auto v = abre();
    // Switches remittance mode on, without which the print button stays disabled.
    QTest::mouseClick(v->boton("btnCrearRemesa"), Qt::LeftButton);
    QPushButton* boton = v->boton("btnImprimirRemesa");
    ASSERT_TRUE(boton->isEnabled());
    // Another workstation changes one of its bills after the remittance was summed.
    exec("UPDATE EFECTOS SET LIQUIDO = 79.5 WHERE FACTURA = 2");
    QStringList rangos;
    const QString texto = imprimeDesde(boton, rangos);
    EXPECT_EQ(rangos, QStringList({"-", "-", "-", "RB001-RB001"}));
    // 121 + 79.5 = 200.5. A total of 181.5 would mean that the sum was taken before the other
    // workstation's change.
    EXPECT_DOUBLE_EQ(scalar("SELECT T_REMESA FROM REMESAS").asDouble(), 200.5);
    EXPECT_TRUE(texto.contains("REMESA")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("ES7620770024003102575766")) << "the account credited";
    EXPECT_TRUE(texto.contains("A/1-1") && texto.contains("A/2-1")) << texto.toStdString();
    EXPECT_FALSE(texto.contains("A/3-1")) << texto.toStdString();
    // Collapses line breaks and runs of spaces, so a label and its amount match as one phrase
    // however the PDF lays them out.
    QString plano = texto.simplified();
    EXPECT_TRUE(plano.contains("Efectos: 2")) << texto.toStdString();
    EXPECT_TRUE(plano.contains(QStringLiteral("TOTAL REMESA 200,50 €"))) << texto.toStdString();
}

// Outside remittance mode the remittance cannot be printed.
TEST_F(ImpresionCartera, TheRemittancePrintWaitsForRemittanceMode) {
    // The same button switches the mode on and off: disabled at first, enabled after one press,
    // disabled again after the second.
    auto v = abre();
    EXPECT_FALSE(v->boton("btnImprimirRemesa")->isEnabled());
    QTest::mouseClick(v->boton("btnCrearRemesa"), Qt::LeftButton);
    EXPECT_TRUE(v->boton("btnImprimirRemesa")->isEnabled());
    QTest::mouseClick(v->boton("btnCrearRemesa"), Qt::LeftButton);
    EXPECT_FALSE(v->boton("btnImprimirRemesa")->isEnabled());
}

}  // namespace
