// The order's documents through the real main window: files picked and
// dropped, phone photos, the signature, the webcam without a camera, the
// full-size photo, the device's history, and the names the files get.

#include "common/parameters.h"
#include "core/windows/drop_target.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/devices/camera.h"
#include "platform/devices/camera_view.h"
#include "platform/devices/support/phone_client.h"
#include "platform/os/settings_store.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "workshop/editing/history_page.h"
#include "workshop/editing/order_pages.h"
#include "workshop/main_window/main_window_fixture.h"
#include "workshop/repair_documents.h"
#include "workshop/tsat_attachments.h"
#include "workshop/windows/signature_pad.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using ui::MessageKind;
using ui::Result;
using workshop::AdjuntosTSAT;
using workshop::DocumentosOrden;
using workshop::TPaginasOrden;

// Exercises an order's documents end to end: a gesture on the main window or a request from a
// phone goes in, and the rows of REPARACIONES_DOC, the files in the documents folder and the
// messages shown are compared afterwards. The first tests need no window and check only the
// functions that work on names and bytes. The others share a fixture that inserts three orders
// before starting the window, moves to order 57 and swaps the file opener for a recorder. File
// pickers and the photo viewer are replaced through function members, and the signature pad is
// driven by a handler set up before the click that opens it.
QByteArray imagen(const char* formato, QColor color = Qt::blue) {
    QImage i(24, 16, QImage::Format_RGB32);
    i.fill(color);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    i.save(&b, formato);
    return bytes;
}

TEST(NombresDocumentos, ElNumeroDeUnaFotoSaleDeSuNombre) {
    // The number is read between "Rep_" and the next underscore, and text that is no number gives
    // 0. With no second underscore the expected value lacks the last digit: Rep_77 gives 7.
    const struct {
        const char* nombre;
        int numero;
    } casos[] = {{"Rep_4411_1.jpeg", 4411}, {"Rep_x_1.jpeg", 0}, {"Rep_77", 7}, {"Rep_12_", 12}, {"Rep__3.jpeg", 0}};
    for (const auto& c : casos) EXPECT_EQ(workshop::ExtraeNumeroReparacion(c.nombre), c.numero) << c.nombre;
}

TEST(NombresDocumentos, LaClaseDeFotoDelMovilPorSusPrimerosBytes) {
    EXPECT_EQ(workshop::ExtensionFotoMovil(imagen("PNG")), ".png");
    EXPECT_EQ(workshop::ExtensionFotoMovil(imagen("JPEG")), ".jpg");
    // A valid picture of another format also gets the empty extension, which stands for "not
    // accepted".
    EXPECT_EQ(workshop::ExtensionFotoMovil(imagen("BMP")), "");
    // The literal is split because a hex escape takes in the digits that follow it: "\xE0123456"
    // would be read as one number. Four bytes of JPEG start plus six digits make the ten.
    EXPECT_EQ(workshop::ExtensionFotoMovil(QByteArray("\xFF\xD8\xFF\xE0"
                                                      "123456",
                                                      10)),
              "")
        << "ten bytes are no photo";
}

TEST(NombresDocumentos, ElNombreDeUnaFilaSoloSeLeeDentroDeLaCarpeta) {
    EXPECT_EQ(workshop::RutaDocumento("/docs", "NR5701.pdf"), "/docs/NR5701.pdf");
    // Just the last part of the stored name counts, with backslashes as separators too, so a path
    // written on another computer still leads into this folder.
    EXPECT_EQ(workshop::RutaDocumento("/docs", "C:\\Taller\\DOCS\\NR5701.pdf"), "/docs/NR5701.pdf");
    EXPECT_EQ(workshop::RutaDocumento("/docs", "../../etc/passwd"), "/docs/passwd");
    // A name with no usable last part gives an empty path rather than the folder itself or its
    // parent.
    EXPECT_EQ(workshop::RutaDocumento("/docs", ".."), "");
    EXPECT_EQ(workshop::RutaDocumento("/docs", ""), "");
}

