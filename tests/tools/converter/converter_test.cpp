/*
 * Runs conversions from small Paradox files into a Firebird test database and reads the outcome
 * back with SQL. Tests write their sources with tabla, call Importa or a single repair step, and
 * then compare rows, log lines, list states and triggers. The first flag of Importa turns on the
 * review of current tables against their history, the second the copy of the IRIS tables. A record
 * that fails shows up in the log, under FOR for a value that can't be converted and under POST for
 * a row the database refuses, so a quiet log is part of several results.
 */
#include "tools/converter/converter_fixture.h"

#include "common/password_hash.h"
#include "platform/db/error.h"
#include "platform/files/paradox_table.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTime>

using namespace converter;

namespace {

using namespace test;

class Conversion : public ConverterTest {};

// Row 7 gives the renamed columns values of their own so that a swap would show: TIPO_IVA_CLIENTE
// lands in TIPO_IVA, PORCENTAJE_RE_CLIENTE in RE, and the text column RE_GARANTIA in
// TIPO_RE_GARANTIA, while PORCENTAJE_RE_GARANTIA takes over the name RE_GARANTIA. Row 8 is null
// but for its number and HORAS_REALES.
TEST_F(Conversion, ColumnsGoThroughTheFieldMappingWithTheirCoercions) {
    tabla("Reparaciones",
          {longInt("NUMERO"), alpha("NOMBRE", 50), alpha("TIPO_IVA_CLIENTE", 1), number("IVA_CLIENTE"),
           number("PORCENTAJE_RE_CLIENTE"), alpha("TIPO_RE", 1), alpha("RE_GARANTIA", 1),
           number("PORCENTAJE_RE_GARANTIA"), date("F_ENTRADA"), date("F_ENTREGA"), memo("NOTAS"),
           currency("T_MANO_OBRA"), shortInt("PROCESO"), logical("ACCESORIO1"), alpha("HORAS_REALES", 5),
           alpha("MODELO", 18), alpha("COLUMNA_VIEJA", 10)},
          {{7, QString("Peña Ñandú"), QString("G"), 21.0, 5.2, QString("R"), QString("N"), 1.75, QDate(2009, 5, 4),
            QVariant(), QString("No enciende; probado con otra fuente de alimentación"), 35.125, 4, true, QString("3"),
            QVariant(), QString("x")},
           {8, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
            QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QString("dos"), QVariant(), QVariant()}});
    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    // Among these columns a null becomes empty text, 0 or FALSE according to the target, and only
    // the dates stay null. HORAS_REALES is text in the source and a number in the target: "3"
    // gives 3 and "dos" gives 0.
    EXPECT_EQ(filas("SELECT NUMERO, NOMBRE, TIPO_IVA, IVA, RE, TIPO_RE, TIPO_RE_GARANTIA, RE_GARANTIA, "
                    "F_ENTRADA, F_ENTREGA, NOTAS, T_MANO_OBRA, PROCESO, ACCESORIO1, HORAS_REALES, MODELO "
                    "FROM REPARACIONES ORDER BY NUMERO"),
              lineas({"7|Peña Ñandú|G|21.00|5.20|R|N|1.75|2009-05-04|<null>|No enciende; probado con otra fuente "
                      "de alimentación|35.1250|4|TRUE|3|",
                      "8|||0.00|0.00|||0.00|<null>|<null>||0.0000|0|FALSE|0|"}));
    // Neither the "dos" that became 0 nor COLUMNA_VIEJA, which is not among the columns read back,
    // may leave a line in the log.
    EXPECT_TRUE(lineasCon("FOR ").isEmpty()) << log_.join("\n").toStdString();
    EXPECT_TRUE(lineasCon("POST").isEmpty()) << log_.join("\n").toStdString();
}

TEST_F(Conversion, BlobsTextAndBinaryArriveWhole) {
    const QByteArray logo = [] {
        // The bytes are i * 13 cut to eight bits: 0, 13, 26 and so on. As 13 is odd, a run of 256
        // of them holds every byte value, so a copy that stops at a zero or treats the image as
        // text can't pass.
        QByteArray b(9000, '\0');
        for (int i = 0; i < b.size(); ++i) b[i] = char(i * 13);
        return b;
    }();
    // 52 characters forty times, 2080 in all, with a blank at the end that has to survive too.
    const QString notas = QString("Cliente de toda la vida; llamar antes de las 14:00. ").repeated(40);
    tabla("Marcas", {alpha("MARCA", 15), alpha("EMPRESA_GARANTIA", 50), graphic("LOGO_MARCA")},
          {{QString("SONIDO"), QString("Garantías Ñ"), logo}, {QString("VACÍA"), QVariant(), QVariant()}});
    tabla("Clientes", {alpha("NOMBRE", 50), memo("NOTAS"), date("F_ALTA")},
          {{QString("Ana Muñoz"), notas, QDate(2001, 1, 31)}});
    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    db::Query q(conn(), "SELECT LOGO_MARCA FROM MARCAS ORDER BY MARCA");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asBytes(), logo);
    ASSERT_TRUE(q.next());
    // A null image stays null, unlike a null text, which turns into an empty one.
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_EQ(filas("SELECT NOMBRE, NOTAS, F_ALTA FROM CLIENTES"), lineas({"Ana Muñoz|" + notas + "|2001-01-31"}));
}

