// A database made the way the run command makes it (create-database at the
// current version, then the first user) holds what a shop needs to sell on
// its first day; a database that already has settings is left as it is.

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace test {
namespace {

// Result of a finished command. Only the error output is kept, to explain a failed exit code.
struct Salida {
    int codigo = -1;
    QString errores;
};

// Runs a command and blocks until it ends, for at most 240 seconds. Running out of time is
// recorded as a failure without stopping the caller, which must still check the code.
Salida ejecuta(const QString& programa, const QStringList& args, const QProcessEnvironment& e) {
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(programa, args);
    EXPECT_TRUE(p.waitForFinished(240000)) << programa.toStdString();
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

// Starts from no database at all: each test builds its own in a temporary folder with the real
// commands, then looks at the result through a connection opened on demand.
class BaseNueva : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Only the path is set here; the file appears when creaComoElComandoRun runs the script.
        fichero_ = dir_.filePath("BRENVO.FDB");
    }
    // Users live on the server and not in the database file, so they have to be dropped one by
    // one. Each drop has its own try because OTRO exists only after the first test, and a missing
    // user must not keep the next from being dropped. The outer try covers a database that was
    // never made or cannot be opened.
    void TearDown() override {
        conn_.reset();
        if (useServer()) {
            try {
                db::Connection c(paramsFor(fichero_));
                c.open();
                for (const char* u : {"ADMINISTRADOR", "OTRO"}) {
                    try {
                        c.execute(QString("DROP USER %1").arg(u));
                    } catch (const db::Error&) {
                    }
                }
            } catch (const db::Error&) {
            }
        }
    }

    QProcessEnvironment entorno() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The build folder is taken as the parent of the one holding the test binary; cleanPath
        // resolves the "..", so "build/tests/.." becomes "build".
        e.insert("BRENVO_BUILD_DIR", QDir::cleanPath(QCoreApplication::applicationDirPath() + "/.."));
        e.insert("BRENVO_ASYNC_WRITES", "1");
        if (useServer()) e.insert("ISC_PASSWORD", paramsFor(fichero_).password);
        return e;
    }
    // The run command's two steps on a folder of its own.
    void creaComoElComandoRun() {
        // The script is run from the source tree, so BRENVO_SOURCE_DIR has to be set in the
        // environment of the test.
        const Salida s = ejecuta(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/scripts/create-database",
                                 {fichero_, "--current"}, entorno());
        ASSERT_EQ(s.codigo, 0) << s.errores.toStdString();
    }
    // Always passes --si-no-existe, and puts the extra arguments last. With {"--usuario", "OTRO"}
    // the tool makes that user in place of the default one.
    Salida primerUsuario(const QStringList& mas = {}) {
        QStringList args = {fichero_, dir_.filePath("usuario-inicial.txt"), "--si-no-existe"};
        const db::ConnectionParams p = paramsFor(fichero_);
        if (useServer()) args << "--servidor" << QString("%1/%2").arg(p.server).arg(p.port);
        return ejecuta(QCoreApplication::applicationDirPath() + "/brenvo-primer-usuario", args + mas, entorno());
    }
    // Opens on first use and keeps the connection. The tests reset conn_ before they run a tool on
    // the same file, and the next call here opens a new one.
    db::Connection& conn() {
        if (!conn_) {
            conn_ = std::make_unique<db::Connection>(paramsFor(fichero_));
            conn_->open();
        }
        return *conn_;
    }
    db::Value scalar(const QString& sql) { return conn().scalar(sql); }
    // Trimmed because fixed-length columns come back padded with blanks, which would break the
    // comparisons.
    QString texto(const QString& sql) { return scalar(sql).asString().trimmed(); }
    int cuenta(const QString& sql) { return int(scalar(sql).asInt()); }

    QTemporaryDir dir_;
    QString fichero_;
    std::unique_ptr<db::Connection> conn_;
};

