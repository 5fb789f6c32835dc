// Account codes on a fixture of customers, suppliers and invoices (the
// sales ones made by the invoice rules): every party a new code from its
// counter, twice, in one transaction that a stop undoes; the invoices'
// sub-accounts from the cards and the defaults, closed invoices too, and
// an invoice the database refuses left as it was.

#include "finance_fixture.h"

#include "common/parameters.h"
#include "finance/accounts.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

using test::FinanceTest;

// Adds customer B and suppliers P1 and P2 to what the base fixture sets up. With the base's own
// customer that makes two parties of each kind, and the totals expected below (2 and 2, 4 in all,
// 8 codes over two runs) depend on it.
class Cuentas : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        exec(
            "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CODIGO_CONTABLE, TELEFONO1) VALUES ('B', 'B SA', '999', "
            "'600111222')");
        for (const char* p : {"P1", "P2"})
            exec("INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL) VALUES (:N, :N)", {{"N", p}});
        // Matching on DOCUMENTO puts both counters at 100 whether or not their rows already exist.
        for (const char* c : {"CUENTA CLIENTE", "CUENTA PROVEEDOR"})
            exec(
                "UPDATE OR INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES (:N, 100) "
                "MATCHING (DOCUMENTO)",
                {{"N", c}});
    }
    // Gives one "name=code" pair per party, ordered by name so that two snapshots compare as plain
    // strings. The pairs are joined by spaces, so a caller that splits them needs names without
    // spaces.
    QString codigos(const QString& tabla) {
        db::Query q(conn(), QString("SELECT NOMBRE, CODIGO_CONTABLE FROM %1 ORDER BY NOMBRE").arg(tabla));
        q.execute();
        QStringList l;
        while (q.next()) l << q.value(0).asString() + "=" + q.value(1).asString();
        return l.join(" ");
    }
};

TEST_F(Cuentas, EveryPartyGetsANewCodeEachRun) {
    const QString antes = codigos("CLIENTES") + "|" + codigos("PROVEEDORES");
    ASSERT_TRUE(finance::GeneraCuentas(dm(), {}));
    const QString primera = codigos("CLIENTES") + "|" + codigos("PROVEEDORES");
    EXPECT_NE(primera, antes);
    ASSERT_TRUE(finance::GeneraCuentas(dm(), {}));
    const QString segunda = codigos("CLIENTES") + "|" + codigos("PROVEEDORES");
    // Each run, each party a number of its own, all different.
    QSet<QString> vistos;
    for (const QString& vez : {primera, segunda})
        for (const QString& par : vez.split(QRegularExpression("[ |]"))) {
            const QString codigo = par.section('=', 1);
            EXPECT_FALSE(codigo.isEmpty()) << par.toStdString();
            // The key is the name's initial plus the code. P1 and P2 share an initial, so the same
            // code given to both, or given again in the second run, would collapse into one entry,
            // while a customer and a supplier may hold the same number.
            vistos.insert(par.section('=', 0, 0).left(1) + codigo);
        }
    // Two runs of four parties give 8 keys; a repeated one would leave fewer.
    EXPECT_EQ(vistos.size(), 8) << (primera + " / " + segunda).toStdString();
    EXPECT_EQ(text("SELECT CLAVE_WP FROM CLIENTES WHERE NOMBRE = 'B'"), "600111222") << "as saving the card does";
    // Each run leaves one incident, whose NUMERO is the total of parties, 2 + 2 = 4.
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'CC' AND NUMERO = 4 AND "
                    "INCIDENCIA = 'GENERADAS CUENTAS: 2 CLIENTES, 2 PROVEEDORES'"),
              2);

    // Stopped halfway: no code changes.
    const QString ahora = codigos("CLIENTES") + "|" + codigos("PROVEEDORES");
    // The callback lets customers pass and answers false at the first supplier, which makes the
    // run return false; both tables must then read as before.
    EXPECT_FALSE(finance::GeneraCuentas(dm(), [](bool cliente, int) { return cliente; }));
    EXPECT_EQ(codigos("CLIENTES") + "|" + codigos("PROVEEDORES"), ahora);
}

