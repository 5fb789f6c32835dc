// The export of fixture invoices into the accounting program's files, read
// back with python3-dbf.

#include "accounting_link/export.h"
#include "link_fixture.h"
#include "platform/files/dbf_table.h"

#include <functional>

#include <QDir>
#include <QJsonArray>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace accounting_link;

namespace {

using test::EnlaceTest;

// Fields of one journal row; a null value stands for a blank field.
using Fila = QList<std::pair<const char*, QJsonValue>>;

// Checks just the columns named in `esperada`, so a caller can state the few that matter for a
// row. The function must return void because ASSERT_LT leaves it with a plain return; the calling
// test then carries on with its next check.
void compruebaFila(const test::DbfContents& c, int fila, const Fila& esperada) {
    // Guards the index: with a file shorter than expected the values below are not read at all.
    ASSERT_LT(fila, c.records.size());
    for (const auto& [campo, valor] : esperada) {
        const QJsonValue v = c.value(fila, campo);
        // Numbers, whole ones included, are JSON doubles and are compared with a tolerance, as
        // amounts such as 120.52 have no exact binary form. Text, booleans and null must match
        // exactly, so an expected null does not accept an empty string.
        if (valor.isDouble()) EXPECT_NEAR(v.toDouble(), valor.toDouble(), 1e-9) << campo << " of row " << fila;
        else EXPECT_EQ(v, valor) << campo << " of row " << fila;
    }
}

// Entry number of each record in file order. Comparing the whole list checks three things at once:
// the numbering, how many lines each entry has and that the lines of an entry stay together.
QList<int> asientos(const test::DbfContents& c) {
    QList<int> a;
    for (int i = 0; i < c.records.size(); ++i) a << c.value(i, "ASIEN").toInt();
    return a;
}

QStringList columna(const test::DbfContents& c, const char* campo) {
    QStringList s;
    for (int i = 0; i < c.records.size(); ++i) s << c.value(i, campo).toString();
    return s;
}

// Sales and purchases go through one exporter into the same journal: entries 1 to 5 are the sales,
// 6 and 7 the purchases. The row numbers used further down follow from the line counts per entry:
// 0-4, 5-8, 9-11, 12-13, 14-17, 18-22 and 23-26.
TEST_F(EnlaceTest, ExportWritesTheEntriesOfTheRangesIntoTheJournal) {
    ExportacionContaPlus e(conn());
    QList<std::pair<int, int>> avance;
    DB_ASSERT_NO_THROW(e.ExportaVentas(ParametrosEnlace, [&](int h, int t) { avance.append({h, t}); }));
    DB_ASSERT_NO_THROW(e.ExportaCompras(ParametrosEnlace));
    // The progress call comes once with 0 before the first invoice is counted and then once per
    // invoice, so five sales give six calls. The purchases run without a callback and add nothing
    // here.
    EXPECT_EQ(avance, (QList<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));

    const auto c = test::readDbf(diario);
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    // The file keeps its own layout and code page.
    EXPECT_EQ(c.codepage, "cp850");
    // Each description is name, type, width and decimals.
    EXPECT_EQ(c.field("NUMEROINV"), QJsonArray({"NUMEROINV", "C", 10, 0}));
    EXPECT_EQ(c.field("EUROHABER"), QJsonArray({"EUROHABER", "N", 16, 2}));
    EXPECT_EQ(c.field("FECHA"), QJsonArray({"FECHA", "D", 8, 0}));
    EXPECT_EQ(c.deleted, 0);

    // 01-5 paid (5 lines), 01-6 with discount (4), 01-8 (3), 02-9 without VAT (2),
    // 02-10 credit with surcharge (4); purchases 01-3 paid (5), 01-4 with surcharge (4).
    EXPECT_EQ(asientos(c),
              (QList<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 7}));
    // removeDuplicates keeps the first occurrence of each value, so the list also shows the order
    // of the invoices. Within a series they go by number and not as text, where 02-10 would come
    // before 02-9.
    QStringList documentos = columna(c, "DOCUMENTO");
    documentos.removeDuplicates();
    EXPECT_EQ(documentos, (QStringList{"01-5", "01-6", "01-8", "02-9", "02-10", "01-3", "01-4"}));

