// Files dropped on a window, copies that never overwrite a stored document,
// and the webcam on a computer without a camera.

#include "core/utils/error.h"
#include "core/windows/drop_target.h"
#include "core/windows/webcam.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

namespace {

// Both the window that receives the events and the handler that is asked about them. Each call is
// recorded before the flags can make it throw, so a failing call still leaves its paths in the
// lists.
class Receptor : public QWidget, public IDragDrop {
public:
    bool DropAllowed(const QStringList& paths) override {
        preguntas << paths;
        if (fallaAlPreguntar) throw std::runtime_error("fallo");
        return permite;
    }
    void Drop(const QStringList& paths) override {
        entregas << paths;
        if (fallaAlSoltar) throw utils::Error("No se puede adjuntar el fichero.");
    }
    QList<QStringList> preguntas, entregas;
    bool permite = true, fallaAlPreguntar = false, fallaAlSoltar = false;
};

class DropTest : public ::testing::Test {
protected:
    QString fichero(const QString& nombre, const QByteArray& contenido) {
        const QString ruta = dir.filePath(nombre);
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(contenido);
        return ruta;
    }
    // The caller owns the returned object; arrastra takes it over and deletes it.
    static QMimeData* ficheros(const QStringList& rutas) {
        auto* m = new QMimeData;
        QList<QUrl> urls;
        for (const auto& r : rutas) urls << QUrl::fromLocalFile(r);
        m->setUrls(urls);
        return m;
    }
    // Sends enter and (when it was accepted) drop; true when the drag was accepted.
    bool arrastra(QWidget& w, QMimeData* datos) {
        // The events only point to the data, so the guard keeps it alive until both have been
        // handled, and frees it on the early return too.
        std::unique_ptr<QMimeData> guarda(datos);
        QDragEnterEvent entra(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, datos, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &entra);
        if (!entra.isAccepted()) return false;
        // The drag offers copy and move. The target must settle on copy, because after a move the
        // source may remove its own files.
        EXPECT_EQ(entra.dropAction(), Qt::CopyAction);
        QDropEvent suelta(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, datos, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &suelta);
        return true;
    }

