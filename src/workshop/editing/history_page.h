#pragma once
// "Historial Aparato": the earlier repairs of the current order's device
// (its serial number, delivered ones) with the texts and amounts of the one
// chosen, and the current order's lines, incidents and documents. The four
// queries are the data module's; they are open only while the page shows.

#include <QObject>

#include <functional>

class QWidget;
class TDM;

namespace workshop {

class TPaginasOrden;

class PaginaHistorial : public QObject {
    Q_OBJECT
public:
    // Builds the page's contents into page `Historial` of `paginas`.
    PaginaHistorial(TDM& dm, TPaginasOrden& paginas);

    // TabSheetHistorialShow / TabSheetHistorialHide.
    void Muestra();
    void Oculta();

    // A double click on a document: its file (the main window opens it).
    std::function<void(const QString& documento)> abreDocumento;

private:
    TDM& dm_;
    TPaginasOrden& paginas_;
    bool abierta_ = false;
};

}  // namespace workshop
