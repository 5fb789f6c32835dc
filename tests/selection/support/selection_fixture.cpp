/*
 * Gives a test a temporary program folder with the templates copied in, known parameters, and
 * output services that count and record instead of opening a viewer or printer. SetUp must point
 * BRENVO_HOME at the folder before the data module starts, and hooks the services once its
 * connection exists; TearDown undoes both. The other helpers write a template, answer the chooser
 * from a timer while the window waits on it, and type into an edit.
 */
#include "selection/support/selection_fixture.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/utils/regional.h"
#include "core/utils/wiring.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace test {

namespace {

void copiaPlantillas(const QString& de, const QString& a) {
    QDirIterator it(de, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The tail keeps its leading slash: with de "/src/F", the file "/src/F/Informes/X.fr3"
        // lands in a + "/Informes/X.fr3". So neither folder is passed with a closing slash.
        const QString destino = a + f.mid(de.size());
        QDir().mkpath(QFileInfo(destino).absolutePath());
        QFile::copy(f, destino);
    }
}

}  // namespace

void SeleccionTest::SetUp() {
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    utils::conectaParametros();
    DMTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    utils::FormatoRegional f;
    f.decimalesMoneda = 2;
    utils::setFormatoRegional(f);
    // Parameters are globals shared by the tests of the process, so values left by an earlier test
    // are replaced with defaults here.
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.Usuario = "ADMIN";
    copiaPlantillas(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/resources/Formatos Impresión",
                    programa() + "Formatos Impresión");

    output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
    s.conexion = &dmConn();
    s.abreFichero = [](const QString&) {};
    // The lambdas capture this and sit in a process-wide object, so they must not outlive the
    // fixture; TearDown replaces that object.
    s.vistaPrevia = [this](const report::PreparedReport& r) {
        ++vistas;
        textosVista.clear();
        for (const report::RenderPage& p : r.pages)
            for (const report::RenderItem& it : p.items) textosVista << r.text(it);
        if (alPreparar) alPreparar();
    };
    s.imprime = [this](const report::PreparedReport&) { ++impresos; };
}

void SeleccionTest::TearDown() {
    output::SalidaDocumentos::instancia() = output::SalidaDocumentos();
    DMTest::TearDown();
    qunsetenv("BRENVO_HOME");
}

void SeleccionTest::escribeFormato(const QString& carpeta, const QString& nombre, const QString& sql,
                                   const QStringList& campos) {
    QString detalle;
    double x = 0;
    for (const QString& c : campos) {
        // Fields stand side by side in columns 40 wide, at left 0, 40, 80 and so on.
        detalle +=
            QString("    <text left=\"%1\" top=\"0\" width=\"40\" height=\"5\">[qMain.%2]</text>\n").arg(x).arg(c);
        x += 40;
    }
    // The three-argument arg() substitutes in one pass, so a "%1" inside the SQL stays as written.
    // CDATA lets the SQL hold "<" and "&", but not "]]>".
    const QString xml = QString(
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"%1\" version=\"1\">\n"
                            "  <page size=\"A4\"/>\n  <query name=\"qMain\"><sql><![CDATA[%2]]></sql></query>\n"
                            "  <dataset name=\"Seleccion\"/>\n"
                            "  <title height=\"6\"><text left=\"0\" top=\"0\" width=\"190\" height=\"5\">"
                            "Filtro: [Seleccion.FILTRO]</text></title>\n"
                            "  <detail dataset=\"qMain\" height=\"5\">\n%3  </detail>\n"
                            "  <summary height=\"6\"><text left=\"0\" top=\"0\" width=\"80\" height=\"5\">"
                            "Total: [COUNT()]</text></summary>\n</report>\n")
                            .arg(nombre, sql, detalle);
    const QString dir = programa() + "Formatos Impresión/Informes/" + carpeta;
    QDir().mkpath(dir);
    QFile file(dir + "/" + nombre + ".fr3");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
}

void SeleccionTest::respondeSelector(TFSelInformeFormato& sel, const QString& formato, TSalidasImpresion salidas,
                                     int exportacion) {
    TFSelInformeFormato* s = &sel;
    auto intento = std::make_shared<std::function<void(int)>>();
    *intento = [s, formato, salidas, exportacion, intento](int quedan) {
        // The chooser may not be open yet, so the step tries again every 10 ms. When the tries run
        // out it gives up without a failure of its own, and the caller notices by the missing
        // output.
        if (!s->isVisible()) {
            if (quedan > 0) QTimer::singleShot(10, s, [intento, quedan] { (*intento)(quedan - 1); });
            return;
        }
        if (formato.isEmpty()) {
            s->reject();
            return;
        }
        // Buttons not asked for are switched off too, so outputs left on by an earlier run do not
        // carry over. The format button is clicked last, once outputs and export format are set.
        for (TSalidaImpresion o : {tsiPantalla, tsiImpresora, tsiPDF, tsiEMAIL, tsiExportacion})
            s->boton(o)->setChecked(salidas.contiene(o));
        s->setFormatoExportacion(exportacion);
        if (QCheckBox* mostrar = s->findChild<QCheckBox*>()) mostrar->setChecked(false);
        for (QToolButton* b : s->botonesFormato())
            if (b->text() == formato) {
                b->click();
                return;
            }
        ADD_FAILURE() << "el selector no ofrece el formato " << formato.toStdString();
        // Closes the chooser after the failure is recorded, so that the test does not hang on an
        // open window.
        s->reject();
    };
    QTimer::singleShot(0, s, [intento] { (*intento)(300); });
}

void SeleccionTest::teclea(QWidget* w, const QString& texto) {
    QLineEdit* e = qobject_cast<QLineEdit*>(w);
    // Date pickers and other composite widgets hold their line edit as a child.
    if (!e) e = w->findChild<QLineEdit*>();
    ASSERT_NE(e, nullptr);
    e->setFocus();
    QApplication::processEvents();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
    // Leaving the edit fires its focus-out handling, which the window may need before it takes the
    // value.
    e->clearFocus();
    QApplication::processEvents();
}

}  // namespace test
