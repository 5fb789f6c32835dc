#pragma once
// The order commands of the main window that work on the pages: a new
// order, the receipt counters of the "Aviso" button, copying data into the
// current order, deleting the navigator's record, clearing the focused
// field and the quick article entry. The window calls these from its
// toolbar, menus and keys.

#include <QObject>

#include <functional>

class QMenu;
class TDM;

namespace workshop {

class TPaginasOrden;

class EdicionOrden : public QObject {
    Q_OBJECT
public:
    EdicionOrden(TDM& dm, TPaginasOrden& paginas, QObject* parent = nullptr);

    // What the list does for a new order (process filters, technician
    // filter, extra filter, disabling its grid); the window installs it.
    std::function<void()> preparaListaParaAlta;
    // The copy of the current order into a new one (AreaReparaciones::CopiaDato).
    std::function<void()> copiaDato;
    // The user may delete (the rights of the login).
    bool puedeBorrar = true;

    // "Aviso": the receipt page, the expected date focused, the list
    // prepared, and the order in insert state.
    void NuevaOrden();
    // Rebuilds the counters menu of "Aviso": one item per receipt counter;
    // choosing one takes the next order's number from it.
    void CargaContadores(QMenu& menu);
    void CopiaReparacion();
    // Tag 6 of the toolbar: the navigator's current record.
    bool EliminaActual();
    void BorraCampoActivo();
    // "Entrada Artículo Rápida": the modal result of the quick article window.
    int ArticuloRapido();

private:
    TDM& dm_;
    TPaginasOrden& paginas_;
};

}  // namespace workshop