TEST_F(Conversion, CurrentTablesFollowTheirHistoryTwinsWithoutRepeatedRepairs) {
    // Repair 2 is in both tables. The history has it as an integer and the current table as the
    // text "2", so the review has to match them across types.
    tabla("HistoricoReparaciones", {longInt("NUMERO"), alpha("NOMBRE", 50)},
          {{1, QString("histórico 1")}, {2, QString("histórico 2")}});
    tabla("Reparaciones", {alpha("NUMERO", 8), alpha("NOMBRE", 50)},
          {{QString("2"), QString("actual repetida")}, {QString("3"), QString("actual 3")}});
    tabla("HistoricoLineasReparacion", {autoInc("ID"), longInt("NUMERO"), alpha("CODIGO_RECAMBIO", 18)},
          {{QVariant(), 1, QString("H1")}, {QVariant(), 2, QString("H2")}});
    tabla("LineasReparacion", {autoInc("ID"), longInt("NUMERO"), alpha("CODIGO_RECAMBIO", 18)},
          {{QVariant(), 2, QString("REPETIDA")}, {QVariant(), 3, QString("A3")}});
    const QByteArray antes = huella();

    DB_ASSERT_NO_THROW(conv_->Importa(true, false));
    // The review drops the current repair 2 together with its line REPETIDA, so the history
    // version wins.
    EXPECT_EQ(filas("SELECT NUMERO, NOMBRE FROM REPARACIONES ORDER BY NUMERO"),
              lineas({"1|histórico 1", "2|histórico 2", "3|actual 3"}));
    // History lines keep their old identifiers; current lines take new ones above them.
    EXPECT_EQ(filas("SELECT ID, NUMERO, CODIGO_RECAMBIO FROM LINEAS_REPARACION ORDER BY ID"),
              lineas({"1|1|H1", "2|2|H2", "3|3|A3"}));
    EXPECT_EQ(lineasCon("Históricos revisados").size(), 1);
    EXPECT_TRUE(lineasCon("POST").isEmpty()) << log_.join("\n").toStdString();
    // Repeated rows are passed over while copying; the review may not delete them from the Paradox
    // files.
    EXPECT_EQ(huella(), antes) << "the old tables were changed";

    // Without the review the repeated repair collides and is logged.
    log_.clear();
    // A second Conversor over the same folder and database. Its lines go to the same log_, which
    // is why that was cleared.
    Conversor otro(conn());
    QObject::connect(&otro, &Conversor::linea, [this](const QString& l) { log_ << l; });
    otro.AbreParadox(carpeta_);
    otro.RellenaLista();
    DB_ASSERT_NO_THROW(otro.Importa(false, false));
    EXPECT_EQ(lineasCon("POST: Reparaciones-(1/").size(), 1) << log_.join("\n").toStdString();
    // H1, H2, REPETIDA and A3: without the review the line of the refused repair is copied as
    // well. The three rows of the first run are gone, or the count would be 7.
    EXPECT_EQ(entero("SELECT COUNT(*) FROM LINEAS_REPARACION"), 4);
}

