// Walk: a customer's quote becomes an order, the order a delivery note and
// the note an invoice, each through its window's button; a second delivery
// note is invoiced by the batch invoicing with its default date. The next
// day another customer does the same: each document takes the next number.
// Then an invoice typed by hand: what the bar serves, the lines left
// untouched or without an article, an article the warehouse does not hold,
// the columns the window shows at its size, and its PDF on a desktop with no
// program for PDF files.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace {

using walk::Paseo;

// What the document window's bar says it serves.
QString Barra(Paseo& p) {
    // A missing label and a hidden one both give an empty string, so comparing the result with a
    // caption fails as an ordinary check and no null pointer is followed.
    return p.gui([&] {
        auto* l = p.activa()->findChild<QLabel*>("lbSirveA");
        return l && l->isVisible() ? l->text() : QString();
    });
}

// The titles of the grid's columns a user sees whole without scrolling.
QStringList ColumnasEnteras(Paseo& p, const char* rejilla) {
    // The list is empty when the active window has no grid of that object name. Titles come in
    // screen order, from left to right, because the loop counts visual positions.
    return p.gui([&] {
        QStringList t;
        auto* g = p.activa()->findChild<QTableView*>(rejilla);
        if (!g) return t;
        const QHeaderView* h = g->horizontalHeader();
        // The header counts by visual position, while widths, visibility and titles are asked for
        // by logical index; logicalIndex joins the two, so a column moved on screen is still
        // listed where the user sees it.
        for (int v = 0; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            if (h->isSectionHidden(c) || h->sectionSize(c) == 0) continue;
            // The position is relative to the viewport and includes the scroll, so a negative x
            // means a column cut at the left. In a viewport 600 wide, a column at 520 that is 80
            // wide ends at 600 and counts; at 81 wide it does not.
            const int x = h->sectionViewportPosition(c);
            if (x >= 0 && x + h->sectionSize(c) <= g->viewport()->width())
                t << g->model()->headerData(c, Qt::Horizontal).toString();
        }
        return t;
    });
}

