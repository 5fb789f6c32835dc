// Walk: a sales invoice made in the main program goes into the accounting
// program's journal through the accounting link (TalioraCP); the journal and
// the accounts file are read back with python3-dbf. The link meets first a
// new installation without the accounting program's files, and a customer
// whose card holds only its name. The next day two other customers'
// invoices go into the same files, emptied first by the link.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include "platform/dbf/support/dbf_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QLineEdit>
#include <QStatusBar>

namespace {

using walk::Paseo;

// The accounting program's own empty files, as it keeps them in its folder.
void ficherosContaPlus(Paseo& p, const QString& diario, const QString& subcuentas) {
    test::makeDbfWithPython(diario,
                            "ASIEN N(6,0); FECHA D; SUBCTA C(12); CONTRA C(12); PTADEBE N(16,2); CONCEPTO C(25); "
                            "PTAHABER N(16,2); FACTURA N(8,0); BASEIMPO N(16,2); IVA N(5,2); RECEQUIV N(5,2); "
                            "DOCUMENTO C(10); DEPARTA C(3); CLAVE C(6); ESTADO C(1); NCASADO N(6,0); TCASADO N(1,0); "
                            "TRANS N(6,0); CAMBIO N(16,6); DEBEME N(16,2); HABERME N(16,2); AUXILIAR C(1); "
                            "SERIE C(1); SUCURSAL C(4); CODDIVISA C(5); IMPAUXME N(16,2); MONEDAUSO C(1); "
                            "EURODEBE N(16,2); EUROHABER N(16,2); BASEEURO N(16,2); NOCONV L",
                            "cp850");
    test::makeDbfWithPython(subcuentas,
                            "COD C(12); TITULO C(40); NIF C(15); DOMICILIO C(35); POBLACION C(25); "
                            "PROVINCIA C(20); CODPOSTAL C(5)",
                            "cp850");
    p.verifica(QFile::exists(diario) && QFile::exists(subcuentas), "los ficheros de ContaPlus");
}

QStringList columna(const test::DbfContents& c, const QString& campo) {
    QStringList r;
    for (int i = 0; i < c.records.size(); ++i) {
        const QJsonValue v = c.value(i, campo);
        r << (v.isDouble() ? QString::number(v.toDouble(), 'f', 2) : v.toString());
    }
    return r;
}

TEST(Paseo, contabilidad) {
    Paseo p("contabilidad");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        // Each day's invoices: 2d-1 for the customer with a NIF, 2d for the one with only her name.
        const int d = p.dia();
        const QString primera = QString::number(2 * d - 1), segunda = QString::number(2 * d);
        const QString cliente = d == 1 ? "ANA RUIZ" : "ANA RUBIO";
        const QString nif = d == 1 ? "12345678Z" : "12345679S";
        const QString soloNombre = d == 1 ? "PILAR GIL" : "PILAR GALAN";

        p.paso("Alta de la clienta en su ficha");
        walk::AltaCliente(p, cliente, nif, "LORCA");

        p.paso("Una clienta con solo su nombre en la ficha");
        p.menu({"Auxiliares", "Clientes"});
        p.espera("customers::TFClientes");
        p.pulsa("Insertar registro");
        p.clic(p.campo("Nombre/Valor Búsqueda"));
        p.teclea(soloNombre);
        p.pulsa("Guardar cambios");
        p.igual(p.filas("SELECT COALESCE(RAZON_SOCIAL, ''), CHAR_LENGTH(COALESCE(CODIGO_CONTABLE, '')) > 0 FROM "
                        "CLIENTES WHERE NOMBRE = :N",
                        {soloNombre}),
                {"|TRUE"}, "la ficha con solo el nombre y su cuenta");
        p.pulsa("Salir");

        p.paso("Facturas de venta en la serie 01");
        p.menu({"Gestión", "Facturas de Venta"});
        p.espera("invoicing::TFFacturas");
        for (const QString& c : {cliente, soloNombre}) {
            p.pulsa("Insertar registro");
            p.escribe("Serie", "01");
            walk::ClienteDocumento(p, c);
            walk::Linea(p, "", "REVISION ANUAL", "1", "100");
            walk::DejaLineas(p);
        }
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA, NOMBRE, NIF, CAST(BASE_IMPONIBLE AS NUMERIC(12,2)), "
                        "CAST(LIQUIDO AS NUMERIC(12,2)) FROM CABECERAS_FACTURAS WHERE FECHA = CURRENT_DATE "
                        "ORDER BY FACTURA"),
                {"01|" + primera + "|" + cliente + "|" + nif + "|100.00|121.00",
                 "01|" + segunda + "|" + soloNombre + "||100.00|121.00"},
                "las facturas del día");
        p.pulsa("Salir");

        // The day's sales invoices to export, from 01-(2d-1) to 01-2d.
        const auto rango = [&] {
            p.escribe("Desde la Factura", "01");
            p.reescribe(primera);
            p.escribe("Hasta la Factura", "01");
            p.reescribe(segunda);
            p.tab();
        };
        const QString diario = p.fichero("ContaPlus/XDiario.dbf");
        const QString subcuentas = p.fichero("ContaPlus/XSubcta.dbf");
        p.arrancaTalioraCP();
        if (d == 1) {
            p.paso("El enlace en una instalación nueva, sin los ficheros de ContaPlus");
            rango();
            const QString sinDiario = "No se encuentra el fichero XDiario";
            p.responde(ui::MessageKind::Error, sinDiario, ui::Result::Ok);
            p.pulsa("Generar");
            p.verifica(p.mensajes().contains(sinDiario), "dice que falta el diario de ContaPlus");
            p.verifica(!QFile::exists(p.fichero("XDiario.dbf")), "el enlace no se inventa el diario");
        }

        p.paso("El enlace exporta las facturas al diario de ContaPlus");
        // The accounting program's files: made empty the first day, holding the first day's export the next.
        if (d == 1) {
            QDir().mkpath(p.fichero("ContaPlus"));
            ficherosContaPlus(p, diario, subcuentas);
        }
        p.escribe("Fichero Diario", diario);
        p.escribe("Fichero SubCuentas", subcuentas);
        p.pulsa("Configurar");
        if (d == 2) rango();
        p.pulsa("Generar");
        p.esperaQue(
            [&] {
                return p.gui([&] { return p.activa()->findChild<QStatusBar*>()->currentMessage(); })
                    .startsWith("Generados");
            },
            "el enlace termina la exportación");

        p.paso("El diario y las subcuentas leídos con otro lector");
        const test::DbfContents apuntes = test::readDbf(diario);
        p.verifica(apuntes.error.isEmpty(), "XDiario legible: " + apuntes.error);
        // The link empties both import files first: the day's entries only.
        p.igual(columna(apuntes, "DOCUMENTO"), QStringList(3, "01-" + primera) + QStringList(3, "01-" + segunda),
                "los apuntes de las facturas");
        p.igual(columna(apuntes, "EURODEBE"), {"0.00", "0.00", "121.00", "0.00", "0.00", "121.00"}, "el debe");
        p.igual(columna(apuntes, "EUROHABER"), {"100.00", "21.00", "0.00", "100.00", "21.00", "0.00"}, "el haber");
        const test::DbfContents s = test::readDbf(subcuentas);
        p.verifica(s.error.isEmpty(), "XSubcta legible: " + s.error);
        // A card with only its name is titled by it.
        p.igual(columna(s, "TITULO"), {cliente, soloNombre}, "las subcuentas de las clientas");
        p.igual(columna(s, "NIF"), {nif, ""}, "el NIF de las subcuentas");
    });
}

}  // namespace
