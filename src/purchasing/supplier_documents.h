#pragma once
// The supplier's documents after the order: the delivery note TFAlbProv,
// where purchased goods enter the warehouse (each line receives its order
// line or moves the stock in by itself), and the supplier invoice
// TFFactProv, which bills delivery notes or lines typed in and moves no
// stock. Both on the data module's datasets, so every line rule runs
// (stock, costs, totals and due dates); both share the supplier header.

#include "documents/frame.h"
#include "purchasing/document_parts.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QTabWidget;
class QToolButton;
class TDM;
class TFSelInformeFormato;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace ui {
class DataGrid;
class DataWindowKeys;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace purchasing {

// What a supplier document window is made of: the header with the
// supplier's data, its terms and totals, a lines grid and a due-dates grid.
class VentanaProveedor : public documents::MarcoDocumento {
    Q_OBJECT
public:
    ~VentanaProveedor() override;

    // The supplier button: the card's data into the header.
    void CargaProveedor() { CargaParte(); }
    void AbreArticulo();

    ui::DbEdit* edit(const QString& columna) const;
    ui::DataGrid* lineas() const { return gridLineas(); }
    ui::DataGrid* vencimientos() const { return vencimientos_; }

protected:
    struct Definicion {
        const char* nombre;  // object name ("FAlbProv")
        const char* titulo;
        const char* ayuda;
        const char* tabla;
        QStringList clave;
        db::Dataset* cabecera;
        db::Dataset* lineas;
        db::Dataset* vencimientos;
        db::Dataset* series;     // null when the lines have none
        bool fechaPago = false;  // a due date's payment date is typed (the frame's FechaPago)
        // The lines' code is not typed: a line without an article takes the
        // one the quick entry (Ctrl+O) was left on, and is never stored without one.
        bool articuloPorEntradaRapida = false;
    };
    VentanaProveedor(TDM& dm, const Definicion& d, QWidget* parent);

    // The totals and due dates again (the header's calculation).
    virtual void recalcula() = 0;
    // The delete question of the dataset the navigator shows.
    virtual QString preguntaTeclas() const = 0;
    virtual QString preguntaBoton() const { return {}; }
    // After the header is built: the window's own edits in `cabecera`.
    void construye(const std::vector<std::pair<QString, QString>>& propios, const QStringList& columnasLineas,
                   const std::vector<std::pair<QString, QString>>& titulosLineas);
    void abre();
    QWidget* cabeceraPropia() const { return propia_; }
    ui::TopBar* botones() const { return barraSuperior(); }

    // The button asks `preguntaBoton` (empty: the keys' question).
    QString preguntaElimina(const db::Dataset&, bool teclado) const override;
    // With `articuloPorEntradaRapida`, a line without an article takes the one the entry was left on.
    void entradaRapida(db::Dataset& d) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Definicion def_;
    db::DataSource* origen_;
    ui::DataGrid* series_ = nullptr;
    ui::DataGrid* vencimientos_ = nullptr;
    QWidget* propia_ = nullptr;
    QStringList columnasLineas_;
    std::vector<std::pair<QString, QString>> titulosLineas_;
};

// "Seleccion Albaranes Proveedor": the supplier's notes not invoiced.
class TFSeleccionAlbaranesProveedor : public ListaDocumentos {
    Q_OBJECT
public:
    explicit TFSeleccionAlbaranesProveedor(TDM& dm, QWidget* parent = nullptr);
    int Selecciona(const QString& Nombre);
    int NumeroAlbaran = 0;

private:
    TDM& dm_;
};

// "Albarán de Proveedor".
class TFAlbProv : public VentanaProveedor {
    Q_OBJECT
public:
    explicit TFAlbProv(TDM& dm, QWidget* parent = nullptr);
    ~TFAlbProv() override;
    int Muestra(int Num);
    // "Importar pedido": the pending lines of an open order of the supplier.
    void ImportaPedido();
    // "Imprimir": the note with a template of "Compras/Albaranes de Compra/".
    void Imprime();
    void AbrePedido();
    // "Imprimir Etiquetas Formato Gráfico": a label per unit of each line
    // (times what the user asks), with a template of "Almacén/Albaranes de Compra/".
    void ImprimeEtiquetas();

protected:
    void recalcula() override;
    QString preguntaTeclas() const override;
    // A line added and left empty is no line of the note.
    void guardaAlSalir() override;

private:
    quint64 reglaLineas_ = 0;
};

// "Factura de Proveedor".
class TFFactProv : public VentanaProveedor {
    Q_OBJECT
public:
    explicit TFFactProv(TDM& dm, QWidget* parent = nullptr);
    int Muestra(const QString& Ser, int Num);
    // Leaving the series of a new invoice: its number from the series' counter.
    void NumeraFactura();
    // A new invoice whose supplier reference another invoice of the supplier has.
    void CompruebaReferencia();
    // "Importar Albarán": a note of the supplier not invoiced yet.
    void ImportaAlbaran();
    // "Sacar Albarán": the lines of a note out of the invoice, the note open again.
    void SacaAlbaran();
    // "Recalcular importes": the gross amount again from the lines.
    void RecalculaImportes();

protected:
    void recalcula() override;
    QString preguntaTeclas() const override;
    QString preguntaBoton() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace purchasing
