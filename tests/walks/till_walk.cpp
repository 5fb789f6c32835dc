// Walk: the till. A family shown in the till and two articles are given in
// the main program; the till is set up, sells one article for cash with
// change and the other by card; the tickets, their lines and the day's
// invoice are read back, and the invoice is seen in the main program. The
// next day the till, set up already, sells the same into that day's invoice.
// Each day ends with the closing report, asked for with a ticket still in
// progress, printed to a file, the drawer opened with its button, and its
// log read in the till's table and the main program (and its help page).

#include "core/windows/help_viewer.h"
#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolTip>

namespace {

using walk::Paseo;

TEST(Paseo, tpv) {
    Paseo p("tpv");
    p.recorre([&] {
        const int d = p.dia();
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        // The family, the articles, the customer and the till's settings are given once.
        if (d == 1) {
            p.paso("Una familia que el TPV muestra");
            walk::AltaFamiliaTpv(p);

            p.paso("Dos artículos de la familia");
            p.menu({"Almacén", "Artículos"});
            p.espera("QDialog", "Ficha de Artículo");
            walk::AltaArticuloTpv(p, "AGUA", "AGUA MINERAL", "1,00");
            walk::AltaArticuloTpv(p, "ZUMO", "ZUMO NARANJA", "2,00");
            p.pulsa("Salir");

            p.paso("El cliente de los tíquets");
            walk::AltaCliente(p, "CLIENTE CONTADO", "12345678Z", "YECLA");

            p.paso("Arranque del TPV: sin cliente de los tíquets dice dónde se pone");
            const QString sinCliente =
                "El TPV no tiene cliente de los tíquets.\nEl cliente de los tíquets se indica en «Configurar» del "
                "TPV (campo «Cliente Tíquet») y debe tener su ficha en el programa principal (Auxiliares > "
                "Clientes).";
            p.responde(ui::MessageKind::Error, sinCliente, ui::Result::Ok);
            p.arrancaDravikTPV();
            p.responde(ui::MessageKind::Error, sinCliente, ui::Result::Ok);
            p.pulsa("Nuevo Tiquet [F5]");
            p.igual(p.filas("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), {"0"}, "ninguna factura sin cliente");

            p.paso("La configuración del TPV");
            walk::ConfiguraTpv(p);
        } else {
            p.paso("Arranque del TPV, configurado ya");
            p.arrancaDravikTPV();
        }
        p.igual(p.filas("SELECT SERIE_DE_FACTURAS, FORMA_DE_PAGO, CLIENTE_TIQUET, ALMACEN FROM PARAMETROS_TPV"),
                {"01|CONTADO|CLIENTE CONTADO|01"}, "la configuración del TPV");

        p.paso("Venta en efectivo con cambio");
        p.pulsa("Nuevo Tiquet [F5]");
        walk::Toca(p, "AGUA MINERAL");
        p.pulsa("Nuevo Articulo [F12]");
        walk::Toca(p, "AGUA MINERAL");
        const QString codigoPostal = QStringLiteral("Introduzca el Código Postal del Cliente:");
        p.pulsa("Efectivo");
        p.espera("pos::TFCambio");
        p.pulsa("5");
        p.pulsa("Intro");
        // The change shows on the pad's Intro, before the sale is accepted.
        const auto cifra = [&](const char* nombre) {
            return p.gui([&] {
                auto* l = p.activa() ? p.activa()->findChild<QLabel*>(nombre) : nullptr;
                return l ? l->text() : QString();
            });
        };
        p.igual(cifra("LCambio"), "2,58", "el cambio tras «Intro»");
        p.paso("El tíquet en efectivo, pagado con el cambio a la vista");
        p.pulsa("Borrar");
        p.pulsa("1");
        p.pulsa("0");
        p.tecla(Qt::Key_Return);
        p.igual(cifra("LCambio"), "7,58", "el cambio tras Enter");
        p.pulsa("Borrar");
        p.pulsa("5");
        p.pulsa("Intro");
        // Accepted, the sale asks for the customer's postal code.
        p.responde(ui::MessageKind::Input, codigoPostal, ui::Result::Ok, "30510");
        p.pulsa("✔");
        // The ticket goes to the printer: the walk prints nothing.
        p.espera("QPrintDialog");
        // Printed to a file, it is proposed in the program folder's "Documentos PDF".
        const auto ficheroSalida = [&] {
            return p.gui([&] {
                auto* e = p.activa() ? p.activa()->findChild<QLineEdit*>("filename") : nullptr;
                return e ? e->text() : QString();
            });
        };
        p.igual(ficheroSalida(), p.fichero("Documentos PDF/TiquetEfectivo01.pdf"), "el fichero que propone el TPV");
        p.pulsa("Cancelar");
        p.igual(p.filas("SELECT TICKET, TIPO_PAGO, CAST(IMPORTE AS NUMERIC(9,2)), CAST(EFECTIVO AS NUMERIC(9,2)), "
                        "CAST(CAMBIO AS NUMERIC(9,2)) FROM TIQUETS WHERE FACTURA = :F",
                        {d}),
                {"2|Efectivo|2.42|5.00|2.58"}, "el tíquet en efectivo, el primero de la factura del día");

        p.paso("La pista de un producto: sus unidades por almacén");
        // Resting the mouse on a product asks for its hint, as Qt does.
        const QString pista = p.gui([&] {
            auto* l = p.activa()->findChild<QListWidget*>("ilbProductos");
            for (int i = 0; l && i < l->count(); ++i)
                if (l->item(i)->text().contains("ZUMO NARANJA")) {
                    const QPoint en = l->visualItemRect(l->item(i)).center();
                    QHelpEvent e(QEvent::ToolTip, en, l->viewport()->mapToGlobal(en));
                    QApplication::sendEvent(l->viewport(), &e);
                    return QToolTip::text();
                }
            return QString();
        });
        p.contiene(pista, {"Unidades disponibles"}, "la pista del producto");

        p.paso("Venta con tarjeta");
        p.pulsa("Nuevo Tiquet [F5]");
        walk::Toca(p, "ZUMO NARANJA");
        p.responde(ui::MessageKind::Input, codigoPostal, ui::Result::Ok, "30510");
        p.pulsa("Tarjeta");
        p.espera("QPrintDialog");
        p.pulsa("Cancelar");
        p.igual(p.filas("SELECT TICKET, TIPO_PAGO, CAST(IMPORTE AS NUMERIC(9,2)) FROM TIQUETS WHERE FACTURA = :F "
                        "ORDER BY TICKET",
                        {d}),
                {"2|Efectivo|2.42", "3|Tarjeta|2.42"}, "los tíquets");
        p.igual(p.filas("SELECT TICKET, CODIGO_RECAMBIO, CAST(UNIDADES AS NUMERIC(9,2)) FROM LINEAS_FACTURAS "
                        "WHERE FACTURA = :F ORDER BY TICKET, ID",
                        {d}),
                {"2|AGUA|1.00", "2|AGUA|1.00", "3|ZUMO|1.00"}, "las líneas de los tíquets");
        // One invoice a day: yesterday's as it was, today's with the next number.
        // Each day ends with a ticket of one water left in progress (the closing report's step):
        // yesterday's invoice holds it too.
        QStringList facturas;
        for (int i = 1; i <= d; ++i)
            facturas << QString("01|%1|CLIENTE CONTADO|%2").arg(i).arg(i < d ? "6.05" : "4.84");
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA, NOMBRE, CAST(LIQUIDO AS NUMERIC(9,2)) FROM CABECERAS_FACTURAS "
                        "ORDER BY FACTURA"),
                facturas, "las facturas de los días");
        p.igual(p.valor("SELECT FECHA FROM CABECERAS_FACTURAS WHERE FACTURA = :F", {d}), p.hoy().toString(Qt::ISODate),
                "la fecha de la factura del día");

        // The company's data are given the first day, further on.
        if (d == 1) {
            p.paso("La factura del día, sin datos de la empresa, dice dónde se ponen");
            p.responde(ui::MessageKind::Input, codigoPostal, ui::Result::Ok, "30510");
            p.responde(ui::MessageKind::Warning,
                       "La empresa no tiene nombre o NIF: la factura sale sin ellos.\nLos datos de la empresa se "
                       "rellenan en el programa principal, en Configuración > Cabeceras Empresas.",
                       ui::Result::Ok);
            p.pulsa("Imprimir Factura");
            p.espera("QPrintDialog");
            p.pulsa("Cancelar");
        }
        p.pulsa("Finalizar");

        p.paso("La factura del día en el programa principal");
        walk::FacturaTpv(p, "4,84");

        p.paso("Los datos de la empresa, que encabezan las facturas");
        p.menu({"Configuración", "Cabeceras Empresas"});
        p.espera("QDialog", "Cabeceras Empresas");
        p.escribe("Empresa", "TALLERES BRENVO SL");
        p.escribe("NIF", "B30999888");
        p.pulsa("Salir");
        p.igual(p.filas("SELECT EMPRESA, NIF FROM DATOS_EMPRESA"), {"TALLERES BRENVO SL|B30999888"},
                "los datos de la empresa");

        p.paso("La factura del día impresa en un fichero, con la empresa");
        p.arrancaDravikTPV();
        p.responde(ui::MessageKind::Input, codigoPostal, ui::Result::Ok, "30510");
        // Printed to the file the print dialog proposes in "Documentos PDF".
        const auto imprimeEnFichero = [&](const QString& nombre) {
            p.espera("QPrintDialog");
            const QString fichero = p.fichero("Documentos PDF/" + nombre);
            p.igual(ficheroSalida(), fichero, "el fichero que propone el TPV");
            // The next day yesterday's file is there: the print dialog asks first.
            if (d > 1)
                p.responde(ui::MessageKind::Confirmation, fichero + " ya existe.\n¿Desea sobrescribirlo?",
                           ui::Result::Yes);
            p.pulsa("Imprimir");
            return fichero;
        };
        p.pulsa("Imprimir Factura");
        const QString factura = imprimeEnFichero("Factura01.pdf");
        p.contiene(p.pdf(factura),
                   {"TALLERES BRENVO SL", "NIF: B30999888", "FACTURA 01/" + QString::number(d), "CLIENTE CONTADO"},
                   "la factura del día con la empresa y su NIF");

        p.paso("El informe de cierre del día, con el tíquet en curso, impreso en un fichero");
        // A ticket still being sold when the report is asked for: it is
        // stored first and listed with the paid ones.
        p.pulsa("Nuevo Tiquet [F5]");
        walk::Toca(p, "AGUA MINERAL");
        p.pulsa("Informe de Cierre");
        p.espera("QPrintPreviewDialog");
        p.igual(p.filas("SELECT TICKET, TIPO_PAGO, CAST(IMPORTE AS NUMERIC(9,2)) FROM TIQUETS WHERE FACTURA = :F "
                        "ORDER BY TICKET",
                        {d}),
                {"2|Efectivo|2.42", "3|Tarjeta|2.42", "4|Efectivo|1.21"}, "los tíquets con el que estaba en curso");
        p.igual(p.filas("SELECT TICKET, CODIGO_RECAMBIO FROM LINEAS_FACTURAS WHERE FACTURA = :F AND TICKET = 4", {d}),
                {"4|AGUA"}, "la línea del tíquet en curso");
        p.pulsa("Imprimir");
        const QString cierre = imprimeEnFichero("Informe.pdf");
        p.espera("pos::TMain");
        p.contiene(p.pdf(cierre),
                   {"TALLERES BRENVO SL", "CIERRE DE CAJA", "Factura 01/" + QString::number(d), "Tiquets: 3",
                    "Efectivo", "Tarjeta"},
                   "el informe de cierre con los pagos del día");

        p.paso("El cajón abierto con su botón queda en las aperturas");
        // The walk's machine has no printer: the drawer's slip is not printed, its opening is logged.
        p.responde(ui::MessageKind::Error, "No hay ninguna impresora: \"cajon.fr3\" no se ha impreso.", ui::Result::Ok);
        p.pulsa("Abrir cajón");
        p.igual(p.valor("SELECT FIRST 1 MOTIVO FROM APERTURAS_CAJON ORDER BY ID DESC"), "Botón Apertura de Cajon",
                "la última apertura del cajón");
        p.igual(p.valor("SELECT COUNT(*) FROM APERTURAS_CAJON WHERE MOTIVO = 'Botón Apertura de Cajon'"),
                QString::number(d), "una apertura con el botón cada día");
        p.igual(
            p.filas("SELECT MOTIVO FROM APERTURAS_CAJON WHERE MOTIVO STARTING WITH :M ORDER BY ID",
                    {QStringLiteral("Botón Pago")}),
            [&] {
                QStringList pagosDias;
                for (int i = 1; i <= d; ++i)
                    pagosDias << QString("Botón Pago Efectivo 01/%1-2").arg(i)
                              << QString("Botón Pago Targeta 01/%1-3").arg(i);
                return pagosDias;
            }(),
            "las aperturas de los cobros de los días");
        p.pulsa("Finalizar");

        p.paso("Las aperturas del cajón en el programa principal");
        p.menu({"Utilidades", "Aperturas Cajon TPV"});
        p.espera("finance::TFAperturasCajon");
        const QString rejilla = p.gui([&] {
            QStringList motivos;
            if (auto* v = p.activa()->findChild<QAbstractItemView*>())
                for (int i = 0; i < v->model()->rowCount(); ++i)
                    for (int c = 0; c < v->model()->columnCount(); ++c)
                        motivos << v->model()->index(i, c).data().toString();
            return motivos.join('|');
        });
        p.contiene(rejilla, {"Botón Apertura de Cajon", "Botón Pago Efectivo 01/" + QString::number(d) + "-2"},
                   "las aperturas en su ventana");
        p.paso("F1 en las aperturas del cajón abre su página de la ayuda");
        p.tecla(Qt::Key_F1);
        auto* ayuda = qobject_cast<TFHelp*>(p.espera("TFHelp"));
        p.igual(p.gui([&] { return ayuda ? ayuda->Direccion().fileName() : QString(); }),
                "VentanadeLocalizaciondeArticulos.html", "la página de la ayuda");
        p.verifica(p.gui([&] { return !ayuda->Navegador()->toPlainText().trimmed().isEmpty(); }),
                   "la página de la ayuda con su texto");
        p.tecla(Qt::Key_Escape);
        p.espera("finance::TFAperturasCajon");
        p.pulsa("Salir");
    });
}

}  // namespace
