#pragma once
// The supplier windows' tests: the data module over an upgraded database
// and a program folder of their own, every message scripted, and typing as
// a user does.

#include "common/parameters.h"
#include "core/utils/wiring.h"
#include "datamodule/support/dm_fixture.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"
#include "platform/ui/support/grid_typing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace test {

class SuppliersTest : public DMTest {
protected:
    void SetUp() override {
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        utils::conectaParametros();  // as the start-up does
        DMTest::SetUp();
        msgs.acknowledgeNotices();
    }
    void TearDown() override {
        DMTest::TearDown();
        qunsetenv("BRENVO_HOME");
    }
    template <class Ventana>
    std::unique_ptr<Ventana> abre() {
        auto v = std::make_unique<Ventana>(dm());
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    // Into the edit as a user: click, select what is there, type.
    static void teclea(QWidget* w, const QString& texto) {
        ASSERT_TRUE(w);
        // A progress window that came and went may have taken the activation.
        if (QApplication::activeWindow() != w->window()) {
            w->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
        }
        w->setFocus(Qt::MouseFocusReason);
        if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
        if (auto* s = qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget())) s->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), texto);
    }
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    QString fichero(const QString& nombre, const QByteArray& bytes) {
        QFile f(origen_.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // A screenshot of the window when BRENVO_CAPTURAS names a folder.
    static void captura(QWidget* v, const QString& nombre) {
        const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
        if (carpeta.isEmpty()) return;
        QDir().mkpath(carpeta);
        QTest::qWait(200);
        v->grab().save(QString("%1/%2.png").arg(carpeta, nombre));
    }
    QString mensajes() const { return msgs.texts().join("|"); }

    // A price list's deletion: the answer to its question, the rows of the
    // list deleted and the lists left after it. Another list, 'OTRA', keeps
    // its one row whatever happens.
    struct BorradoTarifa {
        const char* caso;
        ui::Result respuesta;
        int filasPropia;
        int listas;
    };
    void otraTarifa() {
        exec("INSERT INTO TARIFAS_PROVEEDORES (TARIFA, DESCRIPCION) VALUES ('OTRA', 'Otra tarifa')");
        exec("INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION) VALUES ('OTRA', 'X1', 'Ajena')");
    }
    void compruebaBorrado(const BorradoTarifa& k, const QString& propia) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM TARIFAS_PROVEEDORES"), k.listas) << mensajes().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM TARIFAS_PROVEEDOR WHERE TARIFA = '" + propia + "'"), k.filasPropia);
        EXPECT_EQ(count("SELECT COUNT(*) FROM TARIFAS_PROVEEDOR WHERE TARIFA = 'OTRA'"), 1);
    }

    QTemporaryDir home_, origen_;
    ScriptedMessages msgs;
};

}  // namespace test
