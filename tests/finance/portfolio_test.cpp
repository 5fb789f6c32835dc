// The bill portfolio: bills made by real invoices, the filter, the state
// changes of a double click, returns and re-presentations, a remittance
// built by due dates and by hand with its code from the account's counter
// (two workstations at once), the purge of paid bills, and the bank file
// read back field by field with a reader of the record layout of its own.

#include "finance_fixture.h"

#include "datamodule/areas/sales.h"
#include "finance/bank_file.h"
#include "finance/portfolio_rules.h"
#include "finance/portfolio_window.h"
#include "platform/db/sql_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/dataset_model.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <map>
#include <thread>

namespace {

using test::FinanceTest;

// ---- the reader of the bank file ---------------------------------------------

struct Campo {
    const char* nombre;
    int desde;  // 1-based, as the bank's layout numbers them
    int hasta;
};

const std::map<QString, std::vector<Campo>> kRegistros = {
    {"5180",
     {{"codigo", 1, 4},
      {"nif", 5, 13},
      {"sufijo", 14, 16},
      {"fecha", 17, 22},
      {"libre1", 23, 28},
      {"nombre", 29, 68},
      {"libre2", 69, 88},
      {"entidad", 89, 92},
      {"oficina", 93, 96},
      {"libre3", 97, 162}}},
    {"5380",
     {{"codigo", 1, 4},
      {"nif", 5, 13},
      {"sufijo", 14, 16},
      {"fecha", 17, 22},
      {"abono", 23, 28},
      {"nombre", 29, 68},
      {"entidad", 69, 72},
      {"oficina", 73, 76},
      {"dc", 77, 78},
      {"cuenta", 79, 88},
      {"libre1", 89, 96},
      {"procedimiento", 97, 98},
      {"libre2", 99, 162}}},
    {"5680",
     {{"codigo", 1, 4},
      {"nif", 5, 13},
      {"sufijo", 14, 16},
      {"referencia", 17, 28},
      {"titular", 29, 68},
      {"entidad", 69, 72},
      {"oficina", 73, 76},
      {"dc", 77, 78},
      {"cuenta", 79, 88},
      {"importe", 89, 98},
      {"devolucion", 99, 104},
      {"interna", 105, 114},
      {"concepto", 115, 131},
      {"libre", 132, 162}}},
    {"5880",
     {{"codigo", 1, 4},
      {"nif", 5, 13},
      {"sufijo", 14, 16},
      {"libre1", 17, 88},
      {"total", 89, 98},
      {"libre2", 99, 104},
      {"adeudos", 105, 114},
      {"registros", 115, 124},
      {"libre3", 125, 162}}},
    {"5980",
     {{"codigo", 1, 4},
      {"nif", 5, 13},
      {"sufijo", 14, 16},
      {"libre1", 17, 68},
      {"ordenantes", 69, 72},
      {"libre2", 73, 88},
      {"total", 89, 98},
      {"libre3", 99, 104},
      {"adeudos", 105, 114},
      {"registros", 115, 124},
      {"libre4", 125, 162}}},
};

using Registro = std::map<QString, QString>;

// The file as the bank reads it: CR LF lines of 162 characters, each cut
// into its fields (kept as they stand, blanks included).
std::vector<Registro> leeFichero(const QString& nombre) {
    QFile f(nombre);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nombre.toStdString();
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    std::vector<Registro> out;
    for (const QByteArray& linea : bytes.split('\n')) {
        if (linea.isEmpty()) continue;
        EXPECT_TRUE(linea.endsWith('\r'));
        const QString l = QString::fromLatin1(linea.chopped(1));
        EXPECT_EQ(l.size(), 162) << l.toStdString();
        auto tipo = kRegistros.find(l.left(4));
        if (tipo == kRegistros.end()) {
            ADD_FAILURE() << "unknown record " << l.left(4).toStdString();
            continue;
        }
        Registro r;
        for (const Campo& c : tipo->second) r[c.nombre] = l.mid(c.desde - 1, c.hasta - c.desde + 1);
        out.push_back(r);
    }
    return out;
}

bool enBlanco(const QString& s) { return s.trimmed().isEmpty(); }

class Cartera : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        exec("INSERT INTO DATOS_EMPRESA (EMPRESA, NIF) VALUES ('Talleres Brenvo SL', 'B12345678')");
        exec(
            "INSERT INTO CUENTAS_REMESAS (CODIGO, ENTIDAD, OFICINA, DC, CUENTA, CODIGO_REMESA, CONTADOR_REMESA) "
            "VALUES ('001', '0049', '1500', '06', '1234567890', 'RB', 7)");
        // A second customer with the same legal name and another account.
        exec(
            "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CODIGO_CONTABLE, CUENTA) "
            "VALUES ('C2', 'Cliente SL', '430000002', '0182-5322-20-0011112222')");
        exec(
            "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CODIGO_CONTABLE) VALUES ('SINCUENTA', 'Sin Cuenta SA', "
            "'430000003')");
    }
    QString remesaNueva() {
        const QString codigo = finance::NuevoCodigoRemesa(dm().DatabaseMAESTROS, "001");
        exec(
            "INSERT INTO REMESAS (REMESA, CUENTA_BANCO, F_ENTRADA, F_ABONO, T_REMESA, GASTOS_REMESA) "
            "VALUES (:R, '001', CURRENT_DATE, :A, 0, 3)",
            {{"R", codigo}, {"A", QDate(2026, 3, 5)}});
        return codigo;
    }
    QString exporta(const QString& remesa) {
        const QString fichero = home_.filePath("remesa.txt");
        finance::EscribeFichero(fichero, finance::LineasCuaderno19(finance::LeeRemesa(dm(), remesa)));
        return fichero;
    }
};

