// Event order, silent aborts and the re-entrant handler patterns the rules use.

#include "dataset_fixture.h"

#include "platform/db/data_source.h"
#include "platform/db/table_dataset.h"

#include <functional>

namespace {

using db::Dataset;
using db::DatasetEvent;
using db::DatasetState;

// Drives table datasets over two stored header rows, 1 and 2, and compares the events fired, the
// state left behind and what the database holds. Handlers run inside the call that fires them, so
// a throw in one comes out of that call. Reads through scalar() go to the database, which tells a
// saved change from one still held in the edit. A second fixture builds on this one and links
// lines to the headers, so that handlers of one dataset edit and post the other.
class DatasetEventsTest : public test::DatasetTest {
protected:
    // A fatal failure or a skip in the base SetUp returns from that function alone, so it is asked
    // for here before the connection is used.
    void SetUp() override {
        test::DatasetTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        conn().execute("INSERT INTO CABECERAS (NUMERO, NOMBRE, BRUTO) VALUES (1, 'UNO', 10)");
        conn().execute("INSERT INTO CABECERAS (NUMERO, NOMBRE, BRUTO) VALUES (2, 'DOS', 20)");
    }
};

// The log is attached before prepare runs and emptied after it, so the comparison sees just the
// events of op.
TEST_F(DatasetEventsTest, EventsRunInTheOrderOfEachOperation) {
    struct Case {
        const char* name;
        std::function<void(db::TableDataset&)> prepare;
        std::function<void(db::TableDataset&)> op;
        QStringList expected;
    };
    // The cases share the stored rows, so their order counts. Posting adds row 3 before the delete
    // case removes one, which leaves two rows; with a single row, the later "moving" cases would
    // have nowhere to go and their AfterScroll would be missing.
    const Case cases[] = {
        {"open", nullptr, [](auto& ds) { ds.open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
        {"next", [](auto& ds) { ds.open(); }, [](auto& ds) { ds.next(); }, {"BeforeScroll", "AfterScroll"}},
        {"next at the end",
         [](auto& ds) {
             ds.open();
             // With the last row current, next() still announces BeforeScroll, but the cursor
             // stays where it is and no AfterScroll follows.
             ds.last();
         },
         [](auto& ds) { ds.next(); },
         {"BeforeScroll"}},
        {"insert",
         [](auto& ds) { ds.open(); },
         [](auto& ds) { ds.insert(); },
         {"BeforeInsert", "BeforeScroll", "NewRecord", "AfterInsert", "AfterScroll"}},
        {"post a new record",
         [](auto& ds) {
             ds.open();
             ds.append();
             // NUMERO is required and 1 and 2 are taken, so the new record needs a free number for
             // its post to succeed.
             ds["NUMERO"].setAsInt(3);
         },
         [](auto& ds) { ds.post(); },
         {"BeforePost", "AfterPost"}},
        {"edit", [](auto& ds) { ds.open(); }, [](auto& ds) { ds.edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"post an edit",
         [](auto& ds) {
             ds.open();
             ds.edit();
             ds["NOMBRE"].setAsString("X");
         },
         [](auto& ds) { ds.post(); },
         {"BeforePost", "AfterPost"}},
        {"cancel",
         [](auto& ds) {
             ds.open();
             ds.edit();
         },
         [](auto& ds) { ds.cancel(); },
         {"BeforeCancel", "AfterCancel"}},
        {"delete",
         [](auto& ds) { ds.open(); },
         [](auto& ds) { ds.deleteRecord(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"refresh", [](auto& ds) { ds.open(); }, [](auto& ds) { ds.refresh(); }, {"BeforeRefresh", "AfterRefresh"}},
        {"close", [](auto& ds) { ds.open(); }, [](auto& ds) { ds.close(); }, {"BeforeClose", "AfterClose"}},
        {"moving posts a changed record",
         [](auto& ds) {
             ds.open();
             ds.edit();
             ds["NOMBRE"].setAsString("Y");
         },
         [](auto& ds) { ds.next(); },
         {"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"moving cancels an unchanged edit",
         [](auto& ds) {
             ds.open();
             ds.edit();
         },
         [](auto& ds) { ds.next(); },
         {"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
        {"edit on an empty dataset inserts",
         [](auto& ds) {
             // No row matches, so the dataset is open but empty. edit() then takes the whole path
             // of an insert, and BeforeEdit does not fire.
             ds.setFilter("NUMERO < 0");
             ds.open();
         },
         [](auto& ds) { ds.edit(); },
         {"BeforeInsert", "BeforeScroll", "NewRecord", "AfterInsert", "AfterScroll"}},
    };
    for (const Case& c : cases) {
        db::TableDataset ds(&conn(), "CABECERAS");
        test::EventLog log(ds);
        // A case without preparation holds an empty std::function, and calling that would throw.
        DB_ASSERT_NO_THROW(if (c.prepare) c.prepare(ds));
        log.take();
        DB_ASSERT_NO_THROW(c.op(ds));
        EXPECT_EQ(log.take(), c.expected) << c.name;
    }
}

// The same post is tried twice: with a handler that supplies the missing number, and without it.
// The first succeeds only if the check for required fields comes after BeforePost, which is what
// lets a rule number a record at the moment it is saved.
TEST_F(DatasetEventsTest, BeforePostRunsBeforeTheRequiredFieldCheck) {
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.open();
    // If the field were not required, the first post would prove nothing about the order.
    ASSERT_TRUE(ds["NUMERO"].isRequired());
    ds.append();
    const auto numera = ds.addHandler(DatasetEvent::BeforePost, [](db::Dataset& d) { d["NUMERO"].setAsInt(7); });
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CABECERAS WHERE NUMERO = 7").asInt(), 1);

    ds.removeHandler(numera);
    ds.append();
    try {
        ds.post();
        FAIL() << "posted without NUMERO";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "El campo Número debe tener un valor");
    }
    // The failed check leaves the new record open, so the user can fill in the number and post
    // again.
    EXPECT_EQ(ds.state(), DatasetState::Insert);
}

// A silent abort in a before-handler leaves the dataset as it was, the
// user's changes included.
TEST_F(DatasetEventsTest, AbortInABeforeHandlerCancelsTheOperation) {
    // A case pairs the event whose handler aborts with the call that fires it, and with a check of
    // what must be left afterwards.
    struct Case {
        DatasetEvent event;
        std::function<void(db::TableDataset&)> prepare;
        std::function<void(db::TableDataset&)> op;
        std::function<void(db::TableDataset&)> check;
    };
    // Both rows are still counted and the first is still current, so this also shows that an
    // aborted insert left no blank row and an aborted delete took none away.
    auto browsingFirst = [](db::TableDataset& ds) {
        EXPECT_EQ(ds.state(), DatasetState::Browse);
        EXPECT_EQ(ds["NUMERO"].asInt(), 1);
        EXPECT_EQ(ds.recordCount(), 2);
    };
    // The typed X is still in the open edit while the database keeps UNO, so neither the user's
    // text nor the stored row was lost.
    auto editingX = [this](db::TableDataset& ds) {
        EXPECT_EQ(ds.state(), DatasetState::Edit);
        EXPECT_EQ(ds["NOMBRE"].asString(), "X");
        EXPECT_TRUE(ds.isModified());
        EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS WHERE NUMERO = 1").asString(), "UNO");
    };
    auto open = [](db::TableDataset& ds) { ds.open(); };
    auto editX = [](db::TableDataset& ds) {
        ds.open();
        ds.edit();
        ds["NOMBRE"].setAsString("X");
    };
    // NewRecord is here although it fires after the insert has begun: an abort from it has to undo
    // that start and return to browsing on the first row.
    const Case cases[] = {
        {DatasetEvent::BeforeOpen, nullptr, [](auto& ds) { ds.open(); }, [](auto& ds) { EXPECT_FALSE(ds.isActive()); }},
        {DatasetEvent::BeforeClose, open, [](auto& ds) { ds.close(); }, browsingFirst},
        {DatasetEvent::BeforeInsert, open, [](auto& ds) { ds.insert(); }, browsingFirst},
        {DatasetEvent::NewRecord, open, [](auto& ds) { ds.append(); }, browsingFirst},
        {DatasetEvent::BeforeEdit, open, [](auto& ds) { ds.edit(); }, browsingFirst},
        {DatasetEvent::BeforePost, editX, [](auto& ds) { ds.post(); }, editingX},
        {DatasetEvent::BeforeCancel, editX, [](auto& ds) { ds.cancel(); }, editingX},
        {DatasetEvent::BeforeDelete, open, [](auto& ds) { ds.deleteRecord(); }, browsingFirst},
        {DatasetEvent::BeforeScroll, open, [](auto& ds) { ds.next(); }, browsingFirst},
        {DatasetEvent::BeforeRefresh, open, [](auto& ds) { ds.refresh(); }, browsingFirst},
        // Moving away from a changed record posts it first; an abort keeps both.
        {DatasetEvent::BeforePost, editX, [](auto& ds) { ds.next(); }, editingX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(db::eventName(c.event));
        db::TableDataset ds(&conn(), "CABECERAS");
        if (c.prepare) c.prepare(ds);
        // Added once prepare has finished, so the abort can come only from op.
        const auto aborta = ds.addHandler(c.event, [](db::Dataset&) { throw db::Abort(); });
        EXPECT_THROW(c.op(ds), db::Abort);
        ds.removeHandler(aborta);
        c.check(ds);
    }
    // The cases run one after another on the same two rows, and a write by one of them would upset
    // the checks of the next.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CABECERAS").asInt(), 2);
}

// A bound editor that refuses its text while the data source asks for what
// is typed stops the post, or the move that would post, before any rule
// runs; the next ask starts afresh.
TEST_F(DatasetEventsTest, AnEditorRefusingItsTextStopsThePost) {
    // Three ways to reach a post: directly, by moving off a changed record, and by refreshing over
    // one.
    const std::pair<const char*, std::function<void(db::TableDataset&)>> ops[] = {
        {"post", [](auto& ds) { ds.post(); }},
        {"next", [](auto& ds) { ds.next(); }},
        {"refresh", [](auto& ds) { ds.refresh(); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        // A round ends by saving X, so the name goes back to UNO first; otherwise the check for an
        // unwritten row would fail from the second round on.
        conn().execute("UPDATE CABECERAS SET NOMBRE = 'UNO' WHERE NUMERO = 1");
        db::TableDataset ds(&conn(), "CABECERAS");
        db::DataSource source(&ds);
        // The connected lambda captures this flag by reference, so changing it later turns the
        // refusal off without reconnecting.
        bool refuse = true;
        // One editor writes its text, another refuses its own.
        QObject::connect(&source, &db::DataSource::updateRecord, [&] { ds["NOMBRE"].setAsString("X"); });
        // Qt calls directly connected slots in the order they were connected, so the other editor
        // has already put X in the field when this one refuses. The refusal stops the save but
        // does not take back that text.
        QObject::connect(&source, &db::DataSource::updateRecord, [&] {
            if (refuse) ds.refuseUpdate();
        });
        ds.open();
        ds.edit();
        test::EventLog log(ds);
        EXPECT_THROW(op(ds), db::Abort);
        // Not even BeforePost fires, so a rule never sees a record with one editor's text missing.
        EXPECT_EQ(log.take(), QStringList());
        EXPECT_EQ(ds.state(), DatasetState::Edit);
        EXPECT_EQ(ds["NUMERO"].asInt(), 1);
        EXPECT_EQ(ds["NOMBRE"].asString(), "X");
        EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS WHERE NUMERO = 1").asString(), "UNO");

        // The same operation now goes through on the same dataset, which shows that a refusal
        // counts for one attempt and is not remembered.
        refuse = false;
        DB_ASSERT_NO_THROW(op(ds));
        EXPECT_EQ(ds.state(), DatasetState::Browse);
        EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS WHERE NUMERO = 1").asString(), "X");
    }
}

// Two failures of different origin, a rule's error and one from the save itself, must both arrive
// with their own text and leave the edit open.
TEST_F(DatasetEventsTest, OtherExceptionsReachTheCallerWithTheirMessage) {
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.open();
    ds.edit();
    ds["NOMBRE"].setAsString("X");
    const auto regla = ds.addHandler(DatasetEvent::BeforePost, [](db::Dataset&) {
        throw db::Error("La Marca, Tipo y Modelo introducidos no existen.");
    });
    try {
        ds.post();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "La Marca, Tipo y Modelo introducidos no existen.");
    }
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    // A database error in the post itself keeps the edit too.
    ds.removeHandler(regla);
    // The row disappears beneath the open edit, so the save finds nothing to update and must
    // report that instead of passing for a success.
    conn().execute("DELETE FROM CABECERAS WHERE NUMERO = 1");
    try {
        ds.post();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "El registro ya no existe: lo ha borrado o cambiado otro usuario");
    }
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(ds["NOMBRE"].asString(), "X");
}

// Every handler of an event runs, in the order added, whoever added it and
// whenever; each goes by its own token.
TEST_F(DatasetEventsTest, SeveralHandlersRunInTheOrderAddedAndGoByTheirToken) {
    db::TableDataset ds(&conn(), "CABECERAS");
    QStringList log;
    // The returned handler outlives this call, so it copies the name pointer, which points to a
    // string literal, and refers to the log, which lives as long as the test.
    auto anota = [&](const char* quien) { return [&log, quien](db::Dataset&) { log << quien; }; };
    const auto regla = ds.addHandler(DatasetEvent::AfterScroll, anota("regla"));
    ds.open();
    // Opening fires AfterScroll, so the first handler has already written an entry.
    log.clear();
    const auto ventana = ds.addHandler(DatasetEvent::AfterScroll, anota("ventana"));
    const auto otra = ds.addHandler(DatasetEvent::AfterScroll, anota("otra"));
    // Zero is kept for "no handler": adding an empty one returns it, and removing it does nothing.
    EXPECT_NE(regla, 0u);
    EXPECT_EQ(ds.addHandler(DatasetEvent::AfterScroll, {}), 0u) << "an empty handler is not added";
    ds.next();
    EXPECT_EQ(log, QStringList({"regla", "ventana", "otra"}));

    log.clear();
    ds.removeHandler(ventana);
    ds.removeHandler(ventana);  // spent: nothing
    ds.removeHandler(0);
    ds.prior();
    EXPECT_EQ(log, QStringList({"regla", "otra"}));

    // A handler that removes a later one and adds another: the removed one
    // does not run now, the added one runs from the next event on.
    log.clear();
    Dataset::HandlerId nueva = 0;
    // At this point otra stands before this handler and ultima after it. In the first event otra
    // has already run when it is removed, so its absence shows in the second event. The handler
    // added here is not called in the event that added it, and takes its place at the end.
    const auto cambia = ds.addHandler(DatasetEvent::AfterScroll, [&](db::Dataset&) {
        log << "cambia";
        // The token is still zero on the first call only. Without this return, each later event
        // would add one more handler.
        if (nueva) return;
        ds.removeHandler(otra);
        nueva = ds.addHandler(DatasetEvent::AfterScroll, anota("nueva"));
    });
    ds.removeHandler(regla);
    const auto ultima = ds.addHandler(DatasetEvent::AfterScroll, anota("ultima"));
    ds.next();
    EXPECT_EQ(log, QStringList({"otra", "cambia", "ultima"}));
    log.clear();
    ds.prior();
    EXPECT_EQ(log, QStringList({"cambia", "ultima", "nueva"}));
    EXPECT_TRUE(ds.hasHandlers(DatasetEvent::AfterScroll));
    for (auto id : {cambia, ultima, nueva}) ds.removeHandler(id);
    EXPECT_FALSE(ds.hasHandlers(DatasetEvent::AfterScroll));

    // An abort stops the handlers after it with the operation.
    log.clear();
    // The cursor is back on row 1. The abort comes before the move, so the handler behind it logs
    // nothing and the row stays current.
    ds.addHandler(DatasetEvent::BeforeScroll, [](db::Dataset&) { throw db::Abort(); });
    ds.addHandler(DatasetEvent::BeforeScroll, anota("despues"));
    EXPECT_THROW(ds.next(), db::Abort);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(ds["NUMERO"].asInt(), 1);
}

// A hook runs its handler instead of those added before it while it lives;
// handlers added meanwhile run too, and hooks nest.
TEST_F(DatasetEventsTest, AHookStandsInForTheEarlierHandlersWhileItLives) {
    db::TableDataset ds(&conn(), "CABECERAS");
    QStringList log;
    ds.addHandler(DatasetEvent::AfterScroll, [&](db::Dataset&) { log << "modulo"; });
    ds.open();
    log.clear();
    {
        // The handler added before this hook is silent from here on, but the one on the next line
        // comes after the hook and so runs beside it.
        db::HandlerHook hook(ds, DatasetEvent::AfterScroll, [&](db::Dataset&) { log << "ventana"; });
        db::ScopedHandler despues(ds, DatasetEvent::AfterScroll, [&](db::Dataset&) { log << "despues"; });
        ds.next();
        {
            // An empty hook silences what stands before it, the outer hook and the later handler
            // included, and the event then counts as having no handlers. Both return when this
            // scope ends.
            db::HandlerHook sinNada(ds, DatasetEvent::AfterScroll, {});
            EXPECT_FALSE(ds.hasHandlers(DatasetEvent::AfterScroll));
            ds.prior();
        }
        ds.next();
    }
    ds.prior();
    // The four moves give: two entries, none under the empty hook, two again, and then the first
    // handler alone once both scopes have closed.
    EXPECT_EQ(log, QStringList({"ventana", "despues", "ventana", "despues", "modulo"}));
}

// Calculated values follow the calculation handlers added, removed or stood in for.
TEST_F(DatasetEventsTest, CalculatedFieldsFollowTheirHandlers) {
    // The cursor stays on row 1 throughout, so the value must change with the handlers and not
    // with a move: 2 from doubling 1, -1 under the hook, 2 again, and null with nobody left to
    // calculate it.
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.addCalculatedField("DOBLE", db::FieldType::Integer);
    const auto dobla =
        ds.addHandler(DatasetEvent::CalcFields, [](db::Dataset& d) { d["DOBLE"].setAsInt(d["NUMERO"].asInt() * 2); });
    ds.open();
    EXPECT_EQ(ds["DOBLE"].asInt(), 2);
    {
        db::HandlerHook otra(ds, DatasetEvent::CalcFields, [](db::Dataset& d) { d["DOBLE"].setAsInt(-1); });
        EXPECT_EQ(ds["DOBLE"].asInt(), -1);
    }
    EXPECT_EQ(ds["DOBLE"].asInt(), 2);
    ds.removeHandler(dobla);
    EXPECT_TRUE(ds["DOBLE"].isNull());
}

// Master and detail as the document rules use them: the header keeps a
// running total that the line rules raise and lower.
class ReentrancyTest : public DatasetEventsTest {
protected:
    // Builds the chain header, source, lines and then the rules that keep BRUTO equal to its
    // starting value plus the amounts of the saved lines.
    void SetUp() override {
        DatasetEventsTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        header = std::make_unique<db::TableDataset>(&conn(), "CABECERAS");
        headerSource = std::make_unique<db::DataSource>(header.get());
        lines = std::make_unique<db::TableDataset>(&conn(), "LINEAS");
        lines->setIndexName("IDX_LINEAS_CABECERA");
        // Ties CABECERA in the lines to NUMERO in the header, so the lines dataset holds those of
        // the current header and follows it when it moves.
        lines->setMaster(headerSource.get(), "NUMERO", "CABECERA");
        lines->addField("ID", db::FieldType::Integer).setKey().setGenerator("LINEAS_ID_GEN");
        // Reverse-on-edit, apply-after-save.
        auto reverse = [this](db::Dataset& l) {
            // An amount enters the total when its line is saved. A line being inserted has not
            // been added yet, and one being edited was already taken out by BeforeEdit, so neither
            // is subtracted again.
            if (l.state() != DatasetState::Browse) return;
            // Runs while the lines dataset is still inside its own edit or delete. The header is
            // posted at once, so it is back in Browse for the next rule. Units are
            // ten-thousandths: taking 1.5 from 13.75 is 137500 - 15000 = 122500.
            header->edit();
            (*header)["BRUTO"].setAsMoney(
                db::Decimal{(*header)["BRUTO"].asMoney().units - l["IMPORTE"].asMoney().units, 4});
            header->post();
        };
        lines->addHandler(DatasetEvent::BeforeDelete, reverse);
        // The line is read again first, so the amount taken out is the stored one. With a stale
        // amount, the total would drift by whatever another user had changed.
        lines->addHandler(DatasetEvent::BeforeEdit, [reverse](db::Dataset& l) {
            l.refreshRecord();
            reverse(l);
        });
        // Serves new and edited lines alike: an edit took the old amount out beforehand, so adding
        // the full new one is right in both cases.
        lines->addHandler(DatasetEvent::AfterPost, [this](db::Dataset& l) {
            header->edit();
            (*header)["BRUTO"].setAsMoney(
                db::Decimal{(*header)["BRUTO"].asMoney().units + l["IMPORTE"].asMoney().units, 4});
            header->post();
        });
        // The master opens first, so the lines open with a current header to belong to.
        header->open();
        lines->open();
    }
    // The header number is not set here: the master link supplies it, and the generator supplies
    // the key.
    void addLine(const QString& code, double amount) {
        lines->append();
        (*lines)["CODIGO"].setAsString(code);
        (*lines)["IMPORTE"].setAsMoney(amount);
        lines->post();
    }
    // Reads the database and not the header dataset, with four decimals so that the units compare
    // directly.
    db::Decimal storedGross(int n) {
        return scalar("SELECT BRUTO FROM CABECERAS WHERE NUMERO = :N", {{"N", n}}).asDecimal(4);
    }

    // Members are destroyed in reverse order, so lines goes before the source it points to, and
    // the source before its header. Keep this order.
    std::unique_ptr<db::TableDataset> header;
    std::unique_ptr<db::DataSource> headerSource;
    std::unique_ptr<db::TableDataset> lines;
};

TEST_F(ReentrancyTest, DetailRulesEditTheMasterAndKeepItsRunningTotal) {
    DB_ASSERT_NO_THROW(addLine("A", 1.5));
    DB_ASSERT_NO_THROW(addLine("B", 2.25));
    // 10 + 1.5 + 2.25 = 13.75, in the open header and in the stored row alike.
    EXPECT_EQ((*header)["BRUTO"].asMoney(), (db::Decimal{137500, 4}));
    EXPECT_EQ(storedGross(1), (db::Decimal{137500, 4}));
    // The trigger's count was not overwritten by the header's posts.
    EXPECT_EQ(scalar("SELECT LINEAS FROM CABECERAS WHERE NUMERO = 1").asInt(), 2);

    // Editing a line takes its amount out first and puts the new one in after.
    lines->first();
    DB_ASSERT_NO_THROW(lines->edit());
    (*lines)["IMPORTE"].setAsMoney(4.0);
    DB_ASSERT_NO_THROW(lines->post());
    // 13.75 - 1.5 + 4 = 16.25. The delete that follows takes out the new 4 and not the old 1.5,
    // which leaves 12.25.
    EXPECT_EQ(storedGross(1), (db::Decimal{162500, 4}));

    DB_ASSERT_NO_THROW(lines->deleteRecord());
    EXPECT_EQ(storedGross(1), (db::Decimal{122500, 4}));
    EXPECT_EQ(lines->recordCount(), 1);
    EXPECT_EQ(header->state(), DatasetState::Browse);
}

TEST_F(ReentrancyTest, AnAfterPostThatAddsARowLeavesThatRowCurrent) {
    // The hook also silences the rule that adds to the header total, so this test is about the
    // cursor alone.
    db::HandlerHook onlyThis(*lines, DatasetEvent::AfterPost, [](db::Dataset& l) {
        // The post below fires AfterPost again from inside this handler. The second row's code
        // differs from TV, so the inner call returns here and the recursion ends.
        if (l["CODIGO"].asString() != "TV") return;
        l.append();
        l["CODIGO"].setAsString("TV-PORTES");
        l["IMPORTE"].setAsMoney(6.0);
        l.post();
    });
    DB_ASSERT_NO_THROW(addLine("TV", 100));
    // The outer post finishes after the inner one and must not bring the cursor back to the row it
    // saved itself.
    EXPECT_EQ((*lines)["CODIGO"].asString(), "TV-PORTES");
    EXPECT_EQ(lines->state(), DatasetState::Browse);
    EXPECT_EQ(lines->recordCount(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINEAS WHERE CABECERA = 1").asInt(), 2);
}

TEST_F(ReentrancyTest, AMasterDeletesItsDetailsThroughTheirRules) {
    addLine("A", 1);
    addLine("B", 2);
    // Line C goes to header 2, so it shows later that the delete kept to the lines of header 1.
    header->next();
    addLine("C", 5);
    header->first();
    int detailDeletes = 0;
    lines->addHandler(DatasetEvent::BeforeDelete, [&](db::Dataset&) { ++detailDeletes; });
    // Deleting a line makes another current until none is left. Each deletion runs the reversing
    // rule, which edits and posts the very header whose delete is under way, and that delete must
    // still succeed afterwards.
    header->addHandler(DatasetEvent::BeforeDelete, [this](db::Dataset&) {
        while (!lines->isEmpty()) lines->deleteRecord();
    });
    DB_ASSERT_NO_THROW(header->deleteRecord());
    EXPECT_EQ(detailDeletes, 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CABECERAS WHERE NUMERO = 1").asInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINEAS WHERE CABECERA = 1").asInt(), 0);
    // The header that is current now brings its own line.
    EXPECT_EQ((*header)["NUMERO"].asInt(), 2);
    EXPECT_EQ(lines->recordCount(), 1);
    EXPECT_EQ((*lines)["CODIGO"].asString(), "C");
}

// A second connection changes the row after it was loaded. The dataset shows the old name until
// edit() fires the re-read, and the edit then starts from the stored values: the old value is
// CAMBIADO and BRUTO is 11.
TEST_F(DatasetEventsTest, ABeforeEditThatReReadsTheRowEditsWhatIsStored) {
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.addHandler(DatasetEvent::BeforeEdit, [](db::Dataset& d) { d.refreshRecord(); });
    ds.open();
    auto other = newConnection();
    other->execute("UPDATE CABECERAS SET NOMBRE = 'CAMBIADO', BRUTO = BRUTO + 1 WHERE NUMERO = 1");
    EXPECT_EQ(ds["NOMBRE"].asString(), "UNO");
    DB_ASSERT_NO_THROW(ds.edit());
    EXPECT_EQ(ds["NOMBRE"].oldValue().asString(), "CAMBIADO");
    EXPECT_EQ(ds["BRUTO"].asMoney(), (db::Decimal{110000, 4}));

    // A row another workstation deleted cannot be edited.
    ds.cancel();
    ds.next();
    other->execute("DELETE FROM CABECERAS WHERE NUMERO = 2");
    // The re-read finds no row, so the error stops the edit and the vanished record leaves the
    // dataset, which goes from two rows to one.
    EXPECT_THROW(ds.edit(), db::Error);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 1);
}

// The refresh runs inside the post that fired it. It must bring in the row another connection
// added and still leave the cursor on the record just saved.
TEST_F(DatasetEventsTest, AnAfterPostThatRefreshesItsOwnDataset) {
    db::TableDataset ds(&conn(), "CABECERAS");
    ds.addHandler(DatasetEvent::AfterPost, [](db::Dataset& d) { d.refresh(); });
    ds.open();
    auto other = newConnection();
    other->execute("INSERT INTO CABECERAS (NUMERO, NOMBRE) VALUES (3, 'TRES')");
    ds.edit();
    ds["NOMBRE"].setAsString("UNO BIS");
    DB_ASSERT_NO_THROW(ds.post());
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds["NUMERO"].asInt(), 1);
    EXPECT_EQ(ds["NOMBRE"].asString(), "UNO BIS");
}

}  // namespace

// A handler refusing a save or a deletion after others began their work
// (a rule's change started, rows locked) makes it the operation's error:
// the error event runs, so what they began is undone; nothing is written.
TEST_F(DatasetEventsTest, ARefusalAfterOtherHandlersBeganIsTheOperationsError) {
    // A case names the event that refuses, the error event that must answer it, and the operation
    // that fires both.
    struct Caso {
        const char* que;
        DatasetEvent antes, error;
        std::function<void(db::Dataset&)> haz;
    };
    const Caso casos[] = {
        {"post", DatasetEvent::BeforePost, DatasetEvent::PostError,
         [](db::Dataset& ds) {
             ds.edit();
             ds["NOMBRE"].setAsString("X");
             ds.post();
         }},
        {"delete", DatasetEvent::BeforeDelete, DatasetEvent::DeleteError, [](db::Dataset& ds) { ds.deleteRecord(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        db::TableDataset ds(&conn(), "CABECERAS");
        QStringList log;
        // Added before the refusing handler so that it runs first and there is begun work to undo.
        ds.addHandler(c.antes, [&](db::Dataset&) { log << "empieza"; });
        const auto ventana = ds.addHandler(c.antes, [](db::Dataset&) { throw db::Abort(); });
        ds.addHandler(c.error, [&](db::Dataset&) { log << "deshace"; });
        ds.open();
        // Read afresh in each round because the first one ends by saving X. The query below looks
        // for this same name, so a count of 1 rules out both a changed row and a deleted one.
        const db::Value nombre = scalar("SELECT NOMBRE FROM CABECERAS WHERE NUMERO = 1");
        EXPECT_THROW(c.haz(ds), db::Abort);
        EXPECT_EQ(log.join(" ").toStdString(), "empieza deshace");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM CABECERAS WHERE NUMERO = 1 AND NOMBRE = :N", {{"N", nombre}}).asInt(),
                  1);
        // Not refused: no error event.
        log.clear();
        ds.removeHandler(ventana);
        // A refused post leaves its edit open, and the operation begins with an edit of its own. A
        // refused delete is still browsing and has nothing to cancel.
        if (ds.isEditing()) ds.cancel();
        DB_ASSERT_NO_THROW(c.haz(ds));
        EXPECT_EQ(log.join(" ").toStdString(), "empieza");
    }
}