class AdjuntosTest : public test::VentanaPrincipalTest {
protected:
    void SetUp() override {
        VentanaPrincipalTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function only, so it has
        // to be asked about before going on without a window.
        if (IsSkipped() || HasFatalFailure()) return;
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, NOMBRE, SERIE, F_ENTRADA) "
            "VALUES (57, 1, 0, 'ANA', 'SN-1', CURRENT_DATE)");
        // The one order the history should list: delivered, and with the same SERIE as 57. The
        // next one is delivered as well but has another SERIE.
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, NOMBRE, SERIE, F_ENTRADA, F_ENTREGA, OPERARIO, AVERIA, "
            "F_MATERIALES) VALUES (31, 8, 0, 'ANA', 'SN-1', CURRENT_DATE - 400, CURRENT_DATE - 390, 'PEPE', "
            "'No enciende', 42.5)");
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, NOMBRE, SERIE, F_ENTRADA) "
            "VALUES (32, 8, 0, 'LUIS', 'OTRA', CURRENT_DATE - 300)");
        arranca();
        adj = AdjuntosTSAT::de(*sat_);
        ASSERT_NE(adj, nullptr);
        abiertos.clear();
        // The opener is reached through a reference and outlives the fixture. It captures this, so
        // TearDown has to replace it before the object goes.
        DocumentosOrden::abreFichero() = [this](const QString& f) {
            abiertos << f;
            return true;
        };
        ASSERT_TRUE(vaA(57));
        QDir().mkpath(carpetaDocumentos());
    }
    void TearDown() override {
        // From here on, opening a file does nothing and reports failure.
        DocumentosOrden::abreFichero() = [](const QString&) { return false; };
        VentanaPrincipalTest::TearDown();
    }
    // The rows of an order in ID order, each as "document|description"; a bar at the end means an
    // empty or null description, depending on how asString writes it.
    QStringList filas(int numero = 57) {
        QStringList r;
        db::Query q(conn(), "SELECT DOCUMENTO, DESCRIPCION FROM REPARACIONES_DOC WHERE NUMERO = :N ORDER BY ID");
        q.setParams({{"N", numero}});
        q.execute();
        while (q.next()) r << q.value(0).asString() + "|" + q.value(1).asString();
        return r;
    }
    // Sorted by name, not by arrival, so the order can differ from that of filas().
    QStringList enCarpeta() { return QDir(carpetaDocumentos()).entryList(QDir::Files, QDir::Name); }
    // A drag of `ficheros` from the desktop dropped on the window.
    void suelta(const QStringList& ficheros) {
        // Can live on the stack because sendEvent delivers both events before returning.
        QMimeData datos;
        QList<QUrl> urls;
        for (const QString& f : ficheros) urls << QUrl::fromLocalFile(f);
        datos.setUrls(urls);
        const QPoint p(40, 40);
        QDragEnterEvent entra(p, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sat_.get(), &entra);
        // Qt offers a drop only to a widget that accepted the drag. This ASSERT leaves the helper,
        // not the test that called it.
        ASSERT_TRUE(entra.isAccepted());
        QDropEvent suelta(QPointF(p), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sat_.get(), &suelta);
    }

    // Obtained from the window in SetUp and not deleted here.
    AdjuntosTSAT* adj = nullptr;
    QStringList abiertos;
};

TEST_F(AdjuntosTest, LosFicherosSoltadosSeNumeranSinPisarNadaSeVenEnDocsYSeAbren) {
    // A file with no row in the table: the numbering has to notice it in the folder, so the first
    // dropped file becomes 02.
    QFile viejo(QDir(carpetaDocumentos()).filePath("NR5701.pdf"));
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("de antes");
    viejo.close();
    // The missing file in the middle is reported and uses up no number: a.pdf becomes NR5702 and
    // b.pdf NR5703.
    suelta({fichero("a.pdf", "A"), tempPath("no-existe.pdf"), fichero("b.pdf", "B")});
    EXPECT_EQ(filas(), (QStringList{"NR5702.pdf|", "NR5703.pdf|"}));
    EXPECT_EQ(enCarpeta(), (QStringList{"NR5701.pdf", "NR5702.pdf", "NR5703.pdf"}));
    QFile a(QDir(carpetaDocumentos()).filePath("NR5702.pdf"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "A");
    QFile de(QDir(carpetaDocumentos()).filePath("NR5701.pdf"));
    ASSERT_TRUE(de.open(QIODevice::ReadOnly));
    EXPECT_EQ(de.readAll(), "de antes") << "never replaced";
    EXPECT_TRUE(msgs_->texts().join("|").contains("no-existe.pdf")) << msgs_->texts().join("|").toStdString();

    // On the "Docs." page, opened with a double click.
    sat_->paginas()->setCurrentIndex(TPaginasOrden::Docs);
    ui::DataGrid* g = adj->dbgDocumentosReparaciones;
    // The grid may fill after the page change, so events are processed until both rows are there,
    // for three seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->model()->rowCount() == 2; }, 3000));
    ASSERT_EQ(g->model()->columnCount(), 3);
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), "TIPO");
    EXPECT_FALSE(g->isColumnHidden(0));
    EXPECT_GT(g->columnWidth(0), 0);
    EXPECT_FALSE(g->horizontalHeader()->isSectionHidden(0))
        << g->columnWidth(0) << " " << g->horizontalHeader()->sectionViewportPosition(1);
    const QModelIndex segunda = g->model()->index(1, 2);
    g->setCurrentIndex(segunda);
    // Item views take mouse events on their viewport, and visualRect is given in its coordinates.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(segunda).center());
    EXPECT_EQ(abiertos, QStringList{QDir(carpetaDocumentos()).filePath("NR5703.pdf")})
        << msgs_->texts().join("|").toStdString() << g->visualRect(segunda).x() << " " << g->isVisible();
}

