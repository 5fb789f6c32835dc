// The carrier shipping notes: documents sent with a carrier gather on its
// one open note (a parcel more for a customer already on it), a closed
// note makes the next document start another, Muestra finds the note of a
// document, and the labels, one per parcel, are made once however often
// they are printed; the delivery-note window's "Albarán Agencia".

#include "sales_windows_fixture.h"

#include "core/output/document_output.h"
#include "core/registry/openers.h"
#include "core/startup/support/startup_fixture.h"
#include "datamodule/dm.h"
#include "platform/ui/bound_editors.h"
#include "sales/carrier_notes.h"
#include "sales/delivery_notes.h"
#include "sales/registration.h"
#include "core/output/support/template_chooser.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using sales::TFAlbaranesAgencia;

class AlbaranesAgencia : public test::SalesWindowTest {
protected:
    void SetUp() override {
        SalesWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO AGENCIAS (AGENCIA) VALUES ('SEUR')");
        exec(
            "INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, CALLE, CIUDAD) VALUES ('C', '01', 'Puerto 7', 'Cádiz')");
        registry::entradas() = registry::Entradas{};
        sales::RegistraVentanas();
    }
    void TearDown() override {
        registry::entradas() = registry::Entradas{};
        SalesWindowTest::TearDown();
    }
    int envio(const QString& nombre, const QString& documento, const QString& codigo = {}) {
        return registry::entradas().TFAlbaranesAgencia.Envio(nullptr, "SEUR", nombre, documento, codigo);
    }
};

TEST_F(AlbaranesAgencia, DocumentsSentWithACarrierGatherOnItsOpenNote) {
    const QString yaHay = "Ya hay un paquete para este cliente.";
    for (const char* d : {"A/1", "F/7", "R/9"}) EXPECT_EQ(envio("C", d, "01"), 0);
    EXPECT_EQ(msgs->texts(), (QStringList{yaHay, yaHay}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALBARANES_SALIDA WHERE NUMERO = 1 AND AGENCIA = 'SEUR' AND CERRADO = 'N' "
                    "AND BULTOS = 3"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_SAL WHERE NUMERO = 1 AND NOMBRE = 'C' AND BULTOS = 3 "
                    "AND DOCUMENTO = 'A/1'"),
              1)
        << "one line per customer, with the first document";
    envio("CLIENTE CONTADO", "A/2");
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_SAL WHERE NUMERO = 1 AND CODIGO_ENVIO = '00'"), 1)
        << "a parcel without address code goes to the main address";
    EXPECT_EQ(count("SELECT BULTOS FROM ALBARANES_SALIDA WHERE NUMERO = 1"), 4);

    exec("UPDATE ALBARANES_SALIDA SET CERRADO = 'S' WHERE NUMERO = 1");
    envio("C", "A/3");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALBARANES_SALIDA WHERE NUMERO = 2 AND CERRADO = 'N' AND BULTOS = 1"), 1)
        << "a closed note takes no more parcels";
    EXPECT_TRUE(dm().DatabaseMAESTROS.defaultTransaction().isActive() == false);

    // Muestra: the note of the document, or the last one with a notice.
    struct Caso {
        const char* documento;
        int nota;
        bool aviso;
    };
    // Only the first document of a customer names its line.
    const Caso casos[] = {{"A/1", 1, false}, {"A/3", 2, false}, {"F/7", 2, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.documento);
        msgs->clear();
        int mostrada = 0;
        test::AlAbrir<TFAlbaranesAgencia>([&](TFAlbaranesAgencia* v) {
            mostrada = int(v->cabecera()["NUMERO"].asInt());
            v->accept();
        });
        registry::entradas().TFAlbaranesAgencia.Muestra(nullptr, c.documento);
        EXPECT_EQ(mostrada, c.nota);
        EXPECT_EQ(msgs->texts().contains(QStringLiteral("No se encuentra el Albarán de Agencia.")), c.aviso);
    }
}

