// The selection frame: the rebuild of a template's "qMain" (with and
// without its own WHERE, with and without aliases, tail lines, parameters
// by name) run on a real database; a small listing built on the frame the
// way a member builds one: its selection row, a number typed that is none,
// a template without "qMain", hostile and over-long texts, and a stop
// during a long listing.

#include "selection/conditions.h"
#include "selection/frame.h"
#include "selection/support/selection_fixture.h"

#include "core/output/template_chooser.h"
#include "core/utils/sql_text.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/progress_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using seleccion::Condiciones;
using seleccion::ReconstruyeSQL;

// Works on text alone, without a database. The query goes in as a list of lines and the result is
// compared line by line, so spacing counts: two conditions are joined by a line " AND " with
// blanks, while the link to a WHERE that was already there is a plain "AND".
TEST(ReconstruyeSQL, CutsWhereAndTailAndJoinsTheConditions) {
    // Conditions arrive already wrapped in parentheses; the rebuild adds none of its own.
    const QStringList conds = {"(R.NUMERO BETWEEN :pRep AND :uRep)", "(R.MARCA = :Marca)"};
    struct Caso {
        const char* nombre;
        QStringList sql;
        QStringList conds;
        QStringList esperado;
    };
    // Without a WHERE, one is added at the end. With one, the conditions go after its last line
    // and before the first line of the tail, since SQL accepts nothing of a WHERE after GROUP BY
    // or ORDER BY. The third case writes "  group by" indented and in lower case: the tail must be
    // recognised all the same and come out unchanged.
    const Caso casos[] = {
        {"sin WHERE ni cola",
         {"SELECT R.NUMERO", "FROM", "REPARACIONES R"},
         conds,
         {"SELECT R.NUMERO", "FROM", "REPARACIONES R", "WHERE", conds[0], " AND ", conds[1]}},
        {"WHERE propio y ORDER BY",
         {"SELECT R.NUMERO", "FROM", "REPARACIONES R", "WHERE", "R.PROCESO < 8", "ORDER BY R.NUMERO"},
         conds,
         {"SELECT R.NUMERO", "FROM", "REPARACIONES R", "WHERE", "R.PROCESO < 8", "AND", conds[0], " AND ", conds[1],
          "ORDER BY R.NUMERO"}},
        {"GROUP BY y HAVING tras el WHERE",
         {"SELECT R.MARCA, COUNT(*)", "FROM", "REPARACIONES R", "WHERE", "R.PROCESO < 8", "  group by R.MARCA",
          "HAVING COUNT(*) > 1", "ORDER BY 2"},
         {conds[1]},
         {"SELECT R.MARCA, COUNT(*)", "FROM", "REPARACIONES R", "WHERE", "R.PROCESO < 8", "AND", conds[1],
          "  group by R.MARCA", "HAVING COUNT(*) > 1", "ORDER BY 2"}},
        {"sin condiciones: tal cual",
         {"SELECT R.NUMERO", "FROM", "REPARACIONES R", "WHERE", "R.PROCESO < 8", "ORDER BY R.NUMERO"},
         {},
         {"SELECT R.NUMERO", "FROM", "REPARACIONES R", "WHERE", "R.PROCESO < 8", "ORDER BY R.NUMERO"}},
    };
    for (const Caso& c : casos) EXPECT_EQ(ReconstruyeSQL(c.sql, c.conds), c.esperado) << c.nombre;
}