TEST_F(AdjuntosTest, ElMismoFicheroElegidoDosVecesTomaLosContadores001Y002) {
    const QString f = fichero("presupuesto.pdf");
    // Stands in for the file dialog, which would otherwise wait for a person.
    adj->eligeFicheros = [&](const QString&, const QString&) { return QStringList{f}; };
    sat_->paginas()->setCurrentIndex(TPaginasOrden::Docs);
    adj->sbBuscarDocumento->click();
    adj->sbBuscarDocumento->click();
    // A picked file keeps its own name after the order and a three-digit counter, and that full
    // name is also its description; a dropped one is renamed and has none.
    EXPECT_EQ(filas(), (QStringList{"NR57_001_presupuesto.pdf|NR57_001_presupuesto.pdf",
                                    "NR57_002_presupuesto.pdf|NR57_002_presupuesto.pdf"}));
}

TEST_F(AdjuntosTest, LasFotosDelMovilSeCuentanPorExtensionYLoQueNoEsFotoNoSeGuarda) {
    const QString png = fichero("IMG_1.png", imagen("PNG"));
    const QString jpg = fichero("IMG_2.jpg", imagen("JPEG"));
    const QString jpg2 = fichero("IMG_3.jpg", imagen("JPEG", Qt::green));
    // The name says .jpg but the content is text, so the extension alone must not be enough.
    const QString texto = fichero("nota.jpg", "esto no es una foto de nada");
    adj->eligeFicheros = [&](const QString&, const QString&) { return QStringList{png, texto, jpg, jpg2}; };
    sat_->paginas()->setCurrentIndex(TPaginasOrden::Docs);
    adj->sbFotosMovil->click();
    // Each extension has its own counter: the PNG and the first JPEG are both 01 and the second
    // JPEG is 02. The rejected text takes no number.
    EXPECT_EQ(filas(), (QStringList{"NR57_Foto01.png|", "NR57_Foto01.jpg|", "NR57_Foto02.jpg|"}));
    EXPECT_EQ(enCarpeta(), (QStringList{"NR57_Foto01.jpg", "NR57_Foto01.png", "NR57_Foto02.jpg"}));
    EXPECT_TRUE(msgs_->texts().join("|").contains(QStringLiteral("«nota.jpg» no es una foto JPEG ni PNG.")));
    QImage leida;
    ASSERT_TRUE(leida.load(QDir(carpetaDocumentos()).filePath("NR57_Foto02.jpg")));
    EXPECT_EQ(leida.size(), QSize(24, 16));
}

