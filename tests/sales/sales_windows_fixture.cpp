/*
 * Builds the state the sales windows work on and gives the tests a user's hands. SetUp runs the
 * base first, because the connection, the data module and the messages come from it, then sets the
 * global parameters, writes the master rows and replaces the article lookup and the output
 * services. TearDown puts back the globals that would reach the next test. The typing helpers act
 * on whatever holds the focus, so a window has to be shown and active before they are used.
 */
#include "sales_windows_fixture.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/startup/support/startup_fixture.h"
#include "core/startup/restrictions.h"
#include "datamodule/dm.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/report/support/read_back.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace test {

void SalesWindowTest::SetUp() {
    DocumentosTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Parametros.FormaDePagoFactura = "CONTADO";
    Parametros.ClienteContado = "CLIENTE CONTADO";
    ModificarAlbaranes = true;
    msgs->acknowledgeNotices();
    ponFormasPago(conn(), {kContado});
    ponClientes(conn(), {{"C",
                          {{"RAZON_SOCIAL", "Cliente SL"},
                           {"CALLE", "Calle Mayor 1"},
                           {"EMAIL", "c@ejemplo.es"},
                           {"TIPO_IVA", "1"},
                           {"PLAZO1", 30},
                           {"PLAZO2", 60},
                           {"PLAZO3", 90}}},
                         {"CLIENTE CONTADO", {{"RAZON_SOCIAL", "Ventas al contado"}, {"TIPO_IVA", "1"}}}});
    ponArticulos(conn(), {{"A", articulo("Tornillo", 10), 10}, {"F", articulo("Frigorífico", 20, true, 0.5), 10}});
    ponSerie(conn(), "A", {}, {"FACTURA VENTAS"});
    // Stands in for the lookup window: it notes the text asked for and hands back articuloElegido.
    // While that is empty it returns false, as when nothing is chosen.
    dm().Hooks.LocalizaArticulo = [this](const QString&, const QString& valor, TArticuloElegido& elegido) {
        buscados << valor;
        elegido.Codigo = articuloElegido;
        return !articuloElegido.isEmpty();
    };
    output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
    s.conexion = &dmConn();
    s.abreFichero = [](const QString&) {};
    // Documents without an archive name of their own (carrier notes, labels).
    s.pideNombrePdf = [](const QString& carpeta) { return carpeta + "/documento.pdf"; };
    output::SalidaDocumentos::instancia().abrirPdfTrasExportar = false;
}

void SalesWindowTest::TearDown() {
    // The services hold a pointer to the data module's connection, so they are dropped before the
    // base tears down.
    output::SalidaDocumentos::instancia().servicios = output::Servicios{};
    ModificarAlbaranes = false;
    DocumentosTest::TearDown();
}

double SalesWindowTest::reservadas(const QString& a) {
    return num("SELECT COALESCE(UNIDADES_RESERVADAS, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", a}});
}

void SalesWindowTest::muestra(QWidget* v) {
    v->show();
    v->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(v));
}

void SalesWindowTest::teclea(QWidget* w, const QString& texto) {
    ASSERT_TRUE(w);
    w->setFocus(Qt::MouseFocusReason);
    // Selecting the old text makes the typing replace it: "12" typed over "5" leaves "12", not
    // "512".
    if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

void SalesWindowTest::pulsa(int key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
}

QString SalesWindowTest::ultimoPdf() { return pdfText(output::SalidaDocumentos::instancia().rutaPdf()); }

}  // namespace test
