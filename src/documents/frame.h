#pragma once
// The frame of the money document windows: a header dataset with its party
// (a customer or a supplier) and a lines dataset, both the data module's so
// every rule runs. The frame owns what every such window does alike: the
// top bar with the navigator, the party lookup ("Buscar Cliente", "Buscar
// Proveedor") and the load of a known party's card that was never loaded
// before the header is saved, the lines grid with its visible "+" and its
// keys (Insert and Ctrl+Insert add a line; Enter moves along the line and
// stays in the grid after posting it), the header fields and their address
// rules, the totals, the due dates, the printing through one template
// chooser, the search of the headers, the status bar that says what a
// button did, and the window's life: the datasets it opened, closed in one
// order as it goes (the header last), the deletion after its question and
// the quick article entry. Each window is a
// configuration: its constructor declares those parts from small tables
// (Campo, Totales, Vencimientos, Impresion, Busqueda), lays them out and
// adds its own buttons and rules.

#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/ui/db_navigator.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <vector>

class QGridLayout;
class QLabel;
class QStatusBar;
class QToolButton;
class TDM;
class TFSelInformeFormato;

namespace ui {
class DataGrid;
class DataWindowKeys;
class DbEdit;
class TopBar;
}  // namespace ui

namespace documents {

// Whose document it is: the party the header's NOMBRE names (none: a
// document that loads no card, such as a carrier's note).
enum class Parte { Cliente, Proveedor, Ninguna };

// The kinds of header editor.
enum class TipoCampo { Texto, Memo, Fecha, Marca, Combo, Lectura };

// A header field: its column, its caption and its editor; `ancho` in
// characters (0: the edit stretches).
struct Campo {
    const char* columna;
    const char* etiqueta = "";
    TipoCampo tipo = TipoCampo::Texto;
    int ancho = 0;
};

// A total of the document: the header's column and its caption.
struct Total {
    const char* columna;
    const char* etiqueta;
};

// The block of the totals: captions above their edits in one row, or beside
// them one below the other. Read-only but the `editables`, which the
// window's event filter watches (leaving them recalculates the document).
struct Totales {
    const char* nombre;  // object name of the block
    std::vector<Total> columnas{};
    QStringList editables{};
    bool enColumna = false;
    const char* titulo = nullptr;                   // a framed group with this caption
    Qt::FocusPolicy focoLectura = Qt::StrongFocus;  // of the read-only edits
    bool alineaDerecha = true;
    bool sinMargenes = false;
};

// The due dates: the rows of their own dataset in a grid ("Vencimiento",
// "Importe"), or, with no dataset, the header's five pairs VENCIMIENTO1..5
// and IMPORTE1..5 beside the totals.
struct Vencimientos {
    QString nombre{};  // object name of the grid
    db::Dataset* dataset = nullptr;
    // A double click on one asks the date it was paid ("Fecha Pago").
    bool fechaPago = false;
};

// What a document's printing sends: a template of `carpeta` under
// "Documentos/" chosen in the chooser, restricted to the document by
// `condicion` with its key's values, to every output chosen.
struct Impresion {
    QString carpeta{};    // "Ventas/Albaranes/"
    QString condicion{};  // "WHERE (!NUMERO = :Num)"
    QList<db::Value> clave{};
    QString formato{};       // preselected; empty: the one chosen last ("Standard" at first)
    QString destinatario{};  // of the mail output
    // The preselected template's button has the focus when the chooser opens.
    bool marcaFormato = false;
    // After the choice, just before the output runs.
    std::function<void()> antes{};
};

// The search of the headers (F7, "Buscar"): their table and its key's columns.
struct Busqueda {
    QString tabla{};
    QStringList clave{};
};

// What the user types into `edit` becomes upper case, still as the user's
// text (the names of customers and suppliers are their cards' keys).
void EnMayusculas(ui::DbEdit* edit);

class MarcoDocumento : public QDialog {
    Q_OBJECT
public:
    ~MarcoDocumento() override;