TEST_F(Conversion, GeneratorsEndAboveTheLargestIdentifierCopied) {
    // The largest identifier comes first, so a generator set from the last row of the source would
    // stop at 12.
    tabla("Accesos", {longInt("ID"), alpha("USUARIO", 18), alpha("OPCION", 100)},
          {{50, QString("ana"), QString("Borrar")}, {12, QString("luis"), QString("Borrar")}});
    tabla("HistoricoLineasFacturas", {longInt("ID"), alpha("SERIE_FACTURA", 2), longInt("FACTURA")},
          {{1000, QString("00"), 1}, {999, QString("00"), 1}});
    tabla("LineasFacturas", {autoInc("ID"), alpha("SERIE_FACTURA", 2), longInt("FACTURA")},
          {{QVariant(), QString("00"), 2}, {QVariant(), QString("00"), 2}});
    tabla("Incidencias", {longInt("ID"), timestamp("FECHA"), alpha("USUARIO", 31), alpha("INCIDENCIA", 50)},
          {{500, QDateTime(QDate(2010, 2, 3), QTime(8, 0)), QString("ana"), QString("borrado")}});
    DB_ASSERT_NO_THROW(conv_->Importa(false, false));

    // Both current lines are numbered on from 1000, the largest history identifier, although 999
    // comes last in the source.
    EXPECT_EQ(filas("SELECT ID, FACTURA FROM LINEAS_FACTURAS ORDER BY ID"),
              lineas({"999|1", "1000|1", "1001|2", "1002|2"}))
        << log_.join("\n").toStdString();
    struct Caso {
        const char* generador;
        const char* tabla;
    };
    for (const Caso& c : {Caso{"ACCESOS_ID_GEN", "ACCESOS"}, Caso{"LINEAS_FACTURAS_ID_GEN", "LINEAS_FACTURAS"},
                          Caso{"INCIDENCIAS_ID_GEN", "INCIDENCIAS"}}) {
        SCOPED_TRACE(c.generador);
        const qint64 maximo = entero(QString("SELECT MAX(ID) FROM %1").arg(c.tabla));
        // A step of 0 reads the generator without moving it, so the insert below still gets the
        // very next value.
        EXPECT_GE(entero(QString("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(c.generador)), maximo);
    }
    // A row added afterwards by its trigger takes a free identifier.
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "INSERT INTO ACCESOS (USUARIO, OPCION) VALUES ('eva', 'Borrar')"));
    // The largest identifier copied is 50, and the generator goes on from there.
    EXPECT_EQ(entero("SELECT ID FROM ACCESOS WHERE USUARIO = 'eva'"), 51);
}

TEST_F(Conversion, StopInTheMiddleOfATableCommitsItAndCopiesNothingElse) {
    tabla("Marcas", {alpha("MARCA", 15)},
          {{QString("A")}, {QString("B")}, {QString("C")}, {QString("D")}, {QString("E")}});
    tabla("Modelos", {alpha("MARCA", 15), alpha("TIPO", 15), alpha("MODELO", 18)},
          {{QString("A"), QString("TV"), QString("X1")}});
    tabla("Condicion", {alpha("OBJETO", 30), alpha("CODIGO", 3)}, {{QString("o"), QString("1")}});
    // TAG 10 on ORDEN 99 is a state the renumbering changes to 99, as ProcessRenumberingRunsOnce
    // shows, so it tells whether that step ran.
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "UPDATE PROCESOS SET TAG = 10 WHERE ORDEN = 99"));
    QString actual;
    int pasados = 0;
    QObject::connect(conv_.get(), &Conversor::tablaEnProceso, [&](const QString& t) { actual = t; });
    // The stop comes from inside the copy, on the second record of Marcas; records of other tables
    // don't count.
    QObject::connect(conv_.get(), &Conversor::registroPasado, [&] {
        if (actual == "Marcas" && ++pasados == 2) conv_->Detener();
    });

    DB_ASSERT_NO_THROW(conv_->Importa(true, true));
    // The record being passed when the stop arrives is kept: A and B are committed, while C, D and
    // E do not reach the target.
    EXPECT_EQ(filas("SELECT MARCA FROM MARCAS ORDER BY MARCA"), lineas({"A", "B"}));
    EXPECT_EQ(entero("SELECT COUNT(*) FROM MODELOS"), 0);
    EXPECT_EQ(entero("SELECT TAG FROM PROCESOS WHERE ORDEN = 99"), 10) << "the process tags were renumbered";
    EXPECT_EQ(entero("SELECT COUNT(*) FROM CONDICION"), 0) << "the IRIS tables were copied";
    // A stop must still go through the closing steps, with the triggers back on and no transaction
    // left open.
    EXPECT_TRUE(triggersActivos());
    // A table cut short still counts as Copiada, while one that was not reached keeps its mark.
    EXPECT_EQ(conv_->lista()[size_t(fila("Marcas"))].estado, Conversor::Copiada);
    EXPECT_EQ(conv_->lista()[size_t(fila("Modelos"))].estado, Conversor::Marcada);
    EXPECT_FALSE(conv_->trMain().isActive());
}

