/*
 * Gives the accounting link's tests a common starting state: a filled database, fresh copies of
 * the two DBF files and settings that point to them. The files are generated once and copied for
 * every test, so a test may overwrite its own copies freely. The settings live in the global
 * ParametrosEnlace, which SetUp resets and datos fills in after the paths are known. Tests then
 * either pass that global on or store it in the database for the window to load.
 */
#pragma once
// A test database with customers, suppliers, sales and purchase invoices,
// and the accounting program's two files made by python3-dbf in a folder
// that stands for the program folder.

#include "accounting_link/contaplus_files.h"
#include "accounting_link/link_settings.h"
#include "common/support/settings_env.h"
#include "platform/db/query.h"
#include "platform/dbf/support/dbf_reader.h"
#include "support/database_fixture.h"
#include "support/money_data.h"

#include <QFile>
#include <QTemporaryDir>

using namespace accounting_link;

namespace test {

// The python-dbf notation of a field list ("ASIEN N(6,0); FECHA D; ...").
inline QString pythonSpec(const QList<files::DbfField>& campos) {
    // Character fields carry a width and numeric ones a width and decimals; other types, such as
    // dates, are written as the bare type letter.
    QStringList s;
    for (const auto& f : campos) {
        if (f.type == 'C') s << QString("%1 C(%2)").arg(f.name).arg(f.width);
        else if (f.type == 'N') s << QString("%1 N(%2,%3)").arg(f.name).arg(f.width).arg(f.decimals);
        else s << QString("%1 %2").arg(f.name, QChar(f.type));
    }
    return s.join("; ");
}

inline QByteArray fileBytes(const QString& path) {
    // A file that cannot be opened reads as empty, so two missing files compare as equal.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EnlaceTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip or a fatal failure in the base class returns from its SetUp alone, so it has to
        // be checked before the database is used here.
        if (IsSkipped() || HasFatalFailure()) return;
        // The settings are global and outlive a test; without the reset, values changed by one
        // test would reach the next.
        ParametrosEnlace = TipoParametrosEnlace();
        diario = env.programDir() + "/XDiario.dbf";
        subcuentas = env.programDir() + "/XSubcta.dbf";
        ASSERT_TRUE(QFile::copy(modelos().filePath("XDiario.dbf"), diario));
        ASSERT_TRUE(QFile::copy(modelos().filePath("XSubcta.dbf"), subcuentas));
        // Copies may inherit the permissions of their source, and the link has to be able to write
        // to them.
        for (const QString& f : {diario, subcuentas})
            QFile::setPermissions(f, QFile::permissions(f) | QFile::WriteOwner);
        // Comes last because it stores the two paths set above in the settings.
        DB_ASSERT_NO_THROW(datos());
    }

    // The accounting program's files, made once per run: they carry
    // columns the link never writes, and a row of an earlier export.
    static const QTemporaryDir& modelos() {
        // Static, so the folder lasts until the process ends and is removed then.
        static QTemporaryDir dir;
        static bool hechos = false;
        if (!hechos) {
            // Set before the files are made, so a failed attempt is not repeated for each test;
            // the copies in SetUp then fail instead.
            hechos = true;
            makeDbfWithPython(dir.filePath("XDiario.dbf"), pythonSpec(CamposXDiario()) + "; NUMEROINV C(10)", "cp850",
                              "[{'asien': 99, 'subcta': 'VIEJA'}]");
            makeDbfWithPython(dir.filePath("XSubcta.dbf"),
                              "COD C(12); TITULO C(40); NIF C(15); DOMICILIO C(35); POBLACION C(25); "
                              "PROVINCIA C(20); CODPOSTAL C(5)",
                              "cp850", "[{'cod': '4309999', 'titulo': 'Vieja'}]");
        }
        return dir;
    }

    void exec(const QString& sql, const db::Params& p = {}) { db::Query::exec(conn(), sql, p); }

    void cliente(const QString& nombre, const QString& cuenta, const QString& razon) {
        ponClientes(conn(), {{nombre,
                              {{"CODIGO_CONTABLE", cuenta},
                               {"RAZON_SOCIAL", razon},
                               {"NIF", "B12345678"},
                               {"CALLE", "Calle Mayor, 1"},
                               {"CIUDAD", "Peñíscola"},
                               {"DISTRITO", "12598"}}}});
    }

    // The account is passed separately from the name, so an invoice can disagree with the
    // customer's card or name a customer who has none. The date and the sales group are the same
    // for all rows.
    void venta(const QString& serie, int numero, const QString& nombre, const QString& cuenta, double dpp, double base,
               double iva, double cuota, double re, double cuotaRe, double liquido, bool pagada) {
        exec(
            "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE, CODIGO_CONTABLE, "
            "GRUPO_DE_VENTAS, IMPORTE_DPP, BASE_IMPONIBLE, IVA, CUOTA_IVA, RE, CUOTA_RE, LIQUIDO, PAGADA) "
            "VALUES (:S, :F, '2024-03-05', :N, :C, '7000000', :DPP, :B, :IVA, :CI, :RE, :CR, :L, :P)",
            {{"S", serie},
             {"F", numero},
             {"N", nombre},
             {"C", cuenta},
             {"DPP", db::Value::money(dpp)},
             {"B", db::Value::money(base)},
             {"IVA", db::Decimal::fromDouble(iva, 2)},
             {"CI", db::Value::money(cuota)},
             {"RE", db::Decimal::fromDouble(re, 2)},
             {"CR", db::Value::money(cuotaRe)},
             {"L", db::Value::money(liquido)},
             {"P", pagada}});
    }

