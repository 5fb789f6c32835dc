// Price-list sheets (a workbook written by openpyxl): the
// import into a price list through its window (mapping by double clicks,
// the first data row by a click, bad rows named, the deletion of the old
// rows committed only with the new ones) and the importer's batches.

#include "suppliers/price_list_import.h"
#include "suppliers/sheet_import.h"
#include "platform/files/sheet_reader.h"
#include "platform/files/support/sheet_writer.h"
#include "suppliers_fixture.h"

#include "core/schema/upgrade.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/readable_name.h"
#include "platform/db/transaction.h"
#include "support/file_size_limit.h"
#include "support/page_fetches.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QJsonDocument>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

namespace {

using suppliers::TFImportacionTarifas;

class ImportacionTarifas : public test::SuppliersTest {
protected:
    void SetUp() override {
        SuppliersTest::SetUp();
        exec("INSERT INTO TARIFAS_PROVEEDORES (TARIFA, DESCRIPCION) VALUES ('ACME', 'Tarifa ACME')");
        test::EscribeLibro(origen_.filePath("acme.xlsx"), {{"Precios", test::HojaTarifaEjemplo()}});
    }
    // Opens the window, loads the file and pairs each title with its column
    // by double clicks, as the user does.
    std::unique_ptr<TFImportacionTarifas> preparada(const QList<QPair<QString, QString>>& enlaces) {
        auto v = abre<TFImportacionTarifas>();
        v->Carga(origen_.filePath("acme.xlsx"));
        QAbstractItemModel* m = v->hoja()->model();
        for (const auto& [titulo, columna] : enlaces) {
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(0, c).data().toString() == titulo) v->DobleClickCelda(0, c);
            // The list shows each column as the user reads it.
            const auto encontrados = v->campos()->findItems(db::readableName(columna), Qt::MatchExactly);
            EXPECT_EQ(encontrados.size(), 1) << columna.toStdString();
            if (!encontrados.isEmpty()) v->AnadeCampo(v->campos()->row(encontrados[0]));
        }
        EXPECT_EQ(v->columnasHoja()->count(), enlaces.size());
        return v;
    }
    void importa(TFImportacionTarifas& v, ui::Result borrar, ui::Result confirma) {
        msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Borrar datos anteriores?"), borrar);
        msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Confirma la importación de datos?"), confirma);
        v.boton("btnImportar")->click();
    }
    QStringList filas() {
        QStringList l;
        db::Query q(conn(),
                    "SELECT CODIGO_ARTICULO, DESCRIPCION, PRECIO_COSTE, PRECIO_VENTA, REFERENCIA_PROVEEDOR FROM "
                    "TARIFAS_PROVEEDOR WHERE TARIFA = 'ACME' ORDER BY 1");
        q.execute();
        while (q.next()) {
            QStringList c;
            for (int i = 0; i < 5; ++i) c << (q.value(i).isNull() ? "-" : q.value(i).asString());
            l << c.join(" ");
        }
        return l;
    }
    const QList<QPair<QString, QString>> kEnlaces = {{QStringLiteral("Descripción"), "DESCRIPCION"},
                                                     {"Coste", "PRECIO_COSTE"},
                                                     {"PVP", "PRECIO_VENTA"},
                                                     {"Ref", "REFERENCIA_PROVEEDOR"}};
};

