#pragma once
// Purchase orders ("Pedidos de Almacén"): the order window TFPedidos on the
// data module's order, line and serial datasets, so every line rule runs
// (units on order, received stock, cost); and its small companions: the
// order chooser, the part-code order query and the pending-units list.

#include "documents/frame.h"
#include "purchasing/document_parts.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class QLineEdit;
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
class DbNavigator;
}  // namespace ui

namespace purchasing {

class TFPedidos : public documents::MarcoDocumento {
    Q_OBJECT
public:
    explicit TFPedidos(TDM& dm, QWidget* parent = nullptr);
    ~TFPedidos() override;

    // Positions on order Numero (no move when there is none), then shows.
    int Muestra(int Numero);

    // The supplier button: the card's data into the header, then the warning
    // of the supplier's orders not issued.
    void CargaProveedor();
    // "Imprimir": the order with a template of "Compras/Pedidos de Compra/";
    // only an order that was output is marked issued.
    void Imprime();
    void ImprimeRango();  // the order print window on this order's number
    // What leaving a column of the line grid does (article search).
    void SaleColumna(const QString& campo);
    void ConsultaPedidos();
    void AbreArticulo();

    ui::DataGrid* lineas() const { return gridLineas(); }
    ui::DataGrid* series() const { return series_; }
    TFSelInformeFormato* selector() const { return &selectorFormatos(); }

protected:
    QString preguntaElimina(const db::Dataset&, bool teclado) const override {
        return pregunta(teclado ? "¿Desea eliminar " : "Desea eliminar ");
    }

private:
    void construye();
    void abre();
    QString pregunta(const char* inicio) const;

    db::Dataset& pedidos_;
    db::Dataset& lineasPedido_;
    db::Dataset& seriesPedido_;
    db::DataSource* origen_;
    ui::DataGrid* series_ = nullptr;
};

// "Seleccion Pedidos": the open orders of a supplier or a customer.
class TFSeleccionPedidosProveedores : public ListaDocumentos {
    Q_OBJECT
public:
    explicit TFSeleccionPedidosProveedores(TDM& dm, QWidget* parent = nullptr);
    // The supplier's purchase orders pending or partly received.
    int SeleccionaPedidoCompra(const QString& Nombre);
    // The customer's orders not complete.
    int SeleccionaPedidoVenta(const QString& Nombre);
    int NumeroPedido = 0;

private:
    int muestra(const QString& sql, const QString& nombre);
    TDM& dm_;
};

// "Consulta Pedidos": every order line of an article code.
class TFConsultaPedidos : public ListaDocumentos {
    Q_OBJECT
public:
    explicit TFConsultaPedidos(TDM& dm, QWidget* parent = nullptr);
    void Ejecuta();  // "Ejecutar Consulta"
    QLineEdit* codigo() const { return codigo_; }

private:
    TDM& dm_;
    QLineEdit* codigo_;
};

// "Mostrar Pendientes": the rows of the caller's statement; "Pedido
// Almacén" opens the order of the current row.
class TFMostrarPendientes : public ListaDocumentos {
    Q_OBJECT
public:
    explicit TFMostrarPendientes(TDM& dm, QWidget* parent = nullptr);
    int Muestra(const QString& ATitulo, const QStringList& sentencia, const QVariantMap& parametros = {});
    void AbrePedido();

private:
    TDM& dm_;
};

}  // namespace purchasing