// A document with no carrier chosen makes no note: there is no carrier to
// hand the parcel to.
TEST_F(AlbaranesAgencia, ADocumentWithoutCarrierMakesNoNote) {
    EXPECT_NE(registry::entradas().TFAlbaranesAgencia.Envio(nullptr, "", "C", "R/1", "01"), 0);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("El documento no tiene agencia de transporte: elíjala antes "
                                                        "de enviar el paquete.")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALBARANES_SALIDA"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_SAL"), 0);
}

// One label per parcel (none for a line of 0); made twice, they are not
// doubled; printed with the shipped templates, the note too.
TEST_F(AlbaranesAgencia, LabelsOnePerParcelMadeOnce) {
    for (int i = 0; i < 3; ++i) envio("C", "A/1", "01");
    envio("CLIENTE CONTADO", "A/2");
    exec("UPDATE LINEAS_ALBARANES_SAL SET BULTOS = 0 WHERE NOMBRE = 'CLIENTE CONTADO'");
    TFAlbaranesAgencia v(dm());
    muestra(&v);
    ASSERT_EQ(v.cabecera()["NUMERO"].asInt(), 1);
    EXPECT_EQ(v.GeneraEtiquetas(), 3);
    // A delivery note printed before: its archived PDF is not written over.
    output::SalidaDocumentos::instancia().archivoPdf = "VEN_ALB_9.PDF";
    test::eligePdf();
    QTest::mouseClick(v.boton("btnEtiquetas"), Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ETIQUETAS WHERE NUMERO = 1"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ETIQUETAS WHERE NUMERO = 1 AND TOTALBULTOS = 3 AND CALLE = 'Puerto 7' "
                    "AND RAZON_SOCIAL = 'Cliente SL'"),
              3);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT BULTO) FROM ETIQUETAS WHERE NUMERO = 1"), 3);
    EXPECT_EQ(output::SalidaDocumentos::instancia().archivoPdf, "documento.pdf");
    const QString etiquetas = ultimoPdf();
    for (const char* e : {"Bulto 1/3", "Bulto 2/3", "Bulto 3/3", "Puerto 7"})
        EXPECT_TRUE(etiquetas.contains(QString::fromUtf8(e))) << e << "\n" << etiquetas.toStdString();
    EXPECT_EQ(etiquetas.count("Bulto "), 3);

    output::SalidaDocumentos::instancia().archivoPdf = "VEN_ALB_9.PDF";
    test::eligePdf();
    QTest::mouseClick(v.boton("btnImprimir"), Qt::LeftButton);
    EXPECT_EQ(output::SalidaDocumentos::instancia().archivoPdf, "documento.pdf");
    const QString nota = ultimoPdf();
    for (const char* e : {"ALBARÁN DE AGENCIA", "SEUR", "A/1", "CLIENTE CONTADO"})
        EXPECT_TRUE(nota.contains(QString::fromUtf8(e))) << e << "\n" << nota.toStdString();
    v.accept();
}

// "Albarán Agencia" of a delivery note sends it with the note's carrier.
TEST_F(AlbaranesAgencia, ADeliveryNoteIsSentWithItsCarrier) {
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, NOMBRE, AGENCIA, CODIGO_ENVIO) VALUES (5, 'C', 'SEUR', '01')");
    sales::TFAlbaranesVentas a(dm());
    muestra(&a);
    ASSERT_EQ(a.cabecera()["ALBARAN"].asInt(), 5);
    ASSERT_TRUE(a.boton("btnAlbaranAgencia")->isEnabled());
    QTest::mouseClick(a.boton("btnAlbaranAgencia"), Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_SAL WHERE NOMBRE = 'C' AND DOCUMENTO = 'A/5' "
                    "AND CODIGO_ENVIO = '01'"),
              1);
    a.accept();
}

}  // namespace