TEST_F(BaseNueva, HoldsWhatTheFirstDaysSalesNeed) {
    creaComoElComandoRun();
    const Salida s = primerUsuario();
    ASSERT_EQ(s.codigo, 0) << s.errores.toStdString();

    // VAT types and their surcharges.
    struct Tipo {
        // One expected rate: the value that `columna` of `tabla` must hold in the row of this
        // TIPO.
        const char* tabla;
        const char* columna;
        const char* tipo;
        double valor;
    };
    // The same TIPO links both tables: type 1 is 21 with a surcharge of 5.2, type 2 is 10 with
    // 1.4, type 3 is 4 with 0.5, and type 0 is zero in both.
    for (const Tipo& t : {Tipo{"TIPOS_DE_IVA", "IVA", "0", 0}, Tipo{"TIPOS_DE_IVA", "IVA", "1", 21},
                          Tipo{"TIPOS_DE_IVA", "IVA", "2", 10}, Tipo{"TIPOS_DE_IVA", "IVA", "3", 4},
                          Tipo{"TIPOS_DE_RE", "RE", "0", 0}, Tipo{"TIPOS_DE_RE", "RE", "1", 5.2},
                          Tipo{"TIPOS_DE_RE", "RE", "2", 1.4}, Tipo{"TIPOS_DE_RE", "RE", "3", 0.5}})
        EXPECT_DOUBLE_EQ(
            scalar(QString("SELECT %1 FROM %2 WHERE TIPO = '%3'").arg(t.columna, t.tabla, t.tipo)).asDouble(), t.valor)
            << t.tabla << " " << t.tipo;

    // Series 01 numbers its invoices from 1; warehouse 01; cash.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM SERIES WHERE SERIE = '01'"), 1);
    // SIGUIENTE holds the number the next document will take. This must be read before the
    // procedure call further down, which takes number 1.
    for (const char* d : {"FACTURA VENTAS", "FACTURA COMPRAS"})
        EXPECT_EQ(
            cuenta(QString("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = '%1' AND SERIE = '01'").arg(d)),
            1)
            << d;
    // The condition on NOMBRE rejects an empty name and a null one alike.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMBRES_ALMACENES WHERE ALMACEN = '01' AND NOMBRE <> ''"), 1);
    // Joins the two flags to check them with one query: "NN" is no receipt and no remittance. In
    // SQL a null in either would make the whole result null, so a missing flag cannot pass.
    EXPECT_EQ(texto("SELECT EMITIR_RECIBO || REMESAR FROM FORMAS_DE_PAGO WHERE FORMA_PAGO = 'CONTADO'"), "NN");
    // And a direct debit whose bills are remitted.
    EXPECT_EQ(texto("SELECT EMITIR_RECIBO || REMESAR FROM FORMAS_DE_PAGO WHERE FORMA_PAGO = 'RECIBO 30-60'"), "DS");
    // New repair orders take a condition under which the customer pays every item.
    EXPECT_EQ(texto("SELECT CONDICION FROM PARAMETROS"), "GENERAL");
    // One digit per charge, in the order of the columns; a 1 in all five is what makes the
    // customer pay each of them.
    EXPECT_EQ(texto("SELECT C_TIPO_PORTES_ENTRADA || C_TIPO_PORTES_SALIDA || C_TIPO_DESPLAZAMIENTOS || "
                    "C_TIPO_TRABAJOS || C_TIPO_RECAMBIOS FROM CONDICIONES WHERE CONDICION = 'GENERAL'"),
              "11111");

    // The general settings new customers, articles and documents take.
    db::Query p(conn(),
                "SELECT TIPOIVA, TIPORE, TIPOIVAFACTURA, TIPOIVAFACTURACOMPRA, FORMADEPAGO, FORMADEPAGOFACTURA, "
                "TIPOFACTURACION, CUENTA, CUENTACLIENTE, CUENTAFACTURA, CUENTACLIENTEFACTURA, CUENTAFACTURACOMPRA, "
                "CUENTAPROVEEDORFACTURA, PREFIJOCLIENTE, PREFIJOPROVEEDOR, GENERARCUENTAS, PROCESOPORDEFECTO, "
                "FECHAENTRADAAUTO FROM PARAMETROS WHERE ID = 0");
    p.execute();
    ASSERT_TRUE(p.next());
    // The expected values follow the order of the SELECT list, so a column added or moved there
    // must be moved here too. These are columns 0 to 14, compared as text; 15 to 17 are read by
    // type below.
    const QStringList esperado = {"1",       "0",       "1",       "1",       "CONTADO", "CONTADO", "F",    "7000000",
                                  "4300000", "7000000", "4300000", "6000000", "4000000", "430;4",   "400;4"};
    for (int i = 0; i < esperado.size(); ++i) EXPECT_EQ(p.value(i).asString().trimmed(), esperado[i]) << i;
    EXPECT_TRUE(p.value(15).asBool());
    EXPECT_EQ(p.value(16).asInt(), 1);
    EXPECT_EQ(p.value(17).asInt(), 1);
    p.close();

    // The first user sells in series 01 from warehouse 01.
    db::Query u(conn(),
                "SELECT SERIEVENTAS, SERIEREPARACION, SERIEGARANTIA, ALMACEN, BOTONESFILTRO FROM PARAMETROS_USUARIO "
                "WHERE USUARIO = 'ADMINISTRADOR'");
    u.execute();
    ASSERT_TRUE(u.next());
    // Columns 0 to 2 are the series for sales, repairs and guarantees, and column 3 is the
    // warehouse; all four share the code 01.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(u.value(i).asString(), "01") << i;
    EXPECT_EQ(u.value(4).asString(), "111111111");
    u.close();

    // Every rate, with and without its surcharge, has its VAT sub-account.
    for (const char* lado : {"V", "C"})
        for (const auto& [iva, re] :
             {std::pair{21.0, 0.0}, {21.0, 5.2}, {10.0, 0.0}, {10.0, 1.4}, {4.0, 0.0}, {4.0, 0.5}})
            EXPECT_EQ(cuenta(QString("SELECT COUNT(*) FROM SUBCUENTAS_IVA WHERE TIPO = '%1' AND IVA = %2 AND RE = %3 "
                                     "AND SUBCUENTA <> ''")
                                 .arg(lado)
                                 .arg(iva)
                                 .arg(re)),
                      1)
                << lado << " " << iva << " " << re;

    // An article inserted as the card does: general VAT, its price with VAT, stock control.
    conn().execute("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO) VALUES ('A1', 'Cable', 10)");
    EXPECT_EQ(texto("SELECT TIPO_IVA FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A1'"), "1");
    // The INSERT gives only the net price, so the database works out the rest: 10 with type 1, 21
    // %, is 12.1.
    EXPECT_DOUBLE_EQ(scalar("SELECT PRECIO_CON_IVA FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A1'").asDouble(), 12.1);
    EXPECT_TRUE(scalar("SELECT CONTROL_STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A1'").asBool());

    // "Generar Factura" gets its number.
    db::Query n(conn(), "EXECUTE PROCEDURE GET_NUMERO_SERIE_DOCUMENTO('FACTURA VENTAS', '01')");
    n.execute();
    ASSERT_TRUE(n.next());
    // The first value is the number and the second a flag that it was obtained. Being the first
    // call on this counter, it returns the 1 seen in SIGUIENTE.
    EXPECT_EQ(n.value(0).asInt(), 1);
    EXPECT_TRUE(n.value(1).asBool());
    n.close();

    // A user made later changes nothing of what the shop set meanwhile.
    conn().execute("UPDATE PARAMETROS SET FORMADEPAGO = 'GIRO'");
    // Removes something the first run had created, to show that a later run does not put it back.
    conn().execute("DELETE FROM SERIES WHERE SERIE = '01'");
    conn_.reset();
    // OTRO does not exist yet, so --si-no-existe does not stop this run: the user really is made,
    // and only the shop's settings must stay untouched.
    const Salida otro = primerUsuario({"--usuario", "OTRO"});
    ASSERT_EQ(otro.codigo, 0) << otro.errores.toStdString();
    EXPECT_EQ(texto("SELECT FORMADEPAGO FROM PARAMETROS"), "GIRO");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM SERIES"), 0);
    // Unlike the first user, a later one gets no settings row of its own from the tool.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM PARAMETROS_USUARIO WHERE USUARIO = 'OTRO'"), 0);
}

