// Suppliers and supplier invoices, with the annual summary of suppliers
// above 3,005.06.

#include "selection/annual_summary.h"
#include "selection/purchase_lookups.h"
#include "selection/purchase_windows.h"

#include "datamodule/dm.h"
#include "platform/ui/edit_mask.h"
#include "platform/ui/masked_line_edit.h"
#include "platform/ui/messages.h"

#include <QDate>
#include <QLineEdit>
#include <QPushButton>

namespace seleccion {

// Lists suppliers by ledger account and by name, both on the one table. The name range is kept in
// nombres_ to attach its search button, which looks suppliers up in order of NOMBRE, the column
// the range filters.
TFSelProveedores::TFSelProveedores(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelProveedores", QStringLiteral("Selección de Proveedores"), "Proveedores/", parent) {
    seccion("Proveedores");
    rangoTexto("Subcuentas", {"pSub", "SUBCUENTA1"}, {"uSub", "SUBCUENTA2"}, "PROVEEDORES",
               "CODIGO_CONTABLE BETWEEN :pSub AND :uSub)");
    nombres_ = rangoTexto("Nombres", {"pNom", "PROVEEDOR1"}, {"uNom", "PROVEEDOR2"}, "PROVEEDORES",
                          "NOMBRE BETWEEN :pNom AND :uNom)");
    botonBusqueda(nombres_, BuscaOrdenado(this, "PROVEEDORES", "NOMBRE"));
    terminaFormulario();
}

// Writes to the row fields named in the Nombres range, not to the edits. The ends may differ, and
// the opener calls this before the listing starts.
void TFSelProveedores::PresetNombres(const QString& desde, const QString& hasta) {
    fila()["PROVEEDOR1"].setValue(desde);
    fila()["PROVEEDOR2"].setValue(hasta);
}

// Combines the invoice listing with the yearly supplier summary. Due dates are a detail table
// linked by SERIE and NUMERO together, so invoice 15 of series A and invoice 15 of series B keep
// their own due dates.
TFSelCompras::TFSelCompras(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelCompras", QStringLiteral("Selección Facturas de Compra"),
                       QStringLiteral("Facturas de Compra/"), parent) {
    // A template without the due dates still filters by them.
    enlazaDetalle("FACTURAS_PROVEEDORES_VTOS", "FACTURAS_PROVEEDORES", "SERIE=SERIE,NUMERO=NUMERO");
    seccion("Facturas");
    // Despite its caption this range filters SERIE; the number itself is the next row. The edits
    // are kept in series_ because Button1Click reads them.
    series_ = rangoTexto(QStringLiteral("Número Factura"), {"pSer", "SERIE_FACTURA1"}, {"uSer", "SERIE_FACTURA2"},
                         "FACTURAS_PROVEEDORES", "SERIE BETWEEN :pSer AND :uSer)");
    rangoNumero(QStringLiteral("Número"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, "FACTURAS_PROVEEDORES",
                "NUMERO BETWEEN :pNum AND :uNum)");
    rangoFechas("Fecha Factura", {"cbTodasFechas", "Todas"}, {"pFec", "F_FACTURA1"}, {"uFec", "F_FACTURA2"},
                "FACTURAS_PROVEEDORES", "FECHA BETWEEN :pFec AND :uFec)");
    // The only range here on the due-date table; the others filter the invoice.
    rangoFechas("Vencimiento", {"cbTodosVencimientos", "Todos"}, {"pVen", "VENCIMIENTO1"}, {"uVen", "VENCIMIENTO2"},
                "FACTURAS_PROVEEDORES_VTOS", "VENCIMIENTO BETWEEN :pVen AND :uVen)");
    botonBusqueda(rangoTexto("Nombre Proveedor", {"pCli", "CLIENTE1"}, {"uCli", "CLIENTE2"}, "FACTURAS_PROVEEDORES",
                             "NOMBRE BETWEEN :pCli AND :uCli)"),
                  BuscaOrdenado(this, "PROVEEDORES", "NOMBRE"));
    tresOpciones("Pagadas", {"rgPagadas", "PAGADA"}, {"No", "Si", "Todas"}, "FACTURAS_PROVEEDORES", "PAGADA");
    rangoTexto("Forma de Pago", {"pFP", "FORMA_PAGO1"}, {"uFP", "FORMA_PAGO2"}, "FACTURAS_PROVEEDORES",
               "FORMA_PAGO BETWEEN :pFP AND :uFP)");
    // A supplier invoice keeps its group in GRUPO_GASTO (it has no sales group).
    rangoTexto("Grupo de Ventas", {"pGru", "GRUPO_VENTAS1"}, {"uGru", "GRUPO_VENTAS2"}, "FACTURAS_PROVEEDORES",
               "GRUPO_GASTO BETWEEN :pGru AND :uGru)");
    rangoTexto(QStringLiteral("Código Contable"), {"pCta", "SUBCUENTA1"}, {"uCta", "SUBCUENTA2"},
               "FACTURAS_PROVEEDORES", "CODIGO_CONTABLE BETWEEN :pCta AND :uCta)");

    seccion(QStringLiteral("Proveedores de más de 3.005,06 €"));
    // The credit-note series and the year are plain widgets with no row field and no condition, so
    // they do not filter the listing. Only Button1Click reads them.
    eSerieAbonos_ = new QLineEdit(this);
    eSerieAbonos_->setObjectName("eSerieAbonos");
    eSerieAbonos_->setMaxLength(2);
    Any_ = new ui::MaskedLineEdit(this);
    Any_->setObjectName("Any");
    Any_->setInputMask(ui::EditMask::parse("0000;1;_").inputMask);
    // The summary is proposed for the year already closed: a window opened in 2025 shows 2024.
    Any_->setText(QString::number(QDate::currentDate().year() - 1));
    auto* calcula = new QPushButton(QStringLiteral("Calcular Proveedores 3,000 €"), this);
    calcula->setObjectName("Button1");
    // Qt makes push buttons in a dialog auto-default, so without this the Enter key could start
    // the calculation.
    calcula->setAutoDefault(false);
    connect(calcula, &QPushButton::clicked, this, [this] { Button1Click(); });
    anadeFila("Serie Abonos", eSerieAbonos_);
    anadeFila(QStringLiteral("Año Listado 3,000 €"), Any_);
    anadeFila({}, calcula);
    terminaFormulario();
    // Set after the form is finished, and spelled like the third option of the group, so that the
    // listing starts with paid and unpaid invoices.
    fila()["PAGADA"].setValue("Todas");
}

// Passes the year, the series range and the credit-note series to CalculaResumen3000, and resets
// the series range only when the summary was calculated.
void TFSelCompras::Button1Click() {
    ui::guard([this] {
        bool esAnyo = false;
        // A field left blank does not convert, and the year is then passed as 0. The mask may
        // leave fewer than four digits, and those are passed as the number they form.
        const int anyo = Any_->text().trimmed().toInt(&esAnyo);
        const ResultadoResumen3000 r = CalculaResumen3000(
            dm().DatabaseMAESTROS, esAnyo ? anyo : 0, series_.desde->text().trimmed(), series_.hasta->text().trimmed(),
            eSerieAbonos_->text().trimmed(), OrigenProveedores3000());
        // With another result the user's series range stays as typed. The range is cleared only
        // after the call because the calculation itself uses it.
        if (r != ResultadoResumen3000::Calculado) return;
        // So that the summary's listing is not filtered by series.
        fila()["SERIE_FACTURA1"].clear();
        fila()["SERIE_FACTURA2"].clear();
    });
}

}  // namespace seleccion