// The old rows of a table are deleted before the new ones are copied, so a trigger that refuses
// the delete makes the whole table fail. The exception has to exist before the trigger that names
// it can be created.
TEST_F(Conversion, AFailingTableIsRolledBackAndTheImportGoesOn) {
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "INSERT INTO MARCAS (MARCA) VALUES ('VIEJA')"));
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "CREATE EXCEPTION NO_BORRAR 'No se borran marcas'"));
    DB_ASSERT_NO_THROW(db::Query::exec(conn(),
                                       "CREATE TRIGGER NO_BORRAR_MARCAS FOR MARCAS BEFORE DELETE AS "
                                       "BEGIN EXCEPTION NO_BORRAR; END"));
    tabla("Marcas", {alpha("MARCA", 15)}, {{QString("NUEVA")}});
    tabla("Modelos", {alpha("MARCA", 15), alpha("TIPO", 15), alpha("MODELO", 18)},
          {{QString("A"), QString("TV"), QString("X1")}});

    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    // VIEJA alone: once the delete has been refused, nothing of the new content may be left
    // behind.
    EXPECT_EQ(filas("SELECT MARCA FROM MARCAS"), lineas({"VIEJA"}));
    EXPECT_EQ(lineasCon("Marcas: no se copia la tabla, se deshace lo copiado").size(), 1)
        << log_.join("\n").toStdString();
    // The table keeps its mark, so a later import tries it again.
    EXPECT_EQ(conv_->lista()[size_t(fila("Marcas"))].estado, Conversor::Marcada);
    EXPECT_EQ(entero("SELECT COUNT(*) FROM MODELOS"), 1);
    EXPECT_TRUE(triggersActivos());
}

TEST_F(Conversion, TriggersAreActiveAgainWhenTheImportFails) {
    // This update has to come before the trigger below, which would refuse it. It leaves the
    // renumbering with work to do, and that step then fails.
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "UPDATE PROCESOS SET TAG = 10 WHERE ORDEN = 99"));
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "CREATE EXCEPTION PROCESOS_FIJOS 'Procesos fijos'"));
    DB_ASSERT_NO_THROW(db::Query::exec(conn(),
                                       "CREATE TRIGGER PROCESOS_FIJOS FOR PROCESOS BEFORE UPDATE AS "
                                       "BEGIN EXCEPTION PROCESOS_FIJOS; END"));
    // The triggers are off before Importa starts, so finding them on afterwards is its doing.
    conv_->ActivaTriggers(false);
    // The count covers the whole database and gives 6, so PROCESOS_FIJOS is not among those
    // switched off and can still raise its exception.
    EXPECT_EQ(entero("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1"), 6);
    // A table that fails is only logged, but an error in the renumbering reaches the caller.
    EXPECT_THROW(conv_->Importa(false, false), db::Error);
    EXPECT_TRUE(triggersActivos());
}

