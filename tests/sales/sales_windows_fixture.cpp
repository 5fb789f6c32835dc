#include "sales_windows_fixture.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/startup/support/startup_fixture.h"
#include "core/startup/restrictions.h"
#include "core/utils/regional.h"
#include "core/utils/wiring.h"
#include "datamodule/dm.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/dataset_model.h"
#include "platform/report/support/read_back.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace test {

void SalesWindowTest::SetUp() {
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    utils::conectaParametros();
    DMTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    utils::FormatoRegional f;
    f.decimalesMoneda = 2;
    utils::setFormatoRegional(f);
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.SerieVentas = "A";
    ParametrosUsuario.Almacen = "01";
    Parametros.TipoIVAFactura = "1";
    Parametros.FormaDePagoFactura = "CONTADO";
    Parametros.ClienteContado = "CLIENTE CONTADO";
    ModificarAlbaranes = true;
    ModificarFacturas = false;
    msgs.acknowledgeNotices();
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('CONTADO', 'N', 'N')");
    exec(
        "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CALLE, EMAIL, TIPO_IVA, PLAZO1, PLAZO2, PLAZO3) "
        "VALUES ('C', 'Cliente SL', 'Calle Mayor 1', 'c@ejemplo.es', '1', 30, 60, 90)");
    exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, TIPO_IVA) VALUES ('CLIENTE CONTADO', 'Ventas al contado', '1')");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, RECICLAJE) "
        "VALUES ('A', 'Tornillo', TRUE, '1', 10, 0)");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, RECICLAJE) "
        "VALUES ('F', 'Frigorífico', TRUE, '1', 20, 0.5)");
    for (const char* a : {"A", "F"})
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, 10)", {{"C", a}});
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'A', 1)");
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
    output::SalidaDocumentos::instancia().servicios = output::Servicios{};
    ModificarAlbaranes = false;
    DMTest::TearDown();
    qunsetenv("BRENVO_HOME");
}

double SalesWindowTest::stock(const QString& a) {
    return num("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :C", {{"C", a}});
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
    if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

void SalesWindowTest::pulsa(int key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
}

void SalesWindowTest::celda(ui::DataGrid* g, const QString& campo, const QString& texto) {
    g->setFocus();
    const int fila = g->currentIndex().row() < 0 ? 0 : g->currentIndex().row();
    g->setCurrentIndex(g->model()->index(fila, g->datasetModel()->columnOf(campo)));
    QTest::keyClicks(g, texto.left(1));
    QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
    pulsa(Qt::Key_Tab);
}

void SalesWindowTest::eligePdf(bool cancela) {
    AlAbrir<TFSelInformeFormato>([cancela](TFSelInformeFormato* sel) {
        if (cancela) return sel->reject();
        sel->boton(tsiPDF)->setChecked(true);
        for (TSalidaImpresion s : {tsiPantalla, tsiImpresora, tsiEMAIL, tsiExportacion})
            sel->boton(s)->setChecked(false);
        for (QToolButton* b : sel->botonesFormato())
            if (b->text() == "Standard") return b->click();
        sel->reject();
    });
}

QString SalesWindowTest::ultimoPdf() { return pdfText(output::SalidaDocumentos::instancia().rutaPdf()); }

}  // namespace test
