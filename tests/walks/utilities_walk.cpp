// Walk: the utilities menu. Each utility is opened from its menu item and
// its job run on the walk's folder; the deletions over a range of numbers,
// the recalculations and regenerations each end by saying so. The counters'
// windows show the counters the database holds, and the main computer's
// launcher is written where the desktop finds it.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextEdit>

namespace {

using walk::menu;
using walk::Paseo;

// A message the job says, and the answer it is given.
struct Dice {
    // Kind, text and answer go to p.responde as they stand, so a change in the program's wording
    // has to be made here too, down to the line breaks and the counts inside the text.
    ui::MessageKind tipo;
    QString texto;
    // Confirmations do not share one answer: most rows here say Yes, while "Generar Fichero de
    // Efectos" is answered Ok.
    ui::Result respuesta;
};

// A utility: its menu item, its window (none when the item asks at once),
// the range of numbers typed over its first two fields, the button of its
// job and what the job says, then the button that closes the window.
struct Utilidad {
    // The path through the menus; its last entry also names the step of the walk.
    QStringList ruta;
    // Null is a case of its own: the loop then sets the answers before choosing the menu item, and
    // neither types, presses nor waits for a window.
    const char* clase;
    bool rango;
    // Empty when the window is just opened and closed, with no job run.
    QString accion;
    // In the order the job says them; empty when no message is to be answered.
    QList<Dice> mensajes;
    // Empty when the walk presses nothing to close the window; the wait for TSAT then needs the
    // job's own button to have closed it.
    QString salida;
};

const QString kFin = QStringLiteral("Proceso finalizado con éxito.");

// Nothing in the body asks which day it is, so its fixed counts have to hold on any pass: the
// delivery note is made and deleted within the same one, going from 1 to 0.
TEST(Paseo, utilidades) {
    Paseo p("utilidades");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        // Gives one deletion something to delete. Without this note the final count of 0 would
        // hold even if the utility did nothing, and its question would not speak of 1 albaranes.
        p.paso("Un albarán de almacén que se eliminará");
        p.menu({"Almacén", "Albaranes de Almacén"});
        p.espera("stock::TFAlbaranes");
        p.pulsa("+");
        p.escribe("Descripción", "A ELIMINAR");
        walk::Guarda(p);
        // Counts the whole table, so a note left over from before fails here and not later, in the
        // deletion's question.
        p.igual(p.valor("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ALMACEN"), "1", "el albarán de almacén");
        p.pulsa("Salir");

        using K = ui::MessageKind;
        using R = ui::Result;
        // The texts with counts depend on what the walk has made so far: one warehouse note, no
        // invoices, no customers or suppliers. A step added above that creates any of these
        // changes the messages expected here.
        const QList<Utilidad> utilidades = {
            {menu({"Utilidades", "Eliminar Pedidos Almacén"}),
             "purchasing::RangoPedidosDlg",
             true,
             "OK",
             {{K::Information, kFin, R::Ok}},
             {}},
            {menu({"Utilidades", "Eliminar Albaranes Almacén"}),
             "stock::TSelAlbAmacenDlg",
             true,
             "Aceptar",
             {{K::Confirmation, "Se van a eliminar 1 albaranes de almacén con sus líneas. ¿Desea continuar?", R::Yes},
              {K::Information, kFin, R::Ok}},
             {}},
            {menu({"Utilidades", "Eliminar Pedidos de Venta"}),
             "purchasing::RangoPedidosDlg",
             true,
             "OK",
             {{K::Information, kFin, R::Ok}},
             {}},
            {menu({"Utilidades", "Eliminar Albaranes de Venta"}),
             "sales::TFSelAlbVentasEliminar",
             true,
             "OK",
             {{K::Information, kFin, R::Ok}},
             {}},
            {menu({"Utilidades", "Eliminar Reparaciones del Histórico"}),
             "workshop::TFBorraHistorico",
             true,
             "OK",
             {{K::Confirmation, "Desea eliminar las Reparaciones Seleccionadas ?", R::Yes}},
             {}},
            {menu({"Utilidades", "Generar Cuentas Contabilidad"}),
             "finance::TFGenerarCuentas",
             false,
             "OK",
             {{K::Information, "No hay clientes ni proveedores a los que dar cuenta.", R::Ok}},
             "Cancel"},
            {menu({"Utilidades", "Actualizar Subcuentas Facturas"}),
             "finance::TFActualizarSubcuentasFacturas",
             false,
             "OK",
             {},
             "Cerrar"},
            {menu({"Utilidades", "Regenerar Aparatos Clientes"}),
             "workshop::TFRegeneracionAparatosClientes",
             false,
             "OK",
             {},
             "Cancel"},
            {menu({"Utilidades", "Regenerar Modelos"}), "workshop::TFGeneraModelos", false, "OK", {}, "Cerrar"},
            {menu({"Utilidades", "Recalcular Vencimientos Facturas Ventas"}),
             nullptr,
             false,
             {},
             {{K::Confirmation, "¿Desea proceder con el recálculo de vencimientos?\n(0 facturas de venta)", R::Yes},
              {K::Information, kFin, R::Ok}},
             {}},
            {menu({"Utilidades", "Recalcular Vencimientos Facturas Compras"}),
             nullptr,
             false,
             {},
             {{K::Confirmation, "¿Desea proceder con el recálculo de vencimientos?\n(0 facturas de compra)", R::Yes},
              {K::Information, kFin, R::Ok}},
             {}},
            {menu({"Utilidades", "Generar Fichero de Efectos"}),
             nullptr,
             false,
             {},
             {{K::Confirmation,
               "¿Desea generar de nuevo todos los efectos?\n(se borrarán 0 efectos y se generarán de 0 vencimientos)",
               R::Ok},
              {K::Information, kFin, R::Ok}},
             {}},
            {menu({"Utilidades", "Poner Nombre en depositario si está vacío"}),
             nullptr,
             false,
             {},
             {{K::Confirmation, "¿Poner nombre de facturación en Depositario?", R::Yes},
              {K::Information, "0 Modificaciones. Proceso finalizado", R::Ok}},
             {}},
            {menu({"Utilidades", "Seleccionar Almacén"}), "stock::TFSeleccionAlmacen", false, "OK", {}, {}},
            {menu({"Utilidades", "Seleccionar Series Facturas"}),
             "invoicing::TFSeleccionEmpresa",
             false,
             {},
             {},
             "Cerrar"},
            {menu({"Utilidades", "Cambiar Contadores"}), "admin::TFCambioSeries", false, {}, {}, "Cerrar"},
            {menu({"Utilidades", "Cambiar Serie Documentos"}),
             "admin::TFCambioSerieyNumerosFactura",
             false,
             {},
             {},
             "Cancelar"},
            {menu({"Utilidades", "Contadores Series Documentos"}),
             "invoicing::TFContadoresEmpresa",
             false,
             {},
             {},
             "Salir"},
            {menu({"Utilidades", "Incidencias"}), "listings::TFIncidencias", false, {}, {}, "Cerrar"},
            {menu({"Utilidades", "Aperturas Cajon TPV"}), "finance::TFAperturasCajon", false, {}, {}, "Salir"},
        };
        // Traced for "Eliminar Albaranes Almacén": the window opens, 1 and 999999 are typed, Yes
        // and Ok are set as answers, "Aceptar" is pressed, salida is empty, and the main window is
        // awaited.
        for (const Utilidad& u : utilidades) {
            p.paso(u.ruta.last());
            // Here the menu item itself raises the question, so the answers must be in place
            // before it is chosen; there is no later moment to give them.
            if (!u.clase)
                for (const Dice& m : u.mensajes) p.responde(m.tipo, m.texto, m.respuesta);
            p.menu(u.ruta);
            if (!u.clase) continue;
            p.espera(u.clase);
            // No field is named: the typing goes where the focus is, so the window must open with
            // it in the first number and Tab must lead to the second. The range is wide enough
            // that the note's number need not be known.
            if (u.rango) {
                p.reescribe("1");
                p.tab();
                p.reescribe("999999");
            }
            // The window is open by now and its job has not started; the answers have to be set
            // before the button that makes it speak.
            for (const Dice& m : u.mensajes) p.responde(m.tipo, m.texto, m.respuesta);
            if (!u.accion.isEmpty()) p.pulsa(u.accion);
            if (!u.salida.isEmpty()) p.pulsa(u.salida);
            // The next menu is opened from the main window, so the utility's window must be gone
            // first.
            p.espera("TSAT");
        }
        // Read from the table itself, so the success message alone is not taken as proof of the
        // deletion.
        p.igual(p.valor("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ALMACEN"), "0", "el albarán de almacén eliminado");

        p.paso("Los contadores de la base de datos en su ventana");
        p.menu({"Utilidades", "Contadores Maestros"});
        p.espera("invoicing::TFContadores");
        // findChild gives the first item view in the window, or null when there is none, hence the
        // check before its model is used.
        auto* rejilla = p.gui([&] { return p.activa()->findChild<QAbstractItemView*>(); });
        p.verifica(rejilla, "la rejilla de los contadores");
        // Compared with the table and not with a fixed number, so counters may be added to the
        // database without touching the walk.
        p.igual(QString::number(p.gui([&] { return rejilla->model()->rowCount(); })),
                p.valor("SELECT COUNT(*) FROM CONTADORES"), "los contadores que muestra");
        p.pulsa("Salir");

        p.paso("Verificar Contadores, sin acción, se ve apagado");
        // This item is looked at and not chosen; the wait after it confirms that the main window
        // is still the one in front.
        p.menuApagado({"Utilidades", "Verificar Contadores"});
        p.espera("TSAT");

        p.paso("Una consulta SQL");
        p.menu({"Utilidades", "Consultas SQL"});
        p.espera("admin::TFSQL");
        // The return type is spelled out because the lambda returns both a QWidget* and nullptr,
        // which cannot be deduced together.
        QWidget* editor = p.gui([&]() -> QWidget* {
            // QPlainTextEdit and QTextEdit do not derive from one another, so both are tried, and
            // "readOnly" is read as a property, which works for either. Hidden and read-only
            // editors are passed over, as the query could not be typed there.
            for (QWidget* w : p.activa()->findChildren<QWidget*>())
                if ((qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) && w->isVisible() &&
                    !w->property("readOnly").toBool())
                    return w;
            return nullptr;
        });
        p.verifica(editor, "el editor de la consulta");
        // teclea names no field; the click puts the focus in the editor first.
        p.clic(editor);
        p.teclea("SELECT COUNT(*) FROM CONTADORES");
        p.pulsa("Abrir");
        // The editor is a scroll area but not an item view, so this search cannot pick it up in
        // place of the grid.
        auto* resultado = p.gui([&] { return p.activa()->findChild<QAbstractItemView*>(); });
        p.verifica(resultado, "la rejilla del resultado");
        // With no rows the index is invalid and its data an empty string, so an empty result fails
        // the comparison instead of breaking the read.
        p.igual(p.gui([&] { return resultado->model()->index(0, 0).data().toString(); }),
                p.valor("SELECT COUNT(*) FROM CONTADORES"), "lo que la consulta devuelve");
        p.pulsa("Salir");

        p.paso("El ordenador principal");
        // Set before the menu item is chosen, as with the utilities that ask at once.
        p.responde(ui::MessageKind::Confirmation, "¿Qué Tipo de Terminal Desea?", ui::Result::Ok);
        p.menu({"Utilidades", "Establecer Ordenador Principal"});
        // Qt resolves this from the user's data folder (XDG_DATA_HOME, or .local/share under
        // HOME), where the desktop also looks for launchers.
        const QString aplicaciones = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        const QStringList lanzadores = QDir(aplicaciones).entryList({"*.desktop"}, QDir::Files);
        p.verifica(!lanzadores.isEmpty(), "el lanzador en " + aplicaciones);
        // The first launcher by name is the one read; another .desktop file sorting before it in
        // that folder would be read in its place.
        QFile f(aplicaciones + "/" + lanzadores.value(0));
        p.verifica(f.open(QIODevice::ReadOnly), "se lee el lanzador");
        // Desktop entries are UTF-8 by their standard, so the text is decoded that way and not by
        // the locale.
        p.contiene(QString::fromUtf8(f.readAll()), {"Principal=S"}, "el lanzador del ordenador principal");
    });
}

}  // namespace
