#pragma once
// The purchase document windows on the data module of an upgraded database
// and a program folder of their own, as the program meets them: suppliers
// "PROV UNO" (5 % discount, 30-day term on the 5th) and "PROV DOS",
// articles A and B (cost 1, sale price 10, 10 units in warehouse 01, "A"
// supplied by PROV UNO as "RA-1" at 2.50, "B" as "RB-7" at 4), the user's
// warehouse 01 and series "A" on the money documents' set-up, and
// documents written as PDF into the program folder.

#include "datamodule/support/documents_fixture.h"
#include "platform/ui/support/grid_typing.h"

#include <memory>

class QWidget;

namespace ui {
class DataGrid;
}

namespace purchasing {
class TFPedidos;
}

namespace test {

class PurchaseWindowTest : public DocumentosTest {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class Ventana>
    std::unique_ptr<Ventana> abre() {
        auto v = std::make_unique<Ventana>(dm());
        muestra(v.get());
        return v;
    }
    static void muestra(QWidget* v);
    // Into the edit as a user: click, select what is there, type.
    static void teclea(QWidget* w, const QString& texto);
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    double stock(const QString& articulo, const QString& almacen = "01");
    double deArticulo(const QString& columna, const QString& articulo);
    // A new order typed in for PROV UNO, stored; its number.
    int tecleaPedido(purchasing::TFPedidos& v);
    // A line typed into the current order (the article found by `campo`), saved with F9.
    void tecleaLinea(purchasing::TFPedidos& v, const QString& campo, const QString& valor, const QString& unidades);

    bool modificarPedidos_ = false;
};

}  // namespace test