TEST_F(Conversion, MissingEmptyAndUnreadableTablesAreLoggedAndLeaveTheirTargets) {
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "INSERT INTO MARCAS (MARCA) VALUES ('QUEDA')"));
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "INSERT INTO ORIGENES (ORIGEN) VALUES ('QUEDA')"));
    // Three sources that can't be copied: a table without records, a file of 300 equal bytes that
    // is no Paradox table, and Agencias, which has no file at all. The first two have a row
    // waiting in the target, which must not be deleted.
    tabla("Marcas", {alpha("MARCA", 15)}, {});
    QFile basura(carpeta_ + "/Origenes.db");
    basura.open(QIODevice::WriteOnly);
    basura.write(QByteArray(300, '\x7f'));
    basura.close();

    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    EXPECT_EQ(filas("SELECT MARCA FROM MARCAS"), lineas({"QUEDA"}));
    EXPECT_EQ(filas("SELECT ORIGEN FROM ORIGENES"), lineas({"QUEDA"}));
    EXPECT_EQ(lineasCon("Marcas: no tiene registros; no se copia").size(), 1);
    EXPECT_EQ(lineasCon("Agencias: no está en la carpeta Paradox; no se copia").size(), 1);
    // The reason in the middle of this line is left open; only its start and end are fixed. The
    // size is asserted because first() needs a list that is not empty.
    const QStringList origenes = lineasCon("Origenes: No se puede leer la tabla Paradox");
    ASSERT_EQ(origenes.size(), 1);
    EXPECT_TRUE(origenes.first().endsWith("; no se copia"));
}

TEST_F(Conversion, AnUnmarkedRowIsSkippedAndCountsAsMarkedAfterwards) {
    tabla("Marcas", {alpha("MARCA", 15)}, {{QString("A")}});
    const int m = fila("Marcas");
    // fila gives -1 for a table that is not listed, and the index is cast to size_t below.
    ASSERT_GE(m, 0);
    conv_->PulsaFila(m);
    EXPECT_EQ(conv_->lista()[size_t(m)].estado, Conversor::NoMarcada);
    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    EXPECT_EQ(entero("SELECT COUNT(*) FROM MARCAS"), 0);
    // The skip holds for one import: the row becomes Omitida, which the next import treats as
    // marked and copies.
    EXPECT_EQ(conv_->lista()[size_t(m)].estado, Conversor::Omitida);

    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    EXPECT_EQ(entero("SELECT COUNT(*) FROM MARCAS"), 1);
    EXPECT_EQ(conv_->lista()[size_t(m)].estado, Conversor::Copiada);

    // A click unmarks any marked state; the label's double click swaps marked and not marked.
    conv_->PulsaFila(m);
    EXPECT_EQ(conv_->lista()[size_t(m)].estado, Conversor::NoMarcada);
    conv_->PulsaFila(m);
    EXPECT_EQ(conv_->lista()[size_t(m)].estado, Conversor::Marcada);
    // A row number of -1 must change nothing, so the swap below still starts from Marcada.
    conv_->PulsaFila(-1);
    conv_->InvierteMarcas();
    EXPECT_EQ(conv_->lista()[size_t(m)].estado, Conversor::NoMarcada);
    EXPECT_EQ(conv_->lista()[0].estado, Conversor::NoMarcada);
    conv_->InvierteMarcas();
    EXPECT_EQ(conv_->lista()[0].estado, Conversor::Marcada);
}

TEST_F(Conversion, ATableWithoutListRowIsReported) {
    // The history twin is listed only when the current table is there.
    tabla("HistoricoReparacionesDocumentos", {longInt("ID"), longInt("NUMERO"), alpha("DOCUMENTO", 100)},
          {{1, 5, QString("a.pdf")}});
    // The expected message has to be queued before Importa raises it. The import reports the
    // table, leaves its record uncopied and does not throw.
    mensajes_.expect(ui::MessageKind::Error, "Error: HistoricoReparacionesDocumentos", ui::Result::Ok);
    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    EXPECT_EQ(entero("SELECT COUNT(*) FROM REPARACIONES_DOC"), 0);
}