TEST_F(Cartera, TheFilterIsAParameterizedCondition) {
    using finance::FiltroCartera;
    using finance::Remesadas;
    factura(1, "C", "RECIBO", 1, 100, 3);  // three paid bills
    factura(2, "C2", "GIRO", 1, 50);       // one pending
    exec(
        "INSERT INTO EFECTOS (SERIE_FACTURA, FACTURA, NEFECTO, NOMBRE, LIQUIDO, ESTADO, REMESA) "
        "VALUES ('B', 9, 1, 'O''Brien; DROP TABLE EFECTOS', 10, '3', 'R1')");
    struct Caso {
        const char* que;
        FiltroCartera f;
        int efectos;
    };
    auto con = [](auto cambia) {
        FiltroCartera f;
        cambia(f);
        return f;
    };
    const Caso casos[] = {
        {"all", {}, 5},
        {"by name, any case", con([](FiltroCartera& f) { f.cliente = "cliente sl"; }), 4},
        {"a quote in the name", con([](FiltroCartera& f) { f.cliente = "o'brien; drop table efectos"; }), 1},
        {"no paid ones", con([](FiltroCartera& f) { f.pagadas = false; }), 2},
        {"only pending", con([](FiltroCartera& f) { f.pagadas = f.devueltas = f.regeneradas = false; }), 1},
        {"remitted", con([](FiltroCartera& f) { f.remesadas = Remesadas::Si; }), 1},
        {"not remitted", con([](FiltroCartera& f) { f.remesadas = Remesadas::No; }), 4},
        {"selection", con([](FiltroCartera& f) {
             f.remesadas = Remesadas::Seleccion;
             f.remesa = "R1";
         }),
         1},
    };
    auto& e = static_cast<db::TableDataset&>(*dm().TEfectos);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const db::Condition cond = finance::CondicionEfectos(c.f);
        for (const QString& valor : {c.f.cliente, c.f.remesa})
            if (!valor.isEmpty()) {
                EXPECT_FALSE(cond.sql.contains(valor, Qt::CaseInsensitive))
                    << "values only as parameters: " << cond.sql.toStdString();
            }
        e.setFilter(cond.sql, cond.params);
        if (e.isActive()) e.refresh();
        else e.open();
        EXPECT_EQ(e.recordCount(), c.efectos);
    }
}