// A phone on the local network (loopback here) sends a photo: with the
// password it lands in the documents folder under the order's name with its
// row; a wrong password and a photo above the limit leave nothing.
TEST_F(AdjuntosTest, LasFotosDelMovilPorLaRedLocalLleganALaOrdenActual) {
    ASSERT_FALSE(adj->receptorFotos()->isListening()) << "off unless configured";
    // Port 0 lets the system choose a free one, which is read back from the receiver once it is
    // listening. The settings have to be written before it starts.
    os::writeSetting("FotosMovil/Direccion", "127.0.0.1:0");
    os::writeSetting("FotosMovil/Clave", "2468-taller");
    os::writeSetting("FotosMovil/TamanoMaximo", "2000");
    ASSERT_TRUE(adj->ArrancaReceptorFotos()) << msgs_->texts().join("|").toStdString();
    const quint16 puerto = adj->receptorFotos()->port();
    const QByteArray png = imagen("PNG");
    // Makes sure that the picture alone fits the limit, so the 413 below is due to the 2000 bytes
    // added to it.
    ASSERT_LT(png.size(), 2000);

    const test::PhoneAnswer mala = test::postPhoto(puerto, "1357", png);
    EXPECT_EQ(mala.status, 401);
    EXPECT_EQ(mala.text, "Clave incorrecta.");
    const test::PhoneAnswer grande = test::postPhoto(puerto, "2468-taller", png + QByteArray(2000, '\0'));
    EXPECT_EQ(grande.status, 413);
    // Checked before the good upload, while anything left by the two refused ones would still
    // stand out.
    EXPECT_TRUE(enCarpeta().isEmpty());
    EXPECT_TRUE(filas().isEmpty());

    const test::PhoneAnswer buena = test::postPhoto(puerto, "2468-taller", png);
    EXPECT_EQ(buena.status, 200);
    // The counter is still at 01, so the refused uploads used no number.
    EXPECT_EQ(buena.text, "Foto recibida: NR57_Foto01.png");
    EXPECT_EQ(enCarpeta(), QStringList{"NR57_Foto01.png"});
    EXPECT_EQ(filas(), QStringList{"NR57_Foto01.png|"});
    QFile guardada(QDir(carpetaDocumentos()).filePath("NR57_Foto01.png"));
    ASSERT_TRUE(guardada.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardada.readAll(), png);

    // The password is right and 40 bytes are well under the limit, so the content is the one
    // reason left to refuse it.
    const test::PhoneAnswer texto = test::postPhoto(puerto, "2468-taller", QByteArray(40, 'a'));
    EXPECT_EQ(texto.status, 415);
    EXPECT_EQ(filas().size(), 1);
    EXPECT_EQ(msgs_->count(), 0) << "the phone is told, not the window: " << msgs_->texts().join("|").toStdString();
}

TEST_F(AdjuntosTest, LaFirmaDibujadaSeGuardaComoMapaDeBitsUnaSolaFilaYSeBorraConSupr) {
    const QString fichero = QDir(carpetaDocumentos()).filePath("57_Firma.bmp");
    auto firma = [&](bool borra) {
        // Has to be set before the click, since it acts on the pad that the click opens.
        test::AlAbrir<workshop::TFFirma>([borra](workshop::TFFirma* f) {
            QWidget* l = f->Lienzo;
            QTest::mousePress(l, Qt::LeftButton, {}, QPoint(20, 20));
            // After a slanted start the stroke runs level at y = 60 from x = 30 to 200, the row of
            // pixels examined later.
            for (int x = 30; x <= 200; x += 10) QTest::mouseMove(l, QPoint(x, 60), 1);
            QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(200, 60));
            // Delete clears the pad before Return accepts it, so an empty drawing is what gets
            // saved.
            if (borra) QTest::keyClick(f, Qt::Key_Delete);
            QTest::keyClick(f, Qt::Key_Return);
        });
        adj->SpeedButton2->click();
    };
    firma(false);
    EXPECT_EQ(filas(), QStringList{"57_Firma.bmp|Firma del cliente"});
    QImage dibujada;
    ASSERT_TRUE(dibujada.load(fichero, "BMP"));
    int negros = 0;
    for (int x = 0; x < dibujada.width(); ++x) negros += dibujada.pixelColor(x, 60).lightness() < 100;
    // The level part is about 170 pixels long, so 100 dark ones leave a margin for how the line is
    // drawn.
    EXPECT_GT(negros, 100);

    // Signed again, after clearing the pad: an empty signature, the same row.
    firma(true);
    EXPECT_EQ(filas(), QStringList{"57_Firma.bmp|Firma del cliente"});
    QImage vacia;
    ASSERT_TRUE(vacia.load(fichero, "BMP"));
    // A step of 7 is enough, as a stroke left over from the first signature would span far more
    // than that.
    for (int x = 0; x < vacia.width(); x += 7) ASSERT_EQ(vacia.pixelColor(x, 60), QColor(Qt::white)) << x;

    // Escape leaves everything as it was.
    QFile::remove(fichero);
    // The file was removed just before, so finding it again would mean that Escape had saved.
    test::AlAbrir<workshop::TFFirma>([](workshop::TFFirma* f) { QTest::keyClick(f, Qt::Key_Escape); });
    adj->SpeedButton2->click();
    EXPECT_FALSE(QFile::exists(fichero));
}

