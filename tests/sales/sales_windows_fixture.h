#pragma once
// The sales windows on a data module over an upgraded database and a
// program folder of their own: customer C (30/60/90 days) and the cash
// customer, article A (price 10, 10 units in warehouse 01), article F
// (price 20, a recycling fee of 0.50 a unit, 10 units), VAT type "1",
// the series "A" counter, the article lookup answered by `articuloElegido`,
// documents printed into the program folder, and scripted messages.

#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"

#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace ui {
class DataGrid;
}

namespace test {

class SalesWindowTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    double num(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asDouble(); }
    double stock(const QString& articulo);
    double reservadas(const QString& articulo);

    // Shows the window and waits until it is active.
    static void muestra(QWidget* ventana);
    // Into the control as a user: click, select what is there, type.
    static void teclea(QWidget* w, const QString& texto);
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Types into the grid's cell of `campo` on its current row, then Tab.
    static void celda(ui::DataGrid* g, const QString& campo, const QString& texto);
    // The next template chooser takes "Standard" as a PDF only; `cancela`
    // gives the printing up instead.
    static void eligePdf(bool cancela = false);
    // The text of the PDF the document output wrote last.
    static QString ultimoPdf();

    QTemporaryDir home_;
    ScriptedMessages msgs;
    QString articuloElegido;  // what the article lookup window hands back
    QStringList buscados;     // what it was opened with
};

}  // namespace test
