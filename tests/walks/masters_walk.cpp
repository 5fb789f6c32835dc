// Walk: the master tables. Every table of "Auxiliares" and the tax types of
// "Configuración" through one table of cases: the window opened from the
// menu, a record typed into its grid (or its card) after the navigator's
// "+", the navigator's tick, and the row read back from the database. A few
// are also edited in place and deleted through their "Eliminar". Each day
// types keys of its own, so the second day finds the first day's rows and
// adds beside them.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>

namespace {

using walk::Paseo;

// A table edited in its grid: the values typed cell by cell from the first
// column (Tab between them), and the row that must then be stored.
struct CasoRejilla {
    QStringList menu;
    // Can differ from the menu item: "Averías Standard" opens "Tipos de Averías". It also labels
    // the comparison of the stored row.
    QString titulo;        // the window's caption
    // The position in the list is the column, so the values must follow the grid's column order. A
    // key limited to one letter uses %L in place of %1.
    QStringList tecleado;  // %1: the day's mark
    QString consulta;      // one row, %1: the day's mark
    // The columns in the order of the SELECT, joined by "|". Amounts are typed with a decimal
    // comma but read back with a point and the column's decimals: 250,50 becomes 250.5000 in
    // MODELOS, while 4,00 becomes 4.00 in TIPOS_DE_IVA.
    QString esperado;      // %1: the day's mark
};

// The day's mark: "1" the first day, "2" the next; one letter keys take a
// letter of their own ("V", "W").
QString Marca(const QString& plantilla, int dia) {
    // Works on a copy, as replace changes the string in place. Day 2 turns "TV-40%1" into TV-402
    // and "%L" into W, two letters after U. Texts with neither mark come back unchanged, which
    // arg() would complain about. The letters last until day 5, which gives Z.
    return QString(plantilla).replace("%1", QString::number(dia)).replace("%L", QString(QChar('U' + dia)));
}

QAbstractItemView* Rejilla(Paseo& p, QWidget* ventana) {
    // The lookup is by object name inside the given window, so each table window in the list must
    // call its grid DBGrid1. A missing one gives null, which the next check reports.
    auto* r = p.gui([&] { return ventana->findChild<QAbstractItemView*>("DBGrid1"); });
    p.verifica(r != nullptr, "la rejilla de la tabla");
    return r;
}

const QList<CasoRejilla>& CasosRejilla() {
    // Built once, on the first call. The order matters: the "Modelos" case types the brand and the
    // appliance type that the "Marcas" and "Tipos de Aparatos" cases store, so it must stay behind
    // them. The rows of "Agencias" and "Origenes" are used again at the end of the walk, which
    // finds them by the same keys.
    static const QList<CasoRejilla> casos = {
        {walk::menu({"Auxiliares", "Agencias"}),
         "Agencias",
         {"AG%1", "TRANSPORTES SUR %1", "96800000%1"},
         "SELECT AGENCIA, NOMBRE, TELEFONO FROM AGENCIAS WHERE AGENCIA = 'AG%1'",
         "AG%1|TRANSPORTES SUR %1|96800000%1"},
        {walk::menu({"Auxiliares", "Origenes"}),
         "Origenes",
         {"ANUNCIO RADIO %1"},
         "SELECT ORIGEN FROM ORIGENES WHERE ORIGEN = 'ANUNCIO RADIO %1'",
         "ANUNCIO RADIO %1"},
        {walk::menu({"Auxiliares", "Formas de Pago"}),
         "Formas de Pago",
         {"PAGARE %1"},
         "SELECT FORMA_PAGO FROM FORMAS_DE_PAGO WHERE FORMA_PAGO = 'PAGARE %1'",
         "PAGARE %1"},
        {walk::menu({"Auxiliares", "Tipos de Aparatos"}),
         "Tipos de Aparato",
         {"TELEVISOR%1"},
         "SELECT TIPO_APARATO FROM TIPOS_DE_APARATOS WHERE TIPO_APARATO = 'TELEVISOR%1'",
         "TELEVISOR%1"},
        {walk::menu({"Auxiliares", "Marcas"}),
         "Marcas",
         {"MARCA%1"},
         "SELECT MARCA FROM MARCAS WHERE MARCA = 'MARCA%1'",
         "MARCA%1"},
        {walk::menu({"Auxiliares", "Modelos"}),
         "Modelos",
         {"MARCA%1", "TELEVISOR%1", "TV-40%1", "250,50"},
         "SELECT MARCA, TIPO, MODELO, PMR FROM MODELOS WHERE MODELO = 'TV-40%1'",
         "MARCA%1|TELEVISOR%1|TV-40%1|250.5000"},
        {walk::menu({"Auxiliares", "Trabajos Standard"}),
         "Trabajos Standard",
         {"LIMP%1", "LIMPIEZA GENERAL %1"},
         "SELECT CODIGO, DESCRIPCION FROM TRABAJOS_STANDARD WHERE CODIGO = 'LIMP%1'",
         "LIMP%1|LIMPIEZA GENERAL %1"},
        {walk::menu({"Auxiliares", "Averías Standard"}),
         "Tipos de Averías",
         {"NOENC%1", "NO ENCIENDE %1"},
         "SELECT CODIGO, DESCRIPCION FROM TIPOS_AVERIA WHERE CODIGO = 'NOENC%1'",
         "NOENC%1|NO ENCIENDE %1"},
        {walk::menu({"Auxiliares", "Posiciones Standard"}),
         "Situaciones Averías",
         {"EST%1", "ESTANTE %1"},
         "SELECT CODIGO, DESCRIPCION FROM TIPOS_SITUACION WHERE CODIGO = 'EST%1'",
         "EST%1|ESTANTE %1"},
        {walk::menu({"Auxiliares", "Códigos Postales"}),
         "Códigos Postales",
         {"3051%1", "YECLA", "MURCIA"},
         "SELECT DISTRITO, CIUDAD, PROVINCIA FROM DISTRITOS_POSTALES WHERE DISTRITO = '3051%1'",
         "3051%1|YECLA|MURCIA"},
        {walk::menu({"Auxiliares", "Documentos"}),
         "Documentos",
         {"GARANTIA %1", "ARCHIVO", "COPIA DE LA GARANTIA"},
         "SELECT DOCUMENTO, SITUACION, DESCRIPCION FROM DOCUMENTOS WHERE DOCUMENTO = 'GARANTIA %1'",
         "GARANTIA %1|ARCHIVO|COPIA DE LA GARANTIA"},
        {walk::menu({"Auxiliares", "Tipos de Incidencias"}),
         "Tipos de Incidencias",
         {"R%1", "RETRASO %1"},
         "SELECT CODIGO, DESCRIPCION FROM TIPOS_INCIDENCIAS WHERE CODIGO = 'R%1'",
         "R%1|RETRASO %1"},
        {walk::menu({"Auxiliares", "Tipos Movimientos Reparaciones"}),
         "Tipos Movimientos Reparaciones",
         {"EN%1", "ENVIO AL SAT %1", "12,00"},
         "SELECT CODIGO_MOVIMIENTO, DESCRIPCION_MOVIMIENTO, PRECIO FROM TIPOS_MOV_REP WHERE CODIGO_MOVIMIENTO = 'EN%1'",
         "EN%1|ENVIO AL SAT %1|12.0000"},
        {walk::menu({"Configuración", "Tipos de IVA"}),
         "Tipos de IVA",
         {"%L", "SUPER %1", "4,00", "4770000004", "4720000004"},
         "SELECT TIPO, DESCRIPCION, IVA, SUBCTA_VENTAS, SUBCTA_COMPRAS FROM TIPOS_DE_IVA WHERE TIPO = '%L'",
         "%L|SUPER %1|4.00|4770000004|4720000004"},
        {walk::menu({"Configuración", "Tipos de RE"}),
         "Tipos de RE",
         {"%L", "0,50"},
         "SELECT TIPO, RE FROM TIPOS_DE_RE WHERE TIPO = '%L'",
         "%L|0.50"},
        {walk::menu({"Configuración", "Tipos IRPF"}),
         "Tipos de IRPF",
         {"%L", "PROFESIONAL %1", "15,00"},
         "SELECT TIPO, DESCRIPCION, IRPF FROM TIPO_IRPF WHERE TIPO = '%L'",
         "%L|PROFESIONAL %1|15.00"},
    };
    return casos;
}

// A table edited in a card beside the list of its names: each field by its
// label after the navigator's "+".
struct CasoFicha {
    QStringList menu;
    // The cards are waited for by this caption alone, as their class is given just as QDialog.
    QString titulo;
    // A list of pairs and not a map, so the fields are filled in the order written. The label must
    // be the one shown in the card, accents included.
    QList<QPair<QString, QString>> campos;  // label -> text, %1: the day's mark
    QString consulta;
    // Same form as for the grids: the SELECT's columns joined by "|", with 30,00 read back as
    // 30.0000.
    QString esperado;
};

const QList<CasoFicha>& CasosFicha() {
    // A static local, so the reference returned stays valid while the walk loops over it. These
    // cases use %1 and no %L: on day 2 the shop is TIENDA CENTRO 2, with NIF B30000002 and code
    // T2.
    static const QList<CasoFicha> casos = {
        {walk::menu({"Auxiliares", "Tiendas"}),
         "Ficha de Tienda",
         {{"Nombre/Valor Búsqueda", "TIENDA CENTRO %1"}, {"NIF", "B3000000%1"}, {"Código Tienda", "T%1"}},
         "SELECT NOMBRE, NIF, CODIGO_TIENDA FROM TIENDAS WHERE NOMBRE = 'TIENDA CENTRO %1'",
         "TIENDA CENTRO %1|B3000000%1|T%1"},
        {walk::menu({"Auxiliares", "Operarios"}),
         "Ficha de Operarios",
         {{"Operario", "PEDRO %1"}, {"Nombre", "PEDRO RUIZ %1"}},
         "SELECT OPERARIO, NOMBRE FROM OPERARIOS WHERE OPERARIO = 'PEDRO %1'",
         "PEDRO %1|PEDRO RUIZ %1"},
        {walk::menu({"Auxiliares", "Comerciales"}),
         "Ficha de Comerciales",
         {{"Comercial", "LUIS %1"}, {"Nombre", "LUIS GARCIA %1"}},
         "SELECT COMERCIAL, NOMBRE FROM COMERCIALES WHERE COMERCIAL = 'LUIS %1'",
         "LUIS %1|LUIS GARCIA %1"},
        {walk::menu({"Auxiliares", "Condiciones Comerciales"}),
         "Condiciones Comerciales",
         {{"Condición", "TALLER %1"}, {"Descripción", "TALLER PROPIO %1"}, {"Precio Hora", "30,00"}},
         "SELECT CONDICION, C_DESCRIPCION, C_PRECIO_MANO_OBRA FROM CONDICIONES WHERE CONDICION = 'TALLER %1'",
         "TALLER %1|TALLER PROPIO %1|30.0000"},
    };
    return casos;
}

// The macro joins the suite name into the class name Paseo_maestros_Test, so it does not clash
// with the type Paseo. The two loops add records; the last two steps change and delete rows which
// the first loop made, so they cannot run ahead of it.
TEST(Paseo, maestros) {
    Paseo p("maestros");
    p.recorre([&] {
        p.arrancaBrenvoFB();
        const int d = p.dia();

        for (const CasoRejilla& c : CasosRejilla()) {
            p.paso("Alta en " + c.menu.join(" > "));
            p.menu(c.menu);
            // All the tables are awaited as QDialog, which leaves the caption to tell one window
            // from another.
            QWidget* v = p.espera("QDialog", c.titulo);
            walk::ColumnasEnteras(p, Rejilla(p, v), c.titulo);
            // The loop below types without clicking a cell, so it depends on the insertion leaving
            // the focus in the first column of the new row.
            p.pulsa("Insertar registro");
            for (int i = 0; i < c.tecleado.size(); ++i) {
                // Tab goes between values and not after the last: four values for "Modelos" take
                // three Tabs, and the focus stays in the last cell typed.
                if (i > 0) p.tab();
                p.teclea(Marca(c.tecleado[i], d));
            }
            // Ends the editing of the last cell, so that its text is part of the row when Guarda
            // stores it.
            p.tecla(Qt::Key_Return);
            walk::Guarda(p);
            // The result is compared with a list of exactly one row, so a missing record fails and
            // so does a second one under the same key.
            p.igual(p.filas(Marca(c.consulta, d)), {Marca(c.esperado, d)}, c.titulo);
            p.pulsa("Salir");
        }

        for (const CasoFicha& c : CasosFicha()) {
            p.paso("Alta en " + c.menu.join(" > "));
            p.menu(c.menu);
            p.espera("QDialog", c.titulo);
            p.pulsa("Insertar registro");
            // Fields are found by their label, so no Tab is needed and the order on the card does
            // not matter. Marca is applied to the text but not to the label.
            for (const auto& [etiqueta, texto] : c.campos) p.escribe(etiqueta, Marca(texto, d));
            walk::Guarda(p);
            p.igual(p.filas(Marca(c.consulta, d)), {Marca(c.esperado, d)}, c.titulo);
            p.pulsa("Salir");
        }

        p.paso("Una agencia cambiada en su celda");
        {
            p.menu({"Auxiliares", "Agencias"});
            QWidget* v = p.espera("QDialog", "Agencias");
            // The row is found by the day's own key and the column by its heading, so rows left by
            // an earlier day do not shift the click.
            walk::ClicCelda(p, Rejilla(p, v), Marca("AG%1", d), "Teléfono");
            // Has to replace the old number and not add to it: on day 1 the cell holds 968000001
            // and must end as just 968111222.
            p.teclea("968111222");
            p.tecla(Qt::Key_Return);
            walk::Guarda(p);
            // Asks for the day's agency alone; on day 2 the row of day 1 already holds this same
            // number and would hide a failed change.
            p.igual(p.valor(Marca("SELECT TELEFONO FROM AGENCIAS WHERE AGENCIA = 'AG%1'", d)), "968111222",
                    "el teléfono cambiado");
            p.pulsa("Salir");
        }

        p.paso("Un origen borrado con «Eliminar»");
        {
            p.menu({"Auxiliares", "Origenes"});
            QWidget* v = p.espera("QDialog", "Origenes");
            // The click makes this row the current one before the button is pressed, so the
            // deletion falls on the day's origin.
            walk::ClicCelda(p, Rejilla(p, v), Marca("ANUNCIO RADIO %1", d), "Origen");
            // Must come before the button, as the question opens while the press is being handled.
            // The text is given with its blank before the question mark.
            p.responde(ui::MessageKind::Confirmation, "Desea eliminar este Origen ?", ui::Result::Yes);
            p.pulsa("Eliminar Origen");
            // A count gives a row even when nothing matches, so the deletion shows as "0" and not
            // as an empty result. No Guarda comes between: the confirmed deletion must reach the
            // database by itself.
            p.igual(p.valor(Marca("SELECT COUNT(*) FROM ORIGENES WHERE ORIGEN = 'ANUNCIO RADIO %1'", d)), "0",
                    "el origen borrado");
            p.pulsa("Salir");
        }
    });
}

}  // namespace