// A double click in remittance mode takes a pending bill into the
// remittance as paid and out of it again, still paid; outside it swaps
// paid and pending; returned bills stay.
TEST_F(Cartera, DoubleClickReturnAndRepresentation) {
    factura(1, "C", "GIRO", 1, 100);  // 121, pending
    const QString r = remesaNueva();
    dm().TRemesas->open();
    dm().TEfectos->open();
    finance::CambiaEfecto(dm(), true, r);
    EXPECT_EQ(text("SELECT ESTADO || '|' || REMESA FROM EFECTOS"), "1|" + r);
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS"), 121);
    finance::CambiaEfecto(dm(), true, r);
    EXPECT_EQ(text("SELECT ESTADO || '|' || COALESCE(REMESA, '-') FROM EFECTOS"), "1|-");
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS"), 0);
    finance::CambiaEfecto(dm(), false, r);
    EXPECT_EQ(text("SELECT ESTADO FROM EFECTOS"), "2");
    finance::CambiaEfecto(dm(), false, r);
    EXPECT_EQ(text("SELECT ESTADO FROM EFECTOS"), "1");

    // Returned with 5 of charges, then presented again for 126.
    finance::DevuelveEfecto(dm(), QDate(2026, 2, 1), 5);
    EXPECT_EQ(text("SELECT ESTADO || '|' || FECHA_DEVOLUCION || '|' || GASTOS_DEVOLUCION FROM EFECTOS"),
              "3|2026-02-01|5.0000");
    finance::CambiaEfecto(dm(), false, r);
    EXPECT_EQ(text("SELECT ESTADO FROM EFECTOS"), "3") << "a returned bill does not swap";
    finance::RepresentaEfecto(dm(), QDate(2026, 3, 1));
    EXPECT_EQ(text("SELECT LIQUIDO || '|' || VENCIMIENTO || '|' || NEFECTO FROM EFECTOS WHERE ESTADO = '4'"),
              "126.0000|2026-03-01|1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE ESTADO = '3' AND LIQUIDO = 121"), 1) << "kept as it was";
    // A bill never returned is presented again for its own amount.
    exec("UPDATE EFECTOS SET GASTOS_DEVOLUCION = NULL WHERE ESTADO = '4'");
    dm().TEfectos->refresh();
    ASSERT_TRUE(dm().TEfectos->locate("ESTADO", {db::Value("4")}));
    finance::RepresentaEfecto(dm(), QDate(2026, 4, 1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE ESTADO = '4' AND LIQUIDO = 126"), 2);
}

// Remitting by due dates takes the bills to remit due in the range (both
// ends), paid, and adds them to the remittance in one transaction;
// SumaRemesa gives the same total and leaves the remittance's own charges.
TEST_F(Cartera, RemittingByDueDates) {
    factura(1, "C", "RECIBO", 1, 100, 3);  // 40.33 + 40.33 + 40.34 due in 30, 60, 90 days
    factura(2, "C", "CONTADO", 1, 100);    // no bills
    const QString r = remesaNueva();
    const QDate hoy = QDate::currentDate();
    const QDate hasta = scalar("SELECT VENCIMIENTO FROM EFECTOS WHERE NEFECTO = 2").asDate();
    EXPECT_EQ(dm().Ventas().RemesaPorFechas(r, hoy, hasta), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE REMESA = :R AND ESTADO = '1'", {{"R", r}}), 2);
    const double total = num("SELECT T_REMESA FROM REMESAS");
    EXPECT_DOUBLE_EQ(total, num("SELECT SUM(LIQUIDO) FROM EFECTOS WHERE NEFECTO <= 2"));
    dm().TRemesas->open();
    dm().Ventas().SumaRemesa();
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS"), total);
    EXPECT_DOUBLE_EQ(num("SELECT GASTOS_REMESA FROM REMESAS"), 3) << "the remittance's own charges stay";
    EXPECT_EQ(dm().Ventas().RemesaPorFechas(r, hoy, hasta), 0) << "nothing twice";
}

// A bill another workstation commits while the remittance is being built
// (here from an autonomous transaction the moment the remittance's row is
// written) either joins with its amount or stays out: the total is always
// the sum of the bills the remittance holds.
TEST_F(Cartera, ABillCommittedMeanwhileJoinsWithItsAmountOrNotAtAll) {
    factura(1, "C", "RECIBO", 1, 100, 3);
    const QString r = remesaNueva();
    exec(
        "CREATE TRIGGER OTRO_PUESTO FOR REMESAS BEFORE UPDATE AS BEGIN "
        "IN AUTONOMOUS TRANSACTION DO "
        "INSERT INTO EFECTOS (SERIE_FACTURA, FACTURA, NEFECTO, NOMBRE, LIQUIDO, ESTADO, REMESAR, VENCIMIENTO) "
        "VALUES ('A', 99, 1, 'C', 347.88, '2', 'S', CURRENT_DATE + 1); END");
    const int n = dm().Ventas().RemesaPorFechas(r, QDate::currentDate(), QDate::currentDate().addYears(1));
    exec("DROP TRIGGER OTRO_PUESTO");
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE FACTURA = 99"), 1) << "the other workstation's bill";
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE REMESA = :R", {{"R", r}}), n);
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS WHERE REMESA = :R", {{"R", r}}),
                     num("SELECT COALESCE(SUM(LIQUIDO), 0) FROM EFECTOS WHERE REMESA = :R", {{"R", r}}));
}

// Two workstations remit the same bills at once: the one that waited for
// the other's commit takes what is left (here nothing), with no English
// error and nothing half done; each total is the sum of its own bills.
TEST_F(Cartera, TwoRemittancesRacingForTheSameBillsEachTakeTheirOwn) {
    factura(1, "C", "RECIBO", 1, 100, 3);
    const QString mia = remesaNueva(), suya = remesaNueva();
    const QDate hoy = QDate::currentDate();
    test::PuestoQueRetiene otro(params(), dm().DatabaseMAESTROS.attachmentId(),
                                [&suya](db::Connection& c, db::Transaction& t) {
                                    db::Query::exec(c,
                                                    "UPDATE EFECTOS SET REMESA = :R, ESTADO = '1' "
                                                    "WHERE COALESCE(REMESA, '') = '' AND REMESAR = 'S'",
                                                    {{"R", suya}}, &t);
                                    db::Query::exec(c,
                                                    "UPDATE REMESAS SET T_REMESA = (SELECT SUM(LIQUIDO) FROM EFECTOS "
                                                    "WHERE REMESA = :R) WHERE REMESA = :R",
                                                    {{"R", suya}}, &t);
                                });
    int n = -1;
    try {
        n = dm().Ventas().RemesaPorFechas(mia, hoy, hoy.addYears(1));
    } catch (const db::Error& e) {
        ADD_FAILURE() << "refused: " << e.message().toStdString();
    }
    ASSERT_TRUE(otro.termina());
    EXPECT_EQ(n, 0) << "the other workstation took them first";
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE REMESA = :R", {{"R", suya}}), 3);
    for (const QString& r : {mia, suya})
        EXPECT_DOUBLE_EQ(num("SELECT COALESCE(T_REMESA, 0) FROM REMESAS WHERE REMESA = :R", {{"R", r}}),
                         num("SELECT COALESCE(SUM(LIQUIDO), 0) FROM EFECTOS WHERE REMESA = :R", {{"R", r}}));

    // Both show a bill out of any remittance and click it into their own:
    // the second is told, and its window shows the bill in the other's.
    exec("UPDATE EFECTOS SET REMESA = NULL, ESTADO = '2'");
    exec("UPDATE REMESAS SET T_REMESA = 0");
    auto puesto = otroPuesto();
    for (TDM* d : {&dm(), puesto.get()}) {
        d->TRemesas->open();
        d->TEfectos->open();
        ASSERT_TRUE(d->TEfectos->locate("NEFECTO", {1}));
    }
    DB_ASSERT_NO_THROW(finance::CambiaEfecto(*puesto, true, suya));
    try {
        finance::CambiaEfecto(dm(), true, mia);
        ADD_FAILURE() << "the bill went into two remittances";
    } catch (const db::ChangedByOther& e) {
        EXPECT_TRUE(e.message().startsWith("Otro usuario ha cambiado el efecto 1 de la factura") &&
                    e.message().contains("está en la remesa " + suya))
            << e.message().toStdString();
    }
    EXPECT_FALSE(dm().TEfectos->isEditing());
    EXPECT_EQ(dm().TEfectos->fieldByName("REMESA").asString(), suya);
    EXPECT_EQ(text("SELECT REMESA FROM EFECTOS WHERE NEFECTO = 1"), suya);
    for (const QString& r : {mia, suya})
        EXPECT_DOUBLE_EQ(num("SELECT COALESCE(T_REMESA, 0) FROM REMESAS WHERE REMESA = :R", {{"R", r}}),
                         num("SELECT COALESCE(SUM(LIQUIDO), 0) FROM EFECTOS WHERE REMESA = :R", {{"R", r}}));
}

// Each workstation takes its own remittance number, also at the same time.
TEST_F(Cartera, RemittanceCodesFromOneCounter) {
    EXPECT_EQ(finance::NuevoCodigoRemesa(dm().DatabaseMAESTROS, "001"), "RB00007");
    EXPECT_EQ(finance::NuevoCodigoRemesa(dm().DatabaseMAESTROS, "XXX"), "") << "no such account";
    exec("UPDATE CUENTAS_REMESAS SET CONTADOR_REMESA = 123456");
    EXPECT_EQ(finance::NuevoCodigoRemesa(dm().DatabaseMAESTROS, "001"), "RB123456");
    exec("UPDATE CUENTAS_REMESAS SET CONTADOR_REMESA = 1");

    constexpr int kPorPuesto = 20;
    std::vector<QString> a, b;
    auto toma = [this](std::vector<QString>& codigos) {
        try {
            db::Connection c;
            c.open(params());
            for (int i = 0; i < kPorPuesto; ++i) codigos.push_back(finance::NuevoCodigoRemesa(c, "001"));
        } catch (const std::exception& e) {
            codigos.push_back(QString("error: ") + e.what());
        }
    };
    std::thread otro(toma, std::ref(b));
    toma(a);
    otro.join();
    QSet<QString> todos;
    for (const auto* v : {&a, &b})
        for (const QString& c : *v) todos.insert(c);
    EXPECT_EQ(todos.size(), 2 * kPorPuesto)
        << "no code given twice: " << QStringList(todos.values()).join(" ").toStdString();
    EXPECT_EQ(count("SELECT CONTADOR_REMESA FROM CUENTAS_REMESAS"), 2 * kPorPuesto + 1);
}

// The purge deletes paid bills due before the date, in one transaction
// with an incident row.
TEST_F(Cartera, PurgingPaidBills) {
    factura(1, "C", "RECIBO", 1, 100, 3);  // paid, due in 30, 60, 90 days
    factura(2, "C", "GIRO", 1, 100);       // pending, due in 30
    const QDate corte = QDate::currentDate().addDays(61);
    EXPECT_EQ(dm().Ventas().EfectosPagadosAntes(corte), 2);
    EXPECT_EQ(dm().Ventas().BorraEfectosPagados(corte), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE ESTADO = '2'"), 1);
    EXPECT_EQ(text("SELECT DOCUMENTO || '|' || NUMERO || '|' || INCIDENCIA FROM INCIDENCIAS"),
              "EF|2|BORRADOS EFECTOS PAGADOS ANTES DEL " + corte.toString("dd/MM/yyyy"));
}

// ---- the bank file -----------------------------------------------------------------------

TEST_F(Cartera, TheBankFileReadBackFieldByField) {
    factura(123, "C", "RECIBO", 1, 100);  // 121.00
    factura(124, "C2", "RECIBO", 1, 50);  // the other "Cliente SL": 60.50
    exec("UPDATE CLIENTES SET RAZON_SOCIAL = :R WHERE NOMBRE = 'C2'",
         {{"R", "Una razón social que pasa de los cuarenta caracteres"}});
    const QString r = remesaNueva();
    exec("UPDATE EFECTOS SET REMESA = :R", {{"R", r}});
    const std::vector<Registro> f = leeFichero(exporta(r));
    ASSERT_EQ(f.size(), 6u);
    const QString hoy = QDate::currentDate().toString("ddMMyy");
    EXPECT_EQ(f[0].at("codigo"), "5180");
    for (const Registro& reg : f) {
        EXPECT_EQ(reg.at("nif"), "B12345678");
        EXPECT_EQ(reg.at("sufijo"), "000");
        for (const auto& [campo, valor] : reg)
            if (campo.startsWith("libre")) {
                EXPECT_TRUE(enBlanco(valor)) << campo.toStdString();
            }
    }
    EXPECT_EQ(f[0].at("fecha"), hoy);
    EXPECT_EQ(f[0].at("nombre"), QString("Talleres Brenvo SL").leftJustified(40));
    EXPECT_EQ(f[0].at("entidad") + f[0].at("oficina"), "00491500");
    EXPECT_EQ(f[1].at("codigo"), "5380");
    EXPECT_EQ(f[1].at("abono"), "050326");
    EXPECT_EQ(f[1].at("entidad") + f[1].at("oficina") + f[1].at("dc") + f[1].at("cuenta"), "00491500061234567890");
    EXPECT_EQ(f[1].at("procedimiento"), "02");

    // Each debtor by its customer code, with its own account.
    EXPECT_EQ(f[2].at("codigo"), "5680");
    EXPECT_EQ(f[2].at("referencia"), QString("430000001").leftJustified(12));
    EXPECT_EQ(f[2].at("titular"), QString("Cliente SL").leftJustified(40));
    EXPECT_EQ(f[2].at("entidad") + f[2].at("oficina") + f[2].at("dc") + f[2].at("cuenta"), "21000418450200051332");
    EXPECT_EQ(f[2].at("importe"), "0000012100");
    EXPECT_EQ(f[2].at("concepto"), QString("N/F:A/123").rightJustified(17));
    EXPECT_TRUE(enBlanco(f[2].at("devolucion") + f[2].at("interna")));
    EXPECT_EQ(f[3].at("referencia").trimmed(), "430000002");
    EXPECT_EQ(f[3].at("titular"), QStringLiteral("Una razón social que pasa de los cuarent"));
    EXPECT_EQ(f[3].at("entidad") + f[3].at("oficina") + f[3].at("dc") + f[3].at("cuenta"), "01825322200011112222");
    EXPECT_EQ(f[3].at("importe"), "0000006050");

    EXPECT_EQ(f[4].at("codigo"), "5880");
    EXPECT_EQ(f[4].at("total"), "0000018150");
    EXPECT_EQ(f[4].at("adeudos"), "0000000002");
    EXPECT_EQ(f[4].at("registros"), "0000000004");
    EXPECT_EQ(f[5].at("codigo"), "5980");
    EXPECT_EQ(f[5].at("ordenantes"), "0001");
    EXPECT_EQ(f[5].at("total"), "0000018150");
    EXPECT_EQ(f[5].at("adeudos"), "0000000002");
    EXPECT_EQ(f[5].at("registros"), "0000000006");
    // The file's total is the remittance's.
    dm().TRemesas->open();
    dm().Ventas().SumaRemesa();
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS") * 100, f[5].at("total").toDouble());
}

// Bills whose cents are not exact in binary reach the file rounded to the
// cent, in each debit and in both totals.
TEST_F(Cartera, TheBankFileRoundsEachAmountToTheCent) {
    EXPECT_DOUBLE_EQ(factura(125, "C", "RECIBO", 1, 30), 36.30);
    EXPECT_DOUBLE_EQ(factura(126, "C", "RECIBO", 1, 0.95), 1.15);
    const QString r = remesaNueva();
    exec("UPDATE EFECTOS SET REMESA = :R", {{"R", r}});
    const std::vector<Registro> f = leeFichero(exporta(r));
    ASSERT_EQ(f.size(), 6u);
    QStringList importes{f[2].at("importe"), f[3].at("importe")};
    importes.sort();
    EXPECT_EQ(importes, (QStringList{"0000000115", "0000003630"}));
    EXPECT_EQ(f[4].at("total"), "0000003745");
    EXPECT_EQ(f[5].at("total"), "0000003745");
}

TEST_F(Cartera, AnEmptyRemittanceAndTheAmountsTheFormatCannotCarry) {
    const QString r = remesaNueva();
    const std::vector<Registro> f = leeFichero(exporta(r));
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[2].at("total") + f[2].at("adeudos") + f[2].at("registros"), "000000000000000000000000000002");
    EXPECT_EQ(f[3].at("registros"), "0000000004");

    struct Caso {
        double importe;
        const char* texto;  // empty: refused
    };
    // 36.30 and 1.15 are 3629.99... and 114.99... cents in binary: rounded, never cut.
    for (const Caso& c :
         {Caso{25.67, "0000002567"}, Caso{0.10, "0000000010"}, Caso{36.30, "0000003630"}, Caso{1.15, "0000000115"},
          Caso{99999999.99, "9999999999"}, Caso{100000000, ""}, Caso{-1, ""}}) {
        SCOPED_TRACE(c.importe);
        if (*c.texto) EXPECT_EQ(finance::ImporteCuaderno(c.importe), c.texto);
        else EXPECT_THROW(finance::ImporteCuaderno(c.importe), finance::RemesaNoExportable);
    }
    // Two debits that fit alone but not together.
    finance::DatosRemesa d;
    d.adeudos = {{"A", 1, 1, "", "X", "2100-0418-45-0200051332", 60000000},
                 {"A", 2, 1, "", "X", "2100-0418-45-0200051332", 60000000}};
    EXPECT_THROW(finance::LineasCuaderno19(d), finance::RemesaNoExportable);
}

// A bill whose debtor cannot be debited stops the export, naming it, and
// leaves the file that was there untouched.
TEST_F(Cartera, ABillThatCannotBeExportedIsReported) {
    factura(1, "C", "RECIBO", 1, 100);
    factura(2, "SINCUENTA", "RECIBO", 1, 100);
    const QString r = remesaNueva();
    exec("UPDATE EFECTOS SET REMESA = :R", {{"R", r}});
    exec(
        "INSERT INTO EFECTOS (SERIE_FACTURA, FACTURA, NEFECTO, NOMBRE, LIQUIDO, ESTADO, REMESA) "
        "VALUES ('Z', 77, 1, 'Nadie', 10, '1', :R)",
        {{"R", r}});
    const QString fichero = home_.filePath("remesa.txt");
    {
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    try {
        exporta(r);
        ADD_FAILURE() << "exported";
    } catch (const finance::RemesaNoExportable& e) {
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("Efecto A/2-1: el cliente SINCUENTA no tiene una cuenta "
                                                "bancaria válida.")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Efecto Z/77-1: no se encuentra su factura.")));
        EXPECT_FALSE(e.message().contains("A/1-1"));
    }
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "anterior");
}

// The file as the bank's software reads it, by a reader of its own
// (Python's strict cp1252): each CR LF record, its length in bytes, whether
// it holds a control byte, and its text.
struct RegistroBytes {
    int bytes;
    bool control;
    QString texto;
};
std::vector<RegistroBytes> leeBytes(const QString& fichero) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", R"(
import json, sys
datos = open(sys.argv[1], 'rb').read()
assert datos.endswith(b'\r\n'), 'no CR LF at the end'
out = []
for r in datos[:-2].split(b'\r\n'):
    out.append({'bytes': len(r), 'control': any(b < 0x20 or b == 0x7f for b in r), 'texto': r.decode('cp1252')})
print(json.dumps(out))
)",
                                 fichero});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<RegistroBytes> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        const QJsonObject o = v.toObject();
        out.push_back({o["bytes"].toInt(), o["control"].toBool(), o["texto"].toString()});
    }
    return out;
}

