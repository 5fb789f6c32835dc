// The annual summary of third parties above 3005.06 over a year of invoices:
// what it writes into RES3000 for the customer and the supplier side, and
// what it tells the user when it cannot.

#include "selection/annual_summary.h"

#include "platform/db/query.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/database_fixture.h"

#include <QDate>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using seleccion::ResultadoResumen3000;

struct Factura {
    const char* serie;
    int numero;
    QDate fecha;
    const char* nombre;
    const char* razon;  // nullptr: no company name
    const char* nif;
    double base, cuota, liquido;
};

class Resumen3000Test : public test::DatabaseTest {
protected:
    // The invoices into the table of a side of the summary.
    void facturas(const seleccion::OrigenResumen3000& o, const QList<Factura>& lista) {
        const QString numero = o.tabla == "CABECERAS_FACTURAS" ? "FACTURA" : "NUMERO";
        for (const Factura& f : lista)
            conn().execute(
                QString("INSERT INTO %1 (%2, %3, FECHA, NOMBRE, RAZON_SOCIAL, NIF, BASE_IMPONIBLE, CUOTA_IVA, "
                        "CUOTA_RE, %4) VALUES (:S, :N, :F, :NO, :R, :NIF, :B, :C, 0, :L)")
                    .arg(o.tabla, o.serie, numero, o.total),
                {{"S", f.serie},
                 {"N", f.numero},
                 {"F", f.fecha},
                 {"NO", f.nombre},
                 {"R", f.razon ? db::Value(f.razon) : db::Value()},
                 {"NIF", f.nif},
                 {"B", db::Value::money(f.base)},
                 {"C", db::Value::money(f.cuota)},
                 {"L", db::Value::money(f.liquido)}});
    }
    void ventas(const QList<Factura>& lista) { facturas(seleccion::OrigenClientes3000(), lista); }
    // RES3000 as "NIF RAZON_SOCIAL/NOMBRE T<quarter> base cuota liquido", in key order.
    QStringList resumen() {
        db::Query q(conn(),
                    "SELECT NIF, RAZON_SOCIAL, NOMBRE, TRIMESTRE, BASE_IMPONIBLE, CUOTA_IVA, LIQUIDO FROM RES3000 "
                    "ORDER BY NIF, TRIMESTRE, RAZON_SOCIAL");
        q.execute();
        QStringList filas;
        while (q.next())
            filas << QString("%1 %2/%3 T%4 %5 %6 %7")
                         .arg(q.value(0).asString(), q.value(1).asString(), q.value(2).asString())
                         .arg(q.value(3).asInt())
                         .arg(q.value(4).asDecimal(2).toString(), q.value(5).asDecimal(2).toString(),
                              q.value(6).asDecimal(2).toString());
        return filas;
    }
    ResultadoResumen3000 calcula(const QString& desde, const QString& hasta, const QString& abonos = "R",
                                 const seleccion::OrigenResumen3000& o = seleccion::OrigenClientes3000()) {
        return seleccion::CalculaResumen3000(conn(), 2025, desde, hasta, abonos, o);
    }
    test::ScriptedMessages msgs;
};

const QDate d(int mes, int dia, int anyo = 2025) { return QDate(anyo, mes, dia); }

