#pragma once
// The master-table windows: the table-in-a-grid frame over a data-module
// dataset, configured by the table of its members (payment forms,
// carriers, device types, VAT types, postcodes, standard jobs, fault types
// and positions, origins...). Each shows a top bar (navigator, delete
// button, the member's own buttons, help and exit) over the grid of its
// table, which edits the rows in place, and handles the data-window keys.
// Opening the window opens the dataset; closing it closes the dataset
// again, through the data module's close rule where the member has one.

#include "cards/table_window.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QToolButton;
class QWidget;
class TDM;

namespace listings {

struct MiembroMaestro {
    QString clase;                           // "TFFormasDePago"
    QString titulo;                          // caption
    QString dataset;                         // the data module's dataset
    QStringList columnas;                    // grid columns; empty: every column of the table
    QList<QPair<QString, QString>> titulos;  // column -> title
    QString pistaBorrar;                     // the delete button's hint; empty: no delete button
    QString preguntaBorrar;                  // its question
    QString preguntaTeclado;                 // Ctrl+Delete's question
    QString ayuda;                           // help topic
    QString posicion;                        // key of the kept position; empty: none
    bool selector = false;                   // can hand the row's DESCRIPCION to the repair order
};

// Every member, in the order of the main menu's tables.
const QList<MiembroMaestro>& Miembros();
// The member of that class; std::out_of_range when there is none.
const MiembroMaestro& Miembro(const QString& clase);

class TFTablaMaestra : public cards::VentanaTabla {
    Q_OBJECT
public:
    TFTablaMaestra(TDM& dm, const MiembroMaestro& miembro, QWidget* parent = nullptr);

    // Picker mode (standard jobs, fault types and positions): each double
    // click on a row hands its DESCRIPCION to `anade`, the window stays
    // open. Shown modally; the modal result.
    int Selecciona(std::function<void(const QString&)> anade);
    // The same, for the quote's text (standard jobs).
    int SeleccionaPresupuesto(std::function<void(const QString&)> anade);
    bool Seleccionando = false;
    bool Presupuesto = false;

    // What a double click on the current row does in picker mode.
    void EligeActual();

    const MiembroMaestro& miembro() const { return miembro_; }
    QToolButton* boton(const QString& nombre) const;  // by object name

protected:
    // Closing closes the dataset; a pending row the close rule could not
    // save keeps the window open with its message.
    void done(int r) override;
    // A button of the member's own on the top bar, before help and exit.
    QToolButton* anadeBoton(const QString& nombre, const QString& texto, const QString& pista);
    // The grid as a read-only list beside a card (pale yellow, its title whole).
    void comoLista(int anchoMinimo);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void completaMiembro();
    void anchoParaColumnas();

    const MiembroMaestro miembro_;
    std::function<void(const QString&)> anade_;
    bool ajustada_ = false;  // widened once for its columns
};

// The member's window (its own class where it has one), owned by `propietario`.
std::unique_ptr<QDialog> CreaMaestro(TDM& dm, const QString& clase, QWidget* propietario);
// Creates it, shows it modally and frees it.
void AbreMaestro(TDM& dm, const QString& clase, QWidget* propietario);

}  // namespace listings
