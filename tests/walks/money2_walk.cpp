// Walk: the cash box on its own. An opening balance typed into a box of its
// own through "Movimientos Cajas" (F8), its balance on the window's grid;
// an economic movement of that box typed into "Movimientos Económicos" and
// the day's balance under it; the day's invoice moved to another series and
// number by "Cambiar Serie Documentos", an uninvoiced delivery note to
// another series by "Cambiar Contadores"; then "Informes de Caja" for the
// box, its PDF holding the opening balance.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QRegularExpression>

namespace {

using walk::Paseo;

// Drives the real program through its windows and checks each step against what the database or
// the screen then holds. The steps serve every day of the walk, and p.dia() picks the names, the
// increments and the expected totals, so rows of earlier days are counted in. The order matters:
// the opening balance feeds the cash report, the customer is used by the invoice and the delivery
// note, and moving the invoice to series 06 is what lets the bills report find its rows. Expected
// messages are registered before the button that raises them is pressed.
TEST(Paseo, caja) {
    Paseo p("caja");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();
        const int d = p.dia();
        // Each day adds another 250 to the box and earlier ones stay, so day 1 expects 250.00 and
        // day 2 expects 500.00. This text appears just in the failure message; the comparison
        // below uses the whole number.
        const QString saldo = QString::number(250 * d) + ".00";

        p.paso("Movimientos Cajas: un saldo inicial y el saldo de la caja");
        p.menu({"Gestión", "Movimientos Cajas"});
        p.espera("QDialog", "Consulta Movimientos Cajas");
        p.tecla(Qt::Key_F8);
        p.espera("QDialog", "Caja");
        p.escribe("Caja", "07");
        p.escribe("Importe", "250");
        p.tecla(Qt::Key_Return);
        p.espera("QDialog", "Consulta Movimientos Cajas");
        // One identical row per day so far: on day 2 the list is the same text twice. The cast to
        // two decimals fixes how the amount is written, so the comparison is exact.
        p.igual(p.filas("SELECT CAST(IMPORTE AS NUMERIC(9,2)), CONCEPTO, DOCUMENTO FROM MOVIMIENTOS_CAJAS "
                        "WHERE CAJA = '07' ORDER BY ID"),
                QStringList(d, "250.00|Saldo inicial|0"), "los saldos iniciales de la caja");
        // The balances' grid: the box and what it holds now.
        const QStringList saldos = p.gui([&] {
            // Each grid row becomes "box|balance". With no grid in the active window the list
            // stays empty, and the size check below fails with a message.
            QStringList r;
            auto* g = p.activa()->findChild<QAbstractItemView*>("DBGrid1");
            if (!g) return r;
            const QAbstractItemModel* m = g->model();
            for (int f = 0; f < m->rowCount(); ++f)
                r << m->index(f, 0).data().toString().trimmed() + "|" + m->index(f, 1).data().toString();
            return r;
        });
        // The anchor and the escaped bar match box 07 and no longer code that starts with 07.
        // Exactly one match means the box's movements are added up into a single row, however many
        // days have put one in.
        p.verifica(saldos.filter(QRegularExpression("^07\\|")).size() == 1,
                   "la caja en los saldos: " + saldos.join("; "));
        // Everything after the first bar, which is the balance as the grid displays it.
        const QString enRejilla = saldos.filter(QRegularExpression("^07\\|")).value(0).section('|', 1);
        // Dropping dots and commas makes the check independent of how the grid writes thousands
        // and decimals: on day 2 "500,00" becomes "50000", which starts with "500".
        p.verifica(QString(enRejilla).remove('.').remove(',').startsWith(QString::number(250 * d)),
                   "el saldo de la caja en la rejilla: " + enRejilla + ", esperado " + saldo);
        p.pulsa("Salir");
        p.espera("TSAT");

        p.paso("Movimientos Económicos: un apunte de la caja y su saldo");
        p.menu({"Gestión", "Movimientos Económicos"});
        p.espera("QDialog", "Mantenimiento Movimientos Económicos");
        // Finds a visible child of the active window by class, object name and caption, for
        // widgets that are not reached through a field label. A default name matches every child
        // and an empty text skips the caption test, so callers give whichever they know. Hidden
        // widgets are passed over, and subclasses of the given class count too. The result is null
        // when nothing fits.
        const auto hijo = [&](const char* clase, const QString& nombre, const QString& texto) {
            return p.gui([&]() -> QWidget* {
                for (QWidget* w : p.activa()->findChildren<QWidget*>(nombre))
                    if (w->isVisible() && w->inherits(clase) &&
                        (texto.isEmpty() || w->property("text").toString() == texto))
                        return w;
                return nullptr;
            });
        };
        p.clic(hijo("QRadioButton", {}, "Caja"));
        p.clic(hijo("QLineEdit", "DBEditCAJA", {}));
        p.reescribe("07");
        p.tab();
        p.pulsa("Insertar registro");
        // The new row's cells as the grid orders them: date and box given, then the rest.
        p.tab(4);
        p.teclea("PAPEL DE LA CAJA");
        p.tab();
        p.teclea("-30");
        p.tecla(Qt::Key_Return);
        // Leaving the grid stores the row.
        p.clic(hijo("QLineEdit", "DBEditTIPO", {}));
        // The description is the same every day, so the list grows by one row a day, each still at
        // -30.00.
        p.igual(p.filas("SELECT CAJA, DESCRIPCION, CAST(IMPORTE AS NUMERIC(9,2)) FROM MOVIMIENTOS "
                        "WHERE DESCRIPCION = 'PAPEL DE LA CAJA' ORDER BY ID"),
                QStringList(d, "07|PAPEL DE LA CAJA|-30.00"), "los apuntes de la caja");
        // The newest date is asked for because the box also keeps the movements of earlier days.
        p.igual(p.valor("SELECT MAX(FECHA) FROM MOVIMIENTOS WHERE CAJA = '07'"), p.hoy().toString(Qt::ISODate),
                "la fecha del apunte");
        // The box's view is the day's: its one movement, added up under the grid.
        p.igual(p.gui([&] { return hijo("QLabel", "lSaldo", {})->property("text").toString(); }), "Saldo: -30,00",
                "el saldo de la caja del día");
        p.pulsa("Salir");
        p.espera("TSAT");

        p.paso("Cambiar Serie Documentos: la factura del día a otra serie");
        // The day number makes the customer new each day, so queries by NOMBRE find that day's
        // documents alone. The name must also stay inside the range typed for the reports at the
        // end.
        const QString cliente = QString("CAJA CLIENTE %1").arg(d);
        // A customer paying by two bills, so the invoice has bills to move.
        p.menu({"Auxiliares", "Clientes"});
        p.espera("customers::TFClientes");
        p.pulsa("Insertar registro");
        p.escribe("Nombre/Valor Búsqueda", cliente);
        p.escribe("NIF", QString("2345678%1Z").arg(d));
        p.pestanya("Datos Comerciales");
        p.escribe("Forma de Pago", "RECIBO 30-60");
        p.clic(p.campo("Plazos"));
        p.teclea("30");
        p.tab();
        p.teclea("60");
        p.tab();
        walk::Guarda(p);
        p.pulsa("Salir");
        p.espera("TSAT");
        p.menu({"Gestión", "Facturas de Venta"});
        p.espera("invoicing::TFFacturas");
        p.pulsa("Insertar registro");
        p.escribe("Serie", "01");
        walk::ClienteDocumento(p, cliente);
        walk::Linea(p, "", "REVISION", "1", "50");
        walk::DejaLineas(p);
        // The number is read back rather than assumed, since the expected new number is worked out
        // from it.
        const QString factura =
            p.valor("SELECT FACTURA FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = '01' AND NOMBRE = :N", {cliente});
        p.verifica(!factura.isEmpty(), "la factura del día en la serie 01");
        p.pulsa("Salir");
        p.espera("TSAT");
        p.menu({"Utilidades", "Cambiar Serie Documentos"});
        p.espera("QDialog", "Cambio Serie y Numeros Factura");
        p.escribe("Serie Original", "01");
        p.escribe("Nueva Serie", "06");
        // The increment differs by day so that invoices cannot meet in series 06: if series 01
        // gave number 1 on both days, they would become 101 and 201.
        p.escribe(QStringLiteral("Incremento Número Factura"), QString::number(100 * d));
        // The counts are part of the expected text. One invoice is right on every day because each
        // day's walk takes its own out of series 01 before it ends; an invoice left behind would
        // change the question and the step would not match.
        p.responde(ui::MessageKind::Confirmation,
                   QStringLiteral("Se cambiarán 0 albaranes, 1 facturas de venta, 0 facturas de compra y 0 "
                                  "reparaciones de la serie 01 a la serie 06 (incremento %1). ¿Desea continuar?")
                       .arg(100 * d),
                   ui::Result::Yes);
        p.responde(ui::MessageKind::Information, "Cambio realizado: 1 documentos.", ui::Result::Ok);
        p.pulsa("Realizar Cambios");
        const QString nueva = QString::number(factura.toInt() + 100 * d);
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA FROM CABECERAS_FACTURAS WHERE NOMBRE = :N", {cliente}),
                {"06|" + nueva}, "la factura en su serie nueva");
        // The filter is the new number, so lines left under the old one would give an empty
        // result. DISTINCT folds several lines into one row and would show a second one if their
        // series differed.
        p.igual(p.filas("SELECT DISTINCT SERIE_FACTURA, FACTURA FROM LINEAS_FACTURAS WHERE DESCRIPCION = 'REVISION' "
                        "AND FACTURA = :F",
                        {nueva.toInt()}),
                {"06|" + nueva}, "sus líneas con ella");
        // The instalments at 30 and 60 days gave two bills, and both must have followed the
        // invoice to its new series and number.
        p.igual(p.filas("SELECT SERIE_FACTURA, NEFECTO FROM EFECTOS WHERE FACTURA = :F", {nueva.toInt()}),
                {"06|1", "06|2"}, "los efectos de la factura con ella");
        p.pulsa("Cancelar");
        p.espera("TSAT");

