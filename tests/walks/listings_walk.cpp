// Walk: the listings. A customer, a supplier and an article of the day
// are given in their cards; then every report-selection window of
// "Informes" is opened from the menu, a range typed into its first block,
// and the listing sent to PDF through the template chooser; the PDF read
// back holds the range typed and, for customers, suppliers and articles,
// the rows of both days and none outside the range. Then the template
// manager (a copy), the electronic formats (a design saved on closing),
// and the "Ayuda" menu.

#include "core/windows/help_viewer.h"
#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QTextBrowser>

#include <functional>

namespace {

using walk::Paseo;

// One listing: its menu item, its window, the range typed into the
// first block (from, to), what the PDF holds and what it must not hold.
struct CasoListado {
    // Runs once per pass of the loop over the table, with the main window in front. The lambdas
    // take p by reference, so a case must not outlive the walk.
    std::function<void()> abre;  // from the menu
    // Used twice: as the window class to wait for once the menu item is chosen, and as the last
    // argument to SacaPdf.
    const char* clase;
    const char* titulo;
    // Label of the first range box. It is clicked to place the focus there, and a Tab must then
    // lead to the upper bound.
    const char* rango;
    // Both bounds are typed as they stand and are looked for again in the PDF, so they need a
    // spelling that the listing prints unchanged.
    QString desde, hasta;
    // Texts wanted in addition to the two bounds. Where this just repeats the lower bound, the
    // case proves that the range was printed and says nothing about rows.
    QStringList enPdf;
    // Each text is searched for as a plain substring of the whole PDF, so it must not occur in the
    // bounds or in a title. An empty list skips the check.
    QStringList fuera;
};

}  // namespace