// A database that already has its settings keeps them.
TEST_F(BaseNueva, ADatabaseWithSettingsIsLeftAsItIs) {
    creaComoElComandoRun();
    // The settings row goes in between the two steps, so the tool finds it already there. It fills
    // only the payment method, leaving the other columns null for the checks below.
    conn().execute("INSERT INTO PARAMETROS (ID, FORMADEPAGO) VALUES (0, 'GIRO')");
    conn_.reset();
    const Salida s = primerUsuario();
    ASSERT_EQ(s.codigo, 0) << s.errores.toStdString();
    EXPECT_EQ(texto("SELECT FORMADEPAGO FROM PARAMETROS"), "GIRO");
    // An existing row is not completed either: a column the shop left null stays null.
    EXPECT_TRUE(scalar("SELECT TIPOIVA FROM PARAMETROS").isNull());
    // These tables are empty, yet the tool does not fill them: the settings row alone decides, not
    // the state of each table.
    for (const char* t : {"SERIES", "CONTADORES_SERIES", "NOMBRES_ALMACENES", "FORMAS_DE_PAGO", "PARAMETROS_USUARIO"})
        EXPECT_EQ(cuenta(QString("SELECT COUNT(*) FROM %1").arg(t)), 0) << t;
    conn().execute("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO) VALUES ('A1', 'Cable', 10)");
    // The same INSERT turns stock control on in the test above, so that value depends on the
    // settings the tool writes to a new database.
    EXPECT_TRUE(scalar("SELECT CONTROL_STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A1'").isNull());
}

}  // namespace
}  // namespace test
