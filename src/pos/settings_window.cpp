/*
 * Builds the till settings dialog, moves values between its controls and the shared ParametrosTPV,
 * and opens the template designer. The constructor fills the lists from the database and ends with
 * CargaControles; OK runs aceptar, which checks the customer, reads the controls back with
 * LeeControles, saves and then closes. Series and warehouse are stored as codes but shown as
 * descriptions, so they are translated in both directions. The format buttons go through disena to
 * the replaceable function Disena.
 */
#include "pos/settings_window.h"

#include "pos/data_module.h"
#include "pos/printing.h"
#include "pos/settings.h"
#include "platform/db/query.h"
#include "platform/report/designer.h"
#include "platform/report/template.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pos {

namespace {

// The list starts with no choice, where addItems would leave the first entry selected. Its text is
// then empty, which codigoDe turns into an empty code.
QComboBox* lista(const QString& nombre, const QStringList& valores, QWidget* padre) {
    auto* c = new QComboBox(padre);
    c->setObjectName(nombre);
    c->addItems(valores);
    c->setCurrentIndex(-1);
    return c;
}

// The code of the row whose `columna` is `valor`: empty when none.
QString codigoDe(db::Connection& c, const QString& sql, const QString& valor) {
    // No choice means no code, without asking the database.
    if (valor.isEmpty()) return {};
    return c.scalar(sql, {{"V", valor}}).asString();
}

}  // namespace