// Names as customers and a company really type or paste them: line breaks,
// tabs, NUL, an emoji, a right-to-left mark, letters the code page lacks.
// Every record stays 162 bytes of the code page with no control byte, the
// name made fit before it is cut.
TEST_F(Cartera, HostileNamesKeepEveryRecordItsWidth) {
    exec("UPDATE DATOS_EMPRESA SET EMPRESA = :E", {{"E", QStringLiteral("Talleres\r\nBrenvo\tSL")}});
    struct Caso {
        QString razon;
        QString titular;  // positions 29-68 as the bank reads them, trimmed
    };
    const QChar nul(u'\0');
    const Caso casos[] = {
        {"Ana\r\nLópez", "Ana López"},
        {"Línea1\nLínea2\nLínea3", "Línea1 Línea2 Línea3"},
        {"Tab\tulada", "Tab ulada"},
        {QString("Nul") + nul + "o SL", "Nul o SL"},
        {"Emoji 😀 SL", "Emoji ? SL"},
        {"\u200FAlí Mark\u200E SL", "Alí Mark SL"},
        {"Łódź Ōsaka ﬁnal €", "?ódz Osaka final €"},
        {QString(39, QChar(u'Ñ')) + "😀😀😀", QString(39, QChar(u'Ñ')) + "?"},
        {"Separa\u2028dor\x1b[31m", "Separa dor [31m"},
    };
    int numero = 1;
    for (const Caso& c : casos) {
        const QString nombre = QString("H%1").arg(numero);
        exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CODIGO_CONTABLE, CUENTA) VALUES (:N, :R, :C, :K)",
             {{"N", nombre}, {"R", c.razon}, {"C", QString("43000%1").arg(numero)}, {"K", "2100-0418-45-0200051332"}});
        factura(100 + numero, nombre, "RECIBO", 1, 10);
        ++numero;
    }
    const QString r = remesaNueva();
    exec("UPDATE EFECTOS SET REMESA = :R", {{"R", r}});
    const std::vector<RegistroBytes> f = leeBytes(exporta(r));
    ASSERT_EQ(f.size(), std::size(casos) + 4);
    for (const RegistroBytes& reg : f) {
        SCOPED_TRACE(reg.texto.toStdString());
        EXPECT_EQ(reg.bytes, 162);
        EXPECT_FALSE(reg.control);
    }
    EXPECT_EQ(f[0].texto.mid(28, 40).trimmed(), "Talleres Brenvo SL");
    EXPECT_EQ(f[1].texto.mid(28, 40).trimmed(), "Talleres Brenvo SL");
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].razon.toStdString());
        EXPECT_EQ(f[i + 2].texto.left(4), "5680");
        EXPECT_EQ(f[i + 2].texto.mid(28, 40).trimmed(), casos[i].titular);
        EXPECT_EQ(f[i + 2].texto.mid(68, 20), "21000418450200051332") << "the fields after the name stay in place";
        EXPECT_EQ(f[i + 2].texto.mid(88, 10), "0000001210");
    }
}

