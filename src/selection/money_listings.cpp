/*
 * Builds four selection windows on the shared frame and makes them reachable through the
 * application's registry. Each constructor declares its sections and filter blocks in the order
 * the conditions are to be built and ends with terminaFormulario; a block's edits write to the
 * selection row and its condition is evaluated at each run. The preset entry points fill ranges
 * first and only then start the frame's listing or document mode, so the run already finds them.
 * The registered functions build a window per call on the stack, so nothing typed in one use is
 * carried to the next through the object.
 */
#include "selection/money_listings.h"

#include "core/output/output_folders.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QToolButton>

namespace seleccion {

namespace {

// Moves a lookup button one column to the right, beside the one the
// frame put there (a range with two lookups).
void moneySegundoBoton(QGroupBox* seccion, QToolButton* boton) {
    // Does nothing when the section has no grid or the button is not in it, so the cast and the
    // index are checked before the position is read.
    auto* rejilla = qobject_cast<QGridLayout*>(seccion->layout());
    if (!rejilla) return;
    const int i = rejilla->indexOf(boton);
    if (i < 0) return;
    int fila, columna, filas, columnas;
    rejilla->getItemPosition(i, &fila, &columna, &filas, &columnas);
    // removeWidget only takes the button out of the layout; it keeps its parent and is put back in
    // the same row. A button found at row 2, column 3 ends at row 2, column 4.
    rejilla->removeWidget(boton);
    rejilla->addWidget(boton, fila, columna + 1);
}

// A lookup whose pick writes the row's second column, the business name that
// bills and movements carry (its key when it has none). `abre` opens it on
// the edit's text.
BuscaClave moneyRazonSocial(QWidget* ventana, std::function<int(TVLoc&, const QString&)> abre) {
    // Both captures are copies, because the function is kept by the button and runs on a click,
    // long after the constructor's arguments are gone.
    return [ventana, abre](ui::DbEdit& e, QString& clave) {
        TVLoc l(ventana);
        // Any result but 1 counts as no pick: `clave` stays untouched and the edit keeps its text.
        if (abre(l, e.text()) != 1) return false;
        // A second column holding only blanks counts as missing, and the key's text is taken
        // instead.
        clave = l.Clave2.trimmed().isEmpty() ? l.Clave->text() : l.Clave2;
        return true;
    };
}

// Shared by the bill and the movement windows, both of which filter on a name and not on a
// customer code.
int moneyClientesPorNombre(TVLoc& l, const QString& texto) {
    return l.Localiza3("MAESTROS", "CLIENTES", "NOMBRE", texto);
}

// Call it before the run starts. Equal ends select a single value, since BETWEEN includes both; an
// empty `desde` switches a text range off, whatever `hasta` holds.
void moneyPonRango(const RangoEdits& r, const QString& desde, const QString& hasta) {
    r.desde->setText(desde);
    r.desde->store();
    r.hasta->setText(hasta);
    r.hasta->store();
}

}  // namespace

// ---- customers ------------------------------------------------------------------

TFSelClientes::TFSelClientes(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelClientes", QStringLiteral("Selección de Clientes"), "Clientes/", parent) {
    // The three ranges all filter CLIENTES, so a template needs no detail table for them.
    seccion("Clientes");
    subcuentas = rangoTexto("Subcuentas", {"pSub", "SUBCUENTA1"}, {"uSub", "SUBCUENTA2"}, "CLIENTES",
                            "CODIGO_CONTABLE BETWEEN :pSub AND :uSub)");
    // The lookup runs in accounting-code order but its key is the customer's name, so the code the
    // range needs is read back with a second query by that name.
    botonBusqueda(subcuentas, [this](ui::DbEdit& e, QString& clave) {
        TVLoc l(this);
        if (l.Localiza3("MAESTROS", "CLIENTES", "CODIGO_CONTABLE", e.text()) != 1) return false;
        clave = leeUno("SELECT CODIGO_CONTABLE FROM CLIENTES WHERE NOMBRE = :N", {{"N", l.Clave->text()}});
        return true;
    })->setObjectName("sbSubcuentas");
    nombres = rangoTexto("Nombres", {"pNom", "CLIENTE1"}, {"uNom", "CLIENTE2"}, "CLIENTES",
                         "NOMBRE BETWEEN :pNom AND :uNom)");
    botonBusqueda(nombres, "CLIENTES", "NOMBRE")->setObjectName("sbNombres");
    // The lookup lists the COMERCIALES table, while the condition compares the name stored in the
    // customer's own COMERCIAL column.
    comerciales = rangoTexto("Comerciales", {"pCom", "COMERCIAL1"}, {"uCom", "COMERCIAL2"}, "CLIENTES",
                             "COMERCIAL BETWEEN :pCom AND :uCom)");
    botonBusqueda(comerciales, "COMERCIALES", "NOMBRE")->setObjectName("sbComerciales");
    // A customer template may print from queries of its own: without
    // "qMain" it prints as it is, whatever the ranges.
    setMensajeSinConsulta(QString());
    terminaFormulario();
}

// Passing the same name twice lists one customer. Only the name range is preset; the user can
// still fill in the other two before printing.
int TFSelClientes::SeleccionaInforme(const QString& desde, const QString& hasta) {
    moneyPonRango(nombres, desde, hasta);
    return SeleccionaInforme();
}

// ---- bills ----------------------------------------------------------------------

TFSelEfectos::TFSelEfectos(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelEfectos", QStringLiteral("Selección de Efectos"), "Efectos/", parent) {
    seccion(QStringLiteral("Número Efecto"));
    series = rangoTexto("Serie Factura", {"pSer", "SERIE_FACTURA1"}, {"uSer", "SERIE_FACTURA2"}, "EFECTOS",
                        "SERIE_FACTURA BETWEEN :pSer AND :uSer)");
    // A bill of an invoice without series, printed from the portfolio: only
    // bills without series, not those of every series with its numbers.
    agregaCondicion([this](Condiciones& c) {
        // Flag and edit are read at each run, not when the window is built: once the user types a
        // from-series, this condition steps aside and the ordinary range applies.
        if (!efectoSinSerie_ || !series.desde->text().trimmed().isEmpty()) return;
        // COALESCE makes a null series and an empty one match alike. The text brings both of its
        // parentheses, unlike the blocks' conditions, which only close theirs.
        c.agregaTexto(QString("(COALESCE(%1SERIE_FACTURA, '') = '')").arg(c.alias("EFECTOS")));
        c.describe("Serie Factura", "(sin serie)");
    });
    // Invoice and bill numbers are compared as whole numbers, so 9 comes before 10; a text that is
    // no number stops the run before the chooser.
    numeros = rangoNumero(QStringLiteral("Número Factura"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, "EFECTOS",
                          "FACTURA BETWEEN :pNum AND :uNum)");
    efectos = rangoNumero("Efecto", {"pEfe", "NUMERO_EFECTO1"}, {"uEfe", "NUMERO_EFECTO2"}, "EFECTOS",
                          "NEFECTO BETWEEN :pEfe AND :uEfe)");
    seccion("Fechas");
    // Each of the three date ranges has its own box, ticked at start, so none restricts the
    // listing until its box is cleared.
    fechas = rangoFechas("Fecha Factura", {"cbTodasFechasFactura", "Todas"}, {"pFec", "F_FACTURA1"},
                         {"uFec", "F_FACTURA2"}, "EFECTOS", "F_FACTURA BETWEEN :pFec AND :uFec)");
    vencimientos = rangoFechas("Vencimiento", {"cbTodosVencimientos", "Todos"}, {"pVen", "VENCIMIENTO1"},
                               {"uVen", "VENCIMIENTO2"}, "EFECTOS", "VENCIMIENTO BETWEEN :pVen AND :uVen)");
    devoluciones =
        rangoFechas(QStringLiteral("Fecha Devolución"), {"cbTodosDevolucion", "Todos"}, {"pDev", "F_DEVOLUCION1"},
                    {"uDev", "F_DEVOLUCION2"}, "EFECTOS", "FECHA_DEVOLUCION BETWEEN :pDev AND :uDev)");
    seccion("Cliente y Remesa");
    // A single edit compared for equality. The lookup button expects a range, so this edit is
    // handed to it as both ends.
    cliente = valorUnico("Nombre Cliente", {"pCli", "CLIENTE1"}, "EFECTOS", "NOMBRE = :pCli)");
    // The bills carry the invoice's business name, not the customer's code.
    botonBusqueda({cliente, cliente}, moneyRazonSocial(this, moneyClientesPorNombre))->setObjectName("sbClientes");
    // Bills with a null REMESA drop out as soon as this range applies, because BETWEEN is not true
    // for null.
    remesas = rangoTexto(QStringLiteral("Número Remesas"), {"pRem", "REMESA1"}, {"uRem", "REMESA2"}, "EFECTOS",
                         "REMESA BETWEEN :pRem AND :uRem)");
    // With Pagadas and Devueltas ticked the condition becomes ESTADO IN ('1','3'); with no box
    // ticked the state is not filtered at all.
    estados = grupoMarcas("Estados",
                          {{"Pagadas", "1", "EFECTOS_PAGADOS"},
                           {"Pendientes", "2", "EFECTOS_PENDIENTES"},
                           {"Devueltas", "3", "EFECTOS_DEVUELTOS"},
                           {"Regeneradas", "4", "EFECTOS_REGENERADOS"}},
                          "EFECTOS", "ESTADO", true);
    terminaFormulario();
    // Has to follow grupoMarcas, which fills `estados`.
    coloreaEstados();
}

void TFSelEfectos::coloreaEstados() {
    ui::guard([this] {
        db::Dataset& t = *dm().lkTiposEstadosEfectos;
        // The dataset belongs to the data module and may be in use elsewhere, so it is opened only
        // if closed, and closed again only in that case.
        const bool abierta = t.isActive();
        if (!abierta) t.open();
        for (t.first(); !t.eof(); t.next()) {
            if (t["COLOR"].isNull()) continue;
            // The low byte is red: 255 gives #ff0000, 65535 gives #ffff00 and 16711680 gives
            // #0000ff.
            const qint64 c = t["COLOR"].asInt();  // Windows order: 0x00BBGGRR
            const QColor color(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
            // The box's value and the trimmed TIPO are compared as text; a state type without a
            // box colours nothing.
            for (QCheckBox* b : estados)
                if (b->property("valor").toString() == t["TIPO"].asString().trimmed())
                    b->setStyleSheet(QString("background-color: %1").arg(color.name()));
        }
        if (!abierta) t.close();
    });
}

// The same number at both ends prints one remittance, with the templates of "Documentos/Remesas/".
int TFSelEfectos::ImprimeRemesa(const QString& pRem, const QString& uRem) {
    moneyPonRango(remesas, pRem, uRem);
    return SeleccionaDocumento("Remesas/");
}

// The flag must be set before the run, which reads it while building conditions. For series "A",
// invoice 120, bill 1 at both ends, the three ranges narrow to that bill; with both series blank
// the series range is off and the flag restricts the listing to bills without series.
int TFSelEfectos::ImprimeEfecto(const QString& pSer, int pFac, int pEfe, const QString& uSer, int uFac, int uEfe) {
    efectoSinSerie_ = pSer.trimmed().isEmpty() && uSer.trimmed().isEmpty();
    moneyPonRango(series, pSer, uSer);
    moneyPonRango(numeros, QString::number(pFac), QString::number(uFac));
    moneyPonRango(efectos, QString::number(pEfe), QString::number(uEfe));
    return SeleccionaDocumento("Efectos/");
}

// ---- cash-box movements ------------------------------------------------------------

TFSelCajas::TFSelCajas(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelCajas", QStringLiteral("Selección de Cajas"), "Movimientos Cajas/", parent) {
    // The date box shares its object name with the invoice windows, but its pickers filter the
    // movement's FECHA. With a to-date of 31 March, a movement of that day at 18:40 is still
    // listed.
    seccion("Movimientos de Caja");
    cajas = rangoTexto("Cajas", {"pCaja", "CAJA1"}, {"uCaja", "CAJA2"}, "MOVIMIENTOS_CAJAS",
                       "CAJA BETWEEN :pCaja AND :uCaja)");
    // The movements carry their time: the last day counts whole.
    fechas =
        rangoFechas("Fechas", {"cbTodasFechasFactura", "Todas"}, {"pFec", "F_MOVIMIENTO1"}, {"uFec", "F_MOVIMIENTO2"},
                    "MOVIMIENTOS_CAJAS", "FECHA BETWEEN :pFec AND :uFec)", ModoFechas::CajaDesmarcada, true);
    terminaFormulario();
}

// ---- economic movements -------------------------------------------------------------

TFSelMovimientos::TFSelMovimientos(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelMovimientos", QStringLiteral("Selección de Movimientos Económicos"), "Movimientos/",
                       parent) {
    seccion("Movimientos");
    cajas =
        rangoTexto("Cajas", {"pCaja", "CAJA1"}, {"uCaja", "CAJA2"}, "MOVIMIENTOS", "CAJA BETWEEN :pCaja AND :uCaja)");
    seccion(QStringLiteral("Número Factura"));
    series = rangoTexto("Serie", {"pSer", "SERIE_FACTURA1"}, {"uSer", "SERIE_FACTURA2"}, "MOVIMIENTOS",
                        "SERIE_FACTURA BETWEEN :pSer AND :uSer)");
    // A text range here, unlike the bills' invoice number: DOCUMENTO is compared with the texts as
    // typed, and letters do not stop the run.
    numeros = rangoTexto(QStringLiteral("Número"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, "MOVIMIENTOS",
                         "DOCUMENTO BETWEEN :pNum AND :uNum)");
    seccion("Fechas");
    fechas = rangoFechas("Fecha Factura", {"cbTodasFechasFactura", "Todas"}, {"pFec", "F_MOVIMIENTO1"},
                         {"uFec", "F_MOVIMIENTO2"}, "MOVIMIENTOS", "FECHA BETWEEN :pFec AND :uFec)");
    // The section is kept because the second lookup button has to be moved inside its grid.
    QGroupBox* s = seccion("Nombre Empresa");
    empresas = rangoTexto("Empresa", {"pCli", "CLIENTE1"}, {"uCli", "CLIENTE2"}, "MOVIMIENTOS",
                          "EMPRESA BETWEEN :pCli AND :uCli)");
    // Both lookups serve the same two edits, so one end may be picked among customers and the
    // other among suppliers.
    QToolButton* cliente = botonBusqueda(empresas, moneyRazonSocial(this, moneyClientesPorNombre));
    cliente->setObjectName("sbClientes");
    cliente->setText("Cliente");
    // Suppliers in name order (their primary key).
    QToolButton* proveedor = botonBusqueda(empresas, moneyRazonSocial(this, [](TVLoc& l, const QString& texto) {
                                               return l.Localiza2("MAESTROS", "PROVEEDORES", "PK_PROVEEDORES", texto);
                                           }));
    proveedor->setObjectName("sbProveedor");
    proveedor->setText("Proveedor");
    // Only possible once botonBusqueda has placed the button in the grid.
    moneySegundoBoton(s, proveedor);
    terminaFormulario();
}

// ---- registration --------------------------------------------------------------------

namespace {

// `DM` is tested when the window is asked for, not at registration, so registering does not need
// the data module yet. The call without arguments compiles for TFSelClientes because its header
// brings the base's overload back with a using declaration.
template <class Ventana>
void moneyRegistra(const char* clase) {
    registry::FabricaVentanas::Registra(clase, [](QWidget* propietario) {
        if (!DM) return;
        Ventana v(*DM, propietario);
        v.SeleccionaInforme();
    });
}

}  // namespace

void RegistraListadosEconomicos() {
    moneyRegistra<TFSelClientes>("TFSelClientes");
    moneyRegistra<TFSelEfectos>("TFSelEfectos");
    moneyRegistra<TFSelCajas>("TFSelCajas");
    moneyRegistra<TFSelMovimientos>("TFSelMovimientos");

    // These slots serve callers that bring their own ranges. Without a data module they return 0,
    // the value of QDialog::Rejected, and open no window.
    registry::Entradas& e = registry::entradas();
    e.TFSelClientes.SeleccionaInforme = [](QWidget* propietario, const QString& desde, const QString& hasta) {
        if (!DM) return 0;
        TFSelClientes v(*DM, propietario);
        return v.SeleccionaInforme(desde, hasta);
    };
    e.TFSelEfectos.ImprimeRemesa = [](QWidget* propietario, const QString& pRem, const QString& uRem) {
        if (!DM) return 0;
        TFSelEfectos v(*DM, propietario);
        return v.ImprimeRemesa(pRem, uRem);
    };
    e.TFSelEfectos.ImprimeEfecto = [](QWidget* propietario, const QString& pSer, int pFac, int pEfe,
                                      const QString& uSer, int uFac, int uEfe) {
        if (!DM) return 0;
        TFSelEfectos v(*DM, propietario);
        return v.ImprimeEfecto(pSer, pFac, pEfe, uSer, uFac, uEfe);
    };
}

}  // namespace seleccion
