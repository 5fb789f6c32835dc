#pragma once
// The main window's batch jobs of "&Utilidades": ranges of warehouse notes,
// warehouse orders, sales delivery notes and customer orders deleted, and
// the due dates of every sales and purchase invoice and every bill rebuilt.
// Each asks first, saying how many records it will touch, shows the
// progress window with a stop button, and works one record per
// transaction: a job stopped or failed halfway keeps what it finished and
// leaves nothing half done.

#include <QString>

class QWidget;
class TDM;

namespace workshop {

struct ResultadoLote {
    int hechos = 0;       // records deleted or saved
    int total = 0;        // records the job found
    bool parado = false;  // the user stopped it
    bool fallo = false;   // a record failed (its error was shown)
};

class UtilidadesLote {
public:
    UtilidadesLote(TDM& dm, QWidget* ventana) : dm_(dm), ventana_(ventana) {}

    // The four deletions ask for their range through the dialog of their
    // area (registry slots); false when that dialog is not there.
    static bool EliminacionDisponible(const QString& destino);
    // "#EliminarAlbaranesAlmacen", "#EliminarPedidosAlmacen",
    // "#EliminarAlbaranesVenta", "#EliminarPedidosVenta",
    // "#RecalcularVencimientosVentas", "#RecalcularVencimientosCompras",
    // "#GenerarFicheroEfectos"; false for any other destination.
    static bool EsLote(const QString& destino);
    ResultadoLote Ejecuta(const QString& destino);

    ResultadoLote EliminaAlbaranesAlmacen();
    ResultadoLote EliminaPedidosAlmacen();
    ResultadoLote EliminaAlbaranesVenta();
    ResultadoLote EliminaPedidosVenta();
    ResultadoLote RecalculaVencimientosVentas();
    ResultadoLote RecalculaVencimientosCompras();
    ResultadoLote GeneraFicheroEfectos();

private:
    TDM& dm_;
    QWidget* ventana_;
};

}  // namespace workshop