// Covers the step before the rebuild: how one condition gets its table prefix, its cast and its
// parameter values.
TEST(Condiciones, QualifiesByTheAliasOfItsTableOrNotAtAll) {
    const QStringList sql = {"SELECT R.NUMERO", "FROM", "REPARACIONES R",
                             "LEFT JOIN REPARACIONES_MOV M ON M.NUMERO = R.NUMERO", "JOIN CLIENTES ON 1 = 1"};
    Condiciones c(utils::GetAliasTablas(sql));
    // The alias comes back with its dot, ready to be put before a column, and the lookup ignores
    // the case of the table name.
    EXPECT_EQ(c.alias("REPARACIONES"), "R.");
    EXPECT_EQ(c.alias("reparaciones_mov"), "M.");
    EXPECT_EQ(c.alias("CLIENTES"), "");          // named without alias
    EXPECT_EQ(c.alias("REPARACIONES_INC"), "");  // not named at all
    // The text is handed over without its opening parenthesis, because agrega writes "(" and the
    // alias before it: "NUMERO BETWEEN ...)" becomes "(R.NUMERO BETWEEN ...)". One value is given
    // for each parameter, in the order in which the text names them.
    c.agrega("REPARACIONES", "NUMERO BETWEEN :pRep AND :uRep)", {qint64(1), qint64(9)});
    c.agrega("REPARACIONES_INC", "FECHA BETWEEN :FInci AND :uFInci)", {QDate(2026, 1, 1), QDate(2026, 1, 31)});
    // "Philips" has seven characters, which gives the VARCHAR(7) expected below.
    c.agrega("REPARACIONES", "MARCA = :Marca)", {QString("Philips")});
    ASSERT_EQ(c.lista().size(), 3);
    EXPECT_EQ(c.lista()[0], "(R.NUMERO BETWEEN :pRep AND :uRep)");
    EXPECT_EQ(c.lista()[1], "(FECHA BETWEEN :FInci AND :uFInci)");
    // A text enters cast to its own length: a longer text than the column is no error.
    EXPECT_EQ(c.lista()[2], "(R.MARCA = CAST(:Marca AS VARCHAR(7)))");
    // Names are kept without the colon and in the order of the calls, then in the order within
    // each text.
    QStringList nombres;
    for (const auto& [n, v] : c.valores()) nombres << n;
    EXPECT_EQ(nombres, QStringList({"pRep", "uRep", "FInci", "uFInci", "Marca"}));
    // A linked detail the query does not name: an EXISTS on it, by one
    // shared column or by pairs of columns.
    Condiciones d(utils::GetAliasTablas({"SELECT F.FACTURA", "FROM", "CABECERAS_FACTURAS F"}));
    // In each pair the left column belongs to the linked detail and the right one to the main
    // table, so "NUMERO=FACTURA" turns into FACTURAS_CLIENTES_VENCIMIENTOS.NUMERO = F.FACTURA.
    d.enlaza("FACTURAS_CLIENTES_VENCIMIENTOS", "CABECERAS_FACTURAS", "SERIE=SERIE_FACTURA,NUMERO=FACTURA");
    // A single name stands for the same column on both sides: CLIENTES.NOMBRE = F.NOMBRE.
    d.enlaza("CLIENTES", "CABECERAS_FACTURAS", "NOMBRE");
    // A link is enough for a table to be accepted, although the query does not name it. It has to
    // be declared before conditions on that table are added.
    EXPECT_TRUE(d.admite("CLIENTES"));
    // The null end date does not change the text of the condition; it still names both parameters.
    d.agrega("FACTURAS_CLIENTES_VENCIMIENTOS", "VENCIMIENTO BETWEEN :pV AND :uV)", {QDate(2026, 1, 1), QDate()});
    d.agrega("CLIENTES", "COMERCIAL = :Comercial)", {QString("JUAN")});
    // The link columns are qualified by the full table name, as the detail has no alias, and the
    // condition keeps its own parentheses inside the EXISTS. "JUAN" gives VARCHAR(4).
    EXPECT_EQ(
        d.lista(),
        QStringList({"(EXISTS (SELECT 1 FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE FACTURAS_CLIENTES_VENCIMIENTOS.SERIE "
                     "= F.SERIE_FACTURA AND FACTURAS_CLIENTES_VENCIMIENTOS.NUMERO = F.FACTURA AND (VENCIMIENTO "
                     "BETWEEN :pV AND :uV)))",
                     "(EXISTS (SELECT 1 FROM CLIENTES WHERE CLIENTES.NOMBRE = F.NOMBRE AND (COMERCIAL = "
                     "CAST(:Comercial AS VARCHAR(4)))))"}));
    EXPECT_FALSE(d.admite("LINEAS_FACTURA"));  // neither named nor linked
}

// ---- on a real database ------------------------------------------------------

