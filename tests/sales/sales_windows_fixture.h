#pragma once
// The sales windows on the money-document data module: customer C
// (30/60/90 days) and the cash customer, article A (price 10, 10 units in
// warehouse 01), article F (price 20, a recycling fee of 0.50 a unit, 10
// units), the series "A" counter, the article lookup answered by
// `articuloElegido`, documents printed into the program folder.

#include "datamodule/support/documents_fixture.h"
#include "platform/ui/support/grid_typing.h"

#include <QString>

class QWidget;

namespace ui {
class DataGrid;
}

namespace test {

class SalesWindowTest : public DocumentosTest {
protected:
    void SetUp() override;
    void TearDown() override;

    double reservadas(const QString& articulo);

    // Shows the window and waits until it is active.
    static void muestra(QWidget* ventana);
    // Into the control as a user: click, select what is there, type.
    static void teclea(QWidget* w, const QString& texto);
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // The text of the PDF the document output wrote last.
    static QString ultimoPdf();

    QString articuloElegido;  // what the article lookup window hands back
    QStringList buscados;     // what it was opened with
};

}  // namespace test