// An account whose check digits are wrong is refused before anything is
// written, naming its customer; so is the remittance's own account. A
// right IBAN beside a right account exports.
TEST_F(Cartera, AccountsWithWrongCheckDigitsAreRefused) {
    struct Caso {
        const char* que;
        const char* cuenta;
        const char* iban;
        const char* dcRemesa;
        const char* mensaje;  // empty: exported
    };
    const Caso casos[] = {
        {"right", "2100-0418-45-0200051332", "", "06", ""},
        {"right with its IBAN", "2100-0418-45-0200051332", "ES91 2100 0418 4502 0005 1332", "06", ""},
        {"first check digit", "2100-0418-55-0200051332", "", "06",
         "la cuenta bancaria del cliente MAL (2100-0418-55-0200051332) tiene mal los dígitos de control"},
        {"second check digit", "2100-0418-44-0200051332", "", "06",
         "la cuenta bancaria del cliente MAL (2100-0418-44-0200051332) tiene mal los dígitos de control"},
        {"a digit of the number", "2100-0418-45-0200051333", "", "06", "tiene mal los dígitos de control"},
        {"IBAN", "2100-0418-45-0200051332", "ES92 2100 0418 4502 0005 1332", "06",
         "el IBAN del cliente MAL (ES92 2100 0418 4502 0005 1332) tiene mal los dígitos de control"},
        {"IBAN with a letter", "2100-0418-45-0200051332", "ESXX21000418450200051332", "06", "el IBAN del cliente MAL"},
        {"the remittance's account", "2100-0418-45-0200051332", "", "05",
         "La cuenta bancaria de la remesa (0049-1500-05-1234567890) tiene mal los dígitos de control."},
    };
    factura(1, "C", "RECIBO", 1, 100);
    exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CODIGO_CONTABLE) VALUES ('MAL', 'Mal SL', '430000009')");
    factura(2, "MAL", "RECIBO", 1, 100);
    const QString r = remesaNueva();
    exec("UPDATE EFECTOS SET REMESA = :R", {{"R", r}});
    const QString fichero = home_.filePath("remesa.txt");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        QFile::remove(fichero);
        exec("UPDATE CLIENTES SET CUENTA = :C, CODIGO_IBAN = :I WHERE NOMBRE = 'MAL'",
             {{"C", c.cuenta}, {"I", c.iban}});
        exec("UPDATE CUENTAS_REMESAS SET DC = :D", {{"D", c.dcRemesa}});
        try {
            exporta(r);
            EXPECT_STREQ(c.mensaje, "") << "exported";
            EXPECT_EQ(leeBytes(fichero).size(), 6u);
        } catch (const finance::RemesaNoExportable& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensaje))) << e.message().toStdString();
            EXPECT_STRNE(c.mensaje, "") << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("A/1-1")) << "the right customer is not named";
            EXPECT_FALSE(QFile::exists(fichero)) << "nothing written";
        }
    }
}