// A listing of repairs built on the frame as a member builds one.
class TFSelPrueba : public seleccion::VentanaSeleccion {
public:
    // The blocks are declared first and terminaFormulario closes the form after the last of them.
    explicit TFSelPrueba(TDM& dm) : VentanaSeleccion(dm, "TFSelPrueba", "Prueba", "Prueba/") {
        seccion("Rangos");
        // The first name of each pair is the parameter used in the condition, pNum and uNum, so
        // the two must be changed together. The condition lacks its opening parenthesis, as agrega
        // expects.
        numero = rangoNumero("Número", {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, "REPARACIONES",
                             "NUMERO BETWEEN :pNum AND :uNum)");
        marca = valorUnico("Marca", {"pMarca", "MARCA"}, "REPARACIONES", "MARCA = :pMarca)");
        terminaFormulario();
    }
    seleccion::RangoEdits numero;
    ui::DbEdit* marca;
    // Traces left by the two hooks below: how many runs got as far as building their conditions,
    // and the name handed over after the last one.
    int antes = 0;
    QString despues;

protected:
    void antesDeListar(report::Report&, seleccion::Condiciones&) override { ++antes; }
    void despuesDeListar(const QString& nombre) override { despues = nombre; }
};

// Each test starts with six repairs and the template "Orden", whose query brings its own WHERE and
// a descending order, so a rebuild that lost either would show in the numbers listed.
class Marco : public test::SeleccionTest {
protected:
    void SetUp() override {
        SeleccionTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Odd numbers are Philips and even ones Sony, and PROCESO equals the number. The
        // template's "PROCESO < 6" therefore leaves out repair 6 and no other.
        for (int n = 1; n <= 6; ++n)
            exec("INSERT INTO REPARACIONES (NUMERO, NOMBRE, MARCA, PROCESO) VALUES (:N, 'ANA', :M, :P)",
                 {{"N", n}, {"M", n % 2 ? "Philips" : "Sony"}, {"P", n}});
        escribeFormato("Prueba", "Orden",
                       "SELECT R.NUMERO, R.MARCA\nFROM\nREPARACIONES R\nWHERE\nR.PROCESO < 6\nORDER BY R.NUMERO DESC",
                       {"NUMERO", "MARCA"});
    }

