#pragma once
// The customer, bill, cash-box and economic-movement listings: members of
// the selection frame, each declaring its ranges in the order their
// conditions are built.

#include "selection/frame.h"

#include <QList>

class QCheckBox;

namespace seleccion {

class TFSelClientes : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelClientes(TDM& dm, QWidget* parent = nullptr);
    using VentanaSeleccion::SeleccionaInforme;
    // From a customer card: the name range preset.
    int SeleccionaInforme(const QString& desde, const QString& hasta);

    RangoEdits subcuentas, nombres, comerciales;
};

class TFSelEfectos : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelEfectos(TDM& dm, QWidget* parent = nullptr);
    // The portfolio's prints: the ranges filled with the remittance or the
    // bill, the templates of their own document folder.
    int ImprimeRemesa(const QString& pRem, const QString& uRem);
    int ImprimeEfecto(const QString& pSer, int pFac, int pEfe, const QString& uSer, int uFac, int uEfe);

    RangoEdits series, numeros, efectos, remesas;
    RangoFechas fechas, vencimientos, devoluciones;
    ui::DbEdit* cliente = nullptr;
    QList<QCheckBox*> estados;  // Pagadas, Pendientes, Devueltas, Regeneradas

private:
    // Each state box in its state's colour.
    void coloreaEstados();
    bool efectoSinSerie_ = false;
};

class TFSelCajas : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelCajas(TDM& dm, QWidget* parent = nullptr);

    RangoEdits cajas;
    RangoFechas fechas;
};

class TFSelMovimientos : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelMovimientos(TDM& dm, QWidget* parent = nullptr);

    RangoEdits cajas, series, numeros, empresas;
    RangoFechas fechas;
};

// Registers the four windows by class name and fills their registry slots.
void RegistraListadosEconomicos();

}  // namespace seleccion
