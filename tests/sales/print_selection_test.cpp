// The document windows' buttons that print a range of documents through
// the selection windows: each posts what is being edited first, then opens
// its selection window; a button whose window is not there stays disabled;
// the carrier note's labels open it on the note.

#include "sales_windows_fixture.h"

#include "core/registry/openers.h"
#include "datamodule/dm.h"
#include "sales/carrier_notes.h"
#include "sales/delivery_notes.h"
#include "sales/quotes.h"
#include "sales/registration.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The registry is shared by the whole test program, so it is emptied before registration and again
// afterwards; a test sees just what sales::RegistraVentanas puts there plus the slots it sets
// itself.
class ImprimirVarios : public test::SalesWindowTest {
protected:
    void SetUp() override {
        SalesWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        registry::entradas() = registry::Entradas{};
        sales::RegistraVentanas();
    }
    void TearDown() override {
        // The slots the tests set capture their local variables by reference. Those are gone once
        // the test body ends, so the slots must not outlive the test.
        registry::entradas() = registry::Entradas{};
        SalesWindowTest::TearDown();
    }
};

TEST_F(ImprimirVarios, EachButtonPostsThenOpensItsSelectionWindow) {
    struct Caso {
        const char* que;
        const char* alta;  // the document, number 5
        std::function<std::unique_ptr<sales::VentanaDocumento>(TDM&)> crea;
        const char* boton;
        // A reference into the registry itself: assigning through it changes what the windows find
        // there, even though the cases are const.
        std::function<int(QWidget*)>& slot;
        const char* columna;   // edited, not posted, before the click
        const char* guardado;  // what the database holds when the slot runs
    };
    registry::Entradas& e = registry::entradas();
    const Caso casos[] = {
        {"delivery note", "INSERT INTO CABECERAS_ALBARANES (ALBARAN, NOMBRE) VALUES (5, 'C')",
         [](TDM& dm) { return std::make_unique<sales::TFAlbaranesVentas>(dm); }, "btnImprimirTexto",
         e.TFSelAlbaranes.SeleccionaDocumento, "NOTAS", "SELECT NOTAS FROM CABECERAS_ALBARANES WHERE ALBARAN = 5"},
        {"quote", "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE) VALUES (5, 'C')",
         [](TDM& dm) { return std::make_unique<sales::TFPresupuestos>(dm); }, "btnImprimirVarios",
         e.TFSelPresupuestos.SeleccionaDocumento, "NOTAS", "SELECT NOTAS FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = 5"},
        {"carrier note", "INSERT INTO ALBARANES_SALIDA (NUMERO, AGENCIA, CERRADO) VALUES (5, 'SEUR', 'N')",
         [](TDM& dm) { return std::make_unique<sales::TFAlbaranesAgencia>(dm); }, "btnImprimirVarios",
         e.TFImpAlbaranesAgencias.SeleccionaDocumento, "EXPEDICION",
         "SELECT EXPEDICION FROM ALBARANES_SALIDA WHERE NUMERO = 5"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        exec(c.alta);
        // Not there: the button cannot be pressed.
        c.slot = nullptr;
        {
            // One window is made while the slot is empty and another after it is filled, so the
            // test doesn't depend on an open window noticing the change.
            auto v = c.crea(dm());
            ASSERT_NE(v->boton(c.boton), nullptr);
            EXPECT_FALSE(v->boton(c.boton)->isEnabled());
            v->reject();
        }
        QWidget* dueno = nullptr;
        QString visto;
        // Reads the database while the click is still being handled. A button that opened the
        // window first and posted later would leave the old value in visto and fail below.
        c.slot = [&](QWidget* propietario) {
            dueno = propietario;
            visto = scalar(c.guardado).asString();
            return 1;
        };
        auto v = c.crea(dm());
        muestra(v.get());
        ASSERT_FALSE(v->cabecera().isEmpty());
        v->cabecera().edit();
        // Leaves the record in edit with an unposted value; only the click is left to write it
        // before the slot reads it back.
        v->cabecera()[c.columna].setAsString("pendiente");
        ASSERT_TRUE(v->boton(c.boton)->isEnabled());
        QTest::mouseClick(v->boton(c.boton), Qt::LeftButton);
        EXPECT_EQ(dueno, v.get());
        EXPECT_EQ(visto, "pendiente");
        v->accept();
    }
}

TEST_F(ImprimirVarios, TheLabelsOpenTheSelectionOnTheNote) {
    exec("INSERT INTO ALBARANES_SALIDA (NUMERO, AGENCIA, CERRADO) VALUES (5, 'SEUR', 'N')");
    exec("INSERT INTO LINEAS_ALBARANES_SAL (ID, NUMERO, NOMBRE, BULTOS, DOCUMENTO) VALUES (1, 5, 'C', 2, 'A/1')");
    int numero = 0;
    qint64 etiquetas = 0;
    // The labels are counted inside the slot, not after the click, which proves the order. The
    // line of note 5 has BULTOS 2, so two rows are expected in ETIQUETAS by then.
    registry::entradas().TFImpAlbaranesAgencias.SeleccionaEtiqueta = [&](QWidget*, int n) {
        numero = n;
        etiquetas = count("SELECT COUNT(*) FROM ETIQUETAS WHERE NUMERO = 5");
        return 1;
    };
    sales::TFAlbaranesAgencia v(dm());
    muestra(&v);
    QTest::mouseClick(v.boton("btnEtiquetas"), Qt::LeftButton);
    EXPECT_EQ(numero, 5);
    EXPECT_EQ(etiquetas, 2) << "one label a parcel, made before the window opens";
    v.accept();
}

}  // namespace