    // Runs the window's "Imprimir" with the chooser answered.
    void imprime(TFSelPrueba& v, const QString& formato, TSalidasImpresion salidas = {tsiPantalla}) {
        // The answer is prepared before the click, because the click runs the listing and the
        // tests read its outcome right after it.
        respondeSelector(v.selector(), formato, salidas);
        v.botonImprimir()->click();
    }
    // Picks the previewed texts that begin with a digit, in the order shown, so that a comparison
    // also checks the sorting. The empty check comes first because at(0) needs at least one
    // character.
    QStringList numeros() const {
        QStringList out;
        for (const QString& t : textosVista)
            if (!t.isEmpty() && t.at(0).isDigit()) out << t;
        return out;
    }
};

// Runs one window several times with different edits and templates, to show that a run depends on
// what is typed at that moment and on the template chosen.
TEST_F(Marco, RestrictsTheTemplatesQueryKeepingItsOwnWhereAndOrder) {
    TFSelPrueba v(dm());
    v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Prueba/");
    teclea(v.numero.desde, "2");
    teclea(v.numero.hasta, "5");
    teclea(v.marca, "Sony");
    imprime(v, "Orden");
    // Stops here if there was no preview, since the checks below read its texts.
    ASSERT_EQ(vistas, 1) << msgs.texts().join("|").toStdString();
    // Its own WHERE (PROCESO < 6) and ORDER BY stay: 4 and 2, descending.
    EXPECT_EQ(numeros(), QStringList({"4", "2"}));
    // The filter line is made of the captions of the blocks in use and their values, in form
    // order.
    EXPECT_TRUE(textosVista.contains(QStringLiteral("Filtro: Número: 2 - 5; Marca: Sony")))
        << textosVista.join("|").toStdString();
    EXPECT_EQ(v.antes, 1);
    EXPECT_TRUE(v.despues.startsWith("Orden")) << v.despues.toStdString();

    // Each run starts from the template again: conditions never pile up.
    teclea(v.marca, "");
    // An emptied edit adds no condition, so the range 2 to 5 is what remains, still in the
    // template's descending order.
    imprime(v, "Orden");
    EXPECT_EQ(numeros(), QStringList({"5", "4", "3", "2"}));
    EXPECT_EQ(v.ultimasCondiciones().lista().size(), 1);

    // A main table without alias: the conditions go unqualified; a GROUP BY tail stays last.
    escribeFormato("Prueba", "Sin alias",
                   "SELECT MIN(NUMERO) AS NUMERO, MARCA\nFROM\nREPARACIONES\nGROUP BY MARCA\nORDER BY 1",
                   {"NUMERO", "MARCA"});
    // Within 2 to 5 the Philips repairs are 3 and 5 and the Sony ones 2 and 4, so the minimums are
    // 3 and 2, sorted as 2, 3. Had the range been lost, the result would be 1, 2.
    imprime(v, "Sin alias");
    EXPECT_EQ(v.ultimasCondiciones().lista(), QStringList({"(NUMERO BETWEEN :pNum AND :uNum)"}));
    EXPECT_EQ(numeros(), QStringList({"2", "3"})) << msgs.texts().join("|").toStdString();
}

// The typed text travels as a parameter value and never becomes part of the SQL, so quotes and
// parentheses in it are plain characters to compare.
TEST_F(Marco, HostileOrOverlongTextsMatchLiterallyAndChangeNothing) {
    TFSelPrueba v(dm());
    v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Prueba/");
    // Spliced into the SQL, the first text would end the string and add a true condition, and the
    // second would close the parenthesis as well. The third has 40 characters, to exercise the
    // cast to the text's own length.
    for (const QString& texto : {QString("x' OR '1'='1"), QString("Sony') OR (1=1"), QString(40, 'S')}) {
        teclea(v.marca, texto);
        imprime(v, "Orden");
        EXPECT_EQ(numeros(), QStringList()) << texto.toStdString();
        // Finding nothing is an ordinary result: neither the quotes nor the length may raise a
        // database error message.
        EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES"), 6);
}

TEST_F(Marco, ANumberThatIsNoneStopsBeforeTheChooserWithAMessage) {
    TFSelPrueba v(dm());
    v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Prueba/");
    msgs.acknowledgeNotices();
    struct Caso {
        const char* desde;
        const char* hasta;
    };
    // A range needs two numbers: the first case leaves the end empty after a valid start, the
    // second has a letter behind the digit.
    for (const Caso& c : {Caso{"2", ""}, Caso{"1", "9x"}}) {
        msgs.clear();
        // setText enters the text without key presses, so "9x" reaches the check whatever the edit
        // does with typed letters.
        v.numero.desde->setText(c.desde);
        v.numero.hasta->setText(c.hasta);
        bool abierto = false;
        // The zero timer fires in the first event loop that runs after this. Had Lista opened the
        // chooser, that would be the chooser's own loop and it would be seen visible; failing
        // that, the processEvents below lets the timer fire while abierto is still in scope.
        QTimer::singleShot(0, &v, [&] { abierto = v.selector().isVisible(); });
        v.Lista();
        QApplication::processEvents();
        EXPECT_FALSE(abierto);
        EXPECT_EQ(vistas, 0);
        ASSERT_GE(msgs.count(), 1) << c.hasta;
        // The message must carry the caption of the block, so that the user knows which range to
        // correct.
        EXPECT_TRUE(msgs.texts().last().contains(QStringLiteral("Número"))) << msgs.texts().join("|").toStdString();
    }
}

TEST_F(Marco, ATemplateWithoutMainQueryIsReportedAndOutputsNothing) {
    TFSelPrueba v(dm());
    v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Prueba/");
    // The template is written by hand: well formed and with a working query, but named qOtra.
    // RDB$DATABASE is Firebird's system table with a single row.
    QFile f(programa() + "Formatos Impresión/Informes/Prueba/Sin consulta.fr3");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "<report name=\"x\" version=\"1\"><query name=\"qOtra\"><sql>SELECT 1 FROM RDB$DATABASE</sql></query>"
        "<detail dataset=\"qOtra\" height=\"5\"/></report>");
    f.close();
    // The expected message is registered before the run, which raises it.
    msgs.expect(ui::MessageKind::Error, QStringLiteral("No se encuentra la consulta principal \"qMain\"."),
                ui::Result::Ok);
    imprime(v, "Sin consulta", {tsiPDF});
    EXPECT_EQ(msgs.count(), 1);
    // Either the folder was never created or it holds no files; both mean that no PDF was written.
    EXPECT_FALSE(QDir(programa() + "Documentos PDF").exists() &&
                 !QDir(programa() + "Documentos PDF").isEmpty(QDir::Files));
    // A chooser closed without a choice: nothing, not even a message.
    imprime(v, "");
    EXPECT_EQ(msgs.count(), 1);
    EXPECT_EQ(vistas, 0);

    // A window whose templates may lack it prints them as they are.
    struct SinConsulta : TFSelPrueba {
        using TFSelPrueba::TFSelPrueba;
        // An empty text switches the check off instead of showing an empty message. It is called
        // through a member of a derived struct, the way a real window would set it for itself.
        void admite() { setMensajeSinConsulta(QString()); }
    } w(dm());
    w.admite();
    w.setCarpetaFormatos(v.carpetaFormatos());
    teclea(w.marca, "Sony");
    // The brand typed has no main query to restrict, and that is no obstacle: the template is
    // previewed and the message count stays at the 1 of the earlier run.
    imprime(w, "Sin consulta");
    EXPECT_EQ(msgs.count(), 1);
    EXPECT_EQ(vistas, 1);
}

// The row is created with the window and deleted when the window is cancelled. The counts include
// the row of 'OTRO', so one window open means two rows.
TEST_F(Marco, EachWindowOwnsOneSelectionRowWhileItIsOpen) {
    const auto filas = [this] { return count("SELECT COUNT(*) FROM PARAMETROS_SELECCION"); };
    // Another workstation's row is never touched.
    exec("INSERT INTO PARAMETROS_SELECCION (SOLICITADO_POR) VALUES ('OTRO')");
    qint64 primera = 0;
    {
        TFSelPrueba v(dm());
        primera = v.clave();
        EXPECT_GT(primera, 0);
        EXPECT_EQ(filas(), 2);
        // USUARIO holds the key that clave() returns, while the name of the person logged in goes
        // to SOLICITADO_POR.
        EXPECT_EQ(
            scalar("SELECT SOLICITADO_POR FROM PARAMETROS_SELECCION WHERE USUARIO = :U", {{"U", primera}}).asString(),
            "ADMIN");
        // The row stays in edit state while the window is open; the runs below must not post it.
        EXPECT_EQ(dm().TParametros->state(), db::DatasetState::Edit);
        v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Prueba/");
        teclea(v.marca, "Sony");
        imprime(v, "Orden");
        imprime(v, "Orden");
        // Nothing is posted for a run: the typed ranges are not stored.
        EXPECT_EQ(scalar("SELECT MARCA FROM PARAMETROS_SELECCION WHERE USUARIO = :U", {{"U", primera}}), db::Value());
        // SeleccionaInforme does not return until the window closes, so the click on "Cancelar"
        // has to be queued beforehand.
        QTimer::singleShot(0, &v, [&v] { v.botonCancelar()->click(); });
        v.SeleccionaInforme();
        // Checked while v still exists: closing the window removes its row, without waiting for
        // the destructor.
        EXPECT_EQ(filas(), 1);
    }
    TFSelPrueba otra(dm());
    // A new window gets a new key and an empty row, so nothing of the earlier selection carries
    // over.
    EXPECT_NE(otra.clave(), primera);
    EXPECT_EQ(scalar("SELECT MARCA FROM PARAMETROS_SELECCION WHERE USUARIO = :U", {{"U", otra.clave()}}), db::Value());
    EXPECT_EQ(filas(), 2);
}

TEST_F(Marco, ALongListingCanBeStoppedAndOutputsNothing) {
    // Adds 3000 repairs, numbers 100 to 3099, clear of the six of the fixture. One block on the
    // server is far quicker than 3000 separate inserts, and the listing gets long enough for its
    // progress window to appear.
    exec(
        "EXECUTE BLOCK AS DECLARE n INTEGER = 100; BEGIN WHILE (n < 3100) DO BEGIN "
        "INSERT INTO REPARACIONES (NUMERO, NOMBRE, MARCA, PROCESO) VALUES (:n, 'ANA', 'Sony', 1); n = n + 1; "
        "END END");
    escribeFormato("Prueba", "Largo", "SELECT R.NUMERO, R.MARCA\nFROM\nREPARACIONES R\nORDER BY R.NUMERO",
                   {"NUMERO", "MARCA"});
    TFSelPrueba v(dm());
    v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Prueba/");
    v.show();
    // The user presses "Cancelar" of the progress window as soon as it shows.
    QTimer espera;
    bool pulsado = false;
    // The progress window is created inside the run, so no pointer to it exists beforehand; each
    // tick looks for it among the top-level windows. pulsado limits this to a single click.
    QObject::connect(&espera, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ui::ProgressWindow*>(w); p && p->isVisible() && !pulsado)
                if (auto* b = p->findChild<QPushButton*>(); b && b->isVisible()) {
                    b->click();
                    pulsado = true;
                }
    });
    // With an interval of zero the timer fires each time events are processed, which during the
    // run depends on the listing letting them through.
    espera.start(0);
    msgs.expect(ui::MessageKind::Information, QStringLiteral("Listado interrumpido: no se ha generado ninguna salida."),
                ui::Result::Ok);
    // Both file outputs are requested, so that an interrupted run can be checked against both
    // folders.
    imprime(v, "Largo", {tsiPDF, tsiExportacion});
    // Stopped before the second run, which nobody should interrupt.
    espera.stop();
    EXPECT_TRUE(pulsado);
    EXPECT_EQ(msgs.count(), 1) << msgs.texts().join("|").toStdString();
    // entryList is also empty for a folder that does not exist, so the check holds whether or not
    // the run created it.
    EXPECT_TRUE(QDir(programa() + "Documentos PDF").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(programa() + "Exportaciones").entryList(QDir::Files).isEmpty());
    // The window stays usable: the next run lists.
    imprime(v, "Orden");
    // This run covers 3005 repairs, the 3000 added plus 1 to 5, and must end in a preview in spite
    // of the earlier stop.
    EXPECT_EQ(vistas, 1);
}