// One year of invoices where each customer shows one rule of the summary.
TEST_F(Resumen3000Test, SumsPerQuarterTheCustomersAboveTheThreshold) {
    ventas({
        // exactly 3005.06 in the year: not listed
        {"A", 1, d(2, 1), "EXACTO", "Exacto SL", "B00000001", 2000, 420, 2000.00},
        {"A", 2, d(5, 1), "EXACTO", "Exacto SL", "B00000001", 1005.06, 0, 1005.06},
        // 3005.07: listed, one row per quarter with invoices (1 and 3)
        {"A", 3, d(3, 31), "JUSTO", "Justo SL", "B00000002", 1000, 210, 1210},
        {"A", 4, d(1, 10), "JUSTO", "Justo SL", "B00000002", 500, 105, 605},
        {"A", 5, d(9, 30), "JUSTO", "Justo SL", "B00000002", 1000, 190.07, 1190.07},
        // 31 March is quarter 1, 1 April quarter 2
        {"A", 6, d(3, 31), "BORDE", "Borde SA", "B00000003", 2000, 420, 2420},
        {"A", 7, d(4, 1), "BORDE", "Borde SA", "B00000003", 1000, 210, 1210},
        // credit notes count like the others, in their own quarter
        {"A", 8, d(6, 1), "ABONADO", "Abonado SL", "B00000004", 3000, 630, 3630},
        {"R", 1, d(6, 20), "ABONADO", "Abonado SL", "B00000004", -400, -84, -484},
        {"R", 2, d(11, 2), "ABONADO", "Abonado SL", "B00000004", -100, -21, -121},
        // ...and a credit note can take a customer below the threshold
        {"A", 9, d(7, 1), "BAJA", "Baja SL", "B00000005", 2600, 546, 3146},
        {"R", 3, d(7, 2), "BAJA", "Baja SL", "B00000005", -200, -42, -242},
        // series outside the range and not the credit notes': ignored
        {"B", 1, d(2, 2), "OTRA SERIE", "Otra Serie SL", "B00000006", 9000, 1890, 10890},
        {"B", 2, d(2, 3), "JUSTO", "Justo SL", "B00000002", 9000, 1890, 10890},
        // without tax number: never counted, not even towards the same company's total
        {"A", 10, d(2, 4), "SIN NIF", "Sin NIF SL", "", 9000, 1890, 10890},
        {"A", 11, d(2, 5), "MEDIO", "Medio SL", "B00000007", 1500, 315, 1815},
        {"A", 12, d(2, 6), "MEDIO", "Medio SL", "", 1500, 315, 1815},
        // the threshold compares the totals, not the taxable bases
        {"A", 13, d(10, 1), "BASE ALTA", "Base Alta SL", "B00000008", 3100, 0, 2900},
        {"A", 14, d(10, 2), "TOTAL ALTO", "Total Alto SL", "B00000009", 2900, 609, 3509},
        // other years: ignored
        {"A", 15, d(12, 31, 2024), "OTRO AÑO", "Otro Año SL", "B00000010", 9000, 1890, 10890},
        {"A", 16, d(1, 1, 2026), "OTRO AÑO", "Otro Año SL", "B00000010", 9000, 1890, 10890},
    });
    msgs.expect(ui::MessageKind::Information, "Seleccione el informe de 3005 € y pulse imprimir.", ui::Result::Ok);
    EXPECT_EQ(calcula("A", "A"), ResultadoResumen3000::Calculado);
    EXPECT_EQ(resumen(), QStringList({
                             "B00000002 Justo SL/JUSTO T1 1500.00 315.00 1815.00",
                             "B00000002 Justo SL/JUSTO T3 1000.00 190.07 1190.07",
                             "B00000003 Borde SA/BORDE T1 2000.00 420.00 2420.00",
                             "B00000003 Borde SA/BORDE T2 1000.00 210.00 1210.00",
                             "B00000004 Abonado SL/ABONADO T2 2600.00 546.00 3146.00",
                             "B00000004 Abonado SL/ABONADO T4 -100.00 -21.00 -121.00",
                             "B00000009 Total Alto SL/TOTAL ALTO T4 2900.00 609.00 3509.00",
                         }));
}

// Each run starts from an empty table, so the last run wins; a second run
// with a range that takes more series lists what the range now holds.
TEST_F(Resumen3000Test, EveryRunReplacesTheTable) {
    ventas({{"A", 1, d(2, 1), "UNO", "Uno SL", "B1", 4000, 840, 4840},
            {"B", 1, d(2, 1), "DOS", "Dos SL", "B2", 4000, 840, 4840}});
    msgs.acknowledgeNotices();
    ASSERT_EQ(calcula("A", "B"), ResultadoResumen3000::Calculado);
    EXPECT_EQ(resumen().size(), 2);
    ASSERT_EQ(calcula("B", "B", ""), ResultadoResumen3000::Calculado);
    EXPECT_EQ(resumen(), QStringList({"B2 Dos SL/DOS T1 4000.00 840.00 4840.00"}));
}

// What the user is told when there is nothing to write, and what stays.
TEST_F(Resumen3000Test, TellsWhyNothingWasWritten) {
    struct Caso {
        const char* que;
        QString desde, hasta;
        const char* mensaje;
        ResultadoResumen3000 resultado;
        bool quedaAnterior;  // the previous summary stays
    };
    const Caso casos[] = {
        {"no first series", "", "A", "Debe indicar la serie de facturas.", ResultadoResumen3000::FaltaSerie, true},
        {"no last series", "A", "", "Debe indicar la serie de facturas.", ResultadoResumen3000::FaltaSerie, true},
        {"nobody above", "Z", "Z", "No hay ningún dato con los criterios especificados.",
         ResultadoResumen3000::SinDatos, false},
    };
    ventas({{"A", 1, d(2, 1), "UNO", "Uno SL", "B1", 4000, 840, 4840}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        conn().execute("DELETE FROM RES3000 WHERE TRUE");
        conn().execute("INSERT INTO RES3000 (RAZON_SOCIAL, NIF, TRIMESTRE, LIQUIDO) VALUES ('Antes', 'X', 1, 1)");
        msgs.expect(ui::MessageKind::Information, QString::fromUtf8(c.mensaje), ui::Result::Ok);
        EXPECT_EQ(calcula(c.desde, c.hasta), c.resultado);
        EXPECT_EQ(resumen().size(), c.quedaAnterior ? 1 : 0);
    }
}

// Two tax numbers under one company name in one quarter (or several
// customers without company name) cannot both be keyed in RES3000: the
// user learns which, and no half summary is left to print.
TEST_F(Resumen3000Test, ACompanyNameWithTwoTaxNumbersInAQuarterIsReported) {
    struct Caso {
        const char* que;
        const char* razon1;
        const char* razon2;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"same company name", "Repetida SL", "Repetida SL",
         "No se puede calcular el resumen: la razón social «Repetida SL» tiene dos NIF en el trimestre 2 (B1 y B2). "
         "Corrija la razón social o el NIF de sus facturas y vuelva a calcularlo."},
        {"no company name", nullptr, "",
         "No se puede calcular el resumen: la razón social (sin razón social) tiene dos NIF en el trimestre 2 (B1 y "
         "B2). Corrija la razón social o el NIF de sus facturas y vuelva a calcularlo."},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        conn().execute("DELETE FROM CABECERAS_FACTURAS WHERE TRUE");
        ventas({{"A", ++n, d(1, 5), "PRIMERO", "Primero SL", "B0", 4000, 840, 4840},
                {"A", ++n, d(5, 5), "UNO", c.razon1, "B1", 4000, 840, 4840},
                {"A", ++n, d(5, 6), "DOS", c.razon2, "B2", 4000, 840, 4840}});
        conn().execute("INSERT INTO RES3000 (RAZON_SOCIAL, NIF, TRIMESTRE, LIQUIDO) VALUES ('Antes', 'X', 1, 1)");
        msgs.expect(ui::MessageKind::Error, QString::fromUtf8(c.mensaje), ui::Result::Ok);
        EXPECT_EQ(calcula("A", "A"), ResultadoResumen3000::ClaveRepetida);
        EXPECT_EQ(resumen(), QStringList());
    }
}