    // "Buscar Cliente" / "Buscar Proveedor": the typed name's card into the
    // header (the lookup window when no card has that name).
    void CargaParte();
    // F7 and "Buscar": the lookup window on the headers' table, by the
    // focused header edit's column (at the current document when that is
    // the key's first column, or when no header edit has the focus); the
    // row chosen is found in the header by its key.
    void Busca();
    // The "+" of the lines, Insert and Ctrl+Insert on the grid: a new line,
    // the focus on its first cell.
    void NuevaLinea();
    // The line being typed stored as leaving it stores it: a new line with
    // nothing typed goes away; one without an article (no code and no
    // description) is refused with its message.
    void guardaLinea();
    // A window with a rule of its own for lines without an article (it says
    // how its lines come in) takes the frame's away.
    void quitaReglaSinArticulo() { lineaConArticulo_ = {}; }
    // "Eliminar" and the keys' delete: what the bar serves (the header or a
    // line) deleted after the window's question.
    void Elimina(bool teclado = false);
    // Ctrl+O: the quick article entry on what the bar serves.
    void EntradaRapida();
    // What the bar's buttons act on now ("Cabecera", "Líneas", "Vencimientos").
    QString sirveA() const;

    ui::TopBar* barraSuperior() const { return barra_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    ui::DataWindowKeys& teclas() const { return *teclas_; }
    bool hayTeclas() const { return teclas_ != nullptr; }
    ui::DataGrid* gridLineas() const { return gridLineas_; }
    QStatusBar* estado() const { return estado_; }
    QToolButton* boton(const QString& nombre) const;
    ui::DataGrid* gridVencimientos() const { return gridVencimientos_; }
    // The double click on a due date: its payment date, from the date picker.
    void FechaPago();
    // The template chooser of the window's printing (made on first use).
    TFSelInformeFormato& selectorFormatos() const;
    // What the last button did, as the status bar says it.
    QString avisoEstado() const;

protected:
    MarcoDocumento(TDM& dm, db::Dataset& cabecera, db::Dataset& lineas, Parte parte, QWidget* parent);

    // The top bar on the header, with these navigator buttons.
    ui::TopBar* creaBarra(const QList<ui::DbNavigator::Button>& botones = ui::DbNavigator::withoutDelete());
    // The lines grid named `nombre`, inside a widget with the "+" beside it.
    QWidget* creaLineas(const QString& nombre);
    // The header's editor of `c` in `dueno`, named by its kind ("DBEdit",
    // "DBMemo", "DBDate", "DBCheck", "DBCombo") and the column; the edits
    // pass through the window's event filter. A combo reads `lista` on each
    // drop-down, editable, with nothing selected (the first item with
    // `primeroMarcado`).
    QWidget* creaCampo(QWidget* dueno, const Campo& c, std::function<QStringList()> lista = {},
                       bool primeroMarcado = false);
    // The header's editor of that column made by creaCampo (none: null).
    QWidget* campo(const QString& columna) const { return campos_.value(columna); }
    // Leaving a header edit of the party's address or tax number, its text
    // stored: the postal code fills town and province (only a whole code of
    // five with `codigoEntero`), a town that is no code fills the code, the
    // tax number of a header being edited gets its check letter. False for
    // any other column.
    bool salidaDireccion(const QString& columna, const QString& texto, bool codigoEntero = false);
    // Entering the business name of a header being edited: the party's name when empty.
    void entradaRazonSocial();
    // The totals block, its edits named "DBEdit" + column on the header.
    QWidget* creaTotales(const Totales& totales);
    // The due dates' grid; its columns once its dataset is open (columnasVencimientos).
    ui::DataGrid* creaVencimientos(const Vencimientos& vencimientos);
    void columnasVencimientos();
    // The header's due dates into the totals block `l`: dates on row `fila`, amounts below.
    void vencimientosCabecera(QGridLayout* l, int fila, Qt::FocusPolicy foco);
    void configuraBusqueda(const Busqueda& busqueda) { busqueda_ = busqueda; }
    // The chooser, then the document to the outputs chosen; false when
    // nothing went out (the chooser cancelled, no template or output).
    bool imprime(const Impresion& impresion);
    // The "..." of the party beside the name, named `nombre`.
    QToolButton* botonParte(QWidget* dueno, const QString& nombre);
    // The key map on the navigator, with the lines' keys; after the bar and the grid.
    ui::DataWindowKeys* creaTeclas();
    void creaEstado();
    // Opens those not open yet; cierraDatasets closes them as the window goes.
    void abreDatasets(std::initializer_list<db::Dataset*> datasets);
    // Opens `d` on its last record, read from the end only; closed with the
    // others the window opened.
    void abreEnElUltimo(db::Dataset& d);
    // The card of `nombre` into the header being edited.
    void cargaFicha(const QString& nombre);
    // Says `texto` in the status bar.
    void avisa(const QString& texto);

    // Leaving: the focused edit's text stored, what is half typed saved or
    // dropped (guardaAlSalir), then the datasets closed, the header last;
    // what cannot be saved keeps the window open with its message.
    void done(int r) override;
    // For a window's destructor: alCerrar when the window never left (the
    // frame's own destructor runs once the window's part is gone).
    void liberaSinSalir() {
        if (!cerrada_) alCerrar();
    }

    // Where a window's life differs. Before the datasets close: what is half
    // typed saved or dropped; throwing keeps the window open.
    virtual void guardaAlSalir() {}
    // As the datasets close (and, through liberaSinSalir, when the window is
    // freed without leaving): what the window set outside itself given back.
    virtual void alCerrar() {}
    // Whether a pending row of `d` (not the header) is saved as it closes;
    // otherwise the close drops it.
    virtual bool guardaAlCerrar(const db::Dataset&) const { return true; }
    // The header's close: its close rule saves what is pending.
    virtual void cierraCabecera() { cabecera_.close(); }
    // Once the window has left (never when it stays open): what follows
    // outside it from what was done in it.
    virtual void trasSalir() {}
    // The question before deleting the current row of `d` (by the keys or the button).
    virtual QString preguntaElimina(const db::Dataset& d, bool teclado) const = 0;
    virtual void elimina(db::Dataset& d) { d.deleteRecord(); }
    // The quick entry on `d`, open.
    virtual void entradaRapida(db::Dataset& d);

    // After the party's card came into the header.
    virtual void trasCargarParte() {}
    // The header edit of the party's name (its text is stored before the load).
    virtual QWidget* editNombre() const;

    TDM& dm_;
    db::Dataset& cabecera_;
    db::Dataset& lineas_;
    db::DataSource* origenCabecera_;
    db::DataSource* origenLineas_;
    const Parte parte_;

private:
    // Those opened, in reverse, then the header.
    void cierraDatasets();
    bool existeFicha(const QString& nombre) const;
    void cargaOlvidada();
    bool teclaLineas(class QKeyEvent* e);
    bool enLineas() const;
    bool lineaVacia() const;
    bool lineaSinArticulo() const;
    void muestraSirve();

    ui::TopBar* barra_ = nullptr;
    ui::DbNavigator* navegador_ = nullptr;
    QLabel* sirve_ = nullptr;
    ui::DataWindowKeys* teclas_ = nullptr;
    ui::DataGrid* gridLineas_ = nullptr;
    ui::DataGrid* gridVencimientos_ = nullptr;
    mutable QPointer<TFSelInformeFormato> selectorFormatos_;
    Busqueda busqueda_;
    QHash<QString, QWidget*> campos_;
    Vencimientos configVencimientos_;
    QStatusBar* estado_ = nullptr;
    std::vector<db::Dataset*> abiertos_;
    bool cerrada_ = false;
    // The name whose card the current header holds (or held when stored).
    QString cargado_;
    db::ScopedHandler trasMover_, trasInsertar_, antesGuardar_, lineaConArticulo_;
};

}  // namespace documents