// Without the company's name or NIF the bank has no presenter: the export
// stops and says where they are set.
TEST_F(Cartera, WithoutThePresentersDataSaysWhereItIsSet) {
    factura(1, "C", "RECIBO", 1, 100);
    const QString r = remesaNueva();
    exec("UPDATE EFECTOS SET REMESA = :R", {{"R", r}});
    const QString donde = QStringLiteral(
        "Faltan los datos del presentador (el nombre y el NIF de la empresa): se indican en Configuración > "
        "Cabeceras Empresas, campos «Empresa» y «NIF».");
    for (const char* que : {"UPDATE DATOS_EMPRESA SET NIF = NULL", "UPDATE DATOS_EMPRESA SET EMPRESA = ''",
                            "DELETE FROM DATOS_EMPRESA"}) {
        SCOPED_TRACE(que);
        exec("DELETE FROM DATOS_EMPRESA");
        exec("INSERT INTO DATOS_EMPRESA (EMPRESA, NIF) VALUES ('Talleres Brenvo SL', 'B12345678')");
        exec(que);
        try {
            finance::LeeRemesa(dm(), r);
            ADD_FAILURE() << "exported without a presenter";
        } catch (const finance::RemesaNoExportable& e) {
            EXPECT_TRUE(e.message().contains(donde)) << e.message().toStdString();
        }
    }
}