// A customer without company name alone in its quarter is stored under an empty one.
TEST_F(Resumen3000Test, ACustomerWithoutCompanyNameIsStored) {
    ventas({{"A", 1, d(8, 1), "ANONIMO", nullptr, "B1", 4000, 840, 4840}});
    msgs.acknowledgeNotices();
    ASSERT_EQ(calcula("A", "A"), ResultadoResumen3000::Calculado);
    EXPECT_EQ(resumen(), QStringList({"B1 /ANONIMO T3 4000.00 840.00 4840.00"}));
}

// Series are values, never SQL: a hostile text matches only a series of that very text.
TEST_F(Resumen3000Test, SeriesAreMatchedLiterally) {
    ventas({{"A", 1, d(2, 1), "UNO", "Uno SL", "B1", 4000, 840, 4840}});
    msgs.expect(ui::MessageKind::Information, "No hay ningún dato con los criterios especificados.", ui::Result::Ok);
    EXPECT_EQ(calcula("A' OR '1'='1", "A' OR '1'='1", "' OR ''='"), ResultadoResumen3000::SinDatos);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM CABECERAS_FACTURAS").asInt(), 1);
}

// The supplier side reads the purchase invoices by SERIE and sums TOTAL; a
// supplier without tax number counts too, under its own company name.
TEST_F(Resumen3000Test, TheSupplierSideReadsThePurchaseInvoices) {
    facturas(seleccion::OrigenProveedores3000(),
             {
                 {"A", 1, d(1, 15), "PROV1", "Proveedor Uno SL", "A11111111", 2000, 420, 2420},
                 {"A", 2, d(4, 15), "PROV1", "Proveedor Uno SL", "A11111111", 500, 105, 605},
                 {"A", 3, d(2, 15), "PROV2", "Proveedor Dos SL", "A22222222", 2483.52, 521.54, 3005.06},
                 {"A", 4, d(2, 16), "PROV3", "Proveedor Tres SL", "A33333333", 2483.53, 521.54, 3005.07},
                 {"RP", 1, d(2, 20), "PROV4", "Proveedor Cuatro SL", "A44444444", 3000, 630, 3630},
                 {"A", 5, d(2, 21), "PROV5", "Proveedor Cinco SL", "", 9000, 1890, 10890},
                 // Two more without tax number in the same quarter: one above, one below.
                 {"A", 6, d(2, 22), "PROV6", "Proveedor Seis SL", "", 3000, 630, 3630},
                 {"A", 7, d(3, 1), "PROV6", "Proveedor Seis SL", "", 100, 21, 121},
                 {"A", 8, d(2, 23), "PROV7", "Proveedor Siete SL", "", 1000, 210, 1210},
             });
    conn().execute("UPDATE FACTURAS_PROVEEDORES SET NIF = NULL WHERE NUMERO = 7");
    ventas({{"A", 1, d(2, 1), "CLIENTE", "Cliente SL", "B1", 9000, 1890, 10890}});
    msgs.acknowledgeNotices();
    ASSERT_EQ(calcula("A", "A", "RP", seleccion::OrigenProveedores3000()), ResultadoResumen3000::Calculado);
    EXPECT_EQ(resumen(), QStringList({
                             " Proveedor Cinco SL/PROV5 T1 9000.00 1890.00 10890.00",
                             " Proveedor Seis SL/PROV6 T1 3100.00 651.00 3751.00",
                             "A11111111 Proveedor Uno SL/PROV1 T1 2000.00 420.00 2420.00",
                             "A11111111 Proveedor Uno SL/PROV1 T2 500.00 105.00 605.00",
                             "A33333333 Proveedor Tres SL/PROV3 T1 2483.53 521.54 3005.07",
                             "A44444444 Proveedor Cuatro SL/PROV4 T1 3000.00 630.00 3630.00",
                         }));
}

}  // namespace