        p.paso("Cambiar Contadores: la serie del albarán sin facturar");
        p.menu({"Gestión", "Albaranes de Venta"});
        p.espera("sales::TFAlbaranesVentas");
        p.pulsa("Insertar registro");
        walk::ClienteDocumento(p, cliente);
        walk::Linea(p, "", "CABLE DE ANTENA", "2", "5");
        walk::DejaLineas(p);
        walk::Guarda(p);
        // COALESCE makes a null and a zero FACTURA both count as not invoiced. With a customer new
        // each day, one row is expected.
        const QStringList albaran = p.filas(
            "SELECT ALBARAN, SERIE_FACTURA FROM CABECERAS_ALBARANES WHERE NOMBRE = :N "
            "AND COALESCE(FACTURA, 0) = 0",
            {cliente});
        p.igual(QString::number(albaran.size()), "1", "el albarán del día sin facturar: " + albaran.join("; "));
        // No series was typed for the note, so the one the program gave it is read here and used
        // as the series to change.
        const QString serieAlbaran = albaran.value(0).section('|', 1);
        p.pulsa("Salir");
        p.espera("TSAT");
        p.menu({"Utilidades", "Cambiar Contadores"});
        p.espera("QDialog", "Cambio Series Facturas");
        p.clic(p.campo("Cambiar Serie Albaranes"));
        p.reescribe(serieAlbaran);
        p.tab();
        p.reescribe("07");
        // Counted before the change, because afterwards these notes no longer belong to the old
        // series. It takes in every uninvoiced note of the series, whoever its customer is, and
        // the same figure is expected in the question and in the result label.
        const qint64 pendientes =
            p.valor("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE SERIE_FACTURA = :S AND COALESCE(FACTURA, 0) = 0",
                    {serieAlbaran})
                .toLongLong();
        p.responde(ui::MessageKind::Confirmation,
                   QStringLiteral("Se cambiarán %1 documentos de la serie %2 a la serie 07. ¿Desea continuar?")
                       .arg(pendientes)
                       .arg(serieAlbaran),
                   ui::Result::Yes);
        p.clic(hijo("QPushButton", "btnActualizar2", {}));
        p.igual(p.filas("SELECT SERIE_FACTURA FROM CABECERAS_ALBARANES WHERE ALBARAN = :A",
                        {albaran.value(0).section('|', 0, 0).toInt()}),
                {"07"}, "el albarán en su serie nueva");
        p.igual(p.gui([&] { return hijo("QLabel", "lResultado2", {})->property("text").toString(); }),
                QString("%1 Cambios").arg(pendientes), "los cambios que dice");
        p.pulsa("Cerrar");
        p.espera("TSAT");

