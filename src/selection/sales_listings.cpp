/*
 * Configures five selection windows for sales documents on top of the common frame. Each
 * constructor declares its filters against one header table, links detail tables where a filter
 * needs them, and ends with terminaFormulario; starting values are written to the selection row
 * after that. The invoice window does more. It can calculate the annual customer summary, and
 * around each listing it works as a pair: antesDeListar prepares the closing condition and its
 * values in cierre_ and valoresCierre_, and despuesDeListar uses them once to close the listed
 * invoices.
 */
#include "selection/sales_listings.h"

#include "core/output/output_folders.h"
#include "core/utils/sql_text.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "platform/db/error.h"
#include "platform/report/report.h"
#include "platform/ui/messages.h"
#include "selection/annual_summary.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace seleccion {

namespace {

// Three-way choices start on their last item ("Todos"/"Todas").
void empiezaEnTodosVentas(db::Dataset& fila, const QString& columna, const QString& todos) {
    fila[columna].setAsString(todos);
}

// Hands the same button back so that it can wrap the call that creates it.
QToolButton* nombraBotonVentas(QToolButton* b, const QString& nombre) {
    b->setObjectName(nombre);
    return b;
}

}  // namespace

// ---- sales delivery notes -----------------------------------------------------

TFSelAlbaranes::TFSelAlbaranes(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelAlbaranes", QStringLiteral("Selección de Albaranes Ventas"), "Albaranes de Venta/",
                       parent) {
    const QString t = QStringLiteral("CABECERAS_ALBARANES");
    seccion(QStringLiteral("Albaranes"));
    rangoNumero(QStringLiteral("Número Albarán"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, t,
                "ALBARAN BETWEEN :pNum AND :uNum)");
    rangoFechas(QStringLiteral("Fecha Albarán"), {"cbTodasFechas", "Todas"}, {"pFec", "FECHA_ALBARAN1"},
                {"uFec", "FECHA_ALBARAN2"}, t, "FECHA BETWEEN :pFec AND :uFec)");
    seccion(QStringLiteral("Cliente"));
    // Read from the inside out: the range is created, a search button over CLIENTES is attached to
    // it, and the button gets its object name.
    nombraBotonVentas(botonBusqueda(rangoTexto("Nombre Cliente", {"pCli", "CLIENTE1"}, {"uCli", "CLIENTE2"}, t,
                                               "NOMBRE BETWEEN :pCli AND :uCli)"),
                                    "CLIENTES", "NOMBRE"),
                      "sbClientes");
    tresOpciones("Facturados", {"rgFacturado", "FACTURADO"}, {"No", "Si", "Todos"}, t, "FACTURADA");
    seccion(QStringLiteral("Envío"));
    nombraBotonVentas(botonBusqueda(rangoTexto(QStringLiteral("Agencia de Envío"), {"pAge", "AGENCIA"},
                                               {"uAge", "AGENCIA2"}, t, "AGENCIA BETWEEN :pAge AND :uAge)"),
                                    "AGENCIAS", "AGENCIA"),
                      "sbAgencias");
    rangoTexto(QStringLiteral("Almacén"), {"pAlm", "ALMACEN1"}, {"uAlm", "ALMACEN2"}, t,
               "ALMACEN BETWEEN :pAlm AND :uAlm)");
    terminaFormulario();
}

// Templates for documents sit in another folder than the one given to the constructor for
// listings. The base class has to be named in the call, because this method without arguments
// hides the base one that takes a folder.
int TFSelAlbaranes::SeleccionaDocumento() {
    return VentanaSeleccion::SeleccionaDocumento(QStringLiteral("Ventas/Albaranes/"));
}

// ---- sales invoices -----------------------------------------------------------

TFSelFacturas::TFSelFacturas(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelFacturas", QStringLiteral("Selección de Facturas Ventas"), "Facturas de Venta/",
                       parent) {
    const QString t = QStringLiteral("CABECERAS_FACTURAS");
    // The due dates are rows of their own and the sales representative is
    // the customer's: a template that does not join their table still
    // filters by them, through the invoice's rows there.
    enlazaDetalle("FACTURAS_CLIENTES_VENCIMIENTOS", t, "SERIE=SERIE_FACTURA,NUMERO=FACTURA");
    // In the link above, each pair reads detail column = invoice column, so a due date belongs to
    // an invoice when both series and number agree. Here a single name means the column is called
    // the same in both tables.
    enlazaDetalle("CLIENTES", t, "NOMBRE");

    seccion("Facturas");
    // Kept in a member because the annual summary reads the same two series fields.
    series_ = rangoTexto("Serie Factura", {"pSer", "SERIE_FACTURA1"}, {"uSer", "SERIE_FACTURA2"}, t,
                         "SERIE_FACTURA BETWEEN :pSer AND :uSer)");
    rangoNumero(QStringLiteral("Número Factura"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, t,
                "FACTURA BETWEEN :pNum AND :uNum)");
    rangoFechas("Fecha Factura", {"cbTodasFechasFactura", "Todas"}, {"pFec", "F_FACTURA1"}, {"uFec", "F_FACTURA2"}, t,
                "FECHA BETWEEN :pFec AND :uFec)");
    // Filters on the due-date table, not on the invoice header. Using this range therefore also
    // means that the run closes no invoices, as CondicionCierreFacturas accepts header conditions
    // alone.
    rangoFechas("Vencimiento", {"cbTodosVencimientos", "Todos"}, {"pVen", "VENCIMIENTO1"}, {"uVen", "VENCIMIENTO2"},
                "FACTURAS_CLIENTES_VENCIMIENTOS", "VENCIMIENTO BETWEEN :pVen AND :uVen)");
    seccion("Cliente");
    nombraBotonVentas(botonBusqueda(rangoTexto("Nombre Cliente", {"pCli", "CLIENTE1"}, {"uCli", "CLIENTE2"}, t,
                                               "NOMBRE BETWEEN :pCli AND :uCli)"),
                                    "CLIENTES", "NOMBRE"),
                      "sbClientes");
    nuevaColumna();
    seccion("Cobro y contabilidad");
    tresOpciones("Pagadas", {"rgPagada", "PAGADA"}, {"No", "Si", "Todas"}, t, "PAGADA");
    nombraBotonVentas(botonBusqueda(rangoTexto("Forma de Pago", {"pFP", "FORMA_PAGO1"}, {"uFP", "FORMA_PAGO2"}, t,
                                               "FORMA_PAGO BETWEEN :pFP AND :uFP)"),
                                    "FORMAS_DE_PAGO", "FORMA_PAGO"),
                      "sbCodigos");
    rangoTexto("Grupo de Ventas", {"pGru", "GRUPO_VENTAS1"}, {"uGru", "GRUPO_VENTAS2"}, t,
               "GRUPO_DE_VENTAS BETWEEN :pGru AND :uGru)");
    rangoTexto(QStringLiteral("Código Contable"), {"pCta", "SUBCUENTA1"}, {"uCta", "SUBCUENTA2"}, t,
               "CODIGO_CONTABLE BETWEEN :pCta AND :uCta)");
    // The representative is a column of CLIENTES, so this range has the same effect on closing as
    // the due dates.
    nombraBotonVentas(botonBusqueda(rangoTexto("Comercial", {"pCom", "COMERCIAL1"}, {"uCom", "COMERCIAL2"}, "CLIENTES",
                                               "COMERCIAL BETWEEN :pCom AND :uCom)"),
                                    "COMERCIALES", "NOMBRE"),
                      "sbComerciales");

    // The annual summary above 3005.06.
    QGroupBox* resumen = seccion(QStringLiteral("Resumen anual de operaciones"));
    // Null if the section's layout is not a grid; the widgets are then still created as children
    // of the window, but not placed.
    auto* g = qobject_cast<QGridLayout*>(resumen->layout());
    Any = new QLineEdit(this);
    Any->setObjectName("Any");
    // Four digits at most, none of them required, so the field can also be left short or blank.
    Any->setInputMask("0000;_");
    // Proposes the last full year: opened during 2030, it shows 2029.
    Any->setText(QString::number(QDate::currentDate().year() - 1));
    eSerieAbonos = new QLineEdit(this);
    eSerieAbonos->setObjectName("eSerieAbonos");
    eSerieAbonos->setMaxLength(2);
    bCalcular3000 = new QPushButton(QStringLiteral("Calcular Clientes 3,000 €"), this);
    bCalcular3000->setObjectName("bCalcular3000");
    // Keeps Enter in one of the fields from starting the calculation, which Qt does with
    // auto-default buttons in a dialog.
    bCalcular3000->setAutoDefault(false);
    connect(bCalcular3000, &QPushButton::clicked, this, [this] { CalculaClientes3000(); });
    if (g) {
        // Read once, before anything is added, because rowCount grows with each new row. If it is
        // 1, year, credit series and button go to rows 1, 2 and 3.
        const int r = g->rowCount();
        g->addWidget(new QLabel(QStringLiteral("Año Listado 3,000 €"), this), r, 0);
        g->addWidget(Any, r, 1);
        g->addWidget(new QLabel("Serie Abonos", this), r + 1, 0);
        g->addWidget(eSerieAbonos, r + 1, 1);
        g->addWidget(bCalcular3000, r + 2, 0, 1, 3);
    }
    terminaFormulario();
    // Written after the form is finished, so that the listing starts without a filter on payment.
    empiezaEnTodosVentas(fila(), "PAGADA", "Todas");
}

int TFSelFacturas::SeleccionaDocumento() {
    return VentanaSeleccion::SeleccionaDocumento(QStringLiteral("Ventas/Facturas/"));
}

// Runs the summary for the year and the series range on screen. The rest of the method depends on
// its result: unless the answer is Calculado, the selection stays as the user left it.
void TFSelFacturas::CalculaClientes3000() {
    ui::guard([this] {
        // Both fields are stored before their texts are read and before the row is cleared below;
        // storing them later could bring the old series back.
        series_.desde->store();
        series_.hasta->store();
        // A blank year arrives as 0, which is what toInt gives for text that is not a number.
        const ResultadoResumen3000 r =
            CalculaResumen3000(dm().DatabaseMAESTROS, Any->text().trimmed().toInt(), series_.desde->text(),
                               series_.hasta->text(), eSerieAbonos->text(), OrigenClientes3000());
        if (r != ResultadoResumen3000::Calculado) return;
        // The summary's template is printed next, unfiltered by series.
        fila()["SERIE_FACTURA1"].clear();
        // Both ends have to go: one left behind would still take part in the series range.
        fila()["SERIE_FACTURA2"].clear();
    });
}

// Builds the text in the order of the query: the template's own WHERE lines, an AND, then the
// run's conditions. With own lines W and conditions A and B the result is W AND A AND B, spread
// over several lines.
QString CondicionCierreFacturas(const QStringList& sqlMain, const Condiciones& c) {
    // An empty result means "close nothing". Without this test, a run with no conditions would
    // yield the template's own filter alone, and one with a due date would name a column that the
    // invoice header does not have.
    if (c.vacia() || !c.todasDe(QStringLiteral("CABECERAS_FACTURAS"))) return {};
    // A copy, because SeparaClausulas takes the lines as a variable it can change. The tail it
    // also asks for is not used afterwards.
    QStringList lineas = sqlMain;
    QStringList cola;
    const QStringList propias = utils::SeparaClausulas(lineas, cola);
    QStringList s;
    // The AND is added only after own lines; a template without them must start directly with the
    // first condition.
    if (!propias.isEmpty()) s << propias << QStringLiteral("AND");
    s << c.lista().join(QStringLiteral("\n AND \n"));
    return s.join('\n');
}

// Runs before the listing and only prepares: nothing is marked here. Condition and values are
// saved in members because despuesDeListar receives neither the report nor the conditions.
void TFSelFacturas::antesDeListar(report::Report& informe, Condiciones& c) {
    // Emptied before any return, so a run that leaves early cannot close invoices with the
    // condition of the previous one.
    cierre_.clear();
    if (!informe.hasQuery("qMain")) return;
    cierre_ = CondicionCierreFacturas(informe.query("qMain").sqlLines(), c);
    // Starts the list afresh, since emplace_back below would otherwise add to the values of an
    // earlier run.
    valoresCierre_.clear();
    if (cierre_.isEmpty()) return;
    // The run's values, and the template's own parameters with the values it holds.
    report::ReportQuery q = informe.query("qMain");
    // Goes by the parameters that appear in the final text, so each gets exactly one entry and run
    // values that the text does not mention are left out.
    for (const QString& nombre : report::sqlParamNames(cierre_)) {
        // The template's value is the starting point and a run value of the same name replaces it.
        // Case is ignored, so a run value called pNum also serves a parameter written PNUM.
        db::Value v = q.param(nombre);
        for (const auto& [n, valor] : c.valores())
            if (n.compare(nombre, Qt::CaseInsensitive) == 0) v = valor;
        valoresCierre_.emplace_back(nombre, v);
    }
}

void TFSelFacturas::despuesDeListar(const QString&) {
    // Takes the condition and empties the member in one step, before the statement runs. Even if
    // closing fails, a second call finds nothing to do until antesDeListar prepares another run.
    const QString condicion = std::exchange(cierre_, QString());
    if (condicion.isEmpty()) return;
    // A template the statement does not fit makes it fail: the listing has
    // gone out and its invoices simply stay open.
    try {
        // Only database errors are swallowed; any other exception still reaches the caller.
        dm().Ventas().CierraFacturas(condicion, valoresCierre_);
    } catch (const db::Error&) {
    }
}

// ---- sales quotes -------------------------------------------------------------

TFSelPresupuestos::TFSelPresupuestos(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelPresupuestos", QStringLiteral("Selección de Presupuestos de Venta"),
                       "Presupuestos de Venta/", parent) {
    const QString t = QStringLiteral("CABECERAS_PRESUPUESTOS");
    seccion("Presupuestos");
    rangoNumero(QStringLiteral("Número Factura"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, t,
                "NUMERO BETWEEN :pNum AND :uNum)");
    rangoFechas("Fecha Factura", {"cbTodasFechasPresupuesto", "Todas"}, {"pFec", "F_PRESUPUESTO1"},
                {"uFec", "F_PRESUPUESTO2"}, t, "FECHA BETWEEN :pFec AND :uFec)");
    // A quote carries its validity date in its own header, so this range needs no linked table,
    // unlike the due dates of invoices.
    rangoFechas("Validez", {"cbTodosFechasValidez", "Todos"}, {"pVen", "VENCIMIENTO1"}, {"uVen", "VENCIMIENTO2"}, t,
                "VALIDEZ BETWEEN :pVen AND :uVen)");
    tresOpciones("Aceptados", {"rgAceptados", "ACEPTADO"}, {"No", "Si", "Todos"}, t, "ACEPTADO");
    tresOpciones("Facturados", {"rgfacturados", "FACTURADO"}, {"No", "Si", "Todos"}, t, "FACTURADO");
    seccion("Cliente");
    nombraBotonVentas(botonBusqueda(rangoTexto("Nombre Cliente", {"pCli", "CLIENTE1"}, {"uCli", "CLIENTE2"}, t,
                                               "NOMBRE BETWEEN :pCli AND :uCli)"),
                                    "CLIENTES", "NOMBRE"),
                      "sbClientes");
    rangoTexto(QStringLiteral("Código Contable"), {"pCta", "SUBCUENTA1"}, {"uCta", "SUBCUENTA2"}, t,
               "CODIGO_CONTABLE BETWEEN :pCta AND :uCta)");
    terminaFormulario();
}

int TFSelPresupuestos::SeleccionaDocumento() {
    return VentanaSeleccion::SeleccionaDocumento(QStringLiteral("Ventas/Presupuestos/"));
}

// ---- customer orders -----------------------------------------------------------

TFSelLisPedVentas::TFSelLisPedVentas(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelLisPedVentas", QStringLiteral("Selección de Pedidos Ventas"), "Pedidos de Venta/",
                       parent) {
    const QString t = QStringLiteral("CABECERAS_PEDIDOS");
    sinExportacion();
    // The article range below tests the order lines, and this link by PEDIDO is what ties those
    // lines to their order.
    enlazaDetalle("LINEAS_PEDIDOS", t, "PEDIDO");
    seccion("Pedidos");
    // The orders are numbered by PEDIDO.
    rangoNumero(QStringLiteral("Número Pedido"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, t,
                "PEDIDO BETWEEN :pNum AND :uNum)");
    rangoFechas("Fecha Pedido", {"cbTodasFechas", "Todas"}, {"pFec", "F_ENTRADA1"}, {"uFec", "F_ENTRADA2"}, t,
                "FECHA BETWEEN :pFec AND :uFec)");
    tresOpciones("Completo", {"rgCompleto", "COMPLETO"}, {"No", "Si", "Todos"}, t, "COMPLETO");
    tresOpciones("Emitido", {"rgEMITIDO", "EMITIDO"}, {"No", "Si", "Todos"}, t, "EMITIDO");
    seccion("Cliente");
    nombraBotonVentas(botonBusqueda(rangoTexto("Nombre Cliente", {"pCli", "CLIENTE1"}, {"uCli", "CLIENTE2"}, t,
                                               "NOMBRE BETWEEN :pCli AND :uCli)"),
                                    "CLIENTES", "NOMBRE"),
                      "sbClientes");
    nombraBotonVentas(botonBusqueda(rangoTexto(QStringLiteral("Código Artículo"), {"pCod", "CODIGO_ARTICULO1"},
                                               {"uCod", "DESCRIPCION_ARTICULO2"}, "LINEAS_PEDIDOS",
                                               "CODIGO_RECAMBIO BETWEEN :pCod AND :uCod)"),
                                    "ARTICULOS", "CODIGO_ARTICULO"),
                      "sbCodigo");
    terminaFormulario();
    // Both choices are set after the form is finished, so the window opens showing orders complete
    // or not, issued or not.
    empiezaEnTodosVentas(fila(), "COMPLETO", "Todos");
    empiezaEnTodosVentas(fila(), "EMITIDO", "Todos");
}

// ---- carrier shipping notes ------------------------------------------------------

TFImpAlbaranesAgencias::TFImpAlbaranesAgencias(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFImpAlbaranesAgencias", QStringLiteral("Impresión Albaranes de Agencia"), QString(),
                       parent) {
    const QString t = QStringLiteral("ALBARANES_SALIDA");
    sinExportacion();
    seccion("Albaranes de Agencia");
    numeros_ = rangoNumero(QStringLiteral("Números"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, t,
                           "NUMERO BETWEEN :pNum AND :uNum)");
    rangoFechas("Fechas", {"cbTodasFechas", "Todas las Fechas"}, {"pFec", "F_PRESUPUESTO1"}, {"uFec", "F_PRESUPUESTO2"},
                t, "FECHA BETWEEN :pFec AND :uFec)");
    nombraBotonVentas(botonBusqueda(rangoTexto("Agencias", {"pAgen", "AGENCIA"}, {"uAgen", "AGENCIA2"}, t,
                                               "AGENCIA BETWEEN :pAge AND :uAge)"),
                                    "AGENCIAS", "AGENCIA"),
                      "sbBuscarAgencia");
    rangoTexto("Expediecion", {"pExp", "SUBCUENTA1"}, {"uExp", "SUBCUENTA2"}, t, "EXPEDICION BETWEEN :pExp AND :uExp)");
    terminaFormulario();
}

int TFImpAlbaranesAgencias::SeleccionaDocumento() {
    return VentanaSeleccion::SeleccionaDocumento(QStringLiteral("Ventas/Albaranes Agencia/"));
}

// Uses the same mechanism as the documents, with the folder as the only difference; the filters on
// the form apply to both.
int TFImpAlbaranesAgencias::SeleccionaEtiqueta() {
    return VentanaSeleccion::SeleccionaDocumento(QStringLiteral("Albaranes Agencia/"));
}

// Writes the same number at both ends, which narrows the range to one note: 57 gives NUMERO
// BETWEEN 57 AND 57. The other filters are left untouched.
void TFImpAlbaranesAgencias::PonNumero(int numero) {
    fila()["NUMERO1"].setAsInt(numero);
    fila()["NUMERO2"].setAsInt(numero);
}

}  // namespace seleccion
