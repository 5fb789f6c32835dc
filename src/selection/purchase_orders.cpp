// Purchase orders: the listing, and the prints of orders and supplier
// delivery notes by range.

#include "selection/purchase_lookups.h"
#include "selection/purchase_windows.h"

#include "datamodule/dm.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/messages.h"

namespace seleccion {

namespace {

// A warehouse edit of its own (origin or destination): an equality.
ui::DbEdit* almacenPedido(QWidget* v, db::DataSource* origen, const QString& nombre, const QString& columna) {
    // The two-character limit applies to what is typed. The object name given here is also the
    // name of the SQL parameter that the caller uses for this edit.
    auto* e = new ui::DbEdit(v);
    e->setObjectName(nombre);
    e->bind(origen, columna);
    e->setMaxLength(2);
    return e;
}

}  // namespace

// Filters the listing on two tables: the order header for numbers, dates, warehouse, supplier and
// issued state, and the order lines for article codes and received counts. The lines are linked to
// their header by NUMERO.
TFSelPedidosAProveedores::TFSelPedidosAProveedores(TDM& dm, QWidget* parent)
    : VentanaSeleccion(dm, "TFSelPedidosAProveedores", QStringLiteral("Selección de Pedidos a Proveedores"),
                       "Pedidos a Proveedores/", parent) {
    // A template without the lines still filters by them.
    enlazaDetalle("LINEAS_PEDIDOS_MAT", "CABECERA_PEDIDO_MATERIAL", "NUMERO");
    seccion("Pedidos");
    // The condition text closes a parenthesis that it does not open. The other conditions given to
    // the range helpers and to agrega have the same shape, and a new one must keep it.
    rangoNumero(QStringLiteral("Número Pedido"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, "CABECERA_PEDIDO_MATERIAL",
                "NUMERO BETWEEN :pNum AND :uNum)");
    rangoFechas("Fecha Pedido", {"cbTodasFechasPedido", "Todas"}, {"pFec", "FECHA_PEDIDO1"}, {"uFec", "FECHA_PEDIDO2"},
                "CABECERA_PEDIDO_MATERIAL", "FECHA BETWEEN :pFec AND :uFec)");
    rangoFechas("Fecha Entrega", {"cbTodasFechasEntrega", "Todas"}, {"pFen", "F_ENTREGA1"}, {"uFen", "F_ENTREGA2"},
                "CABECERA_PEDIDO_MATERIAL", "FECHA_ENTREGA BETWEEN :pFen AND :uFen)");

    // An order has one warehouse, where it is delivered: either edit alone
    // filters by it.
    ui::DbEdit* deOrigen = almacenPedido(this, origen(), "pAlm", "ALMACEN1");
    ui::DbEdit* deDestino = almacenPedido(this, origen(), "uAlm", "ALMACEN2");
    anadeFila(QStringLiteral("Almacén"), deOrigen, deDestino);
    // The edits are captured by pointer and read when the condition runs, so it sees their text at
    // that moment and not the text at construction. With only the second edit filled, with 02, it
    // adds ALMACEN = :uAlm) and the value 02. Each edit has its own parameter name, so both can be
    // filled without a clash.
    agregaCondicion([deOrigen, deDestino](Condiciones& c) {
        for (ui::DbEdit* e : {deOrigen, deDestino}) {
            if (e->text().isEmpty()) continue;
            c.agrega("CABECERA_PEDIDO_MATERIAL", QString("ALMACEN = :%1)").arg(e == deOrigen ? "pAlm" : "uAlm"),
                     {e->text()});
            c.describe(QStringLiteral("Almacén"), e->text());
        }
    });

    botonBusqueda(rangoTexto("Nombre Proveedor", {"pPro", "CLIENTE1"}, {"uPro", "CLIENTE2"}, "CABECERA_PEDIDO_MATERIAL",
                             "NOMBRE BETWEEN :pPro AND :uPro)"),
                  BuscaPorClave(this, "PROVEEDORES"));
    botonBusqueda(rangoTexto(QStringLiteral("Códigos"), {"pCod", "CODIGO_ARTICULO1"}, {"uCod", "CODIGO_ARTICULO2"},
                             "LINEAS_PEDIDOS_MAT", "CODIGO_RECAMBIO BETWEEN :pCod AND :uCod)"),
                  BuscaPorClave(this, "ARTICULOS"));

    tresOpciones("Emitidos", {"rgEmitidos", "EMITIDO"}, {"No", "Si", "Todos"}, "CABECERA_PEDIDO_MATERIAL", "EMITIDO");

    auto* recibidas = new ui::DbRadioGroup(QString(), this);
    recibidas->setObjectName("rgRecibidas");
    // Both lists must stay in the same order, since the condition below works by position: 0 is
    // above zero, 1 is zero, 2 is no filter. Their second entries are spelled differently, with
    // and without a space.
    recibidas->setItems({">0", "=0", "Todas"}, {">0", "= 0", "Todas"});
    recibidas->bind(origen(), "RECIBIDAS_MAYOR_0");
    anadeFila("Recibidas", recibidas);
    // The third option, or no option checked, returns before describe, so neither a filter nor a
    // line of description is added. In the zero case the second RECIBIDAS gets its alias by hand,
    // as it stands inside the condition text. The IS NULL test is needed because in SQL a null
    // count does not equal 0.
    agregaCondicion([recibidas](Condiciones& c) {
        // A line never received may hold no count at all: it has received 0.
        if (recibidas->checkedIndex() == 0) c.agrega("LINEAS_PEDIDOS_MAT", "RECIBIDAS > 0)");
        else if (recibidas->checkedIndex() == 1)
            c.agrega("LINEAS_PEDIDOS_MAT",
                     QString("RECIBIDAS = 0 OR %1RECIBIDAS IS NULL)").arg(c.alias("LINEAS_PEDIDOS_MAT")));
        else return;
        c.describe("Recibidas", recibidas->checkedIndex() == 0 ? ">0" : "=0");
    });
    terminaFormulario();
    // The starting values go into the row, not into the radio groups, and only once the form is
    // finished. Each must be spelled like the third option of its group.
    fila()["EMITIDO"].setValue("Todos");
    fila()["RECIBIDAS_MAYOR_0"].setValue("Todas");
}

// Adds the rows that both prints share and leaves the form open: each derived constructor must
// call terminaFormulario itself, after adding its own rows. The base window gets an empty folder,
// and the real one is kept for SeleccionaDocumento.
TFImpDocumentosCompra::TFImpDocumentosCompra(TDM& dm, const QString& clase, const QString& titulo, const QString& tabla,
                                             const QString& carpeta, QWidget* parent)
    : VentanaSeleccion(dm, clase, titulo, {}, parent), carpetaDocumentos_(carpeta) {
    sinExportacion();
    seccion(titulo);
    numeros_ = rangoNumero(QStringLiteral("Números"), {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, tabla,
                           "NUMERO BETWEEN :pNum AND :uNum)");
    rangoFechas("Fechas", {"cbTodasFechas", "Todas las Fechas"}, {"pFec", "FECHA_ALBARAN1"}, {"uFec", "FECHA_ALBARAN2"},
                tabla, "FECHA BETWEEN :pFec AND :uFec)");
    rangoTexto("Proveedores", {"pNom", "CLIENTE1"}, {"uNom", "CLIENTE2"}, tabla, "NOMBRE BETWEEN :pNom AND :uNom)");
}

// Hides the base method of the same name and supplies the folder, so callers need not know it.
int TFImpDocumentosCompra::SeleccionaDocumento() { return VentanaSeleccion::SeleccionaDocumento(carpetaDocumentos_); }

void TFImpDocumentosCompra::PresetNumero(int numero) {
    // The same number at both ends narrows the range to one document: 1520 gives NUMERO BETWEEN
    // 1520 AND 1520.
    fila()["NUMERO1"].setValue(numero);
    fila()["NUMERO2"].setValue(numero);
}

TFImpPedidosCompras::TFImpPedidosCompras(TDM& dm, QWidget* parent)
    : TFImpDocumentosCompra(dm, "TFImpPedidosCompras", QStringLiteral("Impresión Pedidos de Compras"),
                            "CABECERA_PEDIDO_MATERIAL", "Compras/Pedidos de Compra/", parent) {
    // Orders need no rows beyond the shared ones, so the form is closed at once.
    terminaFormulario();
}

TFImpAlbaranesCompras::TFImpAlbaranesCompras(TDM& dm, QWidget* parent)
    : TFImpDocumentosCompra(dm, "TFImpAlbaranesCompras", QStringLiteral("Impresión Albaranes de Compras"),
                            "CABECERAS_ALBARANES_ENTRADA", "Compras/Albaranes de Compra/", parent) {
    // The agency range exists only for delivery notes and must be added before the form is
    // finished.
    rangoTexto("Agencias", {"pAgen", "AGENCIA"}, {"uAgen", "AGENCIA2"}, "CABECERAS_ALBARANES_ENTRADA",
               "AGENCIA BETWEEN :pAgen AND :uAgen)");
    terminaFormulario();
}

}  // namespace seleccion