TEST_F(Conversion, IrisTablesTakeTheObjetoTextAndTheSubfolders) {
    // OBJETO comes first here, and its "viejo" is replaced by STANDARD, the text used for the main
    // folder.
    tabla("Condicion", {alpha("OBJETO", 30), alpha("CODIGO", 3), alpha("DESCRIPCION", 100)},
          {{QString("viejo"), QString("1"), QString("Intermitente")}});
    tabla("Defecto", {alpha("CODIGO", 3), alpha("DESCRIPCION", 100), alpha("OBJETO", 30)},
          {{QString("A1"), QString("Fuente"), QString("PROPIO")}});
    // In a subfolder of IRIS the folder's own name becomes the OBJETO of records that have no such
    // column.
    tabla("CONDICION", {alpha("CODIGO", 3), alpha("DESCRIPCION", 100)}, {{QString("2"), QString("Siempre")}},
          carpeta_ + "/IRIS/PHILIPS");
    // This folder has a Defecto but no CONDICION, so B2 must not appear in the target.
    tabla("Defecto", {alpha("CODIGO", 3), alpha("DESCRIPCION", 100)}, {{QString("B2"), QString("Placa")}},
          carpeta_ + "/IRIS/VACIA");

    DB_ASSERT_NO_THROW(conv_->Importa(false, true));
    EXPECT_EQ(filas("SELECT OBJETO, CODIGO, DESCRIPCION FROM CONDICION ORDER BY OBJETO"),
              lineas({"PHILIPS|2|Siempre", "STANDARD|1|Intermitente"}));
    // OBJETO as the source's last column keeps its value; a subfolder without CONDICION is passed over.
    EXPECT_EQ(filas("SELECT OBJETO, CODIGO FROM DEFECTO"), lineas({"PROPIO|A1"}));
    // The Conversor is left on the last subfolder visited, even one it passed over, and not on
    // carpeta_.
    EXPECT_TRUE(conv_->carpetaParadox().endsWith("IRIS/VACIA")) << conv_->carpetaParadox().toStdString();
    EXPECT_EQ(conv_->objeto, "VACIA");
}

TEST_F(Conversion, PasswordsSeriesAndRenamedKeys) {
    // One user has a password and the other none: the first must end up hashed, the second empty
    // and not as the hash of an empty text.
    tabla("Usuarios", {alpha("USUARIO", 18), alpha("PASSWORD", 20), logical("MODIFICARFACTURAS")},
          {{QString("ana"), QString("s3creta"), true}, {QString("luis"), QVariant(), false}});
    tabla("LineasAlbaranesAlmacenSerie",
          {longInt("NUMERO"), alpha("CODIGO_RECAMBIO", 18), longInt("FACTURA"), alpha("SERIE", 30)},
          {{4, QString("R-1"), 0, QString("SN123")}});
    tabla("TiposDeIVA", {alpha("TIPO_IVA", 1), alpha("DESCRIPCION", 20), number("IVA")},
          {{QString("G"), QString("General"), 21.0}});
    tabla("Familias", {alpha("FAMILIA", 20)}, {{QString("Mandos")}});
    DB_ASSERT_NO_THROW(conv_->Importa(false, false));

    const QString hash = db::Query::scalar(conn(), "SELECT CONTRASENYA FROM USUARIOS WHERE USUARIO = 'ana'").asString();
    // The stored text is checked for its form and then with a right and a wrong password, not
    // against a fixed hash.
    EXPECT_TRUE(EsHashContrasenya(hash)) << hash.toStdString();
    EXPECT_TRUE(ContrasenyaCoincide(hash, "s3creta"));
    EXPECT_FALSE(ContrasenyaCoincide(hash, "otra"));
    EXPECT_EQ(filas("SELECT CONTRASENYA, MODIFICARFACTURAS FROM USUARIOS WHERE USUARIO = 'luis'"), lineas({"|FALSE"}));
    // SERIE moves to NSERIE, and SERIE_FACTURA, which the source lacks, ends up as 00.
    EXPECT_EQ(filas("SELECT NUMERO, CODIGO_RECAMBIO, SERIE_FACTURA, FACTURA, NSERIE FROM LINEAS_ALBARANES_ALM_SER"),
              lineas({"4|R-1|00|0|SN123"}));
    EXPECT_EQ(filas("SELECT TIPO, IVA FROM TIPOS_DE_IVA"), lineas({"G|21.00"}));
    // The target column really is called FAMILA; the source's FAMILIA is mapped to it.
    EXPECT_EQ(filas("SELECT FAMILA FROM FAMILIAS"), lineas({"Mandos"}));
}

