#pragma once
// The delivery-note generation ("Generación Albaranes de Ventas",
// TFGeneraAlbaranes): the pending lines of customer orders in a range of
// customers, order numbers and series are served from stock into sales
// delivery notes, one note per series and customer. Each line goes through
// the data module's delivery-note line rules, which take the stock out and
// serve the order's line; each note is written whole, in one change, and
// the job can stop between notes.

#include "datamodule/areas/purchasing.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QTableWidget;
class TDM;

namespace purchasing {

struct RangoGeneracion {
    QString primerCliente, ultimoCliente;
    int primerPedido = 0, ultimoPedido = 999999999;
    QString primeraSerie, ultimaSerie;
};

// What a run did.
struct ResultadoGeneraAlbaranes {
    int albaranes = 0;   // notes written
    int lineas = 0;      // order lines served (wholly or in part)
    int pendientes = 0;  // order lines pending in the range
    QList<int> numeros;  // of the notes written
    bool parado = false;
};

ResultadoGeneraAlbaranes GeneraAlbaranesPedidos(TDM& dm, const RangoGeneracion& rango,
                                                const dm::ProgresoLote& progreso = {});

class TFGeneraAlbaranes : public QDialog {
    Q_OBJECT
public:
    explicit TFGeneraAlbaranes(TDM& dm, QWidget* parent = nullptr);

    // "&Visualizar": the pending lines in the grid.
    void Visualiza();
    // "&Generar", under the progress window.
    ResultadoGeneraAlbaranes Genera();
    void BuscaCliente(QLineEdit* destino);

    QLineEdit *pNom, *uNom, *pNum, *uNum, *pSer, *uSer;
    QTableWidget* grid() const { return grid_; }

private:
    // The range typed; false (told) when an order bound is not a number.
    bool rango(RangoGeneracion& r) const;
    TDM& dm_;
    QTableWidget* grid_;
};

}  // namespace purchasing