    void compra(int numero, const QString& ref, const QString& nombre, double base, double cuota, double re,
                double cuotaRe, double importe, bool pagada) {
        // No account is stored with the invoice: it has to be found in PROVEEDORES through the
        // name, so the name must match a row there. VAT is fixed at 21 in the statement.
        exec(
            "INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, SU_REF, FECHA, NOMBRE, GRUPO_GASTO, "
            "BASE_IMPONIBLE, IVA, CUOTA_IVA, RE, CUOTA_RE, IMPORTE, PAGADA) "
            "VALUES ('01', :N, :REF, '2024-04-01', :NOM, '6000000', :B, 21, :CI, :RE, :CR, :I, :P)",
            {{"N", numero},
             {"REF", ref},
             {"NOM", nombre},
             {"B", db::Value::money(base)},
             {"CI", db::Value::money(cuota)},
             {"RE", db::Decimal::fromDouble(re, 2)},
             {"CR", db::Value::money(cuotaRe)},
             {"I", db::Value::money(importe)},
             {"P", pagada}});
    }

    void datos() {
        cliente("Cliente Uno", "4300001", "Uno Reparaciones S.L.");
        cliente("Cliente Dos", "4300002", "Dos Ñandú S.A.");
        cliente("Cliente Sin Cuenta", "", "Sin Cuenta");
        exec(
            "INSERT INTO PROVEEDORES (NOMBRE, CODIGO_CONTABLE, RAZON_SOCIAL, NIF, CALLE, CIUDAD, DISTRITO) "
            "VALUES ('Proveedor Uno', '4000001', 'Recambios Uno S.A.', 'A87654321', 'Polígono 3', "
            "'Castellón', '12001')");
        exec(
            "INSERT INTO PROVEEDORES (NOMBRE, CODIGO_CONTABLE, RAZON_SOCIAL) VALUES ('Proveedor Nuevo', '4000002', "
            "'Nuevo S.L.')");
        // Just the pair of 21% VAT and 5.2% surcharge gets a row, one for sales (V) and one for
        // purchases (C). The invoices at 21% without surcharge have no row of their own here.
        exec("INSERT INTO SUBCUENTAS_IVA (TIPO, IVA, RE, SUBCUENTA) VALUES ('V', 21, 5.2, '4770521')");
        exec("INSERT INTO SUBCUENTAS_IVA (TIPO, IVA, RE, SUBCUENTA) VALUES ('C', 21, 5.2, '4720521')");
        // In the range: 01-5, 01-6, 01-8, 02-10. Outside: 01-11, 02-4, 03-7, 00-5.
        venta("01", 5, "Cliente Uno", "4300001", 0, 100, 21, 21, 0, 0, 121, true);
        // Series and number are limited independently, series 01 to 02 and number 5 to 10, not as
        // one running sequence. That is why 01-11 and 02-4 fall outside although they lie between
        // 01-5 and 02-10, and why 02-9 below is inside.
        venta("01", 6, "Cliente Uno", "4300001", 0.40, 99.60, 21, 20.92, 0, 0, 120.52, false);
        venta("01", 8, "Cliente Desconocido", "4300077", 0, 10, 21, 2.10, 0, 0, 12.10, false);
        venta("02", 10, "Cliente Dos", "4300002", 0, -50, 21, -10.5, 5.2, -2.6, -63.1, false);
        venta("01", 11, "Cliente Dos", "4300002", 0, 1, 21, 0.21, 0, 0, 1.21, false);
        venta("02", 4, "Cliente Dos", "4300002", 0, 1, 21, 0.21, 0, 0, 1.21, false);
        venta("03", 7, "Cliente Dos", "4300002", 0, 1, 21, 0.21, 0, 0, 1.21, false);
        venta("00", 5, "Cliente Dos", "4300002", 0, 1, 21, 0.21, 0, 0, 1.21, false);
        // The invoice carries its account although the card has none.
        venta("02", 9, "Cliente Sin Cuenta", "4300003", 0, 1, 0, 0, 0, 0, 1, false);
        compra(3, "AB-77", "Proveedor Uno", -200, -42, 0, 0, -242, true);
        compra(4, "F-1", "Proveedor Nuevo", 100, 21, 5.2, 5.2, 126.2, false);
        compra(12, "F-2", "Proveedor Uno", 1, 0.21, 0, 0, 1.21, false);

        TipoParametrosEnlace& p = ParametrosEnlace;
        p.FicheroDiario = diario;
        p.FicheroCuentas = subcuentas;
        p.CuentaDPP = "6650000";
        p.CuentaCaja = "5700000";
        p.CuentaREVentas = "4750001";
        p.CuentaRECompras = "4750002";
        p.pSerFacturaVentas = "01";
        p.pFacturaVentas = 5;
        p.uSerFacturaVentas = "02";
        p.uFacturaVentas = 10;
        // Purchases 3 and 4 fall between 1 and 10, and number 12 is left out.
        p.pSerFacturaCompras = "01";
        p.pFacturaCompras = 1;
        p.uSerFacturaCOmpras = "01";
        p.uFacturaCompras = 10;
    }

    // Provides the program folder that SetUp copies the files into, so the paths below are empty
    // until SetUp has run.
    SettingsEnv env;
    QString diario, subcuentas;
};

}  // namespace test