// A customer entered through the card has only the IBAN: a Spanish one
// gives its national account, when both its check digits and the
// account's hold; any other is reported.
TEST_F(Cartera, TheAccountOfACardWithOnlyItsIBAN) {
    struct Caso {
        const char* cliente;
        const char* iban;
        const char* cuenta;  // null: reported
    };
    const Caso casos[] = {
        {"IBAN", "ES91 2100 0418 4502 0005 1332", "2100-0418-45-0200051332"},
        {"IBANJUNTO", "es9121000418450200051332", "2100-0418-45-0200051332"},
        {"IBANMAL", "ES92 2100 0418 4502 0005 1332", nullptr},    // IBAN check digits
        {"CUENTAMAL", "ES29 2100 0418 4602 0005 1332", nullptr},  // the account's own
        {"EXTRANJERO", "DE89 3704 0044 0532 0130 00", nullptr},
    };
    int n = 10;
    for (const Caso& c : casos) {
        exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CODIGO_CONTABLE, CODIGO_IBAN) VALUES (:N, :N, '4300009', :I)",
             {{"N", QString(c.cliente)}, {"I", QString(c.iban)}});
        factura(n++, c.cliente, "RECIBO", 1, 10);
    }
    const QString r = remesaNueva();
    exec("UPDATE EFECTOS SET REMESA = :R", {{"R", r}});
    try {
        finance::LeeRemesa(dm(), r);
        ADD_FAILURE() << "bad accounts not reported";
    } catch (const finance::RemesaNoExportable& e) {
        for (const Caso& c : casos)
            EXPECT_EQ(e.message().contains(QString("el cliente %1 no tiene").arg(c.cliente)), c.cuenta == nullptr)
                << c.cliente << "\n"
                << e.message().toStdString();
    }
    exec("DELETE FROM EFECTOS WHERE NOMBRE IN ('IBANMAL', 'CUENTAMAL', 'EXTRANJERO')");
    const finance::DatosRemesa d = finance::LeeRemesa(dm(), r);
    ASSERT_EQ(d.adeudos.size(), 2u);
    for (const finance::Adeudo& a : d.adeudos) EXPECT_EQ(a.cuenta, "2100-0418-45-0200051332");
}

// ---- the window ---------------------------------------------------------------------------