TEST_F(Conversion, ValuesATargetCannotHoldAreLoggedRecordByRecord) {
    // F_ALTA is text here, so that it can hold something that is no date. The first record fails
    // on that, the second on a name too long for the target, and the third is good.
    tabla("Clientes", {alpha("NOMBRE", 60), alpha("F_ALTA", 10)},
          {{QString("Fecha mala"), QString("ayer")},
           {QString("Nombre demasiado largo para la columna de cincuenta caracteres!!"), QString("01/02/2003")},
           {QString("Bien"), QString("01/02/2003")}});
    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    // The day comes before the month: 01/02/2003 is the first of February. One bad value costs its
    // whole record, but not the records after it.
    EXPECT_EQ(filas("SELECT NOMBRE, F_ALTA FROM CLIENTES"), lineas({"Bien|2003-02-01"}));
    EXPECT_EQ(lineasCon("FOR Clientes-(1/").size(), 1) << log_.join("\n").toStdString();
    // value(0) gives an empty text when the list is empty, so a missing line fails the check
    // without ending the run.
    EXPECT_TRUE(lineasCon("FOR Clientes-(1/").value(0).contains("(F_ALTA/F_ALTA) -\"ayer\" no es una fecha"));
    EXPECT_EQ(lineasCon("POST: Clientes-(1/").size(), 1) << log_.join("\n").toStdString();
}

TEST_F(Conversion, ProcessRenumberingRunsOnce) {
    // The renumbering turns TAG 5 into 6, 8 into 9 and 9 into 5, and gives ORDEN 99 the tag 99 in
    // place of 10; TAG 1 stays.
    tabla("Procesos", {shortInt("ORDEN"), shortInt("TAG"), alpha("DESCRIPCION", 30)},
          {{1, 1, QString("Resguardo")},
           {5, 5, QString("Material")},
           {9, 9, QString("Domicilio")},
           {8, 8, QString("Entregado")},
           {99, 10, QString("Archivo")}});
    DB_ASSERT_NO_THROW(conv_->Importa(false, false));
    EXPECT_EQ(filas("SELECT ORDEN, TAG FROM PROCESOS ORDER BY ORDEN"), lineas({"1|1", "5|6", "8|9", "9|5", "99|99"}));
    // A value the renumbering would not produce: if the second call did its work again, 42 would
    // be overwritten.
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "UPDATE PROCESOS SET TAG = 42 WHERE ORDEN = 5"));
    DB_ASSERT_NO_THROW(conv_->ArreglaProcesos());
    EXPECT_EQ(entero("SELECT TAG FROM PROCESOS WHERE ORDEN = 5"), 42);
}

TEST_F(Conversion, IrisCasioRepairAndStateTags) {
    DB_ASSERT_NO_THROW(db::Query::exec(conn(),
                                       "INSERT INTO LINEAS_REPARACION (ID, NUMERO, CODIGO_RECAMBIO) "
                                       "VALUES (1, 10, 'P1')"));
    DB_ASSERT_NO_THROW(db::Query::exec(conn(),
                                       "INSERT INTO LINEAS_REPARACION (ID, NUMERO, CODIGO_RECAMBIO) "
                                       "VALUES (2, 20, 'P2')"));
    // The sources have no ID, so a line can be found only by NUMERO and CODIGO_RECAMBIO: 10 with
    // P1 leads to row 1, 20 with P2 to row 2. The second comes from the history table, so both
    // tables have to be read.
    tabla("LineasReparacion", {longInt("NUMERO"), alpha("CODIGO_RECAMBIO", 18), alpha("IRIS_DEFECTO", 3)},
          {{10, QString("P1"), QString("D01")}});
    tabla("HistoricoLineasReparacion", {longInt("NUMERO"), alpha("CODIGO_RECAMBIO", 18), alpha("IRIS_DEFECTO", 3)},
          {{20, QString("P2"), QString("D02")}});
    DB_ASSERT_NO_THROW(conv_->ArregloIRISCasio());
    EXPECT_EQ(filas("SELECT ID, IRIS_DEFECTO FROM LINEAS_REPARACION ORDER BY ID"), lineas({"1|D01", "2|D02"}));

    // After a stop it updates nothing, and still ends its transaction.
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "UPDATE LINEAS_REPARACION SET IRIS_DEFECTO = NULL"));
    // The stop stays in force for the call that follows, which does not clear it.
    conv_->Detener();
    DB_ASSERT_NO_THROW(conv_->ArregloIRISCasio());
    EXPECT_EQ(entero("SELECT COUNT(*) FROM LINEAS_REPARACION WHERE IRIS_DEFECTO IS NOT NULL"), 0);
    EXPECT_FALSE(conv_->trMain().isActive());

    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "INSERT INTO ESTADOS (ORDEN, TAG) VALUES (3, 7)"));
    // This step is not held back by the stop above. It sets TAG to the ORDEN of its row, so 7
    // becomes 3.
    DB_ASSERT_NO_THROW(conv_->ArreglaEstados());
    EXPECT_EQ(entero("SELECT TAG FROM ESTADOS WHERE ORDEN = 3"), 3);
}