    QTemporaryDir dir;
    Receptor w;
    test::ScriptedMessages msgs;
};

TEST_F(DropTest, SeveralFilesComeInOneDropInTheirOrder) {
    TDropTarget destino(&w, &w);
    EXPECT_TRUE(w.acceptDrops());
    // The names are deliberately out of alphabetical order, so a target that sorted them would
    // fail. One question and one delivery must carry the whole list.
    const QStringList rutas{fichero("c.pdf", "c"), fichero("a.jpg", "a"), fichero("b.txt", "b")};
    EXPECT_TRUE(arrastra(w, ficheros(rutas)));
    ASSERT_EQ(w.entregas.size(), 1);
    EXPECT_EQ(w.entregas[0], rutas);
    EXPECT_EQ(w.preguntas, QList<QStringList>{rutas});

    EXPECT_TRUE(arrastra(w, ficheros({rutas[0]})));
    EXPECT_EQ(w.entregas.last(), QStringList{rutas[0]});
}

TEST_F(DropTest, DragsThatAreRefused) {
    TDropTarget destino(&w, &w);
    auto* texto = new QMimeData;
    texto->setText("no es un fichero");
    EXPECT_FALSE(arrastra(w, texto));
    EXPECT_TRUE(w.preguntas.isEmpty());  // nothing to ask about

    // It does carry a URL, but not one of a local file, so there is no path to hand over.
    auto* web = new QMimeData;
    web->setUrls({QUrl("https://example.org/a.pdf")});
    EXPECT_FALSE(arrastra(w, web));

    w.permite = false;
    EXPECT_FALSE(arrastra(w, ficheros({fichero("a.pdf", "a")})));
    w.permite = true;
    // The handler now throws while it is being asked. That has to count as a refusal and must not
    // escape through Qt's event delivery, which does not support exceptions.
    w.fallaAlPreguntar = true;
    EXPECT_FALSE(arrastra(w, ficheros({fichero("a.pdf", "a")})));
    EXPECT_TRUE(w.entregas.isEmpty());
    EXPECT_EQ(msgs.count(), 0);  // refused without a word
}

TEST_F(DropTest, AFailureTakingTheFilesIsShown) {
    TDropTarget destino(&w, &w);
    w.fallaAlSoltar = true;
    msgs.expect(ui::MessageKind::Error, "No se puede adjuntar el fichero.", ui::Result::Ok);
    // The drag itself was accepted, so the result is true; the error comes later, in the drop,
    // where the target catches it and shows its text.
    EXPECT_TRUE(arrastra(w, ficheros({fichero("a.pdf", "a")})));
}

TEST_F(DropTest, FreeingTheTargetStopsTheDrops) {
    { TDropTarget destino(&w, &w); }
    // The window outlives its target here. The destructor has to switch drops off and stop
    // handling the events, since the later drag must not reach the handler.
    EXPECT_FALSE(w.acceptDrops());
    EXPECT_FALSE(arrastra(w, ficheros({fichero("a.pdf", "a")})));
    EXPECT_TRUE(w.preguntas.isEmpty());
}

TEST_F(DropTest, CopiesNeverOverwriteAStoredDocument) {
    const QString docs = dir.filePath("DOCS");
    QDir().mkpath(docs);
    QFile viejo(docs + "/informe.pdf");
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("viejo");
    viejo.close();
    const QString nuevo = fichero("informe.pdf", "nuevo");

    // The counter starts at 2 and goes before the extension; the second copy finds (2) taken and
    // moves on to (3). The result is the bare name used, not a path, so callers can store it.
    EXPECT_EQ(CopiaSinSobrescribir(nuevo, docs), "informe (2).pdf");
    EXPECT_EQ(CopiaSinSobrescribir(nuevo, docs), "informe (3).pdf");
    EXPECT_EQ(CopiaSinSobrescribir(nuevo, docs, "NR5701.pdf"), "NR5701.pdf");
    auto lee = [&](const QString& n) {
        QFile f(docs + "/" + n);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    EXPECT_EQ(lee("informe.pdf"), "viejo");
    EXPECT_EQ(lee("informe (2).pdf"), "nuevo");
    EXPECT_EQ(lee("NR5701.pdf"), "nuevo");
    EXPECT_EQ(NombreLibre(docs, "sin extension"), "sin extension");
    EXPECT_THROW(CopiaSinSobrescribir(dir.filePath("no-existe.pdf"), docs), utils::Error);
}

TEST_F(DropTest, CopiesStayInsideTheirFolder) {
    // The test never creates this folder, yet the last copy into it succeeds, so the copy makes it
    // when needed.
    const QString docs = dir.filePath("DOCS/5701");
    const QString nuevo = fichero("informe.pdf", "nuevo");
    const QString fuera = dir.filePath("DOCS/fuera.pdf");
    // Climbing, absolute, through a subfolder, bare dots and a backslash: each has to be refused
    // whatever the platform's own separator is.
    for (const QString& nombre :
         {QString("../fuera.pdf"), QString("../../fuera.pdf"), fuera, QString("sub/../../fuera.pdf"), QString(".."),
          QString("."), QString("..\\fuera.pdf")}) {
        SCOPED_TRACE(nombre.toStdString());
        // A try block instead of EXPECT_THROW, because the text is checked too: a copy failing for
        // another reason would also throw utils::Error.
        try {
            CopiaSinSobrescribir(nuevo, docs, nombre);
            ADD_FAILURE() << "copiado";
        } catch (const utils::Error& e) {
            EXPECT_TRUE(e.message().contains("no es un nombre de fichero válido")) << e.message().toStdString();
        }
        EXPECT_THROW(NombreLibre(docs, nombre), utils::Error);
    }
    // The climbing names would resolve to one of these two paths, so their absence shows that
    // nothing was written before the refusal.
    EXPECT_FALSE(QFile::exists(fuera));
    EXPECT_FALSE(QFile::exists(dir.filePath("fuera.pdf")));
    EXPECT_TRUE(QDir(docs).entryList(QDir::Files).isEmpty());
    // A dotted name that is no folder is a name like any other.
    EXPECT_EQ(CopiaSinSobrescribir(nuevo, docs, "..informe.pdf"), "..informe.pdf");
}

TEST(Webcam, WithoutACameraItSaysSoAndDoesNothingElse) {
    // The results below hold only where no camera is found, so elsewhere the test is skipped, not
    // failed.
    if (!devices::Camera::cameras().isEmpty()) GTEST_SKIP() << "this computer has a camera";
    test::ScriptedMessages msgs;
    QWidget panel;
    panel.resize(320, 240);
    TWebcam camara("WebCaptured", &panel, 0, 0, 320, 240, true, 0);
    ASSERT_TRUE(camara.CaptureWnd);
    EXPECT_EQ(camara.CaptureWnd->parentWidget(), &panel);
    EXPECT_EQ(camara.CaptureWnd->geometry(), QRect(0, 0, 320, 240));

    // One warning is expected for Connect and another for Configure further down. The calls
    // between them do nothing and show no message, and SaveDIB returns false without creating a
    // file.
    msgs.expect(ui::MessageKind::Warning, devices::kNoCamera, ui::Result::Ok);
    EXPECT_FALSE(camara.Connect());
    EXPECT_FALSE(camara.Connected());
    camara.PreviewRate(4);
    camara.Preview(true);
    EXPECT_FALSE(camara.CaptureWnd->preview());
    camara.GrabFrame();
    EXPECT_TRUE(camara.Fotograma().isNull());
    QTemporaryDir dir;
    EXPECT_FALSE(camara.SaveDIB(dir.filePath("foto.bmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("foto.bmp")));
    EXPECT_EQ(camara.CaptureWnd->message(), devices::kNoCamera);

    msgs.expect(ui::MessageKind::Warning, devices::kNoCamera, ui::Result::Ok);
    camara.Configure();
}

// With a null parent no capture panel is made, and each call has to check for that first. No
// message appears even from Connect, so this needs no skip on a computer with a camera.
TEST(Webcam, WithoutAPanelEveryOperationIsIgnored) {
    test::ScriptedMessages msgs;
    TWebcam camara("WebCaptured", nullptr, 0, 0, 320, 240);
    EXPECT_FALSE(camara.CaptureWnd);
    EXPECT_FALSE(camara.Connect());
    camara.Preview(true);
    camara.GrabFrame();
    camara.Configure();
    EXPECT_FALSE(camara.SaveDIB("/tmp/nunca.bmp"));
    EXPECT_EQ(msgs.count(), 0);
}

TEST(Webcam, ThePanelGoesWithItsParent) {
    auto* panel = new QWidget;
    TWebcam camara("WebCaptured", panel, 0, 0, 160, 120);
    delete panel;
    // Qt deletes the capture panel along with its parent. CaptureWnd then tests as false instead
    // of dangling, so Connect can still be called and the TWebcam destroyed afterwards.
    EXPECT_FALSE(camara.CaptureWnd);
    EXPECT_FALSE(camara.Connect());
}

}  // namespace