// The sheet's titles on row 1 and data from row 2 import with the
// defaults; the row with a text for a price is named by line and column
// and the others go in with their decimals; a second import without
// deleting updates the same rows.
TEST_F(ImportacionTarifas, ImportsTheSheetAndNamesTheBadRow) {
    auto v = preparada(kEnlaces);
    EXPECT_EQ(v->primeraFila(), 2);
    EXPECT_EQ(v->filaTitulos(), 1);
    EXPECT_EQ(v->tarifas()["ARCHIVO"].asString(), origen_.filePath("acme.xlsx"));
    importa(*v, ui::Result::No, ui::Result::Ok);
    const QStringList esperadas{"A-1 Bombilla ñ 1.2500 2.5000 R1", "A-2 Cable 3.4000 6.8000 R2",
                                "A-4 Altavoz 12.3450 20.0000 R4"};
    EXPECT_EQ(filas(), esperadas) << mensajes().toStdString();
    EXPECT_EQ(v->errores()->toPlainText(),
              QStringLiteral("     3 Línea 4, columna C («Coste»): «abc» no es un importe (Precio Coste)"));
    EXPECT_TRUE(msgs.texts().contains(QStringLiteral("Importación completada.")));
    importa(*v, ui::Result::No, ui::Result::Ok);
    EXPECT_EQ(filas(), esperadas) << "updated, not added again";
    captura(v.get(), "importacion-tarifas");
    v->accept();
}

// A click on row 4 skips rows 1 to 3; the deletion of the old rows is
// undone with the import when the confirmation is cancelled.
TEST_F(ImportacionTarifas, FirstDataRowAndACancelledImportKeepsTheOldRows) {
    exec("INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION) VALUES ('ACME', 'VIEJA', 'Vieja')");
    auto v = preparada(kEnlaces);
    QTest::mouseClick(v->hoja()->viewport(), Qt::LeftButton, {},
                      v->hoja()->visualRect(v->hoja()->model()->index(3, 1)).center());
    EXPECT_EQ(v->primeraFila(), 4);
    EXPECT_TRUE(v->estado()->text().contains("<b>4</b>"));
    importa(*v, ui::Result::Yes, ui::Result::Cancel);
    EXPECT_EQ(filas(), QStringList({"VIEJA Vieja 0.0000 0.0000 -"}));
    EXPECT_TRUE(msgs.texts().contains(QStringLiteral("Importación Cancelada.")));
    importa(*v, ui::Result::Yes, ui::Result::Ok);
    EXPECT_EQ(filas(), QStringList({"A-4 Altavoz 12.3450 20.0000 R4"})) << mensajes().toStdString();
    v->accept();
}

// The mapping: a double click on an entry takes it out again; lists of
// different lengths, a title the header row lacks and a new row without
// its description are told, and nothing is written for the first two.
TEST_F(ImportacionTarifas, MappingErrors) {
    auto v = preparada({{"Coste", "PRECIO_COSTE"}, {"PVP", "PRECIO_VENTA"}});
    v->QuitaEnlace(v->camposTarifa(), 1);
    v->boton("btnImportar")->click();
    EXPECT_TRUE(mensajes().contains("hay 2 columnas y 1 campos")) << mensajes().toStdString();
    v->QuitaEnlace(v->columnasHoja(), 1);
    v->columnasHoja()->item(0)->setText("Precio que no está");
    msgs.clear();
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Borrar datos anteriores?"), ui::Result::No);
    v->boton("btnImportar")->click();
    EXPECT_TRUE(mensajes().contains(QStringLiteral("La columna «Precio que no está» no está en la fila de títulos")))
        << mensajes().toStdString();
    EXPECT_EQ(filas(), QStringList());
    // Only the price: a new row lacks its description.
    v->columnasHoja()->item(0)->setText("Coste");
    importa(*v, ui::Result::No, ui::Result::Ok);
    EXPECT_EQ(filas(), QStringList());
    EXPECT_TRUE(v->errores()->toPlainText().startsWith(
        QStringLiteral("     1 Línea 2: falta Descripción (ninguna columna de la hoja la da)")))
        << v->errores()->toPlainText().toStdString();
    v->accept();
}