// The blocks the other listings are built from that the repair listing
// does not use: a date range that applies by its box, a three-way choice,
// the lookup button beside a range.
class TFSelBloques : public seleccion::VentanaSeleccion {
public:
    explicit TFSelBloques(TDM& dm) : VentanaSeleccion(dm, "TFSelBloques", "Bloques", "Prueba/") {
        numero = rangoNumero("Número", {"pNum", "NUMERO1"}, {"uNum", "NUMERO2"}, "REPARACIONES",
                             "NUMERO BETWEEN :pNum AND :uNum)");
        // The button is tied to the range as a whole, so the range must exist first; which of its
        // two edits it serves is decided by the focus.
        busca = botonBusqueda(numero, "REPARACIONES", "NUMERO");
        entrada = rangoFechas("Entrada", {"cbTodasFechasEntrada", "Todas"}, {"pFEnt", "F_ENTRADA1"},
                              {"uFEnt", "F_ENTRADA2"}, "REPARACIONES", "F_ENTRADA BETWEEN :pFEnt AND :uFEnt)");
        // Takes a bare column instead of a condition text, as the condition depends on the option
        // chosen.
        pc = tresOpciones("PC", {"rgPC", "PAGADA"}, {"No", "Si", "Todos"}, "REPARACIONES", "PC1");
        terminaFormulario();
    }
    seleccion::RangoEdits numero;
    QToolButton* busca;
    seleccion::RangoFechas entrada;
    seleccion::Opciones* pc;
};