// The converted rows read back by Firebird's own tool.
TEST_F(Conversion, ConvertedRowsReadBackWithIsql) {
    // Bar Pepe has a null city and a null date, which the target keeps differently: the city as
    // empty text, the date as null.
    tabla("Clientes", {alpha("NOMBRE", 50), alpha("CIUDAD", 50), date("F_ALTA"), number("DESCUENTO")},
          {{QString("Ana Muñoz"), QString("Cádiz"), QDate(2001, 1, 31), 5.5},
           {QString("Bar Pepe"), QVariant(), QVariant(), 0.0}});
    tabla("HistoricoReparaciones", {longInt("NUMERO"), alpha("NOMBRE", 50), currency("T_MATERIALES")},
          {{100, QString("Ana Muñoz"), 12.5}});
    tabla("Reparaciones", {longInt("NUMERO"), alpha("NOMBRE", 50), currency("T_MATERIALES")},
          {{101, QString("Bar Pepe"), 0.0}});
    DB_ASSERT_NO_THROW(conv_->Importa(true, true));
    // isql opens the same database from another process, so the test's own connection is closed
    // first; filas and entero can't be used after this.
    conn().close();

    const db::ConnectionParams p = params();
    QProcess isql;
    // The character set has to match the fromUtf8 below, or the accented names would come back
    // wrong.
    QStringList args = {"-q", "-ch", "UTF8", "-user", p.user};
    if (!p.password.isEmpty()) args << "-password" << p.password;
    args << p.connectionString();
    isql.start("isql-fb", args);
    ASSERT_TRUE(isql.waitForStarted());
    // COALESCE puts a dash for a null only, so CIUDAD with nothing after it means empty text and
    // F_ALTA with a dash means null.
    isql.write(
        "SET LIST ON;\n"
        "SELECT NOMBRE, COALESCE(CIUDAD, '-') AS CIUDAD, COALESCE(CAST(F_ALTA AS VARCHAR(10)), '-') AS F_ALTA, "
        "DESCUENTO FROM CLIENTES ORDER BY NOMBRE;\n"
        "SELECT NUMERO, NOMBRE, T_MATERIALES FROM REPARACIONES ORDER BY NUMERO;\n");
    // isql reads statements until its input ends; without this it would go on waiting and the call
    // below would run out its 60 seconds.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    QStringList salida;
    // SET LIST pads the names to line up the values. simplified() leaves one blank between words
    // and none after an empty value, so the text can be compared exactly.
    for (const QString& l : QString::fromUtf8(isql.readAllStandardOutput()).split('\n'))
        if (!l.trimmed().isEmpty()) salida << l.simplified();
    EXPECT_EQ(salida.join("\n").toStdString(),
              lineas({"NOMBRE Ana Muñoz", "CIUDAD Cádiz", "F_ALTA 2001-01-31", "DESCUENTO 5.50", "NOMBRE Bar Pepe",
                      "CIUDAD", "F_ALTA -", "DESCUENTO 0.00", "NUMERO 100", "NOMBRE Ana Muñoz", "T_MATERIALES 12.5000",
                      "NUMERO 101", "NOMBRE Bar Pepe", "T_MATERIALES 0.0000"}))
        << QString::fromUtf8(isql.readAllStandardError()).toStdString();
}

}  // namespace