    // The paid invoice of base 100 at 21 %, every field.
    const QJsonValue vacio(QJsonValue::Null);
    // The columns that are the same on all five lines of this invoice. `vacio` stands for a blank
    // field and "" for an empty text, and the two are not interchangeable in the comparison.
    const Fila comun = {{"FECHA", "2024-03-05"}, {"FACTURA", 5},    {"DOCUMENTO", "01-5"},
                        {"MONEDAUSO", "1"},      {"NOCONV", false}, {"DEPARTA", ""},
                        {"NCASADO", vacio},      {"CAMBIO", vacio}, {"NUMEROINV", ""}};
    // The lines in file order: sales, VAT, customer, then the payment as cash against customer.
    // Both halves balance: 121 = 100 + 21, and then 121 against 121. Pesetas are the euros times
    // 166.386, rounded to whole units: 16638.6 gives 16639, 3494.106 gives 3494 and 20132.706
    // gives 20133. The base of the first line keeps its decimal (16638.6), while the next two
    // carry 16639.
    const QList<Fila> venta = {
        {{"SUBCTA", "7000000"},
         {"CONTRA", ""},
         {"PTADEBE", 0},
         {"EURODEBE", 0},
         {"PTAHABER", 16639},
         {"EUROHABER", 100},
         {"IVA", 21},
         {"RECEQUIV", 0},
         {"BASEEURO", 100},
         {"BASEIMPO", 16638.6},
         {"CONCEPTO", "N/FACTURA DE INGRESOS"}},
        {{"SUBCTA", "4770021"},
         {"CONTRA", "4300001"},
         {"PTADEBE", 0},
         {"EURODEBE", 0},
         {"PTAHABER", 3494},
         {"EUROHABER", 21},
         {"IVA", 21},
         {"RECEQUIV", 0},
         {"BASEEURO", 100},
         {"BASEIMPO", 16639},
         {"CONCEPTO", "N/FACTURA DE INGRESOS"}},
        {{"SUBCTA", "4300001"},
         {"CONTRA", ""},
         {"PTADEBE", 20133},
         {"EURODEBE", 121},
         {"PTAHABER", 0},
         {"EUROHABER", 0},
         {"IVA", 21},
         {"RECEQUIV", 0},
         {"BASEEURO", 100},
         {"BASEIMPO", 16639},
         {"CONCEPTO", "N/FACTURA DE INGRESOS"}},
        {{"SUBCTA", "5700000"},
         {"CONTRA", ""},
         {"PTADEBE", 20133},
         {"EURODEBE", 121},
         {"PTAHABER", 0},
         {"EUROHABER", 0},
         {"IVA", 0},
         {"RECEQUIV", 0},
         {"BASEEURO", 0},
         {"BASEIMPO", 0},
         {"CONCEPTO", "COBRO N/F 01-5"}},
        {{"SUBCTA", "4300001"},
         {"CONTRA", ""},
         {"PTADEBE", 0},
         {"EURODEBE", 0},
         {"PTAHABER", 20133},
         {"EUROHABER", 121},
         {"IVA", 0},
         {"RECEQUIV", 0},
         {"BASEEURO", 0},
         {"BASEIMPO", 0},
         {"CONCEPTO", "COBRO N/F 01-5"}},
    };
    // The index serves as row number too, because this invoice is the first entry of the file.
    for (int i = 0; i < venta.size(); ++i) {
        compruebaFila(c, i, comun);
        compruebaFila(c, i, venta[i]);
    }
    // The discount line leaves its base in pesetas blank; the customer owes the net amount.
    compruebaFila(c, 7, {{"SUBCTA", "6650000"}, {"EURODEBE", 0.40}, {"PTADEBE", 67}, {"BASEIMPO", vacio}});
    // Last line of entry 2. Each amount is converted and rounded by itself: 120.52 × 166.386 =
    // 20052.84, so 20053, and the discount above 0.40 × 166.386 = 66.55, so 67.
    compruebaFila(c, 8, {{"SUBCTA", "4300001"}, {"EURODEBE", 120.52}, {"PTADEBE", 20053}});
    // The credit invoice: the customer on the credit side.
    compruebaFila(c, 17,
                  {{"SUBCTA", "4300002"},
                   {"EUROHABER", 63.1},
                   {"PTAHABER", 10499},
                   {"CONCEPTO", "N/FACTURA DE ABONO"},
                   {"BASEEURO", 50}});
    // The supplier's credit note: its own lines write the other columns empty and zero.
    const Fila abono = {{"DOCUMENTO", "01-3"}, {"FECHA", "2024-04-01"}, {"CONCEPTO", "ABONOS/FRA: AB-77"},
                        {"DEPARTA", ""},       {"CLAVE", ""},           {"NCASADO", 0},
                        {"TCASADO", 0},        {"CAMBIO", 0},           {"IMPAUXME", 0}};
    compruebaFila(c, 18, abono);
    // A supplier's credit note keeps its accounts on their usual sides and turns the amounts
    // negative, unlike the sales credit above, which moves a positive amount to the other side.
    // Rounding holds for negatives: -200 × 166.386 = -33277.2 gives -33277.
    compruebaFila(c, 18, {{"SUBCTA", "6000000"}, {"CONTRA", "4000001"}, {"EURODEBE", -200}, {"PTADEBE", -33277}});
    compruebaFila(c, 20, abono);
    compruebaFila(c, 20, {{"SUBCTA", "4000001"}, {"CONTRA", "6000000"}, {"EUROHABER", -242}, {"PTAHABER", -40265}});
    // The payment debits the same -242 that row 20 credits, which settles the supplier's account.
    // Here NCASADO is blank and not 0, so `abono` does not apply to this line.
    compruebaFila(c, 21,
                  {{"SUBCTA", "4000001"}, {"CONCEPTO", "PAGO S/F AB-77"}, {"EURODEBE", -242}, {"NCASADO", vacio}});
    // The new supplier: its VAT of 21 % + 5.2 % has its own sub-account.
    compruebaFila(c, 24, {{"SUBCTA", "4720521"}, {"CONTRA", "4000002"}, {"IVA", 21}, {"RECEQUIV", 5.2}});
    compruebaFila(c, 26, {{"SUBCTA", "4000002"}, {"CONCEPTO", "S/FRA: F-1"}, {"EUROHABER", 126.2}});

