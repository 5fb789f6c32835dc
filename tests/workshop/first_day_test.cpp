// A new workshop's first day through the real main window, on a database
// at the current version with nothing set up and a program folder holding
// only the connection settings: a device taken in with "Aviso", its dates
// typed where the focus lands, saved with "Grabar", found current in the
// list, and its receipt printed to PDF from the shipped templates; Qt's
// own texts in Spanish.

#include "core/output/document_output.h"
#include "core/output/support/template_chooser.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/translation.h"
#include "workshop/repair_panel.h"
#include "workshop/tsat.h"
#include "workshop/windows/registration.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// With BRENVO_CAPTURAS set (a run under xvfb-run on the xcb platform),
// the screen at each step of the walk goes there as a picture.
void captura(const QString& paso) {
    const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
    if (carpeta.isEmpty()) return;
    QTest::qWait(200);
    QDir().mkpath(carpeta);
    QGuiApplication::primaryScreen()->grabWindow(0).save(carpeta + "/" + paso + ".png");
}

// Types a text key by key, letters with accents too (QTest::keyClicks takes ASCII only).
void tecleaTexto(QWidget* w, const QString& texto) {
    for (const QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// The text of a PDF as pdftotext reads it.
QString textoPdf(const QString& fichero) {
    QProcess p;
    p.start("pdftotext", {"-layout", fichero, "-"});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrimerDiaTest : public test::ArranqueTest {
protected:
    void SetUp() override {
        ArranqueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        concedeTablasPlanificador();
        ASSERT_TRUE(ui::installSpanishTranslation());
    }
    void TearDown() override {
        sat_.reset();
        output::SalidaDocumentos::instancia() = output::SalidaDocumentos();
        ArranqueTest::TearDown();
    }

    void arrancaSAT() {
        // The workshop's windows, as the program's start registers them.
        workshop::RegistraVentanas();
        sat_ = std::make_unique<TSAT>();
        ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, usuario_, "secreta"))), int(ResultadoArranque::Completo))
            << msgs_->texts().join("|").toStdString();
        sat_->setGeometry(0, 0, 1366, 768);
        sat_->show();
        sat_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sat_.get()));
    }
    ui::DbDateEdit* fecha(const QString& campo) const { return sat_->findChild<ui::DbDateEdit*>(campo); }
    QToolButton* boton(const QString& nombre) const { return sat_->findChild<QToolButton*>(nombre); }
    // Types into the editor of a field as the user does: a click into it, the text, Tab.
    void teclea(const QString& campo, const QString& texto) {
        auto* w = sat_->findChild<QWidget*>(campo);
        ASSERT_TRUE(w) << campo.toStdString();
        QWidget* editor = w->focusProxy() ? w->focusProxy() : w;
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(6, editor->height() / 2));
        tecleaTexto(QApplication::focusWidget(), texto);
    }

    std::unique_ptr<TSAT> sat_;
};