// Amounts as sheets write them, mixed in one batch: every way gives the
// stored amount (rounded half away from zero past the column's four
// decimals), and what is not an amount is told.
TEST_F(ImportacionTarifas, AmountsInEveryWritingKeepTheirValue) {
    const std::pair<const char*, const char*> casos[] = {
        {"7", "7.0000"},           {"3,40", "3.4000"},        {"12.345", "12.3450"},
        {"-0,5", "-0.5000"},       {"+2", "2.0000"},          {",25", "0.2500"},
        {"1.234,56", "1234.5600"}, {"1,234.56", "1234.5600"}, {"1 234,5 \u20ac", "1234.5000"},
        {"0.00005", "0.0001"},     {"-0,00005", "-0.0001"},   {"1.99995", "2.0000"},
        {"2.00004", "2.0000"},     {"1.5e-05", "0.0000"},     {"123456789012.5", "123456789012.5000"},
    };
    const char* malos[] = {"1,2,3", "1.2.3", "-", "12a", "1..2"};
    files::HojaCalculo h;
    h.filas.push_back({"Codigo", "Desc", "Precio"});
    int i = 0;
    for (const auto& [texto, esperado] : casos)
        h.filas.push_back({QString("I%1").arg(i++), "D", QString::fromUtf8(texto)});
    for (const char* texto : malos) h.filas.push_back({QString("M%1").arg(i++), "D", texto});
    h.columnas = 3;
    suppliers::OpcionesImportacion op;
    op.tarifa = "ACME";
    op.enlaces = {{"Desc", "DESCRIPCION"}, {"Precio", "PRECIO_COSTE"}};
    db::Transaction t(dmConn());
    suppliers::ImportadorTarifa imp(dmConn(), t, h, op);
    const suppliers::ResultadoImportacion r = imp.importa();
    t.commit();
    EXPECT_EQ(r.nuevas, int(std::size(casos)));
    ASSERT_EQ(r.errores.size(), int(std::size(malos))) << r.errores.join("\n").toStdString();
    for (int m = 0; m < int(std::size(malos)); ++m)
        EXPECT_TRUE(r.errores[m].endsWith(QStringLiteral("«%1» no es un importe (Precio Coste)").arg(malos[m])))
            << r.errores[m].toStdString();
    i = 0;
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(scalar("SELECT PRECIO_COSTE FROM TARIFAS_PROVEEDOR WHERE CODIGO_ARTICULO = :C",
                         {{"C", QString("I%1").arg(i++)}})
                      .asString(),
                  esperado)
            << texto;
}

// Importing a list again updates its rows by code; the work per updated row
// does not grow with the list (it did: each update scanned the list's index
// for every row of the list, so a 100,000-row list took minutes).
TEST_F(ImportacionTarifas, ImportingAListAgainUpdatesItsRowsByCode) {
    auto hoja = [](int filas, int precio) {
        files::HojaCalculo h;
        h.columnas = 3;
        h.filas.push_back({"Codigo", "Desc", "Precio"});
        for (int i = 0; i < filas; ++i)
            h.filas.push_back({QString("R%1").arg(i, 6, 10, QChar('0')), "D", QString::number(precio)});
        return h;
    };
    auto lecturas = [this] { return test::paginasLeidas(dmConn()); };
    // Fetches per row of the second import of an `filas`-row list.
    auto porFila = [&](const QString& tarifa, int filas) {
        exec("INSERT INTO TARIFAS_PROVEEDORES (TARIFA, DESCRIPCION) VALUES (:T, 'x')", {{"T", tarifa}});
        suppliers::OpcionesImportacion op;
        op.tarifa = tarifa;
        op.enlaces = {{"Desc", "DESCRIPCION"}, {"Precio", "PRECIO_VENTA"}};
        double lecturasPorFila = 0;
        for (int precio : {1, 2}) {
            const files::HojaCalculo h = hoja(filas, precio);
            const qint64 antes = lecturas();
            db::Transaction t(dmConn());
            suppliers::ImportadorTarifa imp(dmConn(), t, h, op);
            const suppliers::ResultadoImportacion r = imp.importa();
            t.commit();
            EXPECT_EQ(precio == 1 ? r.nuevas : r.actualizadas, filas);
            lecturasPorFila = double(lecturas() - antes) / filas;
        }
        EXPECT_EQ(
            count("SELECT COUNT(*) FROM TARIFAS_PROVEEDOR WHERE TARIFA = :T AND PRECIO_VENTA = 2", {{"T", tarifa}}),
            filas);
        return lecturasPorFila;
    };
    const double pequena = porFila("PEQUENA", 200), grande = porFila("GRANDE", 20000);
    EXPECT_LT(grande, 1.5 * pequena) << pequena << " page fetches per row on 200 rows, " << grande << " on 20,000";
}

