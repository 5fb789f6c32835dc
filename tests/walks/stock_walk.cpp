// Walk: the stock of a shop. A second warehouse given; an article whose
// stock comes in from a CSV file of counts, its totals recalculated from
// the warehouses, its pending units and its inventory recounted, its prices
// changed by a percentage; then the stock put back to zero. The next day
// another warehouse and the same counts again.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QFile>
#include <QLineEdit>

namespace {

using walk::menu;
using walk::Paseo;

// A field of the active window by its object name, clicked.
QWidget* ClicEn(Paseo& p, const QString& nombre) {
    // The lookup gives null both when no window is active and when the active one has no child of
    // that name at any depth.
    QWidget* w = p.gui([&] { return p.activa() ? p.activa()->findChild<QWidget*>(nombre) : nullptr; });
    // Checked before the click, so that a missing field is reported by its name and no null widget
    // is handed on.
    p.verifica(w != nullptr, "no hay ningún campo " + nombre);
    p.clic(w);
    return w;
}

// A note of repairs sent out or brought back (the menu item `ruta`): its header
// field `etiqueta` typed and saved, then a line of the repair `resguardo`,
// stored by leaving the grid for that field.
void NotaDeReparacion(Paseo& p, const QStringList& ruta, const char* clase, const QString& etiqueta,
                      const QString& campo, const QString& texto, const QString& resguardo, const QString& lineas,
                      const QString& cabecera) {
    // The order matters: the header is saved first, so that the note has its row and number before
    // a line is hung from it. The line and its header are tied by NUMERO, as the query at the end
    // reads them.
    p.menu(ruta);
    p.espera(clase);
    p.pulsa("+");
    p.escribe(etiqueta, texto);
    walk::Guarda(p);
    ClicEn(p, "DBGrid1");
    // The new row is asked for before typing, so that the repair's number goes into a line of its
    // own.
    p.tecla(Qt::Key_Insert, Qt::ControlModifier);
    p.teclea(resguardo);
    p.tab();
    // `campo` serves twice: as the tail of the edit's object name, here DBEditOBSERVACIONES for a
    // note sent out, and as the header's column in the query below. The two must be spelt the
    // same.
    ClicEn(p, "DBEdit" + campo);
    walk::Guarda(p);
    // Table and column names cannot be bound as SQL parameters, so they are put into the text:
    // "ENV" gives LINEAS_ALBARANES_ENV. The header's text is bound as :T and must differ from day
    // to day ("ENVIO 1", "ENVIO 2"), or the line of an earlier note would come back too and the
    // single expected row would not match.
    p.igual(p.filas(QString("SELECT L.RESGUARDO FROM LINEAS_ALBARANES_%1 L JOIN %2 A ON A.NUMERO = L.NUMERO "
                            "WHERE A.%3 = :T")
                        .arg(lineas, cabecera, campo),
                    {texto}),
            {resguardo}, "la reparación en la línea del albarán");
    p.pulsa("Salir");
}

// The steps lean on one another and on data kept from one day to the next. The article and the
// customer are given on the first day alone and used again on the second; the price goes on rising
// from where it was left; the stock must end at zero, because the next day's entry expects to
// start from nothing. Moving or dropping a step changes the figures expected further down.
TEST(Paseo, almacen) {
    Paseo p("almacen");
    p.recorre([&] {
        // The day's number, 1 on the first. It goes into the names and references that must not
        // clash between days, and into the figures expected.
        const int d = p.dia();
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        p.paso("Un almacén más en su lista");
        p.menu({"Almacén", "Almacenes"});
        p.espera("stock::TFAlmacenes");
        p.pulsa("+");
        // Warehouse 01 is the one the stock goes into, so the new ones start after it: "02" on day
        // 1, "03" on day 2. The fixed zero gives two digits while the day stays below 9.
        p.teclea(QString("0%1").arg(d + 1));
        p.tab();
        p.teclea(QString("ALMACEN %1").arg(d + 1));
        walk::Guarda(p);
        p.igual(p.valor("SELECT NOMBRE FROM NOMBRES_ALMACENES WHERE ALMACEN = :A", {QString("0%1").arg(d + 1)}),
                QString("ALMACEN %1").arg(d + 1), "el almacén nuevo");
        p.pulsa("Salir");

        if (d == 1) {
            p.paso("El artículo de los recuentos");
            p.menu({"Almacén", "Artículos"});
            p.espera("articles::TFRMArticulos");
            p.pulsa("Nuevo Recambio");
            p.teclea("STK-1");
            p.tab();
            p.escribe("Descripción", "CABLE HDMI");
            p.escribe("P.V.P", "10");
            p.pestanya("Stocks");
            // The minimum stays above the counts read later from the CSV, 11 and 12, so the
            // article is still short of stock when the step of the purchase orders comes.
            p.escribe("Stock Mínimo", "20");
            p.pulsa("Editar/Guardar");
            p.igual(p.valor("SELECT CAST(PRECIO AS NUMERIC(9,2)) || '|' || CAST(STOCK_MINIMO AS INTEGER) FROM "
                            "ARTICULOS WHERE CODIGO_ARTICULO = 'STK-1'"),
                    "10.00|20", "el artículo y su stock mínimo");
            p.pulsa("Salir");
        }

        p.paso("Un albarán de almacén: la entrada en el almacén 01");
        p.menu({"Almacén", "Albaranes de Almacén"});
        p.espera("stock::TFAlbaranes");
        p.pulsa("+");
        p.escribe("Descripción", "ENTRADA INICIAL");
        // Nobody typed this field: the window filled it in. It is checked before saving because
        // the stock expected below is that of warehouse 01.
        p.igual(walk::Texto(p, "Destino"), "01", "el almacén del usuario, destino");
        walk::Guarda(p);
        ClicEn(p, "DBGrid1");
        p.tecla(Qt::Key_Insert, Qt::ControlModifier);
        p.teclea("STK-1");
        // Two tabs go from the code past the description to the units. The description is not
        // typed, yet the query expects "CABLE HDMI", so the program must have brought it from the
        // article.
        p.tab(2);
        p.teclea("6");
        p.tab();
        ClicEn(p, "DBEditDESCRIPCION");
        walk::Guarda(p);
        // Both days' notes carry the same description, so the date tells them apart. CURRENT_DATE
        // is the engine's own, which has to move on with the walk's day for this to give a single
        // row.
        p.igual(p.filas("SELECT L.CODIGO_RECAMBIO, L.DESCRIPCION, CAST(L.UNIDADES AS NUMERIC(9,2)) FROM "
                        "LINEAS_ALBARANES_ALM L JOIN CABECERAS_ALBARANES_ALMACEN C ON C.NUMERO = L.NUMERO "
                        "WHERE C.DESCRIPCION = 'ENTRADA INICIAL' AND C.FECHA = CURRENT_DATE"),
                {"STK-1|CABLE HDMI|6.00"}, "la línea del albarán de almacén");
        // Six on either day: on the second, the stock was put to zero by the last step of the
        // first. Rows at zero are left out, so other warehouses may have one without upsetting the
        // check.
        p.igual(p.filas("SELECT ALMACEN, CAST(STOCK AS NUMERIC(9,2)) FROM ALMACENES WHERE CODIGO_ARTICULO = 'STK-1' "
                        "AND STOCK <> 0"),
                {"01|6.00"}, "el stock que entra en el almacén");
        p.pulsa("Salir");

        p.paso("Los stocks desde un fichero CSV");
        const QString csv = p.temporal(QString("stock-%1.csv").arg(d));
        {
            // The inner block closes the file at its end, so the content is written out before the
            // program is told to open it.
            QFile f(csv);
            p.verifica(f.open(QIODevice::WriteOnly), "se escribe el CSV");
            // The count is 11 on day 1 and 12 on day 2, unlike the 6 already in stock. That shows
            // the count replaces the stock: added to it, day 1 would give 17.
            f.write(QString("alm,codigo,stock\r\n01,STK-1,%1\r\n").arg(10 + d).toUtf8());
        }
        p.menu({"Almacén", "Importar Stocks desde CSV"});
        p.espera("stock::TFLecturaStocks");
        p.teclea(csv);
        p.pulsa("Abrir CSV");
        p.clic(ClicEn(p, "rbArticulo"));
        ClicEn(p, "cbRecalcularTotal");
        p.pulsa("Actualizar");
        p.igual(p.filas("SELECT ALMACEN, CAST(STOCK AS NUMERIC(9,2)) FROM ALMACENES WHERE CODIGO_ARTICULO = 'STK-1' "
                        "AND STOCK <> 0"),
                {QString("01|%1.00").arg(10 + d)}, "el stock del almacén leído");
        // The article's total is a column of its own, apart from the warehouses' rows. It equals
        // the count read because 01 is the one warehouse with stock of this article.
        p.igual(p.valor("SELECT CAST(STOCK AS NUMERIC(9,2)) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'STK-1'"),
                QString("%1.00").arg(10 + d), "el stock total");
        p.pulsa("Salir");

        p.paso("El stock total, suma de los almacenes");
        p.menu({"Almacén", "Recalcular Stock Total"});
        p.espera("stock::TFRecalculaStocks");
        p.pulsa("OK");
        // The job's progress closes, then the window.
        p.espera("TSAT");
        // IS DISTINCT FROM also counts a null total as a mismatch, where <> would pass over it.
        // COALESCE gives 0 for an article with no warehouse rows, whose total must then be 0.
        p.igual(p.valor("SELECT COUNT(*) FROM ARTICULOS A WHERE A.STOCK IS DISTINCT FROM COALESCE((SELECT SUM(S.STOCK) "
                        "FROM ALMACENES S WHERE S.CODIGO_ARTICULO = A.CODIGO_ARTICULO), 0)"),
                "0", "artículos cuyo total no es la suma de sus almacenes");

        p.paso("Pendientes y reservadas recontadas");
        p.menu({"Almacén", "Recalcular Pendientes"});
        p.espera("stock::TFRecalculoPendientes");
        p.pulsa("Recalcular");
        p.espera("stock::TFRecalculoPendientes");
        // Each quantity needs its COALESCE: in SQL, joining a null with || makes the whole text
        // null.
        p.igual(
            p.valor(
                "SELECT CAST(COALESCE(UNIDADES_RESERVADAS, 0) AS INTEGER) || '|' || CAST(COALESCE(UNIDADES_EN_PEDIDO, 0) AS INTEGER) FROM "
                "ARTICULOS WHERE CODIGO_ARTICULO = 'STK-1'"),
            "0|0", "sin documentos, nada reservado ni pedido");
        p.pulsa("Cerrar");

        p.paso("El inventario del año");
        p.menu({"Almacén", "Recalcular Inventario"});
        p.espera("stock::TFRecalculoInventario");
        p.pulsa("Recalcular");
        p.espera("stock::TFRecalculoInventario");
        // Both counts are read from the database, so the check holds however many articles there
        // are.
        p.igual(p.valor("SELECT COUNT(*) FROM ARTICULOS_INVENTARIO"), p.valor("SELECT COUNT(*) FROM ARTICULOS"),
                "una fila de inventario por artículo");
        p.pulsa("Salir");

        p.paso("Los precios subidos un diez por ciento");
        p.menu({"Almacén", "Cambiar Precios"});
        p.espera("suppliers::TFCambiaPrecios");
        // The same code at both ends narrows the range to one article, the "1" in the confirmation
        // awaited below.
        p.escribe("Menor Código", "STK-1");
        p.escribe("Mayor Código", "STK-1");
        ClicEn(p, "sePorcentaje1");
        p.reescribe("10");
        // The message and its answer are set before the press that raises it. This first press
        // comes before "Ver", with nothing selected, and must leave the price alone.
        p.responde(ui::MessageKind::Information,
                   "No hay artículos seleccionados: pulse «Ver» para ver los que se cambiarán.", ui::Result::Ok);
        p.pulsa("Comenzar actualización");
        p.pulsa("Ver");
        p.responde(ui::MessageKind::Confirmation, "¿Desea actualizar los 1 artículos seleccionados?", ui::Result::Ok);
        p.pulsa("Comenzar actualización");
        // Ten per cent on 10.00 gives 11.00, and the next day on 11.00 gives 12.10. Had the press
        // without a selection changed the price as well, day 1 would already show 12.10.
        p.igual(p.valor("SELECT CAST(PRECIO AS NUMERIC(9,2)) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'STK-1'"),
                d == 1 ? "11.00" : "12.10", "el precio subido");
        p.pulsa("Cerrar");

        p.paso("Generar pedidos: sin proveedor, nada");
        p.menu({"Almacén", "Generar Pedidos"});
        p.espera("purchasing::TFSelPedidos");
        p.pulsa("Generar Pedidos");
        // Below its minimum, but with no default supplier: the proposal leaves it out.
        p.igual(p.valor("SELECT COUNT(*) FROM BLOCK_PEDIDOS WHERE CODIGO_RECAMBIO = 'STK-1'"), "0",
                "sin proveedor por defecto, el artículo no se propone");
        p.pulsa("Salir");

        p.paso("Los márgenes de venta");
        p.menu({"Almacén", "Definir Márgenes"});
        p.espera("suppliers::TFMargenes");
        p.pulsa("Salir");

        if (d == 1) {
            p.paso("El cliente de los aparatos");
            walk::AltaCliente(p, "RECICLADOS SUR", "B30234567", "LORCA");
        }

        p.paso("Entrada rápida de dos aparatos");
        const QString antes = p.valor("SELECT COUNT(*) FROM REPARACIONES");
        p.menu({"Gestión", "Entrada Rápida de Aparatos"});
        p.espera("workshop::TFReciclado");
        p.escribe("Empresa", "RECICLADOS SUR");
        p.escribe("Marca", "AKAI");
        p.escribe("Modelo", "TV-32");
        p.escribe("Udes.", "2");
        p.escribe("Su Referencia", QString("LOTE-%1").arg(d));
        // Each order is posted on its own; the count comes at the end.
        p.responde(ui::MessageKind::Information, "Creadas 2 reparaciones.", ui::Result::Ok);
        p.pulsa("Generar Reparaciones");
        p.igual(p.valor("SELECT COUNT(*) FROM REPARACIONES WHERE SU_REFERENCIA = :R", {QString("LOTE-%1").arg(d)}), "2",
                "las dos reparaciones del lote");
        // The count by reference finds the lot's two orders; the growth of the whole table shows
        // that no further one was created under another reference.
        p.igual(p.valor("SELECT COUNT(*) FROM REPARACIONES"), QString::number(antes.toInt() + 2), "las reparaciones");
        p.pulsa("Salir");
        // The lower number of the two, so that the choice is fixed. The same repair is then sent
        // out and brought back by the next two steps.
        const QString resguardo =
            p.valor("SELECT MIN(NUMERO) FROM REPARACIONES WHERE SU_REFERENCIA = :R", {QString("LOTE-%1").arg(d)});

        p.paso("Albarán de envío de una reparación");
        NotaDeReparacion(p, menu({"Gestión", "Albaranes Envíos"}), "stock::TFAlbaranesEnvio", "Observaciones",
                         "OBSERVACIONES", QString("ENVIO %1").arg(d), resguardo, "ENV", "ALBARANES_ENVIO");

        p.paso("Albarán de recepción de la reparación");
        NotaDeReparacion(p, menu({"Gestión", "Albaranes Recepción"}), "stock::TFAlbaranesRecepcion", "Su/Referencia",
                         "SUREFERENCIA", QString("REC-%1").arg(d), resguardo, "REC", "ALBARANES_RECEPCION");

        p.paso("Los contadores de los albaranes en su ventana");
        // Each day's note took the counter's next number: 1 the first day, 2 the next.
        const QList<QPair<QString, QString>> notas = {{"ALBARAN ALMACEN", "CABECERAS_ALBARANES_ALMACEN"},
                                                      {"ALBARAN ENVIO", "ALBARANES_ENVIO"},
                                                      {"ALB RECEPCION", "ALBARANES_RECEPCION"}};
        p.menu({"Utilidades", "Contadores Maestros"});
        p.espera("invoicing::TFContadores");
        auto* contadores = p.gui([&] { return p.activa()->findChild<QAbstractItemView*>(); });
        p.verifica(contadores, "la rejilla de los contadores");
        // The grid is read whole in one go, a text line per row with its cells joined by "|". The
        // loop below can then look for "ALBARAN ENVIO|2" without going back to the widget; this
        // needs the next number in the column right after the document's name.
        const QString enVentana = p.gui([&] {
            QStringList r;
            const QAbstractItemModel* m = contadores->model();
            for (int f = 0; f < m->rowCount(); ++f) {
                QStringList c;
                for (int k = 0; k < m->columnCount(); ++k) c << m->index(f, k).data().toString().trimmed();
                r << c.join("|");
            }
            return r.join("\n");
        });
        for (const auto& [contador, tabla] : notas) {
            // The list shows the numbers themselves, so a gap or a repeat would be seen, which a
            // count would not tell. It also needs the three tables to be empty when the first day
            // begins.
            p.igual(
                p.valor(QString("SELECT LIST(NUMERO, ',') FROM (SELECT NUMERO FROM %1 ORDER BY NUMERO)").arg(tabla)),
                d == 1 ? "1" : "1,2", "los números de " + tabla);
            const QString siguiente = p.valor("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = :D", {contador});
            // The counter holds the number to be given next: 2 after the first day's note, 3 after
            // the second's.
            p.igual(siguiente, QString::number(d + 1), "el contador " + contador);
            p.contiene(enVentana, {contador + "|" + siguiente}, "el contador en su ventana");
        }
        p.pulsa("Salir");

        p.paso("Albaranes de agencia");
        p.menu({"Gestión", "Albaranes Agencias"});
        p.espera("sales::TFAlbaranesAgencia");
        p.pulsa("Salir");

        p.paso("Generar albaranes de ventas de los pedidos");
        p.menu({"Gestión", "Generar Albaranes de Ventas"});
        p.espera("purchasing::TFGeneraAlbaranes");
        p.pulsa("Visualizar");
        p.pulsa("Salir");

        // In this step and the next the window is opened and closed, with nothing entered.
        p.paso("Movimientos de las cajas");
        p.menu({"Gestión", "Movimientos Cajas"});
        p.espera("finance::TFConsultaCajas");
        p.pulsa("Salir");

        p.paso("Movimientos económicos");
        p.menu({"Gestión", "Movimientos Económicos"});
        p.espera("finance::TFMantenimientoMovimientos");
        p.pulsa("Salir");

        p.paso("Los stocks a cero");
        p.menu({"Almacén", "Inicializar stocks"});
        p.espera("stock::TFInicializarStocks");
        p.responde(ui::MessageKind::Confirmation, "Todos los stocks se pondrán a CERO. ¿Desea proceder con el proceso?",
                   ui::Result::Yes);
        p.pulsa("Inicializar");
        p.espera("stock::TFInicializarStocks");
        // Articles' totals and warehouses' rows are checked apart, since they are stored apart. A
        // null stock is not counted, as comparing it with 0 is never true.
        p.igual(p.valor("SELECT COUNT(*) FROM ARTICULOS WHERE STOCK <> 0"), "0", "artículos con stock");
        p.igual(p.valor("SELECT COUNT(*) FROM ALMACENES WHERE STOCK <> 0"), "0", "almacenes con stock");
        p.pulsa("Salir");
    });
}

}  // namespace
