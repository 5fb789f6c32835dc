// The camera on a computer without one, and the preview panel's picture.

#include "platform/devices/camera.h"
#include "platform/devices/camera_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

TEST(Camera, WithoutACameraOpenFailsWithAClearMessage) {
    // The checks below hold only where no camera is found, so elsewhere the test is skipped, not
    // failed.
    if (!devices::Camera::cameras().isEmpty()) GTEST_SKIP() << "this computer has a camera";
    devices::Camera c;
    EXPECT_FALSE(c.open(0));
    EXPECT_EQ(c.errorString(), devices::kNoCamera);
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(c.formats().isEmpty());
    EXPECT_TRUE(c.grabFrame(10).isNull());
}

TEST(CameraView, ShowsThePictureScaledOrItsMessage) {
    devices::CameraView v;
    v.resize(200, 100);
    v.setMessage("Sin cámara");
    const QImage vacia = v.grab().toImage();
    // A pixel near the corner, away from where a centred message would be drawn.
    EXPECT_EQ(vacia.pixelColor(2, 2), QColor(Qt::black));

    QImage roja(40, 20, QImage::Format_RGB32);
    roja.fill(Qt::red);
    v.showImage(roja);
    const QImage pintada = v.grab().toImage();
    // 40x20 and 200x100 share the 2:1 shape, so the picture scales by five with no bars and the
    // centre pixel is red.
    EXPECT_EQ(pintada.pixelColor(100, 50), QColor(Qt::red));  // the picture fills the panel's height
    EXPECT_EQ(v.image(), roja);

    v.setPreviewInterval(4);
    v.setPreview(true);
    EXPECT_TRUE(v.preview());
    EXPECT_EQ(v.previewInterval(), 4);
    v.setPreview(false);
    EXPECT_FALSE(v.preview());
}

}  // namespace