// The importer alone on a generated sheet: more rows than a batch, a code
// twice (the second updates the first), a text too long, a row the
// database refuses inside a batch (only it is lost), a column name that
// is not the table's refused before anything, and a stop between batches.
TEST_F(ImportacionTarifas, BatchesKeepEveryGoodRow) {
    exec("CREATE EXCEPTION E_PRUEBA_TARIFA 'fila rechazada'");
    exec(
        "CREATE TRIGGER T_PRUEBA_TARIFA FOR TARIFAS_PROVEEDOR BEFORE INSERT AS BEGIN IF (NEW.DESCRIPCION = 'MALA') "
        "THEN EXCEPTION E_PRUEBA_TARIFA; END");
    files::HojaCalculo h;
    h.filas.push_back({"Codigo", "Desc", "Precio"});
    for (int i = 0; i < 100; ++i)
        h.filas.push_back({QString("C%1").arg(i, 3, 10, QChar('0')), i == 40 ? "MALA" : QString("D%1").arg(i),
                           QString("%1,5").arg(i)});
    h.filas.push_back({"C007", "Repetida", "1"});
    h.filas.push_back({"C200", QString(60, 'x'), "1"});
    h.filas.push_back({"", "", ""});
    h.columnas = 3;
    suppliers::OpcionesImportacion op;
    op.tarifa = "ACME";
    op.enlaces = {{"Desc", "DESCRIPCION"}, {"Precio", "PRECIO_VENTA"}};
    {
        db::Transaction t(dmConn());
        suppliers::ImportadorTarifa imp(dmConn(), t, h, op);
        const suppliers::ResultadoImportacion r = imp.importa();
        t.commit();
        EXPECT_EQ(r.nuevas, 99);
        EXPECT_EQ(r.actualizadas, 1);
        ASSERT_EQ(r.errores.size(), 2) << r.errores.join("\n").toStdString();
        EXPECT_TRUE(r.errores[0].startsWith(QStringLiteral("    41 Línea 42: "))) << r.errores[0].toStdString();
        EXPECT_TRUE(r.errores[0].contains("fila rechazada"));
        EXPECT_TRUE(r.errores[1].startsWith(QStringLiteral("   102 Línea 103, columna B («Desc»): «xxx")));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM TARIFAS_PROVEEDOR WHERE TARIFA = 'ACME'"), 99);
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM TARIFAS_PROVEEDOR WHERE CODIGO_ARTICULO = 'C007'").asString(),
              "Repetida");
    EXPECT_EQ(scalar("SELECT PRECIO_VENTA FROM TARIFAS_PROVEEDOR WHERE CODIGO_ARTICULO = 'C099'").asString(),
              "99.5000");

    for (const char* columna : {"NO_EXISTE", "DESCRIPCION\" = 'x', \"PRECIO_COSTE", "ID", "TARIFA"}) {
        SCOPED_TRACE(columna);
        suppliers::OpcionesImportacion malo = op;
        malo.enlaces = {{"Desc", columna}};
        db::Transaction t(dmConn());
        EXPECT_THROW(suppliers::ImportadorTarifa(dmConn(), t, h, malo), std::exception);
    }

    op.tarifa = "OTRA";
    db::Transaction t(dmConn());
    suppliers::ImportadorTarifa imp(dmConn(), t, h, op);
    int llamadas = 0;
    const suppliers::ResultadoImportacion r = imp.importa([&](int hechas, int total) {
        EXPECT_EQ(total, int(h.filas.size()) - 1);
        EXPECT_GT(hechas, 0);
        return ++llamadas < 2;
    });
    EXPECT_TRUE(r.parada);
    // Two batches written, the refused row of the second one left out.
    EXPECT_EQ(r.nuevas, 2 * suppliers::ImportadorTarifa::kFilasPorLote - 1);
}