    // One sub-account row per known customer and supplier with an account.
    const auto s = test::readDbf(subcuentas);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    // Customers come first and suppliers after them, in the order of the two exports. Account
    // 4300001 is on the customer lines of both 01-5 and 01-6 and still has a single row.
    EXPECT_EQ(columna(s, "COD"), (QStringList{"4300001", "4300002", "4000001", "4000002"}));
    // The names with Ñ, ú and í show that letters outside ASCII survive being written and read
    // back.
    EXPECT_EQ(s.value(1, "TITULO").toString(), "Dos Ñandú S.A.");
    EXPECT_EQ(s.value(1, "NIF").toString(), "B12345678");
    EXPECT_EQ(s.value(1, "DOMICILIO").toString(), "Calle Mayor, 1");
    EXPECT_EQ(s.value(1, "POBLACION").toString(), "Peñíscola");
    EXPECT_EQ(s.value(1, "CODPOSTAL").toString(), "12598");
    EXPECT_EQ(s.value(2, "TITULO").toString(), "Recambios Uno S.A.");
    EXPECT_EQ(s.value(2, "PROVINCIA").toString(), "");
}

// An entry line without account would reach the accounting program as a
// line nobody can post: the export refuses it, naming each invoice, and
// leaves both files as they were.
TEST_F(EnlaceTest, EntriesWithoutAccountAreRefusedNamingTheInvoice) {
    // One way of losing an account: through the database (`cambio`), through the parameters
    // (`ajuste`), with the unused one left null or empty. `linea` is the text the error must
    // contain, and `ventas` chooses which of the two exports has to refuse.
    struct Caso {
        const char* nombre;
        const char* cambio;  // SQL that takes an account away
        std::function<void(TipoParametrosEnlace&)> ajuste;
        const char* linea;
        bool ventas;
    };
    const QList<Caso> casos = {
        {"customer account",
         "UPDATE CABECERAS_FACTURAS SET CODIGO_CONTABLE = '' WHERE FACTURA = 8",
         {},
         "Factura 01-8: falta la cuenta del cliente (Código Contable)",
         true},
        {"sales account",
         "UPDATE CABECERAS_FACTURAS SET GRUPO_DE_VENTAS = NULL WHERE FACTURA = 6",
         {},
         "Factura 01-6: falta la cuenta de ventas",
         true},
        {"VAT rate without sub-account",
         "UPDATE CABECERAS_FACTURAS SET IVA = 10 WHERE SERIE_FACTURA = '01' AND FACTURA = 5",
         {},
         "Factura 01-5: falta la subcuenta de IVA del 10 %",
         true},
        {"surcharge account", nullptr, [](TipoParametrosEnlace& p) { p.CuentaREVentas.clear(); },
         "Factura 02-10: falta la cuenta del recargo de equivalencia de ventas", true},
        {"supplier without card",
         "DELETE FROM PROVEEDORES WHERE NOMBRE = 'Proveedor Nuevo'",
         {},
         "Factura 01-4: falta la cuenta del proveedor (Código Contable)",
         false},
        {"cash account", nullptr, [](TipoParametrosEnlace& p) { p.CuentaCaja.clear(); },
         "Factura 01-3: falta la cuenta de caja", false},
    };
    // Taken once before the first case, so a write by any of the cases shows up in all later
    // comparisons as well.
    const QByteArray diarioAntes = test::fileBytes(diario);
    const QByteArray cuentasAntes = test::fileBytes(subcuentas);
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        // The changes add up: each case's line is among those named.
        if (k.cambio) exec(k.cambio);
        // A fresh copy for each case: cleared parameters do not carry over to the next one,
        // whereas the SQL changes do.
        TipoParametrosEnlace p = ParametrosEnlace;
        if (k.ajuste) k.ajuste(p);
        ExportacionContaPlus e(conn());
        // Passes when `f` throws a base::Error with the right text; returning normally counts as a
        // failure. The message is searched and not compared whole, since it also lists the
        // invoices spoilt by earlier cases.
        const auto rehusa = [&](const std::function<void()>& f) {
            try {
                f();
                ADD_FAILURE() << "no error";
            } catch (const base::Error& err) {
                EXPECT_TRUE(err.message().startsWith("No se ha exportado nada: hay asientos sin cuenta."))
                    << err.message().toStdString();
                EXPECT_TRUE(err.message().contains(QString::fromUtf8(k.linea))) << err.message().toStdString();
            }
        };
        // The check on its own has to find sales and purchase gaps alike, as it is called for both
        // kinds of case.
        rehusa([&] { e.CompruebaCuentas(p); });
        rehusa([&] {
            if (k.ventas) e.ExportaVentas(p);
            else e.ExportaCompras(p);
        });
        // A refused export uses up no entry number.
        EXPECT_EQ(e.asiento(), 0);
        EXPECT_EQ(test::fileBytes(diario), diarioAntes);
        EXPECT_EQ(test::fileBytes(subcuentas), cuentasAntes);
    }
}

