#pragma once
// The stock windows and jobs on the data module's own copy of the
// database, with a program folder of their own and every question scripted.

#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/qt_print.h"

#include <QTemporaryDir>

class QTimer;
class QWidget;

namespace test {

class StockTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shown and active, as the user meets it.
    static void muestra(QWidget* w);
    // With BRENVO_CAPTURAS set (a run under xvfb-run), the window as a picture in /tmp.
    static void captura(QWidget* w, const QString& nombre);
    // Replaces the text of an edit as a user does: a click into it, select all, type.
    static void teclea(QWidget* w, const QString& texto);
    // An article with stock control, and its stock in warehouses.
    void articulo(const QString& codigo, double stock = 0);
    void stockEn(const QString& almacen, const QString& codigo, double stock);
    // "Cancelar" of the progress window as soon as it shows.
    static void cancelaAlEmpezar(QTimer& usuario);
    double valor(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asDouble(); }

    QTemporaryDir home_;
    ScriptedMessages msgs;
};

}  // namespace test
