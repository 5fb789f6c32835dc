#pragma once
// The administration windows as a user meets them: a program folder and a
// database copy prepared as the program's own start prepares them, the
// start-up run as that user (parameters, rights and role loaded), then the
// data module on the user's own connection.

#include "core/startup/support/startup_fixture.h"
#include "datamodule/dm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace test {

class AdminTest : public ArranqueTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The start-up as `usuario`; then the data module on the same connection parameters.
    void arrancaComo(const QString& usuario, const QString& clave = "secreta");
    TDM& dm() { return *tdm_; }
    db::Connection& conexion() { return tdm_->DatabaseMAESTROS; }
    db::Value scalar(const QString& s, const db::Params& p = {}) { return conn().scalar(s, p); }
    qint64 count(const QString& s, const db::Params& p = {}) { return scalar(s, p).asInt(); }

    // Shown and active, as the user meets it.
    static void muestra(QWidget* w);
    // Replaces the text of an edit as a user does: a click into it, select all, type.
    static void teclea(QWidget* w, const QString& texto);
    // With BRENVO_CAPTURAS set (a run under xvfb-run), the window as a picture.
    static void captura(QWidget* w, const QString& nombre);

    std::unique_ptr<TDM> tdm_;
};

}  // namespace test