// With the ranges cut to 01-5 and purchase 01-3, each round makes two entries: 1 and 2, then 3 and
// 4. The second sales export starts the files afresh and the purchases add to them, so the journal
// ends with 3 and 4 while the counter, kept in the exporter, has reached 4.
TEST_F(EnlaceTest, EntryNumbersRunOnAcrossExportsAndEachReplacesTheFiles) {
    ExportacionContaPlus e(conn());
    ParametrosEnlace.uFacturaVentas = 5;
    ParametrosEnlace.uSerFacturaVentas = "01";
    ParametrosEnlace.uFacturaCompras = 3;
    for (int vez = 0; vez < 2; ++vez) {
        DB_ASSERT_NO_THROW(e.ExportaVentas(ParametrosEnlace));
        DB_ASSERT_NO_THROW(e.ExportaCompras(ParametrosEnlace));
    }
    EXPECT_EQ(e.asiento(), 4);
    const auto c = test::readDbf(diario);
    EXPECT_EQ(asientos(c), (QList<int>{3, 3, 3, 3, 3, 4, 4, 4, 4, 4}));
    EXPECT_EQ(columna(test::readDbf(subcuentas), "COD"), (QStringList{"4300001", "4000001"}));

    // An empty range empties both files.
    ParametrosEnlace.pFacturaVentas = 100;
    ParametrosEnlace.uFacturaVentas = 200;
    DB_ASSERT_NO_THROW(e.ExportaVentas(ParametrosEnlace));
    EXPECT_TRUE(test::readDbf(diario).records.isEmpty());
    EXPECT_TRUE(test::readDbf(subcuentas).records.isEmpty());
    // No invoice in the range, so no number is taken although the files were rewritten.
    EXPECT_EQ(e.asiento(), 4);
}

