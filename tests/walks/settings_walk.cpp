// Walk: the settings of "Configuración". The SMS gateway's settings typed
// and saved (nothing is sent: the files it writes are read back), the SMS
// and e-mail templates, the legal texts, a renamed caption, an alert, a
// process's label and a new state, the style, the warehouse positions
// generated, a parameter of the program, and a new user's rights.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>

namespace {

using walk::Paseo;

// Returns the first item view Qt finds under the window, which suits windows where that one is the
// grid wanted; the positions window below asks for its grid by name instead. A window without a
// view fails here with a message.
QAbstractItemView* Vista(Paseo& p, QWidget* ventana) {
    auto* v = p.gui([&] { return ventana->findChild<QAbstractItemView*>(); });
    p.verifica(v != nullptr, "la rejilla de la ventana");
    return v;
}

// The database is carried from one day to the next, so most typed values end in the day's number.
// Queries by those values then find the day's own row, and a value left from the day before cannot
// pass for the new one.
TEST(Paseo, configuracion) {
    Paseo p("configuracion");
    p.recorre([&] {
        p.arrancaBrenvoFB();
        const QString d = QString::number(p.dia());

        p.paso("El servidor SMS guardado, sin enviar nada");
        p.menu({"Configuración", "Servidor SMS"});
        p.espera("QDialog", "Configuración Envíos SMS");
        // The .invalid domain is reserved and resolves to no host, so even an attempted connection
        // would reach nobody.
        p.escribe("Servidor", "sms.example.invalid");
        p.escribe("Acción", "/envio" + d);
        p.pulsa("Insertar fila");
        p.teclea("usuario");
        p.tab();
        p.teclea("taller" + d);
        p.tecla(Qt::Key_Return);
        p.pulsa("Guardar");
        // Guardar leaves the window open, so Cancelar closes it; the files are read afterwards,
        // which shows that cancelling does not undo what was saved.
        p.pulsa("Cancelar");
        // The settings end up in two files: the captioned fields as KEY=value in the INI, and the
        // rows of the grid as name=value in the csv, "usuario=taller1" on day 1.
        p.contiene(walk::LeeFichero(p.fichero("ConfigSMS.INI")), {"SERVER=sms.example.invalid", "ACTION=/envio" + d},
                   "ConfigSMS.INI");
        p.contiene(walk::LeeFichero(p.fichero("ConfigSMS.csv")), {"usuario=taller" + d}, "ConfigSMS.csv");

        struct Plantilla {
            QStringList menu;
            QString titulo, tabla;
        };
        // Both windows take the same steps and differ in their route, caption and table. The
        // captions are compared with those of the windows, so they are spelt here as the windows
        // spell them.
        for (const Plantilla& t : {Plantilla{walk::menu({"Configuración", "Mensajes SMS"}), "Mantenimietno SMS", "SMS"},
                                   Plantilla{walk::menu({"Configuración", "E-Mails Standards"}),
                                             "Mantenimiento E-Mails Standards", "EMAILS"}}) {
            p.paso("Una plantilla en " + t.menu.last());
            p.menu(t.menu);
            // The list of templates shows its columns whole.
            walk::ColumnasEnteras(p, Vista(p, p.espera("QDialog", t.titulo)), t.titulo);
            p.pulsa("Insertar");
            // Tab out of the title goes on to the text.
            p.escribe("Título", "APARATO REPARADO " + d);
            p.teclea("Su aparato ya esta reparado.");
            p.pulsa("Grabar");
            // A table name cannot be a query parameter, so it is joined to the text from the fixed
            // pair above; the title, which is data, goes as a parameter.
            p.igual(
                p.filas("SELECT TITULO, TEXTO FROM " + t.tabla + " WHERE TITULO = :TITULO", {"APARATO REPARADO " + d}),
                {"APARATO REPARADO " + d + "|Su aparato ya esta reparado."}, t.titulo);
            p.pulsa("Salir");
        }

        p.paso("El texto legal del resguardo");
        p.menu({"Configuración", "Textos Legales"});
        p.espera("QDialog", "Textos Legales");
        p.clic(p.gui([&] { return p.activa()->findChild<QWidget*>("DBMemoTEXTO_RESGUARDO"); }));
        // Selecting everything first makes the typing replace the text. Without it the second day
        // would add to the first day's text and the exact comparison would fail.
        p.tecla(Qt::Key_A, Qt::ControlModifier);
        p.teclea("Pasados 90 dias el aparato no recogido se da por abandonado. Dia " + d);
        // No save button is pressed: closing the window must store the text, so the table is read
        // after it.
        p.pulsa("Salir");
        p.igual(p.filas("SELECT TEXTO_RESGUARDO FROM TEXTO_LEGAL"),
                {"Pasados 90 dias el aparato no recogido se da por abandonado. Dia " + d}, "el texto legal");

        p.paso("Un título de etiqueta cambiado");
        {
            p.menu({"Configuración", "Cambiar Títulos Etiquetas"});
            QWidget* v = p.espera("QDialog", "Traducciones");
            // Called for its check alone, that the window has a grid; the typing goes to the cell
            // where inserting the record leaves the focus.
            Vista(p, v);
            p.pulsa("Insertar registro");
            p.teclea("FClientes");
            p.tab();
            p.teclea("Nombre");
            p.tab();
            p.teclea("Razon " + d);
            p.tab();
            p.teclea("lbNombre" + d);
            p.tecla(Qt::Key_Return);
            walk::Guarda(p);
            // Looked up by the control's name, which carries the day, because the form and the
            // original caption are the same on both days and would match two rows on the second.
            p.igual(
                p.filas("SELECT FORM, ORIGINAL, NUEVO FROM TRADUCCIONES WHERE CONTROL = :CONTROL", {"lbNombre" + d}),
                {"FClientes|Nombre|Razon " + d}, "la traducción");
            p.pulsa("Salir");
        }

        // The alerts are the engine's own rules: a user switches one on and
        // sets its level (the next day, off again and another level).
        p.paso("Una alerta encendida con su nivel");
        {
            p.menu({"Configuración", "Configurar Alertas"});
            QWidget* v = p.espera("QDialog", "Alertas");
            // A click toggles the box, so day 1 switches the alert on and day 2 switches it off
            // again. The walk relies on the window opening at the alert with ID 1, the one it
            // checks.
            p.clic(p.gui([&] { return v->findChild<QWidget*>("cbMOSTRAR"); }));
            p.clic(p.gui([&]() -> QWidget* {
                for (QAbstractButton* b : v->findChildren<QAbstractButton*>())
                    if (b->text() == (p.dia() == 1 ? "Media" : "Baja")) return b;
                return nullptr;
            }));
            walk::Guarda(p);
            // "Media" is stored as 2 and "Baja" as 1. Both columns change on the second day, so a
            // save that did nothing would be noticed.
            p.igual(p.filas("SELECT MOSTRAR, NIVEL FROM ALERTAS WHERE ID = 1"), {p.dia() == 1 ? "TRUE|2" : "FALSE|1"},
                    "la primera alerta");
            p.pulsa("Cerrar");
        }

        p.paso("La etiqueta de un proceso");
        {
            p.menu({"Configuración", "Personalizar Procesos"});
            QWidget* v = p.espera("QDialog", "Personalizar Procesos");
            // The empty key picks the first row. The query below takes the first process by ORDEN,
            // so the check also needs the grid to show them in that order.
            walk::ClicCelda(p, Vista(p, v), {}, "Etiqueta");
            p.teclea("Recibido " + d);
            p.tecla(Qt::Key_Return);
            p.pulsa("Salir");
            p.igual(p.valor("SELECT FIRST 1 DESCRIPCION_BOTON FROM PROCESOS ORDER BY ORDEN"), "Recibido " + d,
                    "la etiqueta del proceso");
        }

        // A fresh database has no free states: one a day, through the
        // data-window keys (the window has no insert button).
        p.paso("Un estado nuevo");
        {
            p.menu({"Configuración", "Personalizar Estados"});
            QWidget* v = p.espera("QDialog", "Estados");
            // The click gives the grid the focus, and Ctrl+Insert goes to whatever widget has it.
            p.clic(Vista(p, v));
            p.tecla(Qt::Key_Insert, Qt::ControlModifier);
            p.teclea(d);
            p.tab();
            p.teclea(d);
            p.tab();
            p.teclea("En banco " + d);
            p.tecla(Qt::Key_Return);
            p.pulsa("Salir");
            // Read after the window is closed; the Return that ended the last cell is the one
            // thing done to store the row.
            p.igual(p.filas("SELECT ORDEN, TAG, DESCRIPCION FROM ESTADOS WHERE ORDEN = " + d),
                    {d + "|" + d + "|En banco " + d}, "el estado");
        }

        // Ctrl+Delete deletes the state at once; the window's button is the one that asks.
        p.paso("Un estado borrado con Ctrl+Supr");
        {
            p.menu({"Configuración", "Personalizar Estados"});
            QWidget* v = p.espera("QDialog", "Estados");
            p.clic(Vista(p, v));
            p.tecla(Qt::Key_Insert, Qt::ControlModifier);
            // The number is the digit 1 followed by the day: 11 on day 1 and 12 on day 2, clear of
            // the states 1 and 2 that must stay.
            p.teclea("1" + d);
            p.tab();
            p.teclea("1" + d);
            p.tab();
            p.teclea("Para borrar " + d);
            p.tecla(Qt::Key_Return);
            // Checked before deleting, since a count of 0 afterwards would prove nothing if the
            // row had never been stored.
            p.igual(p.valor("SELECT COUNT(*) FROM ESTADOS WHERE ORDEN = 1" + d), "1", "el estado que se borrará");
            // The whole text of the first column must match, so "11" cannot select state 1. The
            // click makes that row the current one, which the deletion acts on.
            walk::ClicCelda(p, Vista(p, v), "1" + d, "Orden");
            // No answer is prepared for a question, as this key is expected to delete without
            // asking.
            p.tecla(Qt::Key_Delete, Qt::ControlModifier);
            p.igual(p.valor("SELECT COUNT(*) FROM ESTADOS WHERE ORDEN = 1" + d), "0", "el estado borrado");
            p.igual(p.filas("SELECT DESCRIPCION FROM ESTADOS WHERE ORDEN = " + d), {"En banco " + d},
                    "el otro estado, que sigue");
            p.pulsa("Salir");
        }

        p.paso("El estilo elegido queda en los parámetros del usuario");
        {
            p.menu({"Configuración", "Seleccionar Estilo"});
            QWidget* v = p.espera("QDialog", "Selección de Estilo");
            auto* estilos = p.gui([&] { return v->findChild<QComboBox*>("cbEstilos"); });
            p.clic(estilos);
            // Down on the first day and Up on the second move the choice in opposite directions,
            // so the second day does not depend on a further style below the one already chosen.
            p.tecla(p.dia() == 1 ? Qt::Key_Down : Qt::Key_Up);
            p.tecla(Qt::Key_Return);
            // Read before Aceptar, because the combo belongs to the window that button closes.
            const QString elegido = p.gui([&] { return estilos->currentText(); });
            p.pulsa("Aceptar");
            p.igual(p.valor("SELECT ESTILO FROM PARAMETROS_USUARIO WHERE USUARIO = :USUARIO", {p.usuario()}), elegido,
                    "el estilo");
        }

        // A generator row a day (two by two on one level): "Generar" makes
        // every row's positions again.
        p.paso("Posiciones de almacén generadas");
        {
            p.menu({"Configuración", "Posiciones Almacén"});
            QWidget* v = p.espera("QDialog", "Generador de Posiciones de Almacén");
            p.clic(p.gui([&] { return v->findChild<QAbstractItemView*>("DBGrid1"); }));
            p.pulsa("Insertar registro");
            p.teclea("E" + d);
            p.tab();
            p.teclea("2");
            p.tab();
            p.teclea("2");
            p.tab();
            p.teclea("0");
            p.tecla(Qt::Key_Return);
            p.pulsa("Generar");
            // The total is four for each generator row: 4 on day 1 and 8 on day 2. Were the old
            // positions kept when all are made again, day 2 would find 12.
            p.igual(p.valor("SELECT COUNT(*) FROM SITUACIONES"), QString::number(4 * p.dia()), "las posiciones");
            // The total alone could hide a wrong split between rows, so the four that start with
            // the day's own prefix, E1 or E2, are counted apart.
            p.verifica(p.valor("SELECT COUNT(*) FROM SITUACIONES WHERE SITUACION STARTING WITH 'E" + d + "'") == "4",
                       "las cuatro posiciones del día");
            p.pulsa("Salir");
        }

        p.paso("Impresoras Texto, sin acción, se ve apagado");
        p.menuApagado({"Configuración", "Impresoras Texto"});
        // A disabled option opens nothing, so the window awaited here is TSAT and not a dialog.
        p.espera("TSAT");

        p.paso("Un parámetro del programa guardado");
        p.menu({"Configuración", "Parámetros del Programa"});
        p.espera("QDialog", "Parámetros");
        // The value is 7 on day 1 and 8 on day 2; with a fixed number, the second day would pass
        // even if nothing were saved.
        p.escribe("Plazo reparación", QString::number(6 + p.dia()));
        p.pulsa("Guardar");
        p.igual(p.valor("SELECT PLAZOREPARACION FROM PARAMETROS"), QString::number(6 + p.dia()), "el plazo");
        p.pulsa("Salir");

        // A user of the day with the first option of the tree denied.
        p.paso("Definir accesos de un usuario nuevo");
        p.menu({"Configuración", "Definir Accesos"});
        p.espera("QDialog", "Definición de Accesos");
        p.pulsa("Nuevo Usuario");
        p.teclea("MOSTRADOR" + d);
        p.tab();
        p.teclea("Mostrador-" + d + "-clave");
        p.tab();
        // The permissions are loaded once the user is typed in and before the tree is touched, as
        // the keys that follow act on its items.
        p.pulsa("Cargar Permisos");
        p.clic(p.gui([&] { return p.activa()->findChild<QWidget*>("tvPermisos"); }));
        // Home goes to the first option whatever was current, and Space switches its mark.
        p.tecla(Qt::Key_Home);
        p.tecla(Qt::Key_Space);
        p.pulsa("Guardar Permisos");
        // The table keeps the options denied, not those granted, so one switched-off option leaves
        // exactly one row for the user.
        p.igual(p.valor("SELECT COUNT(*) FROM ACCESOS WHERE USUARIO = :USUARIO", {"MOSTRADOR" + d}), "1",
                "las opciones denegadas");
        p.pulsa("Salir");
    });
}

}  // namespace