        // Each listing of what the walk made, for a range that takes its rows
        // of both days; the PDF holds them.
        QStringList clientes;
        // On day 2 this holds both customers, so the listings must show the earlier day's
        // documents as well as today's.
        for (int i = 1; i <= d; ++i) clientes << QString("CAJA CLIENTE %1").arg(i);
        // One entry per report: its menu path, the class and title of its window, the label where
        // the range starts, the two limits, and the texts its PDF must hold. "CAJA CLIENTE 1"
        // falls between "CAJA C" and "CAJA CZ" because L sorts before Z. The bills are picked by
        // series 06, where the invoices were moved earlier in the walk.
        const struct {
            QStringList item;
            const char* clase;
            const char* titulo;
            const char* rango;
            QString desde, hasta;
            QStringList enPdf;
        } listados[] = {
            {{"Informes", "Informes de Caja"},
             "seleccion::TFSelCajas",
             "Selección de Cajas",
             "Cajas",
             "07",
             "07",
             {"Saldo inicial", "250"}},
            {{"Informes", "Informes Facturas de Venta"},
             "seleccion::TFSelFacturas",
             "Selección de Facturas Ventas",
             "Nombre Cliente",
             "CAJA C",
             "CAJA CZ",
             clientes},
            {{"Informes", "Informes Albaranes de Venta"},
             "seleccion::TFSelAlbaranes",
             "Selección de Albaranes Ventas",
             "Nombre Cliente",
             "CAJA C",
             "CAJA CZ",
             clientes},
            {{"Informes", "Informes Efectos"},
             "seleccion::TFSelEfectos",
             "Selección de Efectos",
             "Serie Factura",
             "06",
             "06",
             clientes},
        };
        for (const auto& l : listados) {
            const QString titulo = QString::fromUtf8(l.titulo);
            p.paso(titulo + ": los documentos del paseo, en PDF");
            p.menu(l.item);
            p.espera(l.clase, titulo);
            // The label leads to the lower limit, and a tab from there reaches the upper one, so
            // the two must be typed in this order.
            p.clic(p.campo(QString::fromUtf8(l.rango)));
            p.reescribe(l.desde);
            p.tab();
            p.reescribe(l.hasta);
            p.pulsa("Imprimir");
            p.contiene(walk::SacaPdf(p, "Standard", l.clase), l.enPdf, "el PDF del listado");
            p.pulsa("Cancelar");
            p.espera("TSAT");
        }
    });
}

}  // namespace