// Expected document numbers are worked out from the day, so one document more or less in any step
// shifts the numbers checked after it, on that day and on the next. A step added here that creates
// a quote, order, note or invoice needs the formulas below changed with it.
TEST(Paseo, ventas) {
    Paseo p("ventas");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        // Each day's documents: the quote and the order d, the notes 2d-1
        // (from the order) and 2d (by hand), the invoices 3d-2 (from the
        // first note), 3d-1 (the batch's) and 3d (typed by hand).
        const int d = p.dia();
        // On day 1 this gives quote and order 1, notes 1 and 2, and invoices 1, 2 and 3; on day 2,
        // quote and order 2, notes 3 and 4, and invoices 4, 5 and 6.
        const QString n = QString::number(d), primera = QString::number(2 * d - 1), segunda = QString::number(2 * d);
        const QString facturaAlbaran = QString::number(3 * d - 2), facturaLote = QString::number(3 * d - 1),
                      facturaMano = QString::number(3 * d);
        // The name changes with the day because AltaCliente looks the record up by name and
        // expects exactly one row; a repeated name could give it a second.
        const QString cliente = d == 1 ? "MARÍA PEÑA" : "LUISA PEREZ";
        const QString nif = d == 1 ? "23456789D" : "23456790X";

        p.paso("Alta del cliente en su ficha");
        walk::AltaCliente(p, cliente, nif, "CIEZA");

        p.paso("Presupuesto de venta");
        p.menu({"Gestión", "Presupuestos de venta"});
        // Kept so that, after the order is generated, the walk can tell by pointer that this same
        // window is still the active one.
        QWidget* presupuestos = p.espera("QDialog", "Presupuesto");
        p.pulsa("Insertar registro");
        walk::ClienteDocumento(p, cliente);
        p.igual(walk::Texto(p, "NIF"), nif, "el NIF de la ficha en el presupuesto");
        walk::Linea(p, "", "CABLE HDMI", "2", "10");
        // Leaving the grid is what stores the line: the query that follows finds it in the table
        // before Guarda is called for the quote.
        walk::DejaLineas(p);
        p.igual(p.filas("SELECT DESCRIPCION, CAST(UNIDADES AS NUMERIC(9,2)), CAST(PRECIO AS NUMERIC(9,2)), "
                        "CAST(IMPORTE AS NUMERIC(9,2)) FROM LINEAS_PRESUPUESTOS WHERE NUMERO = :N",
                        {d}),
                {"CABLE HDMI|2.00|10.00|20.00"}, "la línea del presupuesto");
        walk::Guarda(p);
        // The line is 2 x 10 = 20.00 and the total 20.00 x 1.21 = 24.20. Filtering by today's date
        // keeps the previous day's quote out, so one row is expected on both days.
        p.igual(p.filas("SELECT NUMERO, NOMBRE, NIF, CAST(LIQUIDO AS NUMERIC(9,2)) FROM CABECERAS_PRESUPUESTOS "
                        "WHERE FECHA = CURRENT_DATE"),
                {n + "|" + cliente + "|" + nif + "|24.20"}, "el presupuesto");
        // Under the totals, the due date and its amount, each row captioned.
        p.igual(walk::Texto(p, "Importes"), "24,20", "el importe del vencimiento bajo los totales");
        p.igual(walk::Texto(p, "Vencimientos"), p.hoy().toString("dd/MM/yyyy"),
                "la fecha del vencimiento bajo los totales");

        p.paso("El presupuesto aceptado pasa a pedido");
        p.pulsa("Aceptado");
        walk::Guarda(p);
        // The acceptance is read back from the table before the order is asked for, so a failure
        // here is told apart from one in generating the order.
        p.igual(p.filas("SELECT ACEPTADO FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = :N", {d}), {"TRUE"},
                "el presupuesto aceptado");
        p.pulsa("Generar Pedido");
        // The order carries the quote's number because each day makes one of each; the two counts
        // would part if a step added a quote without its order.
        p.igual(p.filas("SELECT PEDIDO, NOMBRE FROM CABECERAS_PEDIDOS WHERE FECHA = CURRENT_DATE"), {n + "|" + cliente},
                "el pedido");
        p.igual(
            p.filas("SELECT DESCRIPCION, CAST(UNIDADES AS NUMERIC(9,2)) FROM LINEAS_PEDIDOS WHERE PEDIDO = :N", {d}),
            {"CABLE HDMI|2.00"}, "la línea del pedido");
        p.verifica(presupuestos == p.activa(), "sigue en los presupuestos");
        p.pulsa("Salir");

        p.paso("El pedido pasa a albarán");
        p.menu({"Gestión", "Pedidos de Venta"});
        p.espera("QDialog", "Pedido");
        // No order is searched for: the button works on the record the window shows when it opens.
        // On the second day the customer's name in the next check proves that it was the day's
        // order and not the earlier one.
        p.pulsa("Generar Albarán");
        // COALESCE makes a null flag count as not invoiced, so the check holds whether the new
        // note stores FALSE or leaves the field empty.
        p.igual(p.filas("SELECT ALBARAN, NOMBRE, COALESCE(FACTURADA, FALSE) FROM CABECERAS_ALBARANES "
                        "WHERE FECHA = CURRENT_DATE"),
                {primera + "|" + cliente + "|FALSE"}, "el albarán");
        p.igual(p.filas("SELECT DESCRIPCION, CAST(UNIDADES AS NUMERIC(9,2)) FROM LINEAS_ALBARANES WHERE ALBARAN = :A",
                        {2 * d - 1}),
                {"CABLE HDMI|2.00"}, "la línea del albarán");
        p.pulsa("Salir");

        p.paso("El albarán pasa a factura");
        p.menu({"Gestión", "Albaranes de Venta"});
        p.espera("QDialog", "Albar");
        p.pulsa("Generar Factura");
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA, NOMBRE, CAST(LIQUIDO AS NUMERIC(9,2)) FROM CABECERAS_FACTURAS "
                        "WHERE FECHA = CURRENT_DATE"),
                {"01|" + facturaAlbaran + "|" + cliente + "|24.20"}, "la factura del albarán");
        // The link is checked from the note's side too: it must hold the series and number of its
        // invoice as well as the flag.
        p.igual(p.filas("SELECT FACTURADA, SERIE_FACTURA, FACTURA FROM CABECERAS_ALBARANES WHERE ALBARAN = :A",
                        {2 * d - 1}),
                {"TRUE|01|" + facturaAlbaran}, "el albarán facturado");
        // The window shows the note as invoiced, and says by which invoice.
        p.igual(walk::Texto(p, "Fra."), facturaAlbaran, "la factura en el albarán de la ventana");
        // This notice is read from the status bar and needs no answer, unlike the dialogs, which
        // have one prepared with responde. On day 1 it reads "Generada la factura 01/1 del albarán
        // 1".
        p.igual(p.gui([&] { return p.activa()->findChild<QStatusBar*>()->currentMessage(); }),
                "Generada la factura 01/" + facturaAlbaran + " del albarán " + primera,
                "el aviso de la factura generada");

        p.paso("Otro albarán, a mano");
        p.pulsa("Insertar registro");
        walk::ClienteDocumento(p, cliente);
        walk::Linea(p, "", "MANDO UNIVERSAL", "1", "15");
        walk::DejaLineas(p);
        walk::Guarda(p);
        // One unit at 15 gives 15.00, and 15.00 x 1.21 = 18.15 for the whole note; the batch's
        // invoice must show the same total later.
        p.igual(
            p.filas("SELECT CAST(L.IMPORTE AS NUMERIC(9,2)), CAST(A.LIQUIDO AS NUMERIC(9,2)) FROM LINEAS_ALBARANES L "
                    "JOIN CABECERAS_ALBARANES A ON A.ALBARAN = L.ALBARAN WHERE A.ALBARAN = :A",
                    {2 * d}),
            {"15.00|18.15"}, "el importe del albarán a mano");
        // This is the state the batch needs: one note already invoiced and one pending, so its
        // message must speak of a single note.
        p.igual(
            p.filas("SELECT ALBARAN, COALESCE(FACTURADA, FALSE) FROM CABECERAS_ALBARANES WHERE FECHA = CURRENT_DATE "
                    "ORDER BY ALBARAN"),
            {primera + "|TRUE", segunda + "|FALSE"}, "los albaranes del día");
        p.pulsa("Salir");

        p.paso("Facturación de albaranes con su fecha propuesta");
        p.menu({"Gestión", "Facturación de Albaranes"});
        p.espera("QDialog", "Facturacion Albaranes");
        p.pulsa("Seleccionar albaranes");
        // The answer is prepared before the press that raises the message. On day 1 the text is
        // "Facturas generadas: 01/2 (1 albaranes).", where the 1 shows that the note invoiced from
        // its own window was not taken again.
        p.responde(ui::MessageKind::Information, "Facturas generadas: 01/" + facturaLote + " (1 albaranes).",
                   ui::Result::Ok);
        p.pulsa("Generar facturas");
        // The bound is the last invoice of the day before: 0 on day 1 and 3 on day 2. FECHA is
        // among the columns because the batch's date was left as proposed, and it must be today's.
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA, FECHA, CAST(LIQUIDO AS NUMERIC(9,2)) FROM CABECERAS_FACTURAS "
                        "WHERE FACTURA > :F ORDER BY FACTURA",
                        {3 * d - 3}),
                {"01|" + facturaAlbaran + "|" + p.hoy().toString(Qt::ISODate) + "|24.20",
                 "01|" + facturaLote + "|" + p.hoy().toString(Qt::ISODate) + "|18.15"},
                "las facturas del día");
        // There is no date filter here, so day 2 sees all four notes. Their invoices go 1, 2, 4,
        // 5: number 3 was typed by hand and belongs to no note.
        p.igual(
            p.filas("SELECT ALBARAN, FACTURADA, FACTURA FROM CABECERAS_ALBARANES ORDER BY ALBARAN"),
            d == 1 ? QStringList{"1|TRUE|1", "2|TRUE|2"} : QStringList{"1|TRUE|1", "2|TRUE|2", "3|TRUE|4", "4|TRUE|5"},
            "los albaranes facturados, los de ayer como estaban");
        p.pulsa("Salir");

        p.paso("Un artículo con control de stock, sin stock en el almacén");
        // Given once: the next day it is on file, still without stock.
        if (d == 1) {
            walk::AltaRecambio(p, "BOMBA-10", "BOMBA DE AGUA", "40");
            p.pulsa("Salir");
        }
        // SUM over no rows is null, so COALESCE turns an article without any warehouse row into 0,
        // the same result as rows adding up to nothing.
        p.igual(p.filas("SELECT CONTROL_STOCK, CAST(COALESCE((SELECT SUM(STOCK) FROM ALMACENES WHERE CODIGO_ARTICULO = "
                        "'BOMBA-10'), 0) AS INTEGER) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'BOMBA-10'"),
                {"TRUE|0"}, "el artículo sin stock");

        p.paso("La factura a mano muestra de código a importe y sus vencimientos enteros");
        p.menu({"Gestión", "Facturas de Venta"});
        p.espera("invoicing::TFFacturas");
        // mid(1, 8) drops the first whole column and compares the next eight. A column cut at the
        // window's edge is missing from the list, which then differs from the expected one.
        p.igual(ColumnasEnteras(p, "DBGridLineasFacturas").mid(1, 8),
                {"Código", "Descripción", "Udes.", "Precio", "Precio IVA", "Bruto", "Dto.", "Importe"},
                "las columnas de la línea que se ven enteras");
        p.igual(ColumnasEnteras(p, "DBGridVencimientos"), {"Vencimiento", "Importe", "Fecha Pago"},
                "las columnas de los vencimientos que se ven enteras");

        p.paso("La barra dice a qué sirve; una línea nueva sin tocar no se guarda");
        p.igual(Barra(p), "Barra: Cabecera", "la barra sirve a la cabecera");
        p.pulsa("Insertar registro");
        p.escribe("Serie", "01");
        walk::ClienteDocumento(p, cliente);
        // Found once and reused: the later steps come back to the grid by clicking this same
        // widget.
        QWidget* lineas =
            p.gui([&]() -> QWidget* { return p.activa()->findChild<QTableView*>("DBGridLineasFacturas"); });
        p.clic(lineas);
        p.igual(Barra(p), "Barra: Líneas", "en la rejilla, la barra sirve a las líneas");
        // Guarda has not been called yet: the click into the grid alone must have stored the
        // header, as its lines need an invoice number to belong to.
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA FROM CABECERAS_FACTURAS WHERE FACTURA = :F", {3 * d}),
                {"01|" + facturaMano}, "la factura guardada al entrar en sus líneas");
        // The same button that inserted the invoice now inserts a line, because the bar is serving
        // the grid.
        p.pulsa("Insertar registro");
        p.clic(p.campo("Nombre/Valor Búsqueda"));
        p.igual(Barra(p), "Barra: Cabecera", "fuera de la rejilla, la barra vuelve a la cabecera");
        p.igual(p.filas("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE FACTURA = :F", {3 * d}), {"0"},
                "la línea sin tocar no se guarda");

        p.paso("Una línea sin artículo no se guarda");
        p.pulsa("Añadir línea (Insert)");
        // By the column order checked above, three tabs from the first cell pass the code and the
        // description and stop at the units. The line then holds a quantity but nothing that names
        // an article.
        p.tab(3);
        p.teclea("2");
        const QString sinArticulo =
            "La línea no tiene artículo: escriba su código o su descripción, o pulse Esc para descartarla.";
        p.responde(ui::MessageKind::Error, sinArticulo, ui::Result::Ok);
        p.clic(p.campo("Nombre/Valor Búsqueda"));
        // The zero rows checked next would also be found if the line had vanished silently, so the
        // message itself is looked for among those shown.
        p.verifica(p.mensajes().contains(sinArticulo), "dice que la línea no tiene artículo");
        p.igual(p.filas("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE FACTURA = :F", {3 * d}), {"0"},
                "la línea sin artículo no se guarda");
        // The refused line is still pending in the grid. Esc drops it, and the next click outside
        // must then raise no message, which is why no answer is prepared for it.
        p.clic(lineas);
        p.tecla(Qt::Key_Escape);
        p.clic(p.campo("Nombre/Valor Búsqueda"));
        p.igual(p.filas("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE FACTURA = :F", {3 * d}), {"0"},
                "la línea descartada con Esc");

        p.paso("Una línea de un artículo sin stock se para como en el albarán");
        const QString sinStock = "No hay stock de este artículo.";
        walk::Linea(p, "BOMBA-10", "", "3", "");
        // Prepared after Linea because the notice is expected on leaving the grid, not at the
        // Return that ends the typing.
        p.responde(ui::MessageKind::Information, sinStock, ui::Result::Ok);
        p.clic(p.campo("Nombre/Valor Búsqueda"));
        p.verifica(p.mensajes().contains(sinStock), "dice que no hay stock");
        // The query names no invoice, so on the second day it also proves that the first day's
        // refused line was not stored later.
        p.igual(p.filas("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE CODIGO_RECAMBIO = 'BOMBA-10'"), {"0"},
                "la línea sin stock no se guarda");
        p.igual(p.filas("SELECT COUNT(*) FROM ALMACENES WHERE CODIGO_ARTICULO = 'BOMBA-10' AND STOCK < 0"), {"0"},
                "el stock no queda negativo");
        p.clic(lineas);
        p.tecla(Qt::Key_Escape);

        p.paso("Con una línea que sí se vende, la factura se guarda");
        // The line is 1 x 6 = 6.00 and the invoice 6.00 x 1.21 = 7.26. A single row in the table
        // also shows that the three earlier attempts left nothing behind.
        walk::Linea(p, "", "PORTES", "1", "6");
        p.clic(p.campo("Nombre/Valor Búsqueda"));
        walk::Guarda(p);
        p.igual(p.filas("SELECT DESCRIPCION, CAST(UNIDADES AS NUMERIC(9,2)), CAST(IMPORTE AS NUMERIC(9,2)) FROM "
                        "LINEAS_FACTURAS WHERE FACTURA = :F",
                        {3 * d}),
                {"PORTES|1.00|6.00"}, "la línea de la factura a mano");
        p.igual(p.filas("SELECT CAST(LIQUIDO AS NUMERIC(9,2)) FROM CABECERAS_FACTURAS WHERE FACTURA = :F", {3 * d}),
                {"7.26"}, "el total de la factura a mano");

        p.paso("Mostrar PDF sin programa para los PDF dice dónde queda el fichero");
        {
            // A desktop with no program for PDF files: none of its folders lists one.
            QTemporaryDir vacia;
            const QByteArray claves[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"};
            // The optional keeps a variable that was not set apart from one set to an empty value,
            // so each can be put back exactly as it was.
            std::vector<std::pair<QByteArray, std::optional<QByteArray>>> antes;
            for (const QByteArray& k : claves) {
                antes.emplace_back(k, qEnvironmentVariableIsSet(k) ? std::optional(qgetenv(k)) : std::nullopt);
                // This variable holds desktop names and not a folder, so it is unset instead of
                // being pointed at the empty directory like the others.
                if (k == "XDG_CURRENT_DESKTOP") qunsetenv(k);
                else qputenv(k, vacia.path().toUtf8());
            }
            // The message quotes the full path, so the name has to be known before printing:
            // series 01 and the number of the invoice typed by hand, VEN_FAC_01_3.PDF on day 1.
            const QString pdf = p.fichero("Documentos PDF/VEN_FAC_01_" + facturaMano + ".PDF");
            const QString sinVisor =
                "Ningún programa de este equipo abre los ficheros PDF: el documento está guardado en «" + pdf + "».";
            p.pulsa("Imprimir Formato Gráfico");
            p.espera("QDialog", "Seleccione el Formato");
            p.pulsa("Generar PDF");
            // "Generar PDF" is an option of the dialog; pressing the template "Standard" is what
            // produces the document, so the answer has to be ready before that press.
            p.responde(ui::MessageKind::Information, sinVisor, ui::Result::Ok);
            p.pulsa("Standard");
            // The environment belongs to the whole process and outlives this block, while the
            // temporary folder is deleted at its end. It is put back before the checks, so the
            // steps after this one and the next day do not search a folder that is gone.
            for (const auto& [k, v] : antes)
                if (v) qputenv(k, *v);
                else qunsetenv(k);
            p.verifica(p.mensajes().contains(sinVisor), "dice que ningún programa abre los PDF y dónde está");
            p.contiene(p.pdf(pdf), {cliente, "PORTES", "7,26"}, "la factura en el PDF");
        }
        p.pulsa("Salir");
    });
}

}  // namespace