TEST_F(Marco, TheBlocksOfTheOtherListingsSelectWhatTheyShow) {
    // PC1 is true for 1 and 2, false for 3 to 5 and NULL for 6. "No" must list 6 as well, which a
    // plain comparison with false would miss. The entry date is today plus the number minus 3:
    // repair 3 came in today, 2 yesterday and 4 tomorrow, so the expected lists hold on whatever
    // day the test runs.
    exec(
        "UPDATE REPARACIONES SET PC1 = IIF(NUMERO = 6, NULL, NUMERO IN (1, 2)), "
        "F_ENTRADA = DATEADD(NUMERO - 3 DAY TO CURRENT_DATE)");
    escribeFormato("Prueba", "Todas", "SELECT R.NUMERO\nFROM\nREPARACIONES R\nORDER BY R.NUMERO");
    struct Caso {
        const char* nombre;
        std::function<void(TFSelBloques&)> elige;
        QStringList esperadas;
    };
    const auto opcion = [](int i) {
        return [i](TFSelBloques& v) { v.pc->findChildren<QRadioButton*>().at(i)->click(); };
    };
    const Caso casos[] = {
        // The pickers start at today's date, but the ticked box leaves the range out.
        {"casilla marcada", [](TFSelBloques&) {}, {"1", "2", "3", "4", "5", "6"}},
        {"casilla desmarcada: hoy", [](TFSelBloques& v) { v.entrada.todas->click(); }, {"3"}},
        {"fechas tecleadas",
         [](TFSelBloques& v) {
             // The box starts ticked, so this click clears it and makes the range count.
             v.entrada.todas->click();
             v.entrada.desde->setDate(QDate::currentDate().addDays(-1));
             v.entrada.hasta->setDate(QDate::currentDate().addDays(1));
         },
         {"2", "3", "4"}},
        {"No, también sin marcar nunca", opcion(0), {"3", "4", "5", "6"}},
        {"Si", opcion(1), {"1", "2"}},
        {"Todos", opcion(2), {"1", "2", "3", "4", "5", "6"}},
    };
    // Each case gets a window of its own, so that it starts from the initial state and not from
    // the previous choice.
    for (const Caso& c : casos) {
        TFSelBloques v(dm());
        v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Prueba/");
        // While the box is ticked the pickers are disabled, though they already hold today's date.
        EXPECT_FALSE(v.entrada.desde->isEnabled());
        EXPECT_EQ(v.entrada.desde->date(), QDate::currentDate());
        c.elige(v);
        respondeSelector(v.selector(), "Todas", {tsiPantalla});
        v.botonImprimir()->click();
        EXPECT_EQ(numeros(), c.esperadas) << c.nombre << ": " << msgs.texts().join("|").toStdString();
    }
}

