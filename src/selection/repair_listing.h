#pragma once
// The repair listing "Selección de Reparaciones": ranges of numbers,
// invoices and dates, the customer, device and workshop combos, the
// movement and incident types, the process and repair-type boxes.

#include "selection/frame.h"

namespace seleccion {

class TFSelReparaciones : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelReparaciones(TDM& dm, QWidget* parent = nullptr);

    ComboSeleccion* cbCliente;
    ComboSeleccion* cbEG;
    ComboSeleccion* cbMa;
    ComboSeleccion* cbTIPO;
    ComboSeleccion* cbModelo;
    ComboSeleccion* cbOp;
    ComboSeleccion* cbAgencia;
    ComboSeleccion* cbComercial;
    ComboSeleccion* cbDEPOSITARIO;
    ComboSeleccion* cbORIGEN;
    ListaMarcable* cbTiposMovimiento;
    ListaMarcable* cbTiposIncidencia;
    QList<QCheckBox*> procesos;         // " Procesos ", stages 1 to 9
    QList<QCheckBox*> tiposReparacion;  // " Tipos Reparación ": "1", "2", "3"
};

}  // namespace seleccion