TEST(Paseo, listados) {
    Paseo p("listados");
    p.recorre([&] {
        p.arrancaBrenvoFB();
        // The day number goes into each name and code, which keeps the second day's records apart
        // from the first's. The later checks expect the rows of days 1 to d, so the days must run
        // in order over the same database.
        const int d = p.dia();
        const QString cliente = QString("LISTADO CLIENTE %1").arg(d);
        const QString proveedor = QString("LISTADO PROVEEDOR %1").arg(d);

        p.paso("El cliente del día en su ficha");
        // The day fills the last digit: 12345671Z on day 1, 12345672Z on day 2. One digit per day
        // keeps the length at nine characters.
        walk::AltaCliente(p, cliente, QString("1234567%1Z").arg(d), "CIEZA");
        p.espera("TSAT");

        p.paso("El proveedor del día en su ficha");
        p.menu({"Auxiliares", "Proveedores"});
        p.espera("suppliers::TFProveedores");
        p.pulsa("Insertar registro");
        p.escribe("Nombre/Valor Búsqueda", proveedor);
        p.escribe("NIF", QString("B3000000%1").arg(d));
        walk::Guarda(p);
        // Read from the table by the name just typed, so the check covers what was stored and not
        // what the card still shows. Day 1 expects B30000001.
        p.igual(p.filas("SELECT NIF FROM PROVEEDORES WHERE NOMBRE = :N", {proveedor}), {QString("B3000000%1").arg(d)},
                "la ficha del proveedor");
        p.pulsa("Salir");
        p.espera("TSAT");

        p.paso("El artículo del día en su ficha");
        const QString articulo = QString("LIST-%1").arg(d);
        p.menu({"Almacén", "Artículos"});
        p.espera("articles::TFRMArticulos");
        p.pulsa("Nuevo Recambio");
        // Typed with no click first: the new record has to leave the focus in the code box. The
        // Tab then leaves that box before the other fields are filled by their labels.
        p.teclea(articulo);
        p.tab();
        p.escribe("Descripción", QString("ARTICULO LISTADO %1").arg(d));
        p.escribe("P.V.P", "10");
        // The query that follows reads the database, so the card has to be stored by this button
        // before it.
        p.pulsa("Editar/Guardar");
        p.igual(p.filas("SELECT DESCRIPCION_ARTICULO FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {articulo}),
                {QString("ARTICULO LISTADO %1").arg(d)}, "el artículo de la ficha");
        p.pulsa("Salir");
        p.espera("TSAT");

        // Ranges that take the walk's own customers and suppliers, and
        // leave out one that sorts after them.
        QStringList clientes, proveedores, articulos;
        // The expected rows build up with the days. On day 2 clientes holds LISTADO CLIENTE 1 and
        // LISTADO CLIENTE 2, so a listing that lost the first day's customer fails.
        for (int i = 1; i <= d; ++i) {
            clientes << QString("LISTADO CLIENTE %1").arg(i);
            proveedores << QString("LISTADO PROVEEDOR %1").arg(i);
            // Two texts per article, the code and the description, so day 2 looks for four strings
            // in the PDF.
            articulos << QString("LIST-%1").arg(i) << QString("ARTICULO LISTADO %1").arg(i);
        }
        // Built after the loop above because the first three cases copy the finished lists; rows
        // added to the lists later would not reach them.
        const std::vector<CasoListado> listados = {
            {[&] {
                 // LISTADO CLIENTE 1 falls between the bounds: it extends LISTADO C, and its L
                 // sorts before the Z of LISTADO CZ.
                 p.menu({"Informes", "Informes de Clientes"});
             },
             "seleccion::TFSelClientes",
             "Selección de Clientes",
             "Nombres",
             "LISTADO C",
             "LISTADO CZ",
             QStringList{"Listado de clientes"} + clientes,
             {"LISTADO PROVEEDOR"}},
            {[&] {
                 p.menu({"Informes", "Informes de Proveedores"});
             },
             "seleccion::TFSelProveedores",
             "Selección de Proveedores",
             "Nombres",
             "LISTADO P",
             "LISTADO PZ",
             QStringList{"LISTADO PROVEEDOR"} + proveedores,
             {"LISTADO CLIENTE"}},
            {[&] {
                 // The range is over codes: LIST-1 comes after LIST- and before LIST-Z, as digits
                 // sort before letters. LIST-3 may stand as the absent text while the walk has two
                 // days; a third day would store that very code inside the range.
                 p.menu({"Informes", "Informes de Almacén"});
             },
             "seleccion::TFSelArticulos",
             "Selección de Artículos",
             "Códigos",
             "LIST-",
             "LIST-Z",
             articulos,
             {"LIST-3"}},
            {[&] {
                 // From here on the expected text is the lower bound itself and nothing is listed
                 // as absent, so these cases ask for the typed range in the PDF and not for
                 // particular documents.
                 p.menu({"Informes", "Informes Albaranes de Almacén"});
             },
             "seleccion::TFImpAlbaranesAlmacen",
             "Selección Albaranes Almacén",
             "Números",
             "1",
             "99",
             {"1"},
             {}},
            {[&] {
                 p.menu({"Informes", "Pedidos a Proveedores"});
             },
             "seleccion::TFSelPedidosAProveedores",
             "Selección de Pedidos a Proveedores",
             "Número Pedido",
             "1",
             "99",
             {"1"},
             {}},
            {[&] {
                 p.menu({"Informes", "Informes de Taller"});
             },
             "seleccion::TFSelReparaciones",
             "Selección de Reparaciones",
             "Número Reparación",
             "1",
             "99",
             {"1"},
             {}},
            {[&] {
                 p.menu({"Informes", "Informes Presupuestos de Venta"});
             },
             "seleccion::TFSelPresupuestos",
             "Selección de Presupuestos de Venta",
             "Nombre Cliente",
             "LISTADO C",
             "LISTADO CZ",
             {"LISTADO C"},
             {}},
            {[&] {
                 p.menu({"Informes", "Informes Pedidos Venta"});
             },
             "seleccion::TFSelLisPedVentas",
             "Selección de Pedidos Ventas",
             "Nombre Cliente",
             "LISTADO C",
             "LISTADO CZ",
             {"LISTADO C"},
             {}},
            {[&] {
                 p.menu({"Informes", "Informes Albaranes de Venta"});
             },
             "seleccion::TFSelAlbaranes",
             "Selección de Albaranes Ventas",
             "Nombre Cliente",
             "LISTADO C",
             "LISTADO CZ",
             {"LISTADO C"},
             {}},
            {[&] {
                 p.menu({"Informes", "Informes Facturas de Venta"});
             },
             "seleccion::TFSelFacturas",
             "Selección de Facturas Ventas",
             "Nombre Cliente",
             "LISTADO C",
             "LISTADO CZ",
             {"LISTADO C"},
             {}},
            {[&] {
                 // The series is typed with its leading zero, and 01 and 09 are looked for in that
                 // same form.
                 p.menu({"Informes", "Informes Efectos"});
             },
             "seleccion::TFSelEfectos",
             "Selección de Efectos",
             "Serie Factura",
             "01",
             "09",
             {"01"},
             {}},
            {[&] {
                 p.menu({"Informes", "Informes de Facturas de Compra"});
             },
             "seleccion::TFSelCompras",
             "Selección Facturas de Compra",
             "Nombre Proveedor",
             "LISTADO P",
             "LISTADO PZ",
             {"LISTADO P"},
             {}},
            {[&] {
                 p.menu({"Informes", "Informes de Caja"});
             },
             "seleccion::TFSelCajas",
             "Selección de Cajas",
             "Cajas",
             "1",
             "9",
             {"1"},
             {}},
            {[&] {
                 p.menu({"Informes", "Informes Movimientos"});
             },
             "seleccion::TFSelMovimientos",
             "Selección de Movimientos Económicos",
             "Cajas",
             "1",
             "9",
             {"1"},
             {}},
        };
        for (const CasoListado& l : listados) {
            p.paso(QString("%1: un rango, en PDF").arg(QString::fromUtf8(l.titulo)));
            l.abre();
            // Class and caption are both checked, so a menu item that opens a different selection
            // window stops the case before anything is typed.
            p.espera(l.clase, QString::fromUtf8(l.titulo));
            p.clic(p.campo(QString::fromUtf8(l.rango)));
            p.reescribe(l.desde);
            // The upper bound has no label in the table; it is reached by this Tab alone, so the
            // case relies on the two boxes being neighbours in the tab order.
            p.tab();
            p.reescribe(l.hasta);
            p.pulsa("Imprimir");
            const QString texto = walk::SacaPdf(p, "Standard", l.clase);
            // For customers on day 2 the list is LISTADO C, LISTADO CZ, Listado de clientes,
            // LISTADO CLIENTE 1 and LISTADO CLIENTE 2.
            p.contiene(texto, QStringList{l.desde, l.hasta} + l.enPdf, "el PDF del listado");
            for (const QString& f : l.fuera)
                p.verifica(!texto.contains(f), QString("el PDF no lleva «%1»: %2").arg(f, texto));
            // The selection window is still open after the PDF. It must be closed and the main
            // window back in front before the next case uses the menu.
            p.pulsa("Cancelar");
            p.espera("TSAT");
        }

        p.paso("Informes de Ficheros Auxiliares: los técnicos en PDF");
        // This item leads to the template chooser with no selection window between, which is why
        // SacaPdf gets TSAT here. The two blanks after "de" belong to the caption passed to the
        // menu.
        p.menu({"Informes", "Informes de  Ficheros Auxiliares"});
        p.contiene(walk::SacaPdf(p, "Operarios", "TSAT"), {"Técnicos"}, "el PDF de los técnicos");

        p.paso("Informes y Formatos Gráficos: la copia de un formato");
        p.menu({"Configuración", "Informes y Formatos Gráficos"});
        p.espera("listings::TFConfiguracionFormatos", QStringLiteral("Informes y Formatos Gráficos"));
        // The viewport is found by the object name Qt gives to the inner widget of a scroll area.
        // Clicking it gives the tree the keyboard focus, without which the typed search would go
        // elsewhere.
        p.clic(p.gui([&] { return p.activa()->findChild<QWidget*>("qt_scrollarea_viewport"); }));
        // The tree's search by the typed start: the first template so named.
        p.teclea("Proveedores");
        p.pulsa("Copiar");
        p.espera("listings::TDlgNombreFormato", "Guardar formato");
        // The day in the name keeps the second day's copy from meeting the first day's file.
        p.reescribe(QString("Proveedores del dia %1").arg(d));
        p.pulsa("Aceptar");
        p.espera("listings::TFConfiguracionFormatos");
        const QString copia =
            p.fichero(QString("Formatos Impresión/Informes/Facturas de Compra/Proveedores del dia %1.fr3").arg(d));
        // The copy is expected in the same folder as its source. This must be the template the
        // typed search lands on; another one sorting before it would change what is copied.
        QFile original(p.fichero("Formatos Impresión/Informes/Facturas de Compra/Proveedores 3005 €.fr3")),
            copiado(copia);
        // Both files must open before their bytes are compared. Otherwise two unreadable files
        // would give two empty arrays and pass as equal.
        p.verifica(original.open(QIODevice::ReadOnly) && copiado.open(QIODevice::ReadOnly) &&
                       original.readAll() == copiado.readAll(),
                   "la copia del formato: " + copia);
        p.tecla(Qt::Key_Escape);
        p.espera("TSAT");

        // Each electronic format: a design typed, saved on closing.
        const struct {
            // Also the end of the window's caption, so it has to match the last entry of the menu
            // path in the same row.
            const char* item;
            // Spelled as on disk, with its lower case initial in one row; the difference counts
            // where file names are case sensitive.
            const char* fichero;
            std::function<void()> abre;
        } formatos[] = {{"Presupuesto Reparación", "PresupuestoReparacion.fe",
                         [&] {
                             p.menu({"Configuración", "Formatos Electrónicos", "Presupuesto Reparación"});
                         }},
                        {"Factura Reparación", "FacturaReparacion.fe",
                         [&] {
                             p.menu({"Configuración", "Formatos Electrónicos", "Factura Reparación"});
                         }},
                        {"Presupuesto Ventas", "PresupuestoVentas.fe",
                         [&] {
                             p.menu({"Configuración", "Formatos Electrónicos", "Presupuesto Ventas"});
                         }},
                        {"Factura Ventas", "facturaVentas.fe", [&] {
                             p.menu({"Configuración", "Formatos Electrónicos", "Factura Ventas"});
                         }}};
        for (const auto& f : formatos) {
            const QString item = QString::fromUtf8(f.item);
            p.paso(QString("Formato electrónico %1: el diseño guardado").arg(item));
            f.abre();
            p.espera("notify::TFEmailing", QStringLiteral("Configuración formatos electrónicos - ") + item);
            // The window may hold several editors, so the visible one is taken. Its viewport is
            // returned because that is the widget which receives mouse clicks in a Qt scroll area.
            p.clic(p.gui([&]() -> QWidget* {
                for (auto* m : p.activa()->findChildren<QPlainTextEdit*>())
                    if (m->isVisible()) return m->viewport();
                return nullptr;
            }));
            // Moves the caret behind what earlier days wrote. Typing where the click landed could
            // split their lines.
            p.tecla(Qt::Key_End, Qt::ControlModifier);
            p.teclea(QString("Dia %1: #NOMBRE#").arg(d));
            // Closes the line, so the next day's text starts on a fresh one and the file ends in
            // the line break expected below.
            p.tecla(Qt::Key_Return);
            // The answer is set before the button is pressed, because the question comes up while
            // the window is closing.
            p.responde(ui::MessageKind::Confirmation, QStringLiteral("¿ Guardar cambios ?"), ui::Result::Yes);
            p.pulsa("Salir");
            p.espera("TSAT");
            QFile fe(p.fichero("Formatos_Texto/" + QString::fromUtf8(f.fichero)));
            p.verifica(fe.open(QIODevice::ReadOnly), "el fichero del formato: " + fe.fileName());
            QString esperado;
            // The whole file is compared: on day 2 it must be "Dia 1: #NOMBRE#" and "Dia 2:
            // #NOMBRE#", each with its line break. That also requires the design to be empty
            // before day 1.
            for (int i = 1; i <= d; ++i) esperado += QString("Dia %1: #NOMBRE#\n").arg(i);
            // Carriage returns are dropped so that either style of line ending passes. The
            // #NOMBRE# mark must be stored as typed, not filled in.
            p.igual(QString::fromLatin1(fe.readAll()).remove('\r'), esperado, "el diseño guardado");
        }

        p.paso("Ayuda > Información");
        p.menu({"Ayuda", "Información"});
        p.espera("TSplashFrm");
        p.tecla(Qt::Key_Escape);
        p.espera("TSAT");

        p.paso("Ayuda > Indice");
        p.menu({"Ayuda", "Indice"});
        // The cast yields null for a window of another type; the check below tests the pointer
        // first, so that ends as a failed check and not a crash.
        auto* ayuda = qobject_cast<TFHelp*>(p.espera("TFHelp"));
        // A valid address alone does not prove that a page loaded, so the text must also be more
        // than blanks.
        p.verifica(p.gui([&] {
            return ayuda && ayuda->Navegador()->source().isValid() &&
                   !ayuda->Navegador()->toPlainText().trimmed().isEmpty();
        }),
                   "la ayuda muestra una página");
        p.tecla(Qt::Key_Escape);
        p.espera("TSAT");

        p.paso("Ayuda > Soporte Electrónico sin dirección de soporte");
        // Prepared before the menu is used, since the message appears as soon as the item is
        // chosen. The walk relies on no support address being configured.
        p.responde(ui::MessageKind::Information, QStringLiteral("No hay ninguna dirección de soporte configurada."),
                   ui::Result::Ok);
        p.menu({"Ayuda", "Soporte Electrónico"});
        p.espera("TSAT");
    });
}
