// Walk: the money of a sale. A customer with two instalments and a bank
// account given in the card; the invoice's two bills; a remittance of them
// and its direct-debit file read back record by record; a cash movement.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>

namespace {

using walk::Paseo;

TEST(Paseo, dinero) {
    Paseo p("dinero");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        p.paso("Cliente con dos plazos y su cuenta del banco");
        p.menu({"Auxiliares", "Clientes"});
        p.espera("customers::TFClientes");
        p.pulsa("Insertar registro");
        p.escribe("Nombre/Valor Búsqueda", "EVA SOLER");
        p.escribe("NIF", "34567890V");
        p.escribe("Ciudad", "YECLA");
        p.pestanya("Datos Comerciales");
        p.escribe("IBAN", "ES9121000418450200051332");
        p.clic(p.campo("Plazos"));
        p.teclea("30");
        p.tab();
        p.teclea("60");
        p.tab();
        walk::Guarda(p);
        p.igual(p.filas("SELECT CODIGO_IBAN, PLAZO1, PLAZO2, PLAZO3 FROM CLIENTES WHERE NOMBRE = 'EVA SOLER'"),
                {"ES9121000418450200051332|30|60|"}, "los plazos y la cuenta de la ficha");
        p.pulsa("Salir");

        p.paso("La factura y sus dos efectos");
        p.menu({"Gestión", "Facturas de Venta"});
        p.espera("invoicing::TFFacturas");
        p.pulsa("Insertar registro");
        p.escribe("Serie", "01");
        walk::ClienteDocumento(p, "EVA SOLER");
        p.igual(walk::Texto(p, "IBAN"), "ES9121000418450200051332", "la cuenta de la ficha en la factura");
        walk::Linea(p, "", "MANTENIMIENTO", "1", "100");
        p.pulsa("Guardar cambios");
        const QDate hoy = QDate::currentDate();
        p.igual(
            p.filas("SELECT NEFECTO, CAST(LIQUIDO AS NUMERIC(9,2)), VENCIMIENTO FROM EFECTOS ORDER BY NEFECTO"),
            {"1|60.50|" + hoy.addDays(30).toString(Qt::ISODate), "2|60.50|" + hoy.addDays(60).toString(Qt::ISODate)},
            "los efectos de la factura");
        p.pulsa("Salir");

        p.paso("La cuenta de remesas");
        p.menu({"Gestión", "Gestión de Efectos"});
        p.espera("QDialog", "Efectos");
        p.pulsa("Mantener Cuentas Descuento");
        p.espera("QDialog", "Cuentas Remesas");
        p.pulsa("Insertar registro");
        p.escribe("Código Remesa", "01");
        p.escribe("Nº Cuenta", "ES7921000813610123456789");
        walk::Guarda(p);
        p.igual(p.filas("SELECT CODIGO_REMESA, CUENTA FROM CUENTAS_REMESAS"), {"01|ES7921000813610123456789"},
                "la cuenta de remesas");
        p.pulsa("Salir");

        p.paso("Remesa de los dos efectos");
        p.pulsa("Crear Remesa");
        p.igual(p.filas("SELECT COUNT(*) FROM EFECTOS WHERE REMESA IS NOT NULL"), {"2"}, "los efectos remesados");
        p.igual(p.filas("SELECT CAST(T_REMESA AS NUMERIC(9,2)) FROM REMESAS"), {"121.00"}, "el total de la remesa");

        p.paso("El fichero de adeudos, registro a registro");
        p.pulsa("Exportar a Soporte Magnético");
        const QStringList ficheros = QDir(p.carpeta()).entryList({"*.txt", "*.TXT", "*.19", "*.xml"}, QDir::Files);
        p.verifica(ficheros.size() == 1, "un fichero de adeudos en la carpeta: " + ficheros.join(", "));
        QFile f(p.fichero(ficheros.value(0)));
        p.verifica(f.open(QIODevice::ReadOnly), "el fichero se lee");
        const QStringList registros = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QStringList tipos;
        for (const QString& r : registros) tipos << r.left(2);
        p.igual(tipos, {"01", "02", "03", "03", "04", "99"}, "los registros del fichero");
        p.contiene(registros.value(2), {"ES9121000418450200051332", "EVA SOLER"}, "el primer adeudo");
        p.pulsa("Salir");

        p.paso("Un movimiento de caja");
        p.menu({"Gestión", "Movimientos Cajas"});
        p.espera("QDialog", "Caja");
        p.pulsa("Insertar registro");
        p.teclea("01");
        p.tab();
        p.teclea("CAMBIO INICIAL");
        p.tab();
        p.teclea("50");
        walk::Guarda(p);
        p.igual(p.filas("SELECT CAJA, CONCEPTO, CAST(IMPORTE AS NUMERIC(9,2)) FROM MOVIMIENTOS_CAJAS"),
                {"01|CAMBIO INICIAL|50.00"}, "el movimiento de caja");
        p.pulsa("Salir");
    });
}

}  // namespace