class VentanaCartera : public Cartera {
protected:
    void SetUp() override {
        Cartera::SetUp();
        msgs->acknowledgeNotices();
    }
    std::unique_ptr<finance::TFCartera> abre() {
        auto v = std::make_unique<finance::TFCartera>(dm());
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    static void clic(QAbstractButton* b) {
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void dobleClic(finance::TFCartera& v, int fila) {
        ui::DataGrid* g = v.efectos();
        const QModelIndex i = g->model()->index(fila, 0);
        g->setCurrentIndex(i);
        const QPoint p = g->visualRect(i).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
    }
};

// A user builds a remittance from the portfolio: a new remittance whose
// code comes from the account, the bills taken in by double click, the
// bank file written; the invoice's entry shows only its customer's bills.
TEST_F(VentanaCartera, ARemittanceFromThePortfolio) {
    factura(1, "C", "GIRO", 1, 100);  // 121 pending
    factura(2, "C2", "GIRO", 1, 50);  // 60.50 pending
    factura(3, "SINCUENTA", "GIRO", 1, 10);
    auto v = abre();
    EXPECT_EQ(v->efectos()->model()->rowCount(), 3);

    // Only the customer's bills, whatever case is typed.
    v->cliente()->setFocus();
    v->cliente()->lineEdit()->selectAll();
    QTest::keyClicks(v->cliente()->lineEdit(), "cliente sl");
    QTest::keyClick(v->cliente()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(v->efectos()->model()->rowCount(), 2);

    clic(v->boton("btnCrearRemesa"));
    ASSERT_TRUE(v->enModoRemesa());
    v->navegador()->setDataSource(dm().Origen("TRemesas"));
    v->navegador()->run(ui::DbNavigator::Insert);
    v->PideCuenta = [](QString& cuenta) {
        cuenta = "001";
        return true;
    };
    clic(v->boton("btnCuenta"));
    EXPECT_EQ(v->campoRemesa("REMESA")->text(), "RB00007");
    v->campoRemesa("F_ABONO")->setFocus();
    QTest::keyClicks(v->campoRemesa("F_ABONO"), "05032026");
    v->navegador()->run(ui::DbNavigator::Post);
    EXPECT_EQ(count("SELECT COUNT(*) FROM REMESAS WHERE REMESA = 'RB00007' AND CUENTA_BANCO = '001'"), 1);
    EXPECT_EQ(count("SELECT CONTADOR_REMESA FROM CUENTAS_REMESAS"), 8);

    msgs->clear();
    dobleClic(*v, 0);
    dobleClic(*v, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE REMESA = 'RB00007' AND ESTADO = '1'"), 2);
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS"), 181.5);

    const QString fichero = home_.filePath("banco.txt");
    v->PideFichero = [&](QString& f) {
        f = fichero;
        return true;
    };
    msgs->clear();
    clic(v->boton("btnExportar"));
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join("|").toStdString();
    EXPECT_TRUE(v->remesadas(finance::Remesadas::Seleccion)->isChecked());
    const std::vector<Registro> f = leeFichero(fichero);
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[5].at("total"), "0000018150");
    EXPECT_EQ(f[1].at("abono"), "050326");

    // Leaving remittance mode, then deleting the remittance frees its bills.
    clic(v->boton("btnCrearRemesa"));
    EXPECT_FALSE(v->boton("btnExportar")->isEnabled());
    clic(v->boton("btnCrearRemesa"));
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿ Desea eliminar esta remesa ?"), ui::Result::Yes);
    clic(v->boton("btnEliminarRemesa"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM REMESAS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE REMESA IS NULL"), 3);
    v->accept();
    EXPECT_FALSE(dm().TEfectos->isActive());
    EXPECT_TRUE(static_cast<db::TableDataset*>(dm().TEfectos)->filter().isEmpty()) << "left as declared";

    // From the invoice: its customer's bills, on its first instalment.
    finance::TFCartera w(dm());
    test::FinanceTest::enModal([&](QWidget* m) {
        EXPECT_EQ(m, &w);
        EXPECT_EQ(w.efectos()->model()->rowCount(), 2);
        EXPECT_EQ(dm().TEfectos->fieldByName("FACTURA").asInt(), 2);
        w.reject();
    });
    w.MuestraEfectosCliente("Cliente SL", "A", 2);
}

// A return typed in the dialog; charges that are no number are refused and
// the bill stays as it was.
TEST_F(VentanaCartera, AReturnWithItsCharges) {
    factura(1, "C", "RECIBO", 1, 100);
    auto v = abre();
    v->PideDevolucion = [](QDate& fecha, QString& gastos) {
        fecha = QDate(2026, 1, 20);
        gastos = "cinco";
        return true;
    };
    msgs->clear();
    clic(v->boton("btnDevolucion"));
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("'cinco' no es un importe válido")});
    EXPECT_EQ(text("SELECT ESTADO FROM EFECTOS"), "1");
    v->PideDevolucion = [](QDate& fecha, QString& gastos) {
        fecha = QDate(2026, 1, 20);
        gastos = "4,5";
        return true;
    };
    clic(v->boton("btnDevolucion"));
    EXPECT_EQ(text("SELECT ESTADO || '|' || GASTOS_DEVOLUCION FROM EFECTOS"), "3|4.5000");
    v->accept();
}

// The states' colours: a colour picked for a state is stored as Windows
// stores it and paints that state's bills.
TEST_F(VentanaCartera, StateColours) {
    exec("UPDATE TIPOS_ESTADOS_EFECTOS SET COLOR = 16777215");
    factura(1, "C", "GIRO", 1, 100);  // pending
    {
        finance::TFTiposEstadoEfectos v(dm());
        ASSERT_TRUE(dm().TTiposEstadosEfectos->locate("TIPO", {db::Value("2")}));
        v.PideColor = [](QColor& c) {
            EXPECT_EQ(c, QColor(Qt::white)) << "preset with the state's colour";
            c = QColor(0, 128, 255);
            return true;
        };
        clic(v.findChild<QPushButton*>("btnColor"));
        EXPECT_EQ(count("SELECT COLOR FROM TIPOS_ESTADOS_EFECTOS WHERE TIPO = '2'"), 0xFF8000);
        v.accept();
    }
    auto v = abre();
    const QModelIndex i = v->efectos()->model()->index(0, 0);
    EXPECT_EQ(i.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 128, 255));
    EXPECT_TRUE(v->estado(1)->styleSheet().contains(QColor(0, 128, 255).name()));
    v->accept();
}

// "Eliminar Efectos" says how many paid bills go before it deletes them.
TEST_F(VentanaCartera, PurgingAsksHowMany) {
    factura(1, "C", "RECIBO", 1, 100, 2);  // paid, due in 30 and 60 days
    auto v = abre();
    const QDate corte = QDate::currentDate().addDays(45);
    v->PideFechas = [&](QDate& desde, QDate& hasta) {
        desde = hasta = corte;
        return true;
    };
    const QString pregunta = QStringLiteral("¿Desea eliminar los 1 efectos pagados con vencimiento anterior al %1?")
                                 .arg(corte.toString("dd/MM/yyyy"));
    msgs->expect(ui::MessageKind::Confirmation, pregunta, ui::Result::No);
    clic(v->boton("btnEliminarEfectos"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 2);
    msgs->expect(ui::MessageKind::Confirmation, pregunta, ui::Result::Yes);
    clic(v->boton("btnEliminarEfectos"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 1);
    EXPECT_EQ(v->efectos()->model()->rowCount(), 1);
    v->accept();
}

// The customer box offers, each time it drops down, the names of the bills
// that hold the text typed (any case; all when empty), none chosen.
TEST_F(VentanaCartera, TheCustomerListIsReadOnEachDropDown) {
    factura(1, "C", "GIRO", 1, 100);  // "Cliente SL"
    exec(
        "INSERT INTO EFECTOS (ID, SERIE_FACTURA, FACTURA, NEFECTO, NOMBRE, ESTADO) "
        "VALUES (GEN_ID(EFECTOS_ID_GEN, 1), 'B', 1, 1, 'Otro SA', '2')");
    auto v = abre();
    auto lista = [&](const QString& texto) {
        v->cliente()->lineEdit()->setText(texto);
        v->cliente()->showPopup();
        QStringList l;
        for (int i = 0; i < v->cliente()->count(); ++i) l << v->cliente()->itemText(i);
        v->cliente()->hidePopup();
        EXPECT_EQ(v->cliente()->currentIndex(), -1);
        EXPECT_EQ(v->cliente()->currentText(), texto) << "the text stays as typed";
        return l.join("|");
    };
    EXPECT_EQ(lista(""), "Cliente SL|Otro SA");
    EXPECT_EQ(lista("OTRO"), "Otro SA");
    exec(
        "INSERT INTO EFECTOS (ID, SERIE_FACTURA, FACTURA, NEFECTO, NOMBRE, ESTADO) "
        "VALUES (GEN_ID(EFECTOS_ID_GEN, 1), 'B', 2, 1, 'Otro Más SL', '2')");
    EXPECT_EQ(lista("otro"), QStringLiteral("Otro Más SL|Otro SA")) << "a bill made meanwhile shows";
    v->accept();
}

}  // namespace
