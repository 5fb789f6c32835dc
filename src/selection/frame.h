#pragma once
// The frame of every report-selection window. A listing is one subclass
// that, in its constructor, declares its filters with the building blocks
// below, in the order its conditions are built; the frame owns the
// selection row of TDM.TParametros (inserted when the window opens, kept in
// edit, deleted by its key when it closes), its own template chooser and
// the run: chooser, template, "qMain" restricted to the filters, outputs.
//
//   TFSelMarcas::TFSelMarcas(TDM& dm, QWidget* owner)
//       : VentanaSeleccion(dm, "TFSelMarcas", "Selección de Marcas", "Marcas/", owner) {
//       seccion("Artículo");
//       rangoTexto("Código", {"pCod", "CODIGO_ARTICULO1"}, {"uCod", "CODIGO_ARTICULO2"}, "ARTICULOS",
//                  "CODIGO_ARTICULO BETWEEN :pCod AND :uCod)");
//       rangoFechas("Fecha Pedido", {"cbTodasFechas", "Todas"}, {"pFPed", "F_PEDIDO1"}, {"uFPed", "F_PEDIDO2"},
//                   "PEDIDOS", "FECHA BETWEEN :pFPed AND :uFPed)");
//       terminaFormulario();
//   }
//
// A condition text follows "(" and the alias of its table and closes its
// own parenthesis; its parameters (":NOMBRE", unique in the window) get the
// block's values in their order.

#include "selection/conditions.h"

#include "platform/db/value.h"
#include "platform/ui/bound_editors.h"

#include <QComboBox>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QStandardItemModel;
class QVBoxLayout;
class QToolButton;
class TDM;
class TFSelInformeFormato;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace report {
class Report;
}

namespace seleccion {

// A control of a block: its object name and the selection-row column it
// edits (empty: not bound).
struct Control {
    QString nombre;
    QString columna;
};

// Drop-down list whose items can be ticked; its text is the ticked items'
// codes joined by ",". `codigoDe` turns an item into its code when it is
// ticked, `descripcionDe` a code of the text into the item it names.
class ListaMarcable : public QComboBox {
    Q_OBJECT
public:
    explicit ListaMarcable(QWidget* parent = nullptr);
    std::function<QString(const QString& item)> codigoDe;
    std::function<QString(const QString& codigo)> descripcionDe;

    void setItems(const QStringList& items);
    QStringList items() const;
    void marca(const QString& item, bool marcado);
    bool marcado(const QString& item) const;
    QStringList codigos() const;
    QString texto() const { return codigos().join(','); }
    // Ticks the items the codes name, clears the others.
    void setTexto(const QString& texto);

    void showPopup() override;
    void hidePopup() override;

private:
    void muestraTexto();
    QStandardItemModel* modelo_;
    bool abierta_ = false;
};

// Combo whose list is read again each time it drops down.
class ComboSeleccion : public ui::DbComboBox {
    Q_OBJECT
public:
    explicit ComboSeleccion(QWidget* parent = nullptr);
    QStringList fijas;                   // first, always
    std::function<QStringList()> filas;  // then these (errors are shown; the list keeps what it had)
    bool seleccionaPrimera = true;       // select the first entry after refilling
    void rellena();
    void showPopup() override;
};

// Radio group of the three-way choices, with its items in order "No", "Si", "Todos".
using Opciones = ui::DbRadioGroup;

// What decides whether a date range applies.
enum class ModoFechas {
    CajaDesmarcada,  // the box is clear (pickers start at today's date)
    HayDesde,        // the from-date is filled in, whatever the box (pickers start empty)
};

struct RangoEdits {
    ui::DbEdit* desde = nullptr;
    ui::DbEdit* hasta = nullptr;
};

struct RangoFechas {
    QCheckBox* todas = nullptr;
    ui::DbDateEdit* desde = nullptr;
    ui::DbDateEdit* hasta = nullptr;
};

// One box of a group of choices: its caption, the value it stands for in
// the condition (code's own constant), and the selection-row column it is
// bound to (empty: not bound, `marcada` at start).
struct Marca {
    QString titulo;
    QString valor;
    QString columna;
    bool marcada = false;
    bool negrita = false;
};

// A lookup of a member's own beside a range: opens its window from the
// focused edit and gives the picked key (true when one was picked).
using BuscaClave = std::function<bool(ui::DbEdit& edit, QString& clave)>;

class VentanaSeleccion : public QDialog {
    Q_OBJECT
public:
    // `carpetaInformes`: the listing's folder under "Informes/" ("Reparaciones/").
    VentanaSeleccion(TDM& dm, const QString& clase, const QString& titulo, const QString& carpetaInformes,
                     QWidget* parent = nullptr);
    ~VentanaSeleccion() override;