// The disk fills while the rows go in (the database file may not grow):
// the import stops at once with the reason and its folder, no row is
// reported as bad for it, nothing can be committed and the list keeps its
// old rows, the deleted ones included.
TEST_F(ImportacionTarifas, AFullDiskStopsTheImportAndKeepsTheOldList) {
    if (test::useServer()) GTEST_SKIP() << "the file-size limit binds this process, not the server's engine";
    exec("INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION) VALUES ('ACME', 'VIEJA', 'Vieja')");
    QByteArray csv = "Codigo;Desc;Coste\r\n";
    for (int i = 0; i < 40000; ++i)
        csv += QString("C%1;Artículo de la tarifa número %1;%2,50\r\n").arg(i, 5, 10, QChar('0')).arg(i % 300).toUtf8();
    auto v = abre<TFImportacionTarifas>();
    v->Carga(fichero("grande.csv", csv));
    QAbstractItemModel* m = v->hoja()->model();
    for (const auto& [titulo, columna] : {std::pair{"Desc", "DESCRIPCION"}, std::pair{"Coste", "PRECIO_COSTE"}}) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(0, c).data().toString() == titulo) v->DobleClickCelda(0, c);
        v->AnadeCampo(v->campos()->row(v->campos()->findItems(db::readableName(columna), Qt::MatchExactly).value(0)));
    }
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Borrar datos anteriores?"), ui::Result::Yes);
    {
        test::FileSizeLimit lleno(rlim_t(QFileInfo(databaseFile()).size()));
        if (!lleno.active()) GTEST_SKIP() << "the file-size limit cannot be set here";
        QTest::mouseClick(v->boton("btnImportar"), Qt::LeftButton);
    }
    ASSERT_EQ(msgs.count(), 2) << mensajes().toStdString();
    EXPECT_EQ(msgs.messages()[1].kind, ui::MessageKind::Error);
    EXPECT_TRUE(msgs.messages()[1].text.contains("No queda espacio en el disco (" +
                                                 QFileInfo(databaseFile()).absolutePath() + ")"))
        << mensajes().toStdString();
    EXPECT_FALSE(mensajes().contains(QStringLiteral("¿Confirma la importación de datos?")));
    EXPECT_FALSE(v->errores()->toPlainText().contains("Línea")) << v->errores()->toPlainText().left(300).toStdString();
    EXPECT_EQ(filas(), QStringList({"VIEJA Vieja 0.0000 0.0000 -"}));
    v->accept();
}