TFConfig::TFConfig(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FConfig");
    setWindowTitle(QStringLiteral("Configuración del TPV"));
    auto* raiz = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    raiz->addWidget(PageControl);

    auto* valores = new QWidget(PageControl);
    auto* form = new QFormLayout(valores);
    cbSeriesFactura = lista("cbSeriesFactura", dm.ListaTabla("SERIES", "DESCRIPCION_SERIE"), valores);
    cbFormasDePagp = lista("cbFormasDePagp", dm.ListaTabla("FORMAS_DE_PAGO", "FORMA_PAGO"), valores);
    cbAlmacen = lista("cbAlmacen", dm.ListaTabla("NOMBRES_ALMACENES", "NOMBRE"), valores);
    cbPagadaPorDefecto = new QCheckBox("Pagada por Defecto", valores);
    cbPagadaPorDefecto->setObjectName("cbPagadaPorDefecto");
    eClienteTiquet = new QLineEdit(valores);
    eClienteTiquet->setObjectName("eClienteTiquet");
    // The limit also cuts text set by the program, so a lower one would shorten stored values when
    // CargaControles shows them. The same goes for the two fields below.
    eClienteTiquet->setMaxLength(50);
    eSubcuentaVentas = new QLineEdit(valores);
    eSubcuentaVentas->setObjectName("eSubcuentaVentas");
    eSubcuentaVentas->setMaxLength(12);
    eAperturaCajon = new QLineEdit(valores);
    eAperturaCajon->setObjectName("eAperturaCajon");
    eAperturaCajon->setMaxLength(100);
    form->addRow("Serie de Factura", cbSeriesFactura);
    form->addRow("Forma de Pago", cbFormasDePagp);
    form->addRow(QString(), cbPagadaPorDefecto);
    form->addRow(QStringLiteral("Cliente Tíquet"), eClienteTiquet);
    form->addRow("Subcuenta de Ventas", eSubcuentaVentas);
    form->addRow(QStringLiteral("Apertura Cajón"), eAperturaCajon);
    form->addRow(QStringLiteral("Almacén"), cbAlmacen);
    PageControl->addTab(valores, "Valores por defecto");

    auto* formatos = new QWidget(PageControl);
    auto* botones = new QVBoxLayout(formatos);
    // Captures the constructor's locals by reference, so it can only be called while the
    // constructor runs.
    auto grande = [&](const QString& nombre, const QString& texto) {
        auto* b = new QPushButton(texto, formatos);
        b->setObjectName(nombre);
        b->setMinimumHeight(56);
        botones->addWidget(b);
        return b;
    };
    btnTiquetEfectivo = grande("btnTiquetEfectivo", "Configurar Tiquet de Venta Efectivo");
    btnTiquetTarjeta = grande("btnTiquetTarjeta", "Configurar Tiquet de Venta Tarjeta");
    btnFactura = grande("btnFactura", "Configurar Factura de Venta");
    btnInforme = grande("btnInforme", "Configurar Informe de Cierre");
    PageControl->addTab(formatos, "Formatos");
    // The saved series names the files, not one chosen but not saved yet.
    connect(btnTiquetEfectivo, &QPushButton::clicked, this,
            [this] { disena(QString("TiquetEfectivo%1.fr3").arg(ParametrosTPV.SerieDeFacturas)); });
    // The name is put together at the click, not when the window is built: with series "01" it
    // gives "TiquetTarjeta01.fr3".
    connect(btnTiquetTarjeta, &QPushButton::clicked, this,
            [this] { disena(QString("TiquetTarjeta%1.fr3").arg(ParametrosTPV.SerieDeFacturas)); });
    connect(btnFactura, &QPushButton::clicked, this,
            [this] { disena(QString("Factura%1.fr3").arg(ParametrosTPV.SerieDeFacturas)); });
    // The closing report has one template for all series.
    connect(btnInforme, &QPushButton::clicked, this, [this] { disena("Informe.fr3"); });

    auto* caja = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = caja->button(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    btnCancel = caja->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");
    // OK is not tied to QDialog::accept: the dialog closes only when aceptar() gets as far as
    // calling accept() itself.
    connect(caja, &QDialogButtonBox::accepted, this, [this] { ui::guard([this] { aceptar(); }); });
    connect(caja, &QDialogButtonBox::rejected, this, &QDialog::reject);
    raiz->addWidget(caja);

    // The data is gathered anew at each opening, so the preview shows the invoice and ticket of
    // that moment. `datos` has to stay alive throughout exec(), as the designer works with plain
    // pointers to its sources.
    Disena = [this](const QString& fichero) {
        report::DesignerWindow d(this);
        const DatosDocumento datos(dm_);
        PreparaDisenador(d, dm_, datos, fichero);
        d.exec();
    };
    // Comes last, because it selects entries in lists that must be filled by then.
    CargaControles();
}

void TFConfig::CargaControles() {
    db::Connection& c = dm_.DatabaseMAESTROS;
    const QString serie =
        c.scalar("SELECT DESCRIPCION_SERIE FROM SERIES WHERE SERIE = :S", {{"S", ParametrosTPV.SerieDeFacturas}})
            .asString();
    const QString almacen =
        c.scalar("SELECT FIRST 1 NOMBRE FROM NOMBRES_ALMACENES WHERE ALMACEN = :A", {{"A", ParametrosTPV.Almacen}})
            .asString();
    // -1 means no selection, which is also what findText gives for a description missing from the
    // list. The test for an empty text comes first because findText would match an empty entry.
    cbSeriesFactura->setCurrentIndex(serie.isEmpty() ? -1 : cbSeriesFactura->findText(serie));
    cbFormasDePagp->setCurrentIndex(
        ParametrosTPV.FormaDePago.isEmpty() ? -1 : cbFormasDePagp->findText(ParametrosTPV.FormaDePago));
    cbAlmacen->setCurrentIndex(almacen.isEmpty() ? -1 : cbAlmacen->findText(almacen));
    cbPagadaPorDefecto->setChecked(ParametrosTPV.PagadaPorDefecto);
    eClienteTiquet->setText(ParametrosTPV.ClienteTiquet);
    eSubcuentaVentas->setText(ParametrosTPV.SubcuentaDeVentas);
    eAperturaCajon->setText(ParametrosTPV.AperturaCajon);
}

// The reverse of CargaControles. It overwrites ParametrosTPV directly and saves nothing, so
// aceptar calls it only once the customer has been checked.
void TFConfig::LeeControles() {
    db::Connection& c = dm_.DatabaseMAESTROS;
    ParametrosTPV.SerieDeFacturas =
        codigoDe(c, "SELECT FIRST 1 SERIE FROM SERIES WHERE DESCRIPCION_SERIE = :V", cbSeriesFactura->currentText());
    // The payment form is stored as the text shown, so there is no code to look up.
    ParametrosTPV.FormaDePago = cbFormasDePagp->currentText();
    ParametrosTPV.PagadaPorDefecto = cbPagadaPorDefecto->isChecked();
    ParametrosTPV.ClienteTiquet = eClienteTiquet->text();
    ParametrosTPV.SubcuentaDeVentas = eSubcuentaVentas->text();
    ParametrosTPV.AperturaCajon = eAperturaCajon->text();
    ParametrosTPV.Almacen =
        codigoDe(c, "SELECT FIRST 1 ALMACEN FROM NOMBRES_ALMACENES WHERE NOMBRE = :V", cbAlmacen->currentText());
}

void TFConfig::aceptar() {
    // The day's invoice is made out to the ticket customer: one without a
    // card would give an invoice without its data.
    const QString cliente = eClienteTiquet->text().trimmed();
    // Stays empty when the customer is accepted; both refusals then share the one way out below.
    QString motivo;
    if (cliente.isEmpty())
        motivo = QStringLiteral("Indique el cliente de los tíquets: el nombre de un cliente de la ficha de clientes.");
    else if (db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :N",
                               {{"N", cliente}})
                 .asInt() == 0)
        motivo = QStringLiteral(
                     "El cliente de los tíquets «%1» no existe: escriba el nombre de un cliente de la "
                     "ficha de clientes.")
                     .arg(cliente);
    // ParametrosTPV has not been touched yet, so a refusal followed by Cancel leaves the settings
    // as they were.
    if (!motivo.isEmpty()) {
        ui::Messages::error(motivo);
        eClienteTiquet->setFocus();
        return;
    }
    // The fields must be read before Guarda, which writes from ParametrosTPV and not from the
    // controls. If saving throws, accept() is not reached and the dialog stays open.
    LeeControles();
    ParametrosTPV.Guarda(dm_.DatabaseMAESTROS);
    accept();
}

// The template is opened last, with the connection, parameters and sources already in place. The
// caller must keep `datos` alive while the designer is in use, since only pointers to its sources
// are handed over.
void PreparaDisenador(report::DesignerWindow& d, TDM& dm, const DatosDocumento& datos, const QString& fichero) {
    d.setConnection(&dm.DatabaseMAESTROS);
    d.setQueryParams(datos.parametros());
    for (const auto& [nombre, fuente] : datos.fuentes()) d.setDataSource(nombre, fuente);
    d.open(CarpetaInformes() + fichero);
}

// Wraps the replaceable Disena, so a replacement gets the same error handling. Only report::Error
// becomes a message here; any other exception goes on to the caller.
void TFConfig::disena(const QString& fichero) {
    try {
        Disena(fichero);
    } catch (const report::Error& e) {
        ui::Messages::error(QString::fromUtf8(e.what()));
    }
}

}  // namespace pos