    // Listing mode: the templates of "Informes/<carpetaInformes>".
    int SeleccionaInforme();
    // Document mode: the templates of "Documentos/<ACarpeta>".
    int SeleccionaDocumento(const QString& ACarpeta);
    // One run: chooser, template, "qMain" restricted, outputs. Errors are shown.
    void Lista();

    QString carpetaFormatos() const { return carpeta_; }
    void setCarpetaFormatos(const QString& carpeta);  // full path
    qint64 clave() const { return clave_; }           // USUARIO of the selection row
    TFSelInformeFormato& selector() { return *selector_; }
    QPushButton* botonImprimir() const { return BitBtn1; }
    QPushButton* botonCancelar() const { return BitBtn2; }
    // The name of the last run's outputs ("<template>yymmdd_hhmmss.pdf"), empty before one.
    const QString& ultimoListado() const { return ultimo_; }
    // The run's conditions as the last run built them.
    const Condiciones& ultimasCondiciones() const { return condiciones_; }

protected:
    // ---- layout: blocks go into the current section ------------------------
    QGroupBox* seccion(const QString& titulo);  // a new section in the current column
    void usaSeccion(QGroupBox* s);              // later blocks go into an earlier section
    void nuevaColumna();
    // Adds the buttons below the sections; call at the end of the constructor.
    void terminaFormulario();

    // ---- building blocks, each adding its condition in declaration order ----
    // Applies when the from-edit is not empty; values: the two texts.
    RangoEdits rangoTexto(const QString& titulo, const Control& desde, const Control& hasta, const QString& tabla,
                          const QString& condicion);
    // As rangoTexto, the values whole numbers; a text that is none stops
    // the run before the chooser with a message naming the range.
    RangoEdits rangoNumero(const QString& titulo, const Control& desde, const Control& hasta, const QString& tabla,
                           const QString& condicion);
    // `todas`: the box's name and, as its column, its caption ("Todas"/
    // "Todos"), ticked at start; ticked disables the pickers. Values: the
    // two dates (an empty to-date: 30/12/1899). `diaCompleto`: the column
    // holds a time too, the to-date reaches the end of its day.
    RangoFechas rangoFechas(const QString& titulo, const Control& todas, const Control& desde, const Control& hasta,
                            const QString& tabla, const QString& condicion,
                            ModoFechas modo = ModoFechas::CajaDesmarcada, bool diaCompleto = false);
    // One edit; applies when not empty; one parameter.
    ui::DbEdit* valorUnico(const QString& titulo, const Control& control, const QString& tabla,
                           const QString& condicion);
    // "No": (NOT alias+columna); "Si": (alias+columna); the third item: nothing.
    Opciones* tresOpciones(const QString& titulo, const Control& control, const QStringList& items,
                           const QString& tabla, const QString& columnaTabla);
    // `fijas` first ("Todos", "Ninguno"), then `filas` on each drop-down;
    // applies unless it shows `todos` or nothing; one parameter, the text.
    ComboSeleccion* combo(const QString& titulo, const Control& control, const QStringList& fijas, const QString& todos,
                          std::function<QStringList()> filas, const QString& tabla, const QString& condicion);
    // Items from `sqlItems`; applies when something is ticked and the query
    // names `tabla` with an alias (or it is a linked detail the query does not
    // name): alias+columna IN (one parameter per code).
    ListaMarcable* listaCodigos(const QString& titulo, const QString& nombre, const QString& sqlItems,
                                std::function<QString(const QString&)> codigoDe,
                                std::function<QString(const QString&)> descripcionDe, const QString& tabla,
                                const QString& columnaTabla);
    // A group of boxes: "(alias+columna IN (v1,v2))" with the ticked boxes'
    // values (code constants, `comillas` quotes them), nothing when none is.
    QList<QCheckBox*> grupoMarcas(const QString& titulo, const QList<Marca>& marcas, const QString& tabla,
                                  const QString& columnaTabla, bool comillas);
    // The small lookup button beside a range: enabled while either edit has
    // the focus; opens VLoc->Localiza3 on the table and order column from
    // the focused edit's text, which takes the picked key.
    QToolButton* botonBusqueda(const RangoEdits& rango, const QString& tabla, const QString& campos);
    // The same with a lookup of the member's own (see BuscaClave).
    QToolButton* botonBusqueda(const RangoEdits& rango, BuscaClave busca);
    // A row of the member's own controls in the current section.
    void anadeFila(const QString& titulo, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr);
    // Windows without an export step: an export chosen produces nothing.
    void sinExportacion() { sinExportacion_ = true; }
    // The error shown for a template without "qMain"; empty: such a
    // template prints as it is, without message and without conditions.
    void setMensajeSinConsulta(const QString& texto) { mensajeSinConsulta_ = texto; }