// A CSV file that is not well formed (an unclosed quote that swallows the
// next lines, a NUL inside a description) imports nothing unless the user
// accepts it, told which lines are wrong; accepted, the good rows go in and
// the NUL is left out of the text.
TEST_F(ImportacionTarifas, ACsvFileThatIsNotWellFormedImportsOnlyWhenAccepted) {
    const QString fichero = origen_.filePath("mal.csv");
    {
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        static const char kCsv[] =
            "Codigo;Desc;Coste\r\nA-1;Bomb\0illa;1\r\nA-2;\"Cable;2\r\nA-3;Mando;3\r\nA-4;Pila;4\r\n";
        f.write(kCsv, sizeof kCsv - 1);
    }
    auto v = abre<TFImportacionTarifas>();
    v->Carga(fichero);
    QAbstractItemModel* m = v->hoja()->model();
    for (const auto& [titulo, columna] : {std::pair{"Desc", "DESCRIPCION"}, std::pair{"Coste", "PRECIO_COSTE"}}) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(0, c).data().toString() == titulo) v->DobleClickCelda(0, c);
        v->AnadeCampo(v->campos()->row(v->campos()->findItems(db::readableName(columna), Qt::MatchExactly).value(0)));
    }
    const QString pregunta = QStringLiteral(
        "El fichero tiene líneas mal formadas:\n"
        "Línea 2: tiene caracteres de control (un carácter nulo, por ejemplo)\n"
        "Línea 3: unas comillas abren un texto que no se cierra hasta el final del fichero\n\n"
        "¿Importar de todos modos?");
    msgs.expect(ui::MessageKind::Confirmation, pregunta, ui::Result::No);
    QTest::mouseClick(v->boton("btnImportar"), Qt::LeftButton);
    EXPECT_EQ(filas(), QStringList()) << mensajes().toStdString();
    EXPECT_TRUE(msgs.texts().contains(QStringLiteral("Importación Cancelada.")));
    EXPECT_TRUE(v->errores()->toPlainText().contains(QStringLiteral("Línea 3: unas comillas")));

    msgs.expect(ui::MessageKind::Confirmation, pregunta, ui::Result::Yes);
    importa(*v, ui::Result::No, ui::Result::Ok);
    EXPECT_EQ(filas().value(0), "A-1 Bombilla 1.0000 0.0000 -") << mensajes().toStdString();
    EXPECT_EQ(filas().size(), 2) << "the swallowed lines are one row, as the file says";

    // The importer alone refuses such a sheet unless accepted.
    suppliers::OpcionesImportacion op;
    op.tarifa = "ACME";
    op.enlaces = {{"Desc", "DESCRIPCION"}};
    db::Transaction t(dmConn());
    try {
        suppliers::ImportadorTarifa imp(dmConn(), t, files::LeeLibro(fichero).at(0), op);
        ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
        EXPECT_TRUE(
            QString::fromUtf8(e.what()).startsWith(QStringLiteral("El fichero tiene líneas mal formadas; "
                                                                  "no se ha importado nada:\nLínea 2")))
            << e.what();
    }
    v->accept();
}

