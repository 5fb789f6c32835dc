#pragma once
// The pages of the current repair order (PageControl1 of the main window):
// the order's fields bound to the data module's TReparaciones, the lines
// grids and the side grids, with the field rules, the grids' rules and the
// combo lists wired to them. The main window places it beside the list and
// hands it the operations of the data module it has.

#include "platform/db/error.h"
#include "workshop/editing/order_lines.h"
#include "workshop/editing/order_rules.h"

#include <QHash>
#include <QPointer>
#include <QTabWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TDM;

namespace db {
class DataSource;
}

namespace ui {
class DataGrid;
class DatasetModel;
class DbComboBox;
}  // namespace ui

namespace workshop {

// A billing-kind edit holding something else than F or A ("Sólo puede se A o F").
class ECaracterErroneo : public db::Error {
public:
    using db::Error::Error;
};

class TPaginasOrden : public QTabWidget {
    Q_OBJECT
public:
    // Page indexes; the brand-page rule works from index 9 on.
    enum Pagina {
        Resguardo,
        Condiciones,
        Presupuesto,
        Reparacion,
        Facturas,
        Docs,
        Incid,
        Movimientos,
        Estados,
        Historial,
        FiltroAvanzado
    };

    TPaginasOrden(TDM& dm, OperacionesOrden ops, OperacionesLineas opsLineas, QWidget* parent = nullptr);
    ~TPaginasOrden() override;

    ReglasOrden& reglas() { return *reglas_; }
    ReglasLineas& reglasLineas() { return *reglasLineas_; }

    // The control bound to a column of the order (its object name is the column's).
    // A page is made when first shown: asking for one of its controls or
    // grids makes it now.
    QWidget* control(const QString& campo) const;
    ui::DataGrid* grid(GridOrden g) const;
    bool construida(int pagina) const;
    void construye(int pagina);
    void construyeTodas();
    // Work of other parts on a page's controls: now if the page is made,
    // else right after it is.
    void alConstruir(int pagina, std::function<void()> accion);

    // The data source the window's navigator works on: the order's, or the
    // focused grid's while one has the focus.
    db::DataSource* navegador() const;
    std::optional<GridOrden> gridNavegador() const { return gridNavegador_; }
    // A new row in that grid, its first cell a user can type into focused
    // (Ctrl+Insert in the grid and the "+" beside a lines grid).
    void NuevaLinea(GridOrden g);

    // The field of the focused data control, empty when no data control has the focus.
    QString campoActivo() const;

    // What the pages do each time another order becomes current.
    void OrdenActualCambiada();
    // The "(FACTURADO)" labels of the order's delivery notes, as the database has them.
    void MuestraAlbaranesFacturados();
    // "Generar Documento Cliente/Garantía": the document's number, and what it means said in the status bar.
    void NumeroDocumento(bool garantia);

    // The combo loaders: each reads its table again.
    void CargaComboAgencias();
    void CargaComboFormasDePago();
    void CargaComboTiposDeAparatos();
    void CargaComboEmpresasGarantia();
    void CargaComboDepositarios();
    void CargaComboMarcas();
    void CargaComboModelos();
    // The warranty claim models the main window loads at its start-up: the
    // model list of the Philips brand (the general setting) and of CASIO.
    QStringList ModelosPhilips;
    QStringList ModelosCasio;
    void CargaComboCondiciones();
    void CargaComboOperarios();
    void CargaComboOrigenes();
    // The same with lists the main window has read already.
    void CargaComboOperarios(const QStringList& operarios);
    void CargaComboOrigenes(const QStringList& origenes);
    // The combos the start-up leaves empty fill when first entered or
    // dropped down; the list of one, filled now if it was not.
    QStringList ListaCombo(const QString& campo);

    // A double click on the e-mail or fax field: the message window on the
    // order's customer; a message that left is noted in the order's notes.
    void EnviaMensaje(bool fax);

    // Windows the pages open; the program installs them (tests script them).
    std::function<QString()> eligeCondicion;  // TFCondiciones: the chosen one
    std::function<void(const QString& tabla, QPlainTextEdit* memo)> eligeDescripciones;  // standard texts
    std::function<void(QString& tienda)> altaTienda;                                     // TFTiendas.AltaCliente
    std::function<void(const QString& ventana)> abreVentana;                             // TFOrigenes, TFModelos
    // The toolbar's "Utilizar código de barras" is down: codes typed into a lines grid are barcodes.
    std::function<bool()> usaCodigoBarras;

signals:
    void navegadorCambiado(db::DataSource* origen);
    // A page made after the window: the window's rights and captions reach it.
    void paginaConstruida(int pagina);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void creaPestanya(int pagina);
    void llenaPagina(int pagina);
    void construyeGrid(int indice);
    void enlazaCampos(int pagina);
    void colocaEnOrdenTabulacion(QWidget* ultimoAntes);
    void registra(const QString& campo, QWidget* control);
    std::function<void()> cargadorDe(const QString& campo);
    void cargaSiVacio(const QString& campo);
    void entrada(const QString& campo);
    void salida(const QString& campo);
    void guarda(const QString& campo);  // writes the control's text into its field
    QString textoDe(const QString& campo) const;
    void ponTexto(const QString& campo, const QString& texto);
    void fijaNavegador(std::optional<GridOrden> g);
    void botonFecha(const QString& campo);
    void cargaCombo(const QString& campo, const QStringList& items, bool conservaTexto = true);
    QStringList lee(const QString& sql, const db::Params& params = {}) const;
    db::Value distritoEnvio() const;
    void avisa(const QString& texto);  // on the main window's status bar
    void avisaManoObra(bool presupuesto);

    TDM& dm_;
    std::unique_ptr<ReglasOrden> reglas_;
    std::unique_ptr<ReglasLineas> reglasLineas_;
    QHash<QString, QWidget*> controles_;
    QHash<QObject*, QString> camposDe_;
    QHash<int, ui::DataGrid*> grids_;
    std::optional<GridOrden> gridNavegador_;
    QPointer<QWidget> notas_;
    QString campoEntrado_;  // the field the user last entered
    std::array<bool, 11> construidas_{};
    std::map<int, std::vector<std::function<void()>>> alConstruir_;
    // Lists for the combos of pages not made yet: (items, keep the text).
    QHash<QString, std::pair<QStringList, bool>> combosPendientes_;
    // Where the pages made later go in the focus chain: a hidden stop after
    // the pages made with the window, so Tab crosses a page as it always did.
    QWidget* marcaTabulacion_ = nullptr;
};

// The process filter buttons take, in the panel's order, the image of the
// same position in `imagenes`; controls past the last image keep theirs.
void PersonalizaBotonesProcesos(QWidget* panelFiltro, const QList<QIcon>& imagenes);

}  // namespace workshop
