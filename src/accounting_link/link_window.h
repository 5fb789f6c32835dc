#pragma once
// TFMain, the one window of the accounting link: the invoice ranges, the
// special accounts and the two import files of the accounting program,
// with a grid of each file, and the export.

#include "accounting_link/export.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QProgressBar;
class QTableView;
class QTabWidget;

namespace db {
class Connection;
}

namespace accounting_link {

class ModeloDbf;

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    // The start: connection settings, the connection (with the fallback
    // password), the settings row. Throws what the second attempt to
    // connect throws.
    static std::unique_ptr<TFMain> Arranca();

    // Over an open connection: loads the settings row and shows it.
    explicit TFMain(std::unique_ptr<db::Connection> conexion, QWidget* parent = nullptr);
    ~TFMain() override;

    void LeeControles();
    void CargaControles();
    void acAbrirExecute();
    void acConfigurarExecute();
    void acGenerarExecute();

    // The choice of a dBase file in the browse buttons (empty: cancelled);
    // a file dialog unless replaced.
    std::function<QString(const QString& titulo, const QString& actual)> eligeFichero;

    db::Connection& conexion() { return *conexion_; }
    ExportacionContaPlus& exportacion() { return exportacion_; }
    ModeloDbf* modeloDiario() const { return mDiario_; }
    ModeloDbf* modeloSubcuentas() const { return mSubcuentas_; }

    QLineEdit *epSerFactura, *epFactura, *euSerFactura, *euFactura;
    QLineEdit *epSerFCompra, *epFCompra, *euSerFCompra, *euFCompra;
    QLineEdit *eCuentaDPP, *eCuentaCAJA, *eCuentaRE, *eCuentaREC;
    QLineEdit *eXDiario, *eXSubCta;
    QProgressBar *pb1, *pb2;
    QTabWidget* paginas;
    QTableView *gDiario, *gSubcuentas;
    QAction *acAbrir, *acGenerar, *acConfigurar, *acSalir;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void construye();
    void compruebaCarpetaDiario();
    void abreTablas();
    void cierraTablas();

    std::unique_ptr<db::Connection> conexion_;
    ExportacionContaPlus exportacion_;
    ModeloDbf* mDiario_;
    ModeloDbf* mSubcuentas_;
};

}  // namespace accounting_link