TEST_F(EnlaceTest, FilesThatCannotBeUsedAreLeftAsTheyWere) {
    const QString incompleto = env.programDir() + "/Incompleto.dbf";
    QList<files::DbfField> sinEuros;
    for (const auto& f : CamposXDiario())
        if (f.name != "EUROHABER") sinEuros << f;
    // A readable dBase file with a record in it that lacks just one journal field, so the refusal
    // can come from nothing but the field check.
    test::makeDbfWithPython(incompleto, test::pythonSpec(sinEuros), "cp1252", "[{'asien': 1}]");
    const QString texto = env.programDir() + "/Notas.dbf";
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Asientos pendientes de pasar\n");
    }

    struct Caso {
        const char* nombre;
        QString diario;
        QString mensaje;
    };
    // The messages are compared whole: the missing field is reported with the bare file name, the
    // wrong format with the full path.
    const QList<Caso> casos = {
        {"missing journal", env.programDir() + "/NoEsta.dbf", "No se encuentra el fichero XDiario"},
        {"missing field", incompleto, "El fichero Incompleto.dbf no tiene el campo EUROHABER"},
        {"not a dBase file", texto, "El fichero " + texto + " no es un fichero dBase"},
    };
    const QByteArray cuentasAntes = test::fileBytes(subcuentas);
    for (const Caso& k : casos) {
        // Read anew for each case because each one points to a different journal.
        const QByteArray antes = test::fileBytes(k.diario);
        ParametrosEnlace.FicheroDiario = k.diario;
        ExportacionContaPlus e(conn());
        try {
            e.ExportaVentas(ParametrosEnlace);
            ADD_FAILURE() << k.nombre << ": no error";
        } catch (const files::FileError& err) {
            EXPECT_EQ(err.message(), k.mensaje) << k.nombre;
        }
        EXPECT_EQ(test::fileBytes(k.diario), antes) << k.nombre;
        // The sub-account file is usable in these cases, yet it must stay untouched: the journal
        // has to be checked before either file is changed.
        EXPECT_EQ(test::fileBytes(subcuentas), cuentasAntes) << k.nombre;
    }

    // The accounting program holding the sub-account file.
    ParametrosEnlace.FicheroDiario = diario;
    const QByteArray diarioAntes = test::fileBytes(diario);
    // flock locks belong to the open file description, so this second opening conflicts with the
    // exporter's even within one process. LOCK_NB makes the call fail at once instead of waiting,
    // and a failed open ends the test here too, as flock rejects the descriptor. The lock lasts
    // until the close below.
    int otro = ::open(QFile::encodeName(subcuentas).constData(), O_RDWR);
    ASSERT_EQ(flock(otro, LOCK_EX | LOCK_NB), 0);
    ExportacionContaPlus e(conn());
    EXPECT_THROW(e.ExportaVentas(ParametrosEnlace), files::FileError);
    ::close(otro);
    // The journal itself was free, so this shows that nothing is written to it before the other
    // file is available too.
    EXPECT_EQ(test::fileBytes(diario), diarioAntes);
    EXPECT_EQ(test::fileBytes(subcuentas), cuentasAntes);
}

TEST_F(EnlaceTest, MissingSubAccountFileIsCreatedWithItsFields) {
    QFile::remove(subcuentas);
    ParametrosEnlace.FicheroCuentas = "Cuentas.dbf";  // no folder: the program folder
    ParametrosEnlace.uFacturaVentas = 5;
    ParametrosEnlace.uSerFacturaVentas = "01";
    ExportacionContaPlus e(conn());
    DB_ASSERT_NO_THROW(e.ExportaVentas(ParametrosEnlace));
    const auto s = test::readDbf(env.programDir() + "/Cuentas.dbf");
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    // With no existing file to take the layout from, the fields come from CamposXSubcta.
    EXPECT_EQ(s.fields.size(), CamposXSubcta().size());
    EXPECT_EQ(s.field("TITULO"), QJsonArray({"TITULO", "C", 40, 0}));
    // The new file is also filled in the same run, with the customer of the one invoice in range.
    EXPECT_EQ(columna(s, "COD"), QStringList{"4300001"});
    EXPECT_EQ(s.value(0, "TITULO").toString(), "Uno Reparaciones S.L.");
}

}  // namespace