TEST_F(PrimerDiaTest, ADeviceTakenInIsInTheListAndItsReceiptPrints) {
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    ASSERT_TRUE(DM->QRep->isActive());
    EXPECT_TRUE(DM->QRep->isEmpty());
    // The company has no name yet: the status bar says where its data goes.
    EXPECT_TRUE(sat_->statusBar()->currentMessage().contains(QStringLiteral("Configuración > Cabeceras Empresas")))
        << sat_->statusBar()->currentMessage().toStdString();
    captura("1-inicio");

    // "Aviso": a new order, the focus in the expected date.
    QToolButton* aviso = boton("bbAviso");
    ASSERT_TRUE(aviso);
    QTest::mouseClick(aviso, Qt::LeftButton);
    db::Dataset& rep = *DM->TReparaciones;
    ASSERT_EQ(rep.state(), db::DatasetState::Insert) << msgs_->texts().join("|").toStdString();
    const int numero = int(rep["NUMERO"].asInt());
    ASSERT_GT(numero, 0);
    const QDate hoy = QDate::currentDate();
    EXPECT_EQ(rep["F_ENTRADA"].asDate(), hoy) << "a new database fills the entry date";
    EXPECT_EQ(rep["PROCESO"].asInt(), 1) << "a new database starts orders in \"Resguardo\"";

    // Every date of the receipt page, typed right after the focus lands in it.
    enum class Entrada { TrasAviso, Tab, Clic };
    struct Caso {
        const char* campo;
        Entrada entrada;
        QDate fecha;
    };
    const Caso casos[] = {
        {"F_PREVISTA", Entrada::TrasAviso, hoy.addDays(7)},
        {"FECHA_COMPRA", Entrada::Clic, hoy.addYears(-1)},
        {"F_AVISO", Entrada::Tab, hoy.addDays(-1)},
        {"F_ENTRADA", Entrada::Tab, hoy.addDays(-1)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        ui::DbDateEdit* f = fecha(c.campo);
        ASSERT_TRUE(f);
        QLineEdit* e = f->lineEdit();
        switch (c.entrada) {
        case Entrada::TrasAviso: break;
        case Entrada::Tab: e->setFocus(Qt::TabFocusReason); break;
        case Entrada::Clic: QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 4, e->height() / 2)); break;
        }
        ASSERT_EQ(QApplication::focusWidget(), e);
        // The user's date format gives the mask: years of two or four digits.
        const bool corta = e->displayText().size() == 8;
        QTest::keyClicks(e, c.fecha.toString(corta ? "ddMMyy" : "ddMMyyyy"));
        EXPECT_EQ(e->text(), c.fecha.toString(corta ? "dd/MM/yy" : "dd/MM/yyyy"));
    }
    teclea("NOMBRE", QStringLiteral("Lucía Fernández"));
    teclea("TELEFONO1", "600111222");
    teclea("SERIE", "SN-99812");
    auto* averia = sat_->findChild<QPlainTextEdit*>("AVERIA");
    ASSERT_TRUE(averia);
    averia->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(averia, "No enciende");
    captura("2-aviso-tecleado");

    // "Grabar": the new order is in the list, and current.
    msgs_->acknowledgeNotices();
    msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea crear una ficha para este cliente?"),
                  ui::Result::Ok);  // her customer card, made from the order
    QTest::mouseClick(boton("sbGrabar"), Qt::LeftButton);
    ASSERT_FALSE(rep.isEditing()) << msgs_->texts().join("|").toStdString();
    for (const Caso& c : casos) EXPECT_EQ(rep[c.campo].asDate(), c.fecha) << c.campo;
    db::QueryDataset& lista = *DM->QRep;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lista.isActive() && !lista.isEmpty() && lista["NUMERO"].asInt() == numero; }, 5000));
    EXPECT_EQ(rep["NUMERO"].asInt(), numero);
    ui::DataGrid* grid = sat_->lista()->DBGrid1();
    const int colNumero = grid->datasetModel()->columnOf("NUMERO");
    ASSERT_GE(colNumero, 0);
    EXPECT_EQ(grid->currentIndex().siblingAtColumn(colNumero).data().toInt(), numero);
    EXPECT_FALSE(sat_->statusBar()->currentMessage().contains("filtros"));
    captura("3-grabada-en-la-lista");

    // The receipt on a program folder without templates: the shipped ones.
    const QString formatos = env_->programDir() + QStringLiteral("/Formatos Impresión");
    ASSERT_FALSE(QFileInfo::exists(formatos));
    sat_->PageControl1->setCurrentIndex(sat_->PageControl1->indexOf(sat_->findChild<QWidget*>("TabSheetResguardo")));
    QStringList ofrecidos;
    test::AlAbrir<TFSelInformeFormato>([&](TFSelInformeFormato* sel) {
        captura("4-eleccion-de-formato");
        for (QToolButton* b : sel->botonesFormato()) ofrecidos << b->text();
        test::soloPdf(sel);
        if (!sel->botonesFormato().isEmpty()) sel->botonesFormato().first()->click();
        else sel->reject();
    });
    msgs_->clear();
    msgs_->acknowledgeNotices();
    output::SalidaDocumentos::instancia().servicios.abreFichero = [](const QString&) {};
    QTest::mouseClick(boton("sbImprimirGrafico"), Qt::LeftButton);
    EXPECT_EQ(ofrecidos, QStringList{"Standard"});
    const QString pdf = output::SalidaDocumentos::instancia().rutaPdf();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString() << " " << msgs_->texts().join("|").toStdString();
    const QString texto = textoPdf(pdf);
    for (const QString& e : {QStringLiteral("RESGUARDO DE DEPÓSITO"), QStringLiteral("Nº %1").arg(numero),
                             QStringLiteral("Lucía Fernández"), QString("SN-99812"), QString("No enciende"),
                             "Entrada: " + hoy.addDays(-1).toString("dd/MM/yyyy")})
        EXPECT_TRUE(texto.contains(e)) << e.toStdString() << "\n" << texto.toStdString();
    // The company has no data yet: its header prints no bare labels.
    EXPECT_FALSE(texto.contains("Tel.:")) << texto.toStdString();
    EXPECT_TRUE(QFileInfo::exists(formatos + "/Documentos/Reparaciones/Resguardos/Standard.fr3"));

    // The company's data, where the status bar said: the next receipt is headed by it.
    test::AlAbrir<QDialog>([&](QDialog* d) {
        captura("7-cabeceras-empresas");
        auto* empresa = d->findChild<QLineEdit*>("DBEditEMPRESA");
        auto* nif = d->findChild<QLineEdit*>("DBEditNIF");
        if (!empresa || !nif) return d->reject();
        for (auto [e, t] :
             {std::pair{empresa, QStringLiteral("Servicio Técnico Brenvo")}, std::pair{nif, QString("B12345678")}}) {
            QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(4, e->height() / 2));
            tecleaTexto(e, t);
        }
        if (auto* salir = d->findChild<QPushButton*>("bSalir")) salir->click();
    });
    ASSERT_TRUE(registry::FabricaVentanas::Abre("TFCabecerasEmpresas", sat_.get()));
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT EMPRESA || ' ' || NIF FROM DATOS_EMPRESA").asString(),
              QStringLiteral("Servicio Técnico Brenvo B12345678"));
    EXPECT_TRUE(sat_->statusBar()->currentMessage().isEmpty()) << "the reminder is over";
    test::eligePdf(QString());  // the first offered
    msgs_->allowUnused();
    msgs_->reply(ui::Result::No);  // the process advance offered after printing, if it is
    QTest::mouseClick(boton("sbImprimirGrafico"), Qt::LeftButton);
    const QString conEmpresa = textoPdf(output::SalidaDocumentos::instancia().rutaPdf());
    EXPECT_TRUE(conEmpresa.contains(QStringLiteral("Servicio Técnico Brenvo"))) << conEmpresa.toStdString();
    EXPECT_TRUE(conEmpresa.contains("NIF: B12345678")) << conEmpresa.toStdString();
    EXPECT_FALSE(conEmpresa.contains("Tel.:")) << "no phone: no label";

    // Qt's own texts: an edit's context menu in Spanish.
    auto* serie = sat_->findChild<QLineEdit*>("SERIE");
    ASSERT_TRUE(serie);
    std::unique_ptr<QMenu> menu(serie->createStandardContextMenu());
    QStringList textos;
    for (QAction* a : menu->actions()) textos << a->text().section('\t', 0, 0);
    EXPECT_TRUE(textos.contains("&Copiar")) << textos.join(", ").toStdString();
    if (!qEnvironmentVariableIsEmpty("BRENVO_CAPTURAS")) {
        QProcess::execute("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf,
                                       qEnvironmentVariable("BRENVO_CAPTURAS") + "/5-resguardo-pdf"});
        menu->popup(serie->mapToGlobal(QPoint(10, serie->height())));
        captura("6-menu-contextual");
        menu->close();
    }
}

// An order that the list's filters leave out after its save is announced
// once in the status bar instead of vanishing without a word.
TEST_F(PrimerDiaTest, AnOrderTheFiltersHideIsAnnounced) {
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>())
        if (b->property("tag").toInt() == 1) b->setChecked(false);  // "Resguardo" up
    sat_->SBFiltrosClick();
    QTest::mouseClick(boton("bbAviso"), Qt::LeftButton);
    db::Dataset& rep = *DM->TReparaciones;
    ASSERT_EQ(rep.state(), db::DatasetState::Insert);
    const int numero = int(rep["NUMERO"].asInt());
    msgs_->acknowledgeNotices();
    QTest::mouseClick(boton("sbGrabar"), Qt::LeftButton);
    ASSERT_FALSE(rep.isEditing()) << msgs_->texts().join("|").toStdString();
    const QString aviso =
        QStringLiteral("La reparación %1 está grabada, pero los filtros de la lista no la muestran.").arg(numero);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sat_->statusBar()->currentMessage() == aviso; }, 5000))
        << sat_->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N", {{"N", numero}}).asInt(),
              1);
}

}  // namespace
