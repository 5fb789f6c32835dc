#pragma once
// The purchase, article and stock selection windows on the data module of
// an upgraded database and a program folder of their own, as the program
// meets them, user "PRUEBAS". The data, small enough to read every row
// back from a listing:
//   warehouses 01 "Central" and 02 "Tienda";
//   articles T1 "Tornillo" (family TORN, cost 0.10) with 100 in 01,
//            T2 "Tuerca" (TORN, cost 0.20) with 40 in 02,
//            B1 "Bombilla" (ELEC, cost 1.50) with 0 in 01 and 5 in 02;
//   suppliers "PROV NORTE" (Asturias, 4000001) usual supplier of T1 ("N-T1")
//            and B1 ("N-B1"), "PROV SUR" (Sevilla, 4000002) of T2 ("S-T2");
//   supplier invoices C/1 NORTE 15/01 total 2420 paid, C/2 NORTE 10/04
//            total 1210 (paid unknown), C/3 SUR 01/02 total 500 not paid,
//            all of last year, C/2 due on 10/05 of that year;
//   purchase orders 1 NORTE to 01 issued (T1 10 of which 10 received),
//            2 SUR to 02 not issued (T2 5, none received), 3 NORTE to 02
//            issued unknown (B1 2, received unknown);
//   supplier delivery notes 1 NORTE by "SEUR", 2 SUR by "MRW";
//   warehouse notes 1 01 -> 02 (T1 5), 2 02 -> 01 (B1 1).

#include "selection/support/selection_fixture.h"

class QWidget;

namespace seleccion {
class VentanaSeleccion;
}

namespace test {

class PurchaseSelectionTest : public SeleccionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void muestra(QWidget* v);
    // The window shown on its templates' folder under "Formatos Impresión/"
    // ("Informes/Almacén/"), as its entry operation sets it.
    void muestra(seleccion::VentanaSeleccion& v, const QString& carpeta);
    // Into the edit named `nombre` of the window as a user does.
    static void teclea(QWidget* ventana, const QString& nombre, const QString& texto);
    // Ticks or clears a box by clicking it.
    static void marca(QWidget* ventana, const QString& nombre, bool marcada);
    // Clicks the option captioned `texto` of the group `grupo`.
    static void elige(QWidget* ventana, const QString& grupo, const QString& texto);

    // Presses "Imprimir" with the chooser on `plantilla` and `salidas` (an
    // export as XLSX); the name of the run's outputs.
    QString imprime(seleccion::VentanaSeleccion& v, const QString& plantilla, TSalidasImpresion salidas);
    // The same as a PDF only: the PDF's text, empty when none was written.
    QString imprimePdf(seleccion::VentanaSeleccion& v, const QString& plantilla = "Standard");
    QString exportacion(const QString& nombre) const;  // its XLSX in "Exportaciones"
    int anyoPasado() const;
};

}  // namespace test
