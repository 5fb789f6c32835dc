// Stored changes: keys the database fills, only the changed columns, the
// transaction each post commits on; fields and their values.

#include "dataset_fixture.h"

#include "platform/db/query.h"
#include "platform/db/statement_count.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"

#include <functional>
#include <optional>
#include <utility>

namespace {

using db::DatasetEvent;
using db::DatasetState;
using db::FieldType;

class DatasetWritesTest : public test::DatasetTest {};

TEST_F(DatasetWritesTest, KeysFilledByTheDatabaseComeBack) {
    struct Case {
        const char* table;
        std::function<void(db::TableDataset&)> declare;
        std::function<void(db::TableDataset&)> fill;
        const char* stored;  // the key as the database has it
    };
    const Case cases[] = {
        {"LINEAS", [](auto& ds) { ds.addField("ID", FieldType::Integer).setGenerator("LINEAS_ID_GEN"); },
         [](auto& ds) { ds["CABECERA"].setAsInt(1); }, "SELECT MAX(ID) FROM LINEAS"},
        {"NOTAS", nullptr, [](auto& ds) { ds["TEXTO"].setAsString("nota"); }, "SELECT MAX(ID) FROM NOTAS"},
        {"INCIDENCIAS", nullptr,
         [](auto& ds) {
             ds["ID"].setRequired(false);  // the trigger fills it
             ds["FECHA"].setAsDateTime(QDateTime::currentDateTime());
         },
         "SELECT MAX(ID) FROM INCIDENCIAS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        db::TableDataset ds(&conn(), c.table);
        if (c.declare) c.declare(ds);
        DB_ASSERT_NO_THROW(ds.open());
        for (int round = 0; round < 2; ++round) {
            ds.append();
            c.fill(ds);
            DB_ASSERT_NO_THROW(ds.post());
            EXPECT_FALSE(ds["ID"].isNull());
            EXPECT_EQ(ds["ID"].asInt(), scalar(c.stored).asInt());
        }
    }
    // What a trigger sets comes back with the key.
    db::TableDataset inc(&conn(), "INCIDENCIAS");
    inc.open();
    inc.last();
    EXPECT_EQ(inc["CREADA"].asDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
}

TEST_F(DatasetWritesTest, AnUpdateWritesOnlyTheChangedColumns) {
    conn().execute("INSERT INTO CABECERAS (NUMERO, NOMBRE, BRUTO, LINEAS) VALUES (1, 'UNO', 10, 0)");
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.open();
    auto other = newConnection();
    // Another workstation moves the running totals meanwhile, by hand and
    // through the lines' trigger.
    other->execute("UPDATE CABECERAS SET BRUTO = BRUTO + 5 WHERE NUMERO = 1");
    other->execute("INSERT INTO LINEAS (ID, CABECERA) VALUES (NEXT VALUE FOR LINEAS_ID_GEN, 1)");
    ds.edit();
    ds["NOMBRE"].setAsString("NUEVO");
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(scalar("SELECT BRUTO FROM CABECERAS WHERE NUMERO = 1").asDecimal(4), (db::Decimal{150000, 4}));
    EXPECT_EQ(scalar("SELECT LINEAS FROM CABECERAS WHERE NUMERO = 1").asInt(), 1);
    // The post brought back what the trigger keeps.
    EXPECT_EQ(ds["LINEAS"].asInt(), 1);

    // A post that changed nothing writes nothing.
    other->execute("UPDATE CABECERAS SET NOMBRE = 'OTRO' WHERE NUMERO = 1");
    ds.edit();
    ds["NOMBRE"].setAsString("NUEVO");  // the value it already had
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS WHERE NUMERO = 1").asString(), "OTRO");
}

// Edits in turn on other rows and other sets of columns: each writes its
// own columns of its own row, whatever the edit before wrote.
TEST_F(DatasetWritesTest, EditsOfOtherColumnsInTurnWriteEachTheirOwn) {
    conn().execute("INSERT INTO CABECERAS (NUMERO, NOMBRE, BRUTO, LINEAS) VALUES (1, 'UNO', 10, 0)");
    conn().execute("INSERT INTO CABECERAS (NUMERO, NOMBRE, BRUTO, LINEAS) VALUES (2, 'DOS', 20, 0)");
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.open();
    auto other = newConnection();
    struct Case {
        int numero;
        const char* nombre;  // null: left as it is
        int lineas;          // -1: left as it is
        const char* stored;  // NOMBRE, LINEAS as stored afterwards
    };
    const Case cases[] = {
        {1, "NUEVO", -1, "NUEVO 7"}, {2, nullptr, 3, "OTRO 3"},   {1, nullptr, 4, "NUEVO 4"},
        {2, nullptr, 5, "OTRO 5"},   {1, "UNO-3", -1, "UNO-3 4"}, {1, "UNO-4", 8, "UNO-4 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Another workstation changes the columns this edit leaves.
        other->execute(
            "UPDATE CABECERAS SET NOMBRE = IIF(:NOMBRE = 1, NOMBRE, 'OTRO'), LINEAS = IIF(:LINEAS = 1, LINEAS, 7) "
            "WHERE NUMERO = :N AND NOMBRE IN ('UNO', 'DOS')",
            {{"N", c.numero}, {"NOMBRE", c.nombre ? 1 : 0}, {"LINEAS", c.lineas >= 0 ? 1 : 0}});
        ASSERT_TRUE(ds.locate("NUMERO", {c.numero}));
        ds.edit();
        if (c.nombre) ds["NOMBRE"].setAsString(c.nombre);
        if (c.lineas >= 0) ds["LINEAS"].setAsInt(c.lineas);
        DB_ASSERT_NO_THROW(ds.post());
        const db::Value n = scalar(QString("SELECT NOMBRE FROM CABECERAS WHERE NUMERO = %1").arg(c.numero));
        const QString stored =
            n.asString() + " " +
            scalar(QString("SELECT LINEAS FROM CABECERAS WHERE NUMERO = %1").arg(c.numero)).asString();
        EXPECT_EQ(stored, QString(c.stored));
    }
}

// New rows in turn with other sets of columns filled: each stores its own
// values, and a column it leaves empty gets its default back.
TEST_F(DatasetWritesTest, InsertsOfOtherColumnsInTurnWriteEachTheirOwn) {
    conn().execute(
        "CREATE TABLE TARIFAS (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), "
        "PRECIO NUMERIC(18,4) DEFAULT 1 NOT NULL)");
    db::TableDataset ds(&conn(), "TARIFAS");
    DB_ASSERT_NO_THROW(ds.open());
    struct Case {
        int codigo;
        const char* nombre;  // null: left empty
        double precio;       // 0: left empty
        const char* stored;  // NOMBRE|PRECIO as stored afterwards
    };
    const Case cases[] = {
        {1, "UNO", 0, "UNO|1"}, {2, nullptr, 5, "|5"},      {3, "TRES", 0, "TRES|1"},
        {4, nullptr, 0, "|1"},  {5, "CINCO", 2, "CINCO|2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ds.append();
        ds["CODIGO"].setAsInt(c.codigo);
        if (c.nombre) ds["NOMBRE"].setAsString(c.nombre);
        if (c.precio != 0) ds["PRECIO"].setAsMoney(c.precio);
        DB_ASSERT_NO_THROW(ds.post());
        const QString stored =
            scalar("SELECT COALESCE(NOMBRE, '') || '|' || CAST(PRECIO AS INTEGER) FROM TARIFAS WHERE CODIGO = :C",
                   {{"C", c.codigo}})
                .asString();
        EXPECT_EQ(stored, QString(c.stored));
        EXPECT_EQ(ds["PRECIO"].asDouble(), QString(c.stored).section('|', 1).toDouble()) << "read back with the post";
    }
}

// What the engine computes comes back with the post: a computed column, a
// default of a column left empty, what a BEFORE trigger sets.
TEST_F(DatasetWritesTest, WhatTheEngineComputesComesBackWithThePost) {
    conn().execute(
        "CREATE TABLE PRECIOS (ID INTEGER NOT NULL PRIMARY KEY, NETO NUMERIC(18,4), "
        "DOBLE COMPUTED BY (NETO * 2), ESTADO VARCHAR(10) DEFAULT 'NUEVO', NOTA VARCHAR(10))");
    conn().execute("CREATE TABLE ROTULOS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))");
    conn().execute("CREATE TRIGGER ROTULOS_BU FOR ROTULOS BEFORE UPDATE AS BEGIN NEW.NOMBRE = UPPER(NEW.NOMBRE); END");
    db::TableDataset precios(&conn(), "PRECIOS");
    DB_ASSERT_NO_THROW(precios.open());
    precios.append();
    precios["ID"].setAsInt(1);
    precios["NETO"].setAsMoney(db::Decimal{50000, 4});
    DB_ASSERT_NO_THROW(precios.post());
    EXPECT_EQ(precios["ESTADO"].asString(), "NUEVO");
    EXPECT_DOUBLE_EQ(precios["DOBLE"].asDouble(), 10);
    precios.edit();
    precios["NETO"].setAsMoney(db::Decimal{70000, 4});
    precios["NOTA"].setAsString("cambio");
    DB_ASSERT_NO_THROW(precios.post());
    EXPECT_DOUBLE_EQ(precios["DOBLE"].asDouble(), 14);
    EXPECT_EQ(precios["NOTA"].asString(), "cambio");
    EXPECT_EQ(scalar("SELECT NOTA FROM PRECIOS WHERE ID = 1").asString(), "cambio");

    conn().execute("INSERT INTO ROTULOS VALUES (1, 'nada')");
    db::TableDataset rotulos(&conn(), "ROTULOS");
    DB_ASSERT_NO_THROW(rotulos.open());
    rotulos.edit();
    rotulos["NOMBRE"].setAsString("philips");
    DB_ASSERT_NO_THROW(rotulos.post());
    EXPECT_EQ(rotulos["NOMBRE"].asString(), "PHILIPS");
}

// A row another workstation deleted under an edit is told when the edit is
// posted, whether the post reads back the whole row (a trigger), only what
// the engine computes, or nothing; the edit stays.
TEST_F(DatasetWritesTest, ARowDeletedUnderAnEditIsToldOnItsPost) {
    conn().execute("CREATE TABLE ROTULOS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))");
    conn().execute("CREATE TRIGGER ROTULOS_BU FOR ROTULOS BEFORE UPDATE AS BEGIN NEW.NOMBRE = UPPER(NEW.NOMBRE); END");
    conn().execute(
        "CREATE TABLE PRECIOS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), DOBLE COMPUTED BY (ID * 2))");
    conn().execute("CREATE TABLE SIMPLES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))");
    const auto otro = newConnection();
    for (const char* tabla : {"ROTULOS", "PRECIOS", "SIMPLES"}) {
        SCOPED_TRACE(tabla);
        conn().execute(QString("INSERT INTO %1 (ID, NOMBRE) VALUES (1, 'uno')").arg(tabla));
        conn().execute(QString("INSERT INTO %1 (ID, NOMBRE) VALUES (2, 'dos')").arg(tabla));
        db::TableDataset ds(&conn(), tabla);
        DB_ASSERT_NO_THROW(ds.open());
        for (int vez = 0; vez < 2; ++vez) {  // the second time on the statement kept
            ASSERT_TRUE(ds.locate("ID", {2 - vez}));
            ds.edit();
            ds["NOMBRE"].setAsString("cambio");
            otro->execute(QString("DELETE FROM %1 WHERE ID = :ID").arg(tabla), {{"ID", 2 - vez}});
            try {
                ds.post();
                ADD_FAILURE() << "posted a row that is gone";
            } catch (const db::Error& e) {
                EXPECT_EQ(e.message(), "El registro ya no existe: lo ha borrado o cambiado otro usuario");
            }
            EXPECT_EQ(ds.state(), DatasetState::Edit);
            ds.cancel();
        }
        // A row still there is posted as ever.
        conn().execute(QString("INSERT INTO %1 (ID, NOMBRE) VALUES (3, 'tres')").arg(tabla));
        ds.refresh();
        ASSERT_TRUE(ds.locate("ID", {3}));
        ds.edit();
        ds["NOMBRE"].setAsString("cambio");
        DB_ASSERT_NO_THROW(ds.post());
        EXPECT_EQ(scalar(QString("SELECT UPPER(NOMBRE) FROM %1 WHERE ID = 3").arg(tabla)).asString(), "CAMBIO");
    }
}

// A table whose inserts the engine fills in (a generator, a trigger) and
// one a caller's block writes beside them.
void creaAltas(db::Connection& c) {
    c.execute("CREATE TABLE ALTAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), NOTA BLOB SUB_TYPE 1)");
    c.execute("CREATE GENERATOR ALTAS_GEN");
    c.execute("CREATE TRIGGER ALTAS_BI FOR ALTAS BEFORE INSERT AS BEGIN NEW.NOMBRE = UPPER(NEW.NOMBRE); END");
    c.execute("CREATE TABLE MARCAS (N INTEGER)");
}

// The first row of a caller's block run with the values handed out and
// its own P_N.
db::Row primeraFila(db::Connection& c, const QString& sql, db::Params p, int n) {
    db::Query q(c, sql);
    q.setWritable(true);
    q.setParamRewriting(true);
    p.push_back({"P_N", n});
    q.setParams(p);
    q.executeForFirstRow();
    EXPECT_TRUE(q.next());
    db::Row fila = q.row();
    q.close();
    return fila;
}

// An update written only over the row as read or written, handed out to run
// in a block of the caller's beside its own statement: written with what
// the engine sets read back (a trigger) or nothing to read back;
// over a row another workstation changed it fails as when the dataset runs
// it, writing nothing, the edit kept.
TEST_F(DatasetWritesTest, AGuardedUpdateRunsInTheCallersBlock) {
    conn().execute("CREATE TABLE ROTULOS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), NOTA BLOB SUB_TYPE 1)");
    conn().execute("CREATE TRIGGER ROTULOS_BU FOR ROTULOS BEFORE UPDATE AS BEGIN NEW.NOMBRE = UPPER(NEW.NOMBRE); END");
    conn().execute("CREATE TABLE SIMPLES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), NOTA BLOB SUB_TYPE 1)");
    conn().execute("CREATE TABLE MARCAS (N INTEGER)");
    const auto otro = newConnection();
    for (const auto& [tabla, guardado] : {std::pair{"ROTULOS", "CAMBIO"}, std::pair{"SIMPLES", "cambio"}}) {
        SCOPED_TRACE(tabla);
        conn().execute("DELETE FROM MARCAS");
        conn().execute(QString("INSERT INTO %1 (ID, NOMBRE, NOTA) VALUES (1, 'uno', 'nota')").arg(tabla));
        db::TableDataset ds(&conn(), tabla);
        DB_ASSERT_NO_THROW(ds.open());
        ds.setUpdateIfUnchanged(true);
        int bloques = 0;
        ds.setGuardedUpdateRunner([&](const db::SqlDataset::GuardedUpdate& u) -> std::optional<db::Row> {
            ++bloques;
            // The block's own statement locks the row first, as an
            // invoice's instalments do.
            const QString sql = QString(
                                    "EXECUTE BLOCK (P_N INTEGER = :P_N, %1) RETURNS (%2FILAS INTEGER) AS "
                                    "DECLARE HAY INTEGER; %3BEGIN %4"
                                    "SELECT 1 FROM %5 WHERE ID = 1 WITH LOCK INTO :\"HAY\"; "
                                    "INSERT INTO MARCAS (N) VALUES (:\"P_N\"); %6FILAS = ROW_COUNT; SUSPEND; END")
                                    .arg(u.inputs, u.outputs.isEmpty() ? QString() : u.outputs + ", ", u.variables,
                                         u.before, tabla, u.statement);
            db::Row fila = primeraFila(conn(), sql, u.values, bloques);
            if (fila.back().asInt() == 0) return std::nullopt;
            fila.pop_back();
            return fila;
        });
        ds.edit();
        ds["NOMBRE"].setAsString("cambio");
        DB_ASSERT_NO_THROW(ds.post());
        EXPECT_EQ(bloques, 1);
        EXPECT_EQ(ds["NOMBRE"].asString(), guardado);
        EXPECT_EQ(ds["NOTA"].asString(), "nota");
        EXPECT_EQ(scalar(QString("SELECT NOMBRE FROM %1 WHERE ID = 1").arg(tabla)).asString(), guardado);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARCAS").asInt(), 1);
        // Over the row as it wrote it.
        ds.edit();
        ds["NOMBRE"].setAsString("cambio");
        ds["NOTA"].setAsString("nota nueva");
        DB_ASSERT_NO_THROW(ds.post());
        EXPECT_EQ(bloques, 2);
        EXPECT_EQ(scalar(QString("SELECT CAST(NOTA AS VARCHAR(20)) FROM %1 WHERE ID = 1").arg(tabla)).asString(),
                  "nota nueva");

        otro->execute(QString("UPDATE %1 SET NOTA = 'otra', NOMBRE = 'OTRO' WHERE ID = 1").arg(tabla));
        ds.edit();
        ds["NOMBRE"].setAsString("tercero");
        try {
            ds.post();
            ADD_FAILURE() << "wrote over a row changed elsewhere";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), "El registro ya no existe: lo ha borrado o cambiado otro usuario");
        }
        EXPECT_EQ(bloques, 3);
        EXPECT_EQ(ds.state(), DatasetState::Edit);
        EXPECT_EQ(scalar(QString("SELECT NOMBRE FROM %1 WHERE ID = 1").arg(tabla)).asString(), "OTRO");
        ds.cancel();
        // Without the runner the same update runs here.
        ds.setGuardedUpdateRunner({});
        ds.refresh();
        ds.edit();
        ds["NOMBRE"].setAsString("cuarto");
        DB_ASSERT_NO_THROW(ds.post());
        EXPECT_EQ(bloques, 3);
        EXPECT_EQ(scalar(QString("SELECT UPPER(NOMBRE) FROM %1 WHERE ID = 1").arg(tabla)).asString(), "CUARTO");
    }
}

// An insert handed out to run in a block of the caller's beside its own
// statement: the row stored with what the engine fills in read back (a
// generator, a trigger), a guarded update after it told by the version the
// block brought back; without the runner the insert runs here.
TEST_F(DatasetWritesTest, AnInsertRunsInTheCallersBlock) {
    creaAltas(conn());
    db::TableDataset ds(&conn(), "ALTAS");
    ds.addField("ID", FieldType::Integer).setGenerator("ALTAS_GEN");
    DB_ASSERT_NO_THROW(ds.open());
    ds.setUpdateIfUnchanged(true);
    int bloques = 0;
    ds.setInsertRunner([&](const db::SqlDataset::InsertPart& i) {
        ++bloques;
        const QString sql = QString(
                                "EXECUTE BLOCK (P_N INTEGER = :P_N, %1) RETURNS (%2) AS BEGIN %3"
                                "INSERT INTO MARCAS (N) VALUES (:\"P_N\"); SUSPEND; END")
                                .arg(i.inputs, i.outputs, i.statement);
        return primeraFila(conn(), sql, i.values, bloques);
    });
    ds.append();
    ds["NOMBRE"].setAsString("uno");
    ds["NOTA"].setAsString("nota");
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(bloques, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARCAS").asInt(), 1);
    ASSERT_FALSE(ds["ID"].isNull());
    const qint64 id = ds["ID"].asInt();
    EXPECT_EQ(ds["NOMBRE"].asString(), "UNO");
    EXPECT_EQ(scalar("SELECT NOMBRE FROM ALTAS WHERE ID = :I", {{"I", id}}).asString(), "UNO");
    EXPECT_EQ(scalar("SELECT CAST(NOTA AS VARCHAR(20)) FROM ALTAS WHERE ID = :I", {{"I", id}}).asString(), "nota");
    // Over the row as the block wrote it: refused once another changed it.
    ds.setInsertRunner({});
    newConnection()->execute("UPDATE ALTAS SET NOTA = 'otra' WHERE ID = :I", {{"I", id}});
    ds.edit();
    ds["NOMBRE"].setAsString("dos");
    EXPECT_THROW(ds.post(), db::Error);
    ds.cancel();
    // Without the runner the insert runs here.
    ds.append();
    ds["NOMBRE"].setAsString("tres");
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(bloques, 1);
    EXPECT_EQ(ds["NOMBRE"].asString(), "TRES");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ALTAS").asInt(), 2);
}

// An insert a caller's block wrote before the post: the post stores no
// second row and takes what the block read back (the generator's ID, the
// trigger's name); a record changed since replaces the row the block wrote.
// The answer once used is gone, the next post inserting as always.
TEST_F(DatasetWritesTest, APostTakesTheRowTheCallersBlockWrote) {
    creaAltas(conn());
    db::TableDataset ds(&conn(), "ALTAS");
    ds.addField("ID", FieldType::Integer).setGenerator("ALTAS_GEN");
    DB_ASSERT_NO_THROW(ds.open());
    auto escribe = [&](int n) {
        const db::SqlDataset::InsertPart i = ds.pendingInsert();
        const QString sql = QString(
                                "EXECUTE BLOCK (P_N INTEGER = :P_N, %1) RETURNS (%2) AS BEGIN %3"
                                "INSERT INTO MARCAS (N) VALUES (:\"P_N\"); SUSPEND; END")
                                .arg(i.inputs, i.outputs, i.statement);
        ds.answerNextInsert(std::pair{i, primeraFila(conn(), sql, i.values, n)});
    };
    auto filas = [&] { return scalar("SELECT COUNT(*) FROM ALTAS").asInt(); };
    ds.append();
    ds["NOMBRE"].setAsString("uno");
    DB_ASSERT_NO_THROW(escribe(1));
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(filas(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARCAS").asInt(), 1);
    ASSERT_FALSE(ds["ID"].isNull());
    EXPECT_EQ(scalar("SELECT ID FROM ALTAS").asInt(), ds["ID"].asInt());
    EXPECT_EQ(ds["NOMBRE"].asString(), "UNO");
    // Changed after its block wrote it: stored as it is now, once.
    ds.append();
    ds["NOMBRE"].setAsString("dos");
    DB_ASSERT_NO_THROW(escribe(2));
    ds["NOMBRE"].setAsString("tres");
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(filas(), 2);
    EXPECT_EQ(ds["NOMBRE"].asString(), "TRES");
    EXPECT_EQ(scalar("SELECT NOMBRE FROM ALTAS WHERE ID = :I", {{"I", ds["ID"].asInt()}}).asString(), "TRES");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ALTAS WHERE NOMBRE = 'DOS'").asInt(), 0);
    // Without an answer, inserted here.
    ds.append();
    ds["NOMBRE"].setAsString("cuatro");
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(filas(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARCAS").asInt(), 2);
}

// An update written only over the row as this dataset last read or wrote
// it. A row it wrote in a transaction now ended is told by its version, so a
// change of its note counts; one written in the transaction still running,
// where another statement may have changed it under the same version, or
// one only read, by its columns (the note aside).
TEST_F(DatasetWritesTest, AGuardedUpdateRefusesARowChangedSince) {
    conn().execute(
        "CREATE TABLE FICHAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), TOTAL INTEGER, "
        "NOTA BLOB SUB_TYPE 1)");
    const auto otro = newConnection();
    db::Transaction& t = conn().defaultTransaction();
    auto escribe = [](db::TableDataset& ds) {
        ds.edit();
        ds["NOMBRE"].setAsString("escrita");
        ds.post();
    };
    struct Case {
        const char* nombre;
        bool abierta;                                  // the dataset writes in a transaction left running
        std::function<void(db::TableDataset&)> antes;  // its earlier write, if any
        std::function<void(int id)> entretanto;        // what changes the row before the update
        bool rechazada;
    };
    auto deOtro = [&](const char* sql) { return [&otro, sql](int id) { otro->execute(sql, {{"ID", id}}); }; };
    const Case cases[] = {
        {"escrita, sin cambios", false, escribe, nullptr, false},
        {"escrita, otro cambia el nombre", false, escribe, deOtro("UPDATE FICHAS SET NOMBRE = 'otro' WHERE ID = :ID"),
         true},
        {"escrita, otro cambia la nota", false, escribe, deOtro("UPDATE FICHAS SET NOTA = 'otra' WHERE ID = :ID"),
         true},
        {"escrita en la transacción en curso, sin cambios", true, escribe, nullptr, false},
        {"escrita en la transacción en curso, que la cambia después", true, escribe,
         [&](int id) {
             db::Query q(conn(), t, "UPDATE FICHAS SET TOTAL = 99 WHERE ID = :ID");
             q.setParam("ID", id);
             q.execute();
         },
         true},
        {"escrita en una transacción deshecha", false,
         [&](db::TableDataset& ds) {
             t.start();
             escribe(ds);
             t.rollback();
         },
         nullptr, true},
        {"leída, otro cambia el nombre", false, nullptr, deOtro("UPDATE FICHAS SET NOMBRE = 'otro' WHERE ID = :ID"),
         true},
        {"leída, otro cambia la nota", false, nullptr, deOtro("UPDATE FICHAS SET NOTA = 'otra' WHERE ID = :ID"), false},
    };
    // The same update run by the dataset, and handed out in its form that
    // checks the row by itself to a block with nothing before it.
    auto enBloque = [&](const db::SqlDataset::GuardedUpdate& u) -> std::optional<db::Row> {
        const QString sql = QString(
                                "EXECUTE BLOCK (P_N INTEGER = :P_N, %1) RETURNS (%2FILAS INTEGER) AS BEGIN "
                                "FILAS = 0; %3FILAS = ROW_COUNT; SUSPEND; END")
                                .arg(u.inputs, u.outputs.isEmpty() ? QString() : u.outputs + ", ", u.checkedStatement);
        db::Row fila = primeraFila(conn(), sql, u.values, 0);
        if (fila.back().asInt() == 0) return std::nullopt;
        fila.pop_back();
        return fila;
    };
    int id = 0;
    for (const bool bloque : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1%2").arg(c.nombre, bloque ? ", en un bloque" : "").toStdString());
            ++id;
            conn().execute("INSERT INTO FICHAS (ID, NOMBRE, TOTAL, NOTA) VALUES (:ID, 'uno', 1, 'nota')", {{"ID", id}});
            db::TableDataset ds(&conn(), "FICHAS");
            DB_ASSERT_NO_THROW(ds.open());
            ASSERT_TRUE(ds.locate("ID", {id}));
            if (c.abierta) t.start();
            if (c.antes) DB_ASSERT_NO_THROW(c.antes(ds));
            if (c.entretanto) c.entretanto(id);
            ds.setUpdateIfUnchanged(true);
            if (bloque) ds.setGuardedUpdateRunner(enBloque);
            ds.edit();
            ds["TOTAL"].setAsInt(5);
            try {
                ds.post();
                EXPECT_FALSE(c.rechazada) << "wrote over a row changed since";
            } catch (const db::Error& e) {
                EXPECT_TRUE(c.rechazada) << e.message().toStdString();
                EXPECT_EQ(e.message(), "El registro ya no existe: lo ha borrado o cambiado otro usuario");
                EXPECT_EQ(ds.state(), DatasetState::Edit);
                ds.cancel();
            }
            if (t.isActive()) t.commit();
            ds.setGuardedUpdateRunner({});
            EXPECT_EQ(scalar(QString("SELECT TOTAL FROM FICHAS WHERE ID = %1").arg(id)).asInt(),
                      c.rechazada ? (c.abierta ? 99 : 1) : 5);
            // Read again, the row is written over once more.
            ds.refresh();
            ASSERT_TRUE(ds.locate("ID", {id}));
            ds.edit();
            ds["TOTAL"].setAsInt(6);
            DB_ASSERT_NO_THROW(ds.post());
            EXPECT_EQ(scalar(QString("SELECT TOTAL FROM FICHAS WHERE ID = %1").arg(id)).asInt(), 6);
        }
}

// Two workstations edit one row: a column the other changed since this one
// read it is refused, naming the change, with the edit kept to save again;
// changes to other columns both go in. Whoever else wrote the row, this
// workstation's own posts are never taken for another's.
TEST_F(DatasetWritesTest, AnUpdateRefusesAColumnAnotherChangedSinceItWasRead) {
    conn().execute(
        "CREATE TABLE FICHAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), TOTAL INTEGER, "
        "NOTA BLOB SUB_TYPE 1, ALTA TIMESTAMP)");
    const auto otro = newConnection();
    struct Case {
        const char* nombre;
        const char* deOtro;  // what the other workstation commits meanwhile
        std::function<void(db::TableDataset&)> cambia;
        const char* comprueba;  // what the table holds after the first save
        const char* esperado;
        const char* aviso;  // in the refusal, when refused
    };
    auto nota = [](const char* n) { return [n](db::TableDataset& ds) { ds["NOTA"].setAsString(n); }; };
    const Case cases[] = {
        {"la misma nota", "UPDATE FICHAS SET NOTA = 'nota A' WHERE ID = :ID", nota("nota B"), "NOTA", "nota A",
         "Otro usuario ha cambiado Nota del registro"},
        {"el mismo nombre", "UPDATE FICHAS SET NOMBRE = 'otro' WHERE ID = :ID",
         [](auto& ds) { ds["NOMBRE"].setAsString("mío"); }, "NOMBRE", "otro", "Nombre ahora es «otro»"},
        {"otra columna", "UPDATE FICHAS SET NOMBRE = 'otro' WHERE ID = :ID", nota("nota B"), "NOMBRE || '/' || NOTA",
         "otro/nota B", nullptr},
        {"borrada", "DELETE FROM FICHAS WHERE ID = :ID", nota("nota B"), "COUNT(*)", "0", "El registro ya no existe"},
        {"nadie más", nullptr,
         [](auto& ds) {
             ds["NOTA"].setAsString("primera");
             ds.post();  // its own earlier save is what it read now
             ds.edit();
             ds["NOTA"].setAsString("nota B");
             ds["ALTA"].setAsDate(QDate(2026, 3, 4));
         },
         "NOTA || '/' || CAST(CAST(ALTA AS DATE) AS VARCHAR(10))", "nota B/2026-03-04", nullptr},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        ++id;
        conn().execute("INSERT INTO FICHAS VALUES (:ID, 'uno', 1, 'nota', '2026-01-02 10:31:00')", {{"ID", id}});
        db::TableDataset ds(&conn(), "FICHAS");
        ds.addField("ID", FieldType::Integer);
        ds.addField("NOMBRE", FieldType::String, 20);
        ds.addField("TOTAL", FieldType::Integer);
        ds.addField("NOTA", FieldType::Memo);
        ds.addField("ALTA", FieldType::Date);  // a timestamp shown as a date
        DB_ASSERT_NO_THROW(ds.open());
        ASSERT_TRUE(ds.locate("ID", {id}));
        if (c.deOtro) otro->execute(c.deOtro, {{"ID", id}});
        ds.edit();
        c.cambia(ds);
        const QString mio = ds["NOTA"].asString();
        const QString sql = QString("SELECT %1 FROM FICHAS WHERE ID = %2").arg(c.comprueba).arg(id);
        try {
            ds.post();
            EXPECT_FALSE(c.aviso) << "wrote over another's change";
        } catch (const db::ChangedByOther& e) {
            ASSERT_TRUE(c.aviso) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.aviso))) << e.message().toStdString();
            EXPECT_EQ(ds.state(), DatasetState::Edit);
            EXPECT_EQ(ds["NOTA"].asString(), mio);
        }
        EXPECT_EQ(scalar(sql).asString().trimmed(), QString::fromUtf8(c.esperado));
        if (!c.aviso || QByteArray(c.nombre) == "borrada") continue;
        // Saved again once told, the edit goes in.
        DB_ASSERT_NO_THROW(ds.post());
        EXPECT_EQ(scalar(QString("SELECT NOMBRE || '/' || NOTA FROM FICHAS WHERE ID = %1").arg(id)).asString(),
                  ds["NOMBRE"].asString() + "/" + mio);
    }
}

// What rules of the engine change in a row comes back with its post, whose
// ever the rule: a BEFORE trigger of the table, a trigger of another table
// that keeps a total in it, one that uses the table and changes it with a
// statement built as text (then the whole row comes back). A column the
// rules only read, changed by another workstation, stays as it was shown.
TEST_F(DatasetWritesTest, WhatOtherRulesChangedInTheRowComesBackWithItsPost) {
    for (const char* t : {"CABS", "CABS2"})
        conn().execute(QString("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NOTA VARCHAR(20), "
                               "SELLO VARCHAR(20), TOTAL INTEGER, OTRO INTEGER)")
                           .arg(t));
    conn().execute("CREATE TABLE LINS (CAB INTEGER, X INTEGER)");
    conn().execute("CREATE TABLE APUNTES (CAB INTEGER, X INTEGER)");
    conn().execute(
        "CREATE TRIGGER CABS_BU FOR CABS BEFORE UPDATE AS BEGIN "
        "IF (NEW.NOTA <> OLD.NOTA OR NEW.OTRO = 0) THEN NEW.SELLO = 'SELLADA'; END");
    conn().execute(
        "CREATE TRIGGER LINS_AI FOR LINS AFTER INSERT AS BEGIN "
        "UPDATE CABS SET TOTAL = COALESCE(TOTAL, 0) + NEW.X WHERE ID = NEW.CAB; END");
    conn().execute(
        "CREATE TRIGGER APUNTES_AI FOR APUNTES AFTER INSERT AS BEGIN "
        "IF (EXISTS (SELECT 1 FROM CABS2 WHERE ID = NEW.CAB)) THEN "
        "EXECUTE STATEMENT 'UPDATE CABS2 SET OTRO = ' || NEW.X || ' WHERE ID = ' || NEW.CAB; END");
    const struct {
        const char* tabla;
        int otro;  // OTRO as the post leaves it shown
    } casos[] = {{"CABS", 0}, {"CABS2", 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tabla);
        conn().execute(QString("INSERT INTO %1 (ID, NOTA, OTRO) VALUES (1, 'uno', 0)").arg(c.tabla));
        db::TableDataset ds(&conn(), c.tabla);
        DB_ASSERT_NO_THROW(ds.open());
        ASSERT_TRUE(ds["TOTAL"].isNull());
        conn().execute("INSERT INTO LINS (CAB, X) VALUES (1, 7)");
        conn().execute("INSERT INTO APUNTES (CAB, X) VALUES (1, 3)");
        newConnection()->execute(QString("UPDATE %1 SET OTRO = 3 WHERE ID = 1 AND OTRO = 0").arg(c.tabla));
        ds.edit();
        ds["NOTA"].setAsString("cambio");
        DB_ASSERT_NO_THROW(ds.post());
        EXPECT_EQ(ds["NOTA"].asString(), "cambio");
        EXPECT_EQ(ds["OTRO"].asInt(), c.otro);
        if (QString(c.tabla) == "CABS") {
            EXPECT_EQ(ds["SELLO"].asString(), "SELLADA");
            EXPECT_EQ(ds["TOTAL"].asInt(), 7);
        }
    }
}

// A record read again locked: what is stored now, and the row held for the
// transaction until it ends.
TEST_F(DatasetWritesTest, ARecordReadAgainLockedHoldsItsRow) {
    conn().execute("UPDATE OR INSERT INTO CABECERAS (NUMERO, NOMBRE) VALUES (1, 'UNO') MATCHING (NUMERO)");
    db::TableDataset ds(&conn(), "CABECERAS");
    DB_ASSERT_NO_THROW(ds.open());
    const auto otro = newConnection();
    otro->execute("UPDATE CABECERAS SET NOMBRE = 'OTRO' WHERE NUMERO = 1");
    db::Transaction& t = conn().defaultTransaction();
    t.start();
    DB_ASSERT_NO_THROW(ds.lockRecord());
    EXPECT_EQ(ds["NOMBRE"].asString(), "OTRO");
    db::Transaction espera(*otro, [] {
        db::TransactionOptions o;
        o.wait = false;
        return o;
    }());
    espera.start();
    try {
        db::Query q(*otro, espera, "UPDATE CABECERAS SET NOMBRE = 'TERCERO' WHERE NUMERO = 1");
        q.execute();
        ADD_FAILURE() << "changed a row held locked";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    espera.rollback();
    t.commit();
    EXPECT_EQ(otro->execute("UPDATE CABECERAS SET NOMBRE = 'TERCERO' WHERE NUMERO = 1"), 1);
}

TEST_F(DatasetWritesTest, EachPostCommitsUnlessTheUpdateTransactionWasStarted) {
    auto other = newConnection();
    auto seen = [&](int n) {
        return other->scalar("SELECT COUNT(*) FROM CABECERAS WHERE NUMERO = :N", {{"N", n}}).asInt();
    };
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.open();
    auto add = [&](int n) {
        ds.append();
        ds["NUMERO"].setAsInt(n);
        ds.post();
    };
    add(1);
    EXPECT_EQ(seen(1), 1);

    db::Transaction& def = conn().defaultTransaction();
    def.start();
    add(2);
    EXPECT_EQ(seen(2), 0);
    def.rollback();
    EXPECT_EQ(seen(2), 0);

    // A transaction of its own, with no automatic commit: idle, each post
    // still commits by itself; started, it gathers them.
    db::TransactionOptions o;
    o.autoCommit = false;
    db::Transaction own(conn(), o);
    ds.setUpdateTransaction(&own);
    add(3);
    EXPECT_EQ(seen(3), 1);
    EXPECT_FALSE(own.isActive());
    own.start();
    add(4);
    ds.edit();
    ds["NOMBRE"].setAsString("CUATRO");
    ds.post();
    EXPECT_EQ(seen(4), 0);
    own.commit();
    EXPECT_EQ(seen(4), 1);
    EXPECT_EQ(other->scalar("SELECT NOMBRE FROM CABECERAS WHERE NUMERO = 4").asString(), "CUATRO");
}

TEST_F(DatasetWritesTest, ValuesKeepTheirTypes) {
    db::TableDataset ds(&conn(), "INCIDENCIAS");
    // Declared as a date, the timestamp column stays a timestamp: it is part of keys elsewhere.
    ds.addField("FECHA", FieldType::Date);
    ds.open();
    EXPECT_EQ(ds["FECHA"].type(), FieldType::Timestamp);
    const QDateTime when(QDate(2026, 3, 9), QTime(17, 45, 12, 345));
    ds.append();
    ds["FECHA"].setAsDateTime(when);
    ds["TEXTO"].setAsString("x");
    ds["ID"].setRequired(false);
    ds.post();
    EXPECT_EQ(scalar("SELECT FECHA FROM INCIDENCIAS").asDateTime(), when);

    db::TableDataset cab(&conn(), "CABECERAS");
    cab.open();
    cab.append();
    cab["NUMERO"].setAsInt(1);
    cab["BRUTO"].setValue(db::Value::money(0.1 + 0.2));
    cab["OBSERVACIONES"].setAsString(QString(20000, QChar(u'ñ')));
    cab["FECHA"].setAsString("28/02/2026");
    cab.post();
    EXPECT_EQ(cab["BRUTO"].type(), FieldType::Money);
    EXPECT_EQ(cab["BRUTO"].value().exact(), (db::Decimal{3000, 4}));
    EXPECT_EQ(scalar("SELECT BRUTO FROM CABECERAS").exact(), (db::Decimal{3000, 4}));
    EXPECT_EQ(scalar("SELECT FECHA FROM CABECERAS").asDate(), QDate(2026, 2, 28));
    cab.refresh();
    EXPECT_EQ(cab["OBSERVACIONES"].asString().size(), 20000);
    EXPECT_EQ(cab["BRUTO"].asString(), "0,3");
    EXPECT_EQ(cab["FECHA"].asString(), "28/02/2026");
}

TEST_F(DatasetWritesTest, TextGoesIntoFieldsAsTypedOrWithAClearMessage) {
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.open();
    ds.append();
    struct Case {
        const char* field;
        const char* text;
        db::Value expected;
        const char* error;
    };
    const Case cases[] = {
        {"BRUTO", "12,5", db::Decimal{125000, 4}, nullptr},
        {"BRUTO", "-0.25", db::Decimal{-2500, 4}, nullptr},
        {"BRUTO", "", db::Value(), nullptr},
        {"BRUTO", "doce", {}, "'doce' no es un valor válido para el campo Bruto"},
        {"NUMERO", "42", qint64(42), nullptr},
        {"NUMERO", "4.2e1", {}, "'4.2e1' no es un valor válido para el campo Número"},
        {"NUMERO", "99999999999", {}, "El valor 99999999999 está fuera del rango del campo Número"},
        {"FECHA", "1/3/2026", QDate(2026, 3, 1), nullptr},
        {"FECHA", "31/02/2026", {}, "'31/02/2026' no es un valor válido para el campo Fecha"},
        {"ULTIMA_MODIFICACION", "01/03/2026 10:20", QDateTime(QDate(2026, 3, 1), QTime(10, 20)), nullptr},
        {"ALMACEN", "0123", "01", nullptr},  // cut to the column, as typing would
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        try {
            ds[c.field].setAsString(c.text);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(ds[c.field].value(), c.expected);
            EXPECT_EQ(ds[c.field].isNull(), c.expected.isNull());
        } catch (const db::Error& e) {
            ASSERT_NE(c.error, nullptr) << e.message().toStdString();
            EXPECT_EQ(e.message(), c.error);
        }
    }
    ds.cancel();
}

// A name in a buffer the caller writes again finds the field it names now.
TEST_F(DatasetWritesTest, ANameInAReusedBufferFindsTheFieldItNowNames) {
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.open();
    const struct {
        const char* name;
        const char* found;  // null: none
    } cases[] = {{"NOMBRE", "NOMBRE"},
                 {"ALMACEN", "ALMACEN"},
                 {"almacen", "ALMACEN"},
                 {"NO_EXISTE", nullptr},
                 {"NOMBRE", "NOMBRE"}};
    char name[32];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qstrcpy(name, c.name);
        const db::Field* f = ds.findField(name);
        if (!c.found) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->name(), c.found);
        EXPECT_EQ(&ds.fieldByName(name), f);
    }
}

TEST_F(DatasetWritesTest, FieldsDeclaredAndFromTheTable) {
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.addField("NOMBRE", FieldType::String, 50).setDisplayLabel("Cliente").setDisplayWidth(30).setRequired();
    ds.addCalculatedField("calDoble", FieldType::Money);
    ds.addHandler(DatasetEvent::CalcFields, [](db::Dataset& d) {
        d["calDoble"].setAsMoney(db::Decimal{d["BRUTO"].asMoney().units * 2, 4});
    });
    ds.open();
    EXPECT_EQ(ds.fieldNames().mid(0, 3), QStringList({"NOMBRE", "calDoble", "NUMERO"}));
    EXPECT_EQ(ds.field(0).displayLabel(), "Cliente");
    EXPECT_EQ(ds["NOMBRE"].displayWidth(), 30);
    EXPECT_EQ(ds["ALMACEN"].size(), 2);
    EXPECT_EQ(ds["almacen"].name(), "ALMACEN");
    EXPECT_EQ(ds.findField("NO_EXISTE"), nullptr);
    try {
        ds.fieldByName("NO_EXISTE");
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "No existe el campo NO_EXISTE en CABECERAS");
    }
    // Writing needs edit or insert state; calculated fields only the calculation.
    EXPECT_THROW(ds["NOMBRE"].setAsString("x"), db::Error);
    ds.append();
    EXPECT_THROW(ds["calDoble"].setAsMoney(1.0), db::Error);
    ds["NUMERO"].setAsInt(1);
    ds["BRUTO"].setAsMoney(2.5);
    EXPECT_EQ(ds["calDoble"].asMoney(), (db::Decimal{50000, 4}));  // recomputed after the change
    EXPECT_THROW(ds.post(), db::Error);                            // NOMBRE required by declaration
    ds["NOMBRE"].setRequired(false);
    DB_ASSERT_NO_THROW(ds.post());

    // Attributes change at run time; a read-only field refuses a value.
    ds.edit();
    ds["ALMACEN"].setReadOnly();
    ds["ALMACEN"].setEditMask(">L;1; ");
    EXPECT_THROW(ds["ALMACEN"].setAsString("01"), db::Error);
    EXPECT_EQ(ds["ALMACEN"].editMask(), ">L;1; ");
    ds["ALMACEN"].setReadOnly(false);
    EXPECT_FALSE(ds.isModified());
    ds["ALMACEN"].setAsString("01");
    EXPECT_TRUE(ds.isModified());
    EXPECT_TRUE(ds["ALMACEN"].isChanged());
    EXPECT_FALSE(ds["BRUTO"].isChanged());
    EXPECT_TRUE(ds["ALMACEN"].oldValue().isNull());
    // Assigning from another field keeps a null a null.
    ds["NOMBRE"].assign(ds["FECHA"]);
    EXPECT_TRUE(ds["NOMBRE"].isNull());
    ds["NOMBRE"].assign(ds["ALMACEN"]);
    EXPECT_EQ(ds["NOMBRE"].asString(), "01");
    DB_ASSERT_NO_THROW(ds.post());
    // Calculated values are never stored and come back for every row read.
    ds.refresh();
    EXPECT_EQ(ds["calDoble"].asMoney(), (db::Decimal{50000, 4}));
    EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS").asString(), "01");

    int onChange = 0;
    ds["NOMBRE"].setOnChange([&](db::Field& f) {
        ++onChange;
        EXPECT_EQ(f.asString(), "Z");
    });
    ds.edit();
    ds["NOMBRE"].setAsString("Z");
    EXPECT_EQ(onChange, 1);
    ds.cancel();
    EXPECT_EQ(ds["NOMBRE"].asString(), "01");
}

TEST_F(DatasetWritesTest, TheCloseRulePostsWhenTheIndexKeyIsSet) {
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.addHandler(DatasetEvent::BeforeClose, db::autoPostOnClose);
    ds.open();
    ds.append();
    ds["NUMERO"].setAsInt(5);
    ds.close();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CABECERAS WHERE NUMERO = 5").asInt(), 1);
    ds.open();
    ds.append();
    ds["NOMBRE"].setAsString("sin número");
    ds.close();  // lost without a message
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CABECERAS").asInt(), 1);
}

// A row another statement stored is shown after every row, the current
// record staying, with no reading again; not while a record is edited.
TEST_F(DatasetWritesTest, ARowStoredApartIsShownAfterEveryRow) {
    for (int i = 1; i <= 300; ++i)
        conn().execute("INSERT INTO LINEAS (ID, CABECERA, CODIGO) VALUES (:I, 1, 'L')", {{"I", i}});
    db::TableDataset ds(&conn(), "LINEAS");
    ds.setIndexName("ID");
    ds.open();
    ds.next();
    ASSERT_LT(ds.rowCount(), 300);  // rows still to be read when the row comes
    conn().execute("INSERT INTO LINEAS (ID, CABECERA, CODIGO, UNIDADES) VALUES (301, 1, 'NUEVA', 2)");
    DB_ASSERT_NO_THROW(
        ds.appendStored({{"ID", 301}, {"CABECERA", 1}, {"CODIGO", QString("NUEVA")}, {"UNIDADES", 2.0}}));
    EXPECT_EQ(ds["ID"].asInt(), 2);
    EXPECT_EQ(ds.recordCount(), 301);
    ds.last();
    EXPECT_EQ(ds["ID"].asInt(), 301);
    EXPECT_EQ(ds["CODIGO"].asString(), "NUEVA");
    EXPECT_DOUBLE_EQ(ds["UNIDADES"].asDouble(), 2);
    EXPECT_TRUE(ds["DESCRIPCION"].isNull());
    // Once, however the rows are read on.
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 301);

    ds.edit();
    EXPECT_THROW(ds.appendStored({{"ID", 302}}), db::Error);
    EXPECT_TRUE(ds.isEditing());
    EXPECT_EQ(ds.recordCount(), 301);
}

// The current row as a statement of the program has just stored it: shown
// with no reading again, the columns not named as they were, and edited
// and saved afterwards as any other; not while it is being edited.
TEST_F(DatasetWritesTest, TheCurrentRowTakesWhatAStatementStored) {
    for (int i = 1; i <= 3; ++i)
        conn().execute("INSERT INTO LINEAS (ID, CABECERA, CODIGO, DESCRIPCION) VALUES (:I, 1, 'L', 'antes')",
                       {{"I", i}});
    db::TableDataset ds(&conn(), "LINEAS");
    ds.setIndexName("ID");
    ds.open();
    ds.next();
    conn().execute("UPDATE LINEAS SET CODIGO = 'GUARDADA', UNIDADES = 4, DESCRIPCION = NULL WHERE ID = 2");
    const quint64 antes = db::statementsRun();
    DB_ASSERT_NO_THROW(ds.takeStored({{"CODIGO", QString("GUARDADA")}, {"UNIDADES", 4}, {"DESCRIPCION", db::Value()}}));
    EXPECT_EQ(db::statementsRun(), antes);
    EXPECT_EQ(ds["ID"].asInt(), 2);
    EXPECT_EQ(ds["CODIGO"].asString(), "GUARDADA");
    EXPECT_DOUBLE_EQ(ds["UNIDADES"].asDouble(), 4);
    EXPECT_TRUE(ds["DESCRIPCION"].isNull());
    EXPECT_EQ(ds["CABECERA"].asInt(), 1);
    ds.prior();
    EXPECT_EQ(ds["CODIGO"].asString(), "L");

    ds.next();
    ds.edit();
    EXPECT_THROW(ds.takeStored({{"CODIGO", QString("OTRA")}}), db::Error);
    ds["UNIDADES"].setAsDouble(5);
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(scalar("SELECT CODIGO || ':' || CAST(UNIDADES AS INTEGER) FROM LINEAS WHERE ID = 2").asString(),
              "GUARDADA:5");
}

}  // namespace