    // A detail table the listing filters on (see Condiciones::enlaza;
    // `columna` a name both tables share, or pairs "DET1=PRIN1,DET2=PRIN2").
    void enlazaDetalle(const QString& detalle, const QString& principal, const QString& columna);
    // A condition of the member's own, built in its place in the order.
    void agregaCondicion(std::function<void(Condiciones&)> construye);
    // A check of the member's own before the chooser (throws ErrorSeleccion).
    void agregaComprobacion(std::function<void()> comprueba);

    // ---- hooks --------------------------------------------------------------
    // After the template is loaded and the conditions built, before the
    // query is rebuilt: a member may add data or conditions.
    virtual void antesDeListar(report::Report& informe, Condiciones& condiciones);
    // After the outputs of a run.
    virtual void despuesDeListar(const QString& nombreListado);

    // ---- helpers --------------------------------------------------------------
    // First column of every row of `sql` on "MAESTROS", a short-lived query.
    QStringList lee(const QString& sql, const db::Params& p = {}) const;
    QString leeUno(const QString& sql, const db::Params& p = {}) const;
    TDM& dm() const { return dm_; }
    db::DataSource* origen() const;  // dsTParametros
    db::Dataset& fila() const;       // TDM.TParametros, on this window's row

    void done(int r) override;

private:
    struct Bloque;
    void abreFila();
    void cierraFila();
    void guardaEditores();
    void ejecuta();

    TDM& dm_;
    QString carpetaInformes_;
    QString carpeta_;
    qint64 clave_ = 0;
    bool filaCerrada_ = false;
    std::unique_ptr<TFSelInformeFormato> selector_;
    std::vector<std::unique_ptr<Bloque>> bloques_;
    QHBoxLayout* columnas_;
    QList<QVBoxLayout*> pilas_;  // one per column, its sections top down
    QGridLayout* actual_ = nullptr;
    int columna_ = 0;
    QList<QWidget*> editores_;
    QList<QStringList> enlaces_;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    Condiciones condiciones_;
    QString ultimo_;
    bool sinExportacion_ = false;
    QString mensajeSinConsulta_ = QStringLiteral("No se encuentra la consulta principal \"qMain\".");
};

}  // namespace seleccion
