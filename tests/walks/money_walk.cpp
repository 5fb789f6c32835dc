// Walk: the money of a sale. A customer with two instalments and a bank
// account given in the card; the invoice's two bills; a remittance of them
// and its direct-debit file read back record by record; a cash movement.
// The next day another customer's invoice: its bills go in a remittance of
// their own from the account and presenter given the first day.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QAbstractItemView>
#include <QFile>

namespace {

using walk::Paseo;

// Follows a sale's money from the customer's card to the bank file, checking the stored rows after
// each stage. The card's terms and account pass to the invoice, whose two bills are put in a
// remittance, exported, and read back as fixed-width records. Each day makes one invoice, and its
// number is taken to be the day number. The remittance account and the presenter's data are
// entered on day 1 and relied on afterwards, so a later day cannot run without the first.
TEST(Paseo, dinero) {
    Paseo p("dinero");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        const int d = p.dia();
        const QString n = QString::number(d);
        // A different name each day lets the bills grid be searched for today's rows by exact
        // text, without picking up those of the day before.
        const QString cliente = d == 1 ? "EVA SOLER" : "EVA SOLANA";

        p.paso("Cliente con dos plazos, pago por recibo y su cuenta del banco");
        p.menu({"Auxiliares", "Clientes"});
        p.espera("customers::TFClientes");
        p.pulsa("Insertar registro");
        p.escribe("Nombre/Valor Búsqueda", cliente);
        p.escribe("NIF", d == 1 ? "34567890V" : "34567891H");
        p.escribe("Ciudad", "YECLA");
        p.pestanya("Datos Comerciales");
        p.escribe("Forma de Pago", "RECIBO 30-60");
        p.escribe("IBAN", "ES9121000418450200051332");
        p.clic(p.campo("Plazos"));
        p.teclea("30");
        p.tab();
        p.teclea("60");
        p.tab();
        walk::Guarda(p);
        // The empty last field is the third instalment, which was never typed: two instalments
        // must give two bills and no more.
        p.igual(p.filas("SELECT FORMA_PAGO, CODIGO_IBAN, PLAZO1, PLAZO2, PLAZO3 FROM CLIENTES WHERE NOMBRE = :N",
                        {cliente}),
                {"RECIBO 30-60|ES9121000418450200051332|30|60|"},
                "la forma de pago, los plazos y la cuenta de la ficha");
        p.pulsa("Salir");

        p.paso("La factura y sus dos efectos");
        p.menu({"Gestión", "Facturas de Venta"});
        p.espera("invoicing::TFFacturas");
        p.pulsa("Insertar registro");
        p.escribe("Serie", "01");
        walk::ClienteDocumento(p, cliente);
        p.igual(walk::Texto(p, "IBAN"), "ES9121000418450200051332", "la cuenta de la ficha en la factura");
        // With tax the 100 comes to 121.00, which the two instalments split into bills of 60.50
        // each. The cash movement, the remittance total and the file's amounts below all rest on
        // these figures.
        walk::Linea(p, "", "MANTENIMIENTO", "1", "100");
        walk::DejaLineas(p);
        const QDate hoy = p.hoy();
        // The invoice is looked up by the day number, which holds while each day issues exactly
        // one. Due dates count from the walk's own today, 30 and 60 days on.
        p.igual(p.filas("SELECT NEFECTO, CAST(LIQUIDO AS NUMERIC(9,2)), VENCIMIENTO, ESTADO, REMESAR FROM EFECTOS "
                        "WHERE FACTURA = :F ORDER BY NEFECTO",
                        {d}),
                {"1|60.50|" + hoy.addDays(30).toString(Qt::ISODate) + "|2|S",
                 "2|60.50|" + hoy.addDays(60).toString(Qt::ISODate) + "|2|S"},
                "los efectos de la factura, pendientes y por remesar");

        p.paso("Un movimiento de caja de la factura");
        // "Mostrar Caja" of the options, by its key.
        p.tecla(Qt::Key_F8, Qt::ControlModifier);
        p.espera("QDialog", "Caja");
        p.escribe("Caja", "01");
        p.escribe("Entregado", "150");
        p.tecla(Qt::Key_Return);
        // The amount stays at the invoice's 121.00 although 150 was handed over; the money
        // received is kept in a column of its own.
        p.igual(p.filas("SELECT CAJA, DOCUMENTO, CAST(IMPORTE AS NUMERIC(9,2)), CAST(ENTREGADO AS NUMERIC(9,2)) "
                        "FROM MOVIMIENTOS_CAJAS WHERE DOCUMENTO = :F",
                        {d}),
                {"01|" + n + "|121.00|150.00"}, "el movimiento de caja");
        p.pulsa("Salir");

        p.menu({"Gestión", "Gestión de Efectos"});
        p.espera("QDialog", "Efectos");
        // The account is given once; the next day it is there.
        if (d == 1) {
            p.paso("La cuenta de remesas");
            p.pulsa("Mantener Cuentas Descuento");
            p.espera("QDialog", "Cuentas Remesas");
            p.pulsa("Insertar registro");
            p.escribe("Código", "01");
            p.escribe("Nombre", "BANCO DE YECLA");
            // These four parts are joined without separators in the exported file: 2100, 0813, 61
            // and 0123456789 give the 21000813610123456789 looked for in its second record.
            p.escribe("Entidad", "2100");
            p.escribe("Oficina", "0813");
            p.escribe("DC", "61");
            p.escribe("Nº Cuenta", "0123456789");
            walk::Guarda(p);
            p.igual(p.filas("SELECT CODIGO, ENTIDAD, OFICINA, DC, CUENTA FROM CUENTAS_REMESAS"),
                    {"01|2100|0813|61|0123456789"}, "la cuenta de remesas");
            p.pulsa("Salir");
        }

        p.paso("Remesa de los dos efectos");
        p.pulsa("Crear Remesa");
        // In remittance mode the navigator serves the remittances: a new one, then its account.
        p.pulsa("Insertar registro");
        // The lookup is accepted without searching, since the account entered on day 1 is the one
        // stored.
        p.pulsa("...");
        p.espera("TVLoc", "Localización");
        p.pulsa("Aceptar");
        auto* efectos = p.gui([&] { return p.activa()->findChild<QAbstractItemView*>("DBGrid1"); });
        p.verifica(efectos != nullptr, "la rejilla de efectos");
        // The day's two bills, by their customer's name on their rows.
        const QList<int> suyas = p.gui([&] {
            // The name is compared with every column, so the check does not depend on column
            // order. Stopping at the first match lists a row once even if the name appears in it
            // twice.
            QList<int> r;
            const QAbstractItemModel* m = efectos->model();
            for (int f = 0; f < m->rowCount(); ++f)
                for (int c = 0; c < m->columnCount(); ++c)
                    if (m->index(f, c).data().toString() == cliente) {
                        r << f;
                        break;
                    }
            return r;
        });
        p.igual(QString::number(suyas.size()), "2", "los efectos de " + cliente + " en la rejilla");
        // A double click puts a bill in the remittance. The row numbers were collected beforehand,
        // so this relies on the rows keeping their places while they are marked.
        for (int f : suyas) walk::DobleClic(p, efectos, f, 0);
        // The remittance's number comes from its account; it is stored with its first export.
        const QString remesa = p.valor("SELECT FIRST 1 REMESA FROM EFECTOS WHERE NEFECTO = 1 AND FACTURA = :F", {d});
        p.verifica(!remesa.isEmpty(), "la remesa nueva");
        p.igual(p.filas("SELECT NEFECTO, REMESA FROM EFECTOS WHERE FACTURA = :F ORDER BY NEFECTO", {d}),
                {"1|" + remesa, "2|" + remesa}, "los efectos remesados");
        if (d > 1)
            p.verifica(remesa != p.valor("SELECT FIRST 1 REMESA FROM EFECTOS WHERE FACTURA = 1"),
                       "una remesa nueva, no la de ayer");

        // The day in the name keeps the wait for the file from being met at once by the one
        // written the day before.
        const QString fichero = p.fichero(QString("remesa-%1.txt").arg(d));
        // The presenter is given once, the first day, after the program said where.
        if (d == 1) {
            p.paso("Sin los datos del presentador, dice dónde se ponen");
            const QString sinPresentador =
                QString("No se ha generado el fichero de la remesa %1:\n").arg(remesa) +
                "Faltan los datos del presentador (el nombre y el NIF de la empresa): se indican en Configuración > "
                "Cabeceras Empresas, campos «Empresa» y «NIF».";
            p.responde(ui::MessageKind::Error, sinPresentador, ui::Result::Ok);
            p.pulsa("Exportar a Soporte Magnético");
            p.verifica(p.mensajes().contains(sinPresentador), "dice dónde se ponen los datos del presentador");
            // The attempt produced no file, yet the remittance's row is already there with its
            // total: 2 x 60.50 = 121.00.
            p.igual(p.filas("SELECT CAST(T_REMESA AS NUMERIC(9,2)) FROM REMESAS WHERE REMESA = :R", {remesa}),
                    {"121.00"}, "el total de la remesa");
            p.pulsa("Salir");
            p.menu({"Configuración", "Cabeceras Empresas"});
            p.espera("QDialog", "Cabeceras Empresas");
            p.escribe("Empresa", "TALLERES YECLA SL");
            p.escribe("NIF", "B12345678");
            // No save button is pressed in this window; the query that follows checks that leaving
            // it stores both fields.
            p.pulsa("Salir");
            p.igual(p.filas("SELECT EMPRESA, NIF FROM DATOS_EMPRESA"), {"TALLERES YECLA SL|B12345678"},
                    "los datos del presentador");
            p.menu({"Gestión", "Gestión de Efectos"});
            p.espera("QDialog", "Efectos");
            // The effects window was closed to enter the presenter, so remittance mode has to be
            // entered again before the export below.
            p.pulsa("Crear Remesa");
        }

        p.paso("El fichero de adeudos, registro a registro");
        p.pulsa("Exportar a Soporte Magnético");
        p.espera("QFileDialog");
        p.teclea(fichero);
        p.tecla(Qt::Key_Return);
        QFile f(fichero);
        // Typing the name only starts the export, so the file must be waited for before it is
        // opened.
        p.esperaQue([&] { return QFile::exists(fichero); }, "se escribe el fichero de la remesa");
        p.verifica(f.open(QIODevice::ReadOnly), "el fichero se lee");
        // Latin-1 turns each byte into one character, so the size checked below is the record's
        // width in bytes. Skipping empty parts drops the piece after the last line break.
        const QStringList registros = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QStringList tipos;
        for (const QString& r : registros) {
            p.igual(QString::number(r.size()), "162", "el ancho del registro " + r.left(4));
            tipos << r.left(4);
        }
        // The order counts as well as the set: presenter, account holder, one 5680 for each of the
        // two bills, the holder's total, and the closing record. value() gives an empty text for a
        // record that is not there, so a short file fails a check instead of reading past the
        // list.
        p.igual(tipos, {"5180", "5380", "5680", "5680", "5880", "5980"}, "los registros del fichero");
        p.contiene(registros.value(0), {"B12345678", "TALLERES YECLA SL"}, "el presentador");
        p.contiene(registros.value(1), {"21000813610123456789"}, "el ordenante y su cuenta");
        // The account is the customer's IBAN without its first four characters. Amounts are in
        // cents, padded with zeros to ten digits: 60.50 becomes 0000006050.
        p.contiene(registros.value(2), {"21000418450200051332", cliente, "0000006050"}, "el primer adeudo");
        // The two bills added up: 6050 + 6050 = 12100 cents, padded in the same way.
        p.contiene(registros.value(4), {"0000012100"}, "el total del ordenante");
        p.pulsa("Salir");
    });
}

}  // namespace