// The window asks how many parties it changes, and changes nothing, saying
// where it is turned on, when the parameters say codes are not generated.
TEST_F(Cuentas, TheWindowAsksFirst) {
    finance::TFGenerarCuentas v(dm());
    // Switched off after the window was built, so the click has to read the parameter as it stands
    // then.
    Parametros.GenerarCuentas = false;
    msgs->expect(ui::MessageKind::Information,
                 QStringLiteral("La generación de cuentas no está activada: marque «Generar cuentas» en "
                                "Configuración > Parámetros del Programa."),
                 ui::Result::Ok);
    const QString apagado = codigos("CLIENTES");
    QTest::mouseClick(v.ok, Qt::LeftButton);
    EXPECT_EQ(msgs->count(), 1);
    EXPECT_EQ(codigos("CLIENTES"), apagado);
    Parametros.GenerarCuentas = true;
    const QString antes = codigos("CLIENTES");
    // The answer is queued before the click because the question comes up while the click is being
    // handled.
    msgs->expect(ui::MessageKind::Confirmation,
                 QStringLiteral("Se dará una cuenta nueva a 2 clientes y 2 proveedores. ¿Desea continuar?"),
                 ui::Result::No);
    QTest::mouseClick(v.ok, Qt::LeftButton);
    EXPECT_EQ(codigos("CLIENTES"), antes);
    msgs->expect(ui::MessageKind::Confirmation,
                 QStringLiteral("Se dará una cuenta nueva a 2 clientes y 2 proveedores. ¿Desea continuar?"),
                 ui::Result::Yes);
    QTest::mouseClick(v.ok, Qt::LeftButton);
    EXPECT_NE(codigos("CLIENTES"), antes);
    EXPECT_EQ(v.barraClientes->value(), 2);
    EXPECT_EQ(v.barraProveedores->value(), 2);
}

TEST_F(Cuentas, InvoiceSubAccountsFromTheCardsAndTheDefaults) {
    factura(1, "C");
    factura(2, "B");
    // Invoice 1 is closed and already has a sales group, yet it is expected to end with the
    // default 70500.
    exec("UPDATE CABECERAS_FACTURAS SET GRUPO_DE_VENTAS = '70000', CERRADA = TRUE WHERE FACTURA = 1");
    exec("DELETE FROM CLIENTES WHERE NOMBRE = 'B'");  // the card of invoice 2 is gone
    exec("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, NOMBRE) VALUES ('A', 1, 'P1')");
    // NADIE has no supplier card, so this invoice must fall back to the default 40000.
    exec("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, NOMBRE) VALUES ('A', 2, 'NADIE')");
    exec("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, NOMBRE) VALUES ('A', 3, 'P2')");
    exec("UPDATE PROVEEDORES SET CODIGO_CONTABLE = '400777' WHERE NOMBRE = 'P1'");
    // The database refuses to change supplier invoice 3.
    exec("CREATE EXCEPTION BRV_NO_FP 'no'");
    // It fires on updates of number 3 alone, so invoices 1 and 2 can still be changed.
    exec(
        "CREATE TRIGGER BRV_NO_FP FOR FACTURAS_PROVEEDORES BEFORE UPDATE AS BEGIN "
        "IF (NEW.NUMERO = 3) THEN EXCEPTION BRV_NO_FP; END");
    exec("UPDATE CABECERAS_FACTURAS SET CODIGO_CONTABLE = 'viejo'");

    Parametros.CuentaFactura = "70500";
    Parametros.CuentaClienteFactura = "43000";
    Parametros.CuentaFacturaCompra = "60000";
    Parametros.CuentaProveedorFactura = "40000";
    finance::TFActualizarSubcuentasFacturas v(dm());
    // Changed once the window exists: the 70500 expected below shows that the window keeps the
    // value it found when it was built.
    Parametros.CuentaFactura = "cambiada después";
    QTest::mouseClick(v.ok, Qt::LeftButton);
    EXPECT_EQ(text("SELECT LIST(FACTURA || ':' || CODIGO_CONTABLE || ':' || GRUPO_DE_VENTAS, ' ') FROM "
                   "(SELECT * FROM CABECERAS_FACTURAS ORDER BY FACTURA)"),
              "1:430000001:70500 2:43000:70500");
    // In SQL a null makes the whole concatenation null and LIST skips nulls, so without COALESCE
    // the untouched invoice 3 would drop out of the text instead of showing as 3:-:-.
    EXPECT_EQ(text("SELECT LIST(NUMERO || ':' || COALESCE(CODIGO_CONTABLE, '-') || ':' || COALESCE(GRUPO_GASTO, '-'), "
                   "' ') FROM (SELECT * FROM FACTURAS_PROVEEDORES ORDER BY NUMERO)"),
              "1:400777:60000 2:40000:60000 3:-:-");
    EXPECT_EQ(v.barraVentas->value(), 2);
    // The refused invoice counts as progress too, so the bar reaches 3 although two were changed.
    EXPECT_EQ(v.barraCompras->value(), 3);
}

}  // namespace