TEST_F(Marco, TheLookupButtonWorksForTheEditThatHasTheFocus) {
    TFSelBloques v(dm());
    v.show();
    v.activateWindow();
    // Focus events reach the edits of an active window; without this wait the setFocus calls below
    // might not take effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.entrada.todas->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(v.busca->isEnabled());
    // Either end of the range enables the button; here it is the upper one, and the lower one
    // further down.
    v.numero.hasta->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(v.busca->isEnabled());
    v.entrada.todas->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(v.busca->isEnabled());

    v.numero.desde->setFocus();
    v.numero.desde->setText("4");
    QApplication::processEvents();
    ASSERT_TRUE(v.busca->isEnabled());
    QString empezo;
    // The click below blocks while the lookup is open, so this code is queued first and runs
    // inside the lookup's own event loop.
    QTimer::singleShot(50, [&] {
        auto* l = qobject_cast<TVLoc*>(QApplication::activeModalWidget());
        ASSERT_NE(l, nullptr);
        QAbstractItemModel* m = l->Grid()->model();
        // Read before the selection is moved, to learn on which row the lookup opened.
        empezo = l->Grid()->currentIndex().data().toString();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == "5") l->Grid()->setCurrentIndex(m->index(r, 0));
        l->accept();
    });
    v.busca->click();
    EXPECT_EQ(empezo, "4");  // from the text of the edit
    EXPECT_EQ(v.numero.desde->text(), "5");
    // The chosen value goes to the edit that had the focus, and the other end of the range stays
    // as it was.
    EXPECT_EQ(v.numero.hasta->text(), "");
}

}  // namespace