// Two workstations importing one list at once: the second, while the first
// holds the list, is refused in Spanish and writes nothing; once the first
// committed the list has each row once, and a row twice is refused by the
// list's key.
TEST_F(ImportacionTarifas, TwoImportsOfOneListAtOnce) {
    files::HojaCalculo h;
    h.filas.push_back({"Codigo", "Desc"});
    for (int i = 0; i < 50; ++i) h.filas.push_back({QString("R%1").arg(i), "D"});
    h.columnas = 2;
    suppliers::OpcionesImportacion op;
    op.tarifa = "ACME";
    op.enlaces = {{"Desc", "DESCRIPCION"}};
    db::Transaction primera(dmConn());
    suppliers::ImportadorTarifa uno(dmConn(), primera, h, op);
    EXPECT_EQ(uno.importa().nuevas, 50);

    db::Connection otro;
    otro.open(params());
    db::TransactionOptions espera;
    espera.lockTimeout = 1;
    {
        db::Transaction segunda(otro, espera);
        suppliers::ImportadorTarifa dos(otro, segunda, h, op);
        try {
            dos.importa();
            ADD_FAILURE() << "imported twice at once";
        } catch (const db::Error& e) {
            ADD_FAILURE() << e.message().toStdString();
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                QStringLiteral("Otro puesto está importando la tarifa «ACME» o acaba de hacerlo")))
                << e.what();
        }
    }
    primera.commit();
    {
        db::Transaction segunda(otro, espera);
        suppliers::ImportadorTarifa dos(otro, segunda, h, op);
        const suppliers::ResultadoImportacion r = dos.importa();
        segunda.commit();
        EXPECT_EQ(r.actualizadas, 50);
        EXPECT_EQ(r.nuevas, 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM TARIFAS_PROVEEDOR WHERE TARIFA = 'ACME'"), 50);
    EXPECT_THROW(
        exec("INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION) VALUES ('ACME', 'R1', 'x')"),
        db::Error);
}

// A database the double imports left with every row twice gets the list's
// key on its upgrade: the first of each pair stays, other lists' rows and
// single rows are untouched.
TEST_F(ImportacionTarifas, TheUpgradeLeavesOneRowPerCodeAndMakesTheKey) {
    exec("DROP INDEX UNQ_TARIFAS_PROVEEDOR_CODIGO");
    for (const char* fila : {"'ACME', 'D1', 'Primera'", "'ACME', 'D1', 'Copia'", "'ACME', 'D1', 'Otra copia'",
                             "'ACME', 'D2', 'Sola'", "'OTRA', 'D1', 'De otra lista'"})
        exec(QString("INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION) VALUES (%1)").arg(fila));
    exec("UPDATE VERSION SET VERSION = 74");
    db::Connection c;
    c.open(params());
    schema::UpgradeOptions o;
    o.lastStep = 75;
    const schema::UpgradeReport r = schema::UpdateDatabase(c, o);
    EXPECT_EQ(r.stepsRun, std::vector<int>{75});
    EXPECT_EQ(r.versionStored, 75);
    db::Query q(c, "SELECT TARIFA || ' ' || CODIGO_ARTICULO || ' ' || DESCRIPCION FROM TARIFAS_PROVEEDOR ORDER BY 1");
    q.execute();
    QStringList quedan;
    while (q.next()) quedan << q.value(0).asString();
    EXPECT_EQ(quedan, (QStringList{"ACME D1 Primera", "ACME D2 Sola", "OTRA D1 De otra lista"}));
    EXPECT_THROW(db::Query::exec(c,
                                 "INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION) "
                                 "VALUES ('ACME', 'D2', 'x')"),
                 db::Error);
}

// "Eliminar Tarifa" here too takes the list with its rows and leaves
// another list's; a cancelled question leaves everything.
TEST_F(ImportacionTarifas, DeletingAListTakesItsRows) {
    exec("INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION) VALUES ('ACME', 'A1', 'Propia')");
    otraTarifa();
    const BorradoTarifa casos[] = {
        {"cancelada", ui::Result::Cancel, 1, 2},
        {"aceptada", ui::Result::Ok, 0, 1},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        auto v = abre<TFImportacionTarifas>();
        msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar esta tarifa?"), k.respuesta);
        v->boton("btnEliminar")->click();
        compruebaBorrado(k, "ACME");
        v->accept();
        msgs.clear();
    }
}

// The path typed into "Archivo" is the one "Cargar Fichero Excel" reads
// and the list keeps; the button takes no focus, so the typing is not
// over when it is pressed.
TEST_F(ImportacionTarifas, TheTypedPathIsLoadedAndKept) {
    auto v = abre<TFImportacionTarifas>();
    auto* archivo = v->findChild<QLineEdit*>("DBEditTarifaARCHIVO");
    ASSERT_NE(archivo, nullptr);
    QTest::mouseClick(archivo, Qt::LeftButton);
    QTest::keyClicks(archivo, origen_.filePath("acme.xlsx"));
    QTest::mouseClick(v->boton("btnCargar"), Qt::LeftButton);
    EXPECT_EQ(archivo->text(), origen_.filePath("acme.xlsx")) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(v->hojas()->count(), 1);
    EXPECT_GT(v->hoja()->model()->rowCount(), 1) << "the sheet is shown";
    QTest::mouseClick(v->boton("btnGuardar"), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT ARCHIVO FROM TARIFAS_PROVEEDORES WHERE TARIFA = 'ACME'").asString(),
              origen_.filePath("acme.xlsx"));
    v->accept();
}

}  // namespace