TEST_F(AdjuntosTest, SinCamaraConectarYTomarFotoLoDicenYNoGuardanNada) {
    // A precondition: on a computer with a camera the test stops here.
    ASSERT_TRUE(devices::Camera::cameras().isEmpty()) << "this case is the computer without a camera";
    adj->sbFoto->click();
    EXPECT_EQ(sat_->paginas()->currentIndex(), int(TPaginasOrden::FiltroAvanzado));
    // The camera's view, made when its page is first shown, fills the panel.
    auto* vista = adj->pnlPantalla->findChild<devices::CameraView*>("Webcam");
    ASSERT_NE(vista, nullptr);
    EXPECT_TRUE(vista->isVisible());
    EXPECT_EQ(vista->size(), adj->pnlPantalla->size());
    // Cleared so that the list compared below holds just the messages of the two buttons, one
    // each.
    msgs_->clear();
    sat_->findChild<QPushButton*>("bConectar")->click();
    sat_->findChild<QPushButton*>("bTomarFoto")->click();
    EXPECT_EQ(msgs_->texts(), (QStringList{devices::kNoCamera, devices::kNoCamera}));
    EXPECT_TRUE(enCarpeta().isEmpty());
    EXPECT_TRUE(valor("SELECT FOTO_ENTRADA FROM REPARACIONES WHERE NUMERO = 57").isNull());
}

TEST_F(AdjuntosTest, LaFotoDeEntradaSeVeATamanoRealYUnaImagenRotaLoDice) {
    std::optional<QSize> visto;
    // The optional stays empty until the viewer is called, which tells "not opened" from any size.
    adj->verFoto = [&](const QString&, int ancho, int alto) { visto = QSize(ancho, alto); };
    QTest::mouseClick(adj->FotoEntrada, Qt::LeftButton);
    EXPECT_FALSE(visto) << "no photo of the order yet";
    QImage foto(64, 48, QImage::Format_RGB32);
    foto.fill(Qt::darkGreen);
    // Written straight into the folder under the order's number, with no row added; the next click
    // has to find it by its name.
    ASSERT_TRUE(foto.save(QDir(carpetaDocumentos()).filePath("57_Foto Webcam.jpg"), "JPEG"));
    QTest::mouseClick(adj->FotoEntrada, Qt::LeftButton);
    EXPECT_EQ(visto, QSize(64, 48));

    workshop::TFVerFoto v;
    // The file exists but its content is no picture, so the failure comes from decoding it and not
    // from a missing file.
    EXPECT_THROW(v.MuestraFoto(fichero("rota.jpg", "nada"), 10, 10), std::exception);
}

TEST_F(AdjuntosTest, ElHistorialListaLasReparacionesEntregadasDelMismoAparato) {
    TPaginasOrden* p = sat_->paginas();
    db::Dataset* q = DM->Dataset("qReparaciones");
    // The dataset belongs to the data module, not to the page, so its state can be watched from
    // outside as the page comes and goes.
    EXPECT_FALSE(q->isActive()) << "only while the page shows";
    p->setCurrentIndex(TPaginasOrden::Historial);
    ASSERT_NE(p->findChild<workshop::PaginaHistorial*>("PaginaHistorial"), nullptr);
    ASSERT_TRUE(q->isActive());
    auto* grid = p->findChild<ui::DataGrid*>("DBGrid2");
    // One row out of three orders: 57 is the current one and has no delivery date, and 32 is
    // another device.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() == 1; }, 3000));
    EXPECT_EQ(grid->datasetModel()->displayText(0, 0), "31");
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Reparada");
    EXPECT_EQ(p->findChild<QPlainTextEdit*>("HistAVERIA")->toPlainText(), "No enciende");
    // Only the start is compared, which leaves the decimal separator and the number of decimals
    // open.
    EXPECT_TRUE(p->findChild<QLineEdit*>("HistF_MATERIALES")->text().startsWith("42"));
    p->setCurrentIndex(TPaginasOrden::Resguardo);
    // Leaving the page closes the dataset again, the other half of the check made before showing
    // it.
    EXPECT_FALSE(q->isActive());
}

}  // namespace
