/*
 * Checks that the parameter records survive the trip to their Firebird tables and back, and that
 * loading supplies what a missing row or folder lacks. The tests walk the column descriptors of
 * each record instead of naming fields, so a new descriptor is covered without a new test. The
 * usual path is to fill one object, save it with Guarda, load a second object with Carga and
 * compare the two field by field. Carga also changes global flags and creates rows, so the order
 * of loads, updates and checks within a test matters.
 */
#include "common/parameters.h"
#include "common/support/settings_env.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <map>

namespace {

// A value that fits the column and differs from the type's empty value and
// from the descriptor's default.
template <class R>
void setTestValue(R& r, const ColumnaParametro<R>& c, int i, int charLength) {
    // The descriptor holds a variant of member pointers. The generic lambda is compiled once for
    // each alternative, and `if constexpr` keeps only the branch that fits the field's type.
    std::visit(
        [&](auto m) {
            using T = std::remove_reference_t<decltype(r.*m)>;
            // The index comes first so that cutting to the column length keeps it: index 12, field
            // "Estilo" and length 4 give "12ñE". The lower bound of 1 keeps the text from becoming
            // empty when no length is known, and the ñ tests the character set. A bool takes the
            // opposite of its default, and i + 0.25 has an exact binary form, so doubles compare
            // equal after the trip.
            if constexpr (std::is_same_v<T, QString>)
                r.*m = QString("%1ñ%2").arg(i).arg(c.campo).left(std::max(1, charLength));
            else if constexpr (std::is_same_v<T, bool>) r.*m = !(c.defecto && QString(c.defecto) == "true");
            else if constexpr (std::is_same_v<T, int>) r.*m = 100 + i;
            else if constexpr (std::is_same_v<T, double>) r.*m = i + 0.25;
            else r.*m = QDate(2026, 1, 1).addDays(i);
        },
        c.miembro);
}

template <class R>
db::Value fieldValue(const R& r, const ColumnaParametro<R>& c) {
    // Wrapping the field in db::Value gives fields of different types one common type, so a single
    // comparison in a loop serves them all.
    return std::visit([&](auto m) { return db::Value(r.*m); }, c.miembro);
}

// The value Carga gives a field from a row of nulls and column defaults.
template <class R>
db::Value defaultValue(const ColumnaParametro<R>& c) {
    // A bool is flipped when the descriptor is marked as negated on loading: with no default,
    // (false) != true gives true. Doubles and dates ignore the descriptor's default and come out
    // as 0.0 and a null date.
    return std::visit(
        [&](auto m) -> db::Value {
            using T = std::remove_reference_t<decltype(R().*m)>;
            QString d = c.defecto ? QString::fromUtf8(c.defecto) : QString();
            if constexpr (std::is_same_v<T, QString>) return d;
            else if constexpr (std::is_same_v<T, bool>) return (d == "true") != c.negadaAlCargar;
            else if constexpr (std::is_same_v<T, int>) return d.toInt();
            else if constexpr (std::is_same_v<T, double>) return 0.0;
            else return QDate();
        },
        c.miembro);
}

std::map<QString, int> charLengths(db::Connection& conn, const QString& table) {
    // Only the description of the result columns is used; no row is fetched, so the table may be
    // empty.
    db::Query q(conn, "SELECT * FROM " + table);
    std::map<QString, int> out;
    for (const db::Column& col : q.columns()) out[col.name] = col.charLength;
    return out;
}

// The schema upgrade adds these columns of PARAMETROS; a template made
// without the upgrade program lacks them.
void addUpgradeColumns(db::Connection& c) {
    const std::pair<const char*, QString> columns[] = {
        {"CODIGO_A_CODIGO_BARRAS", "BOOLEAN DEFAULT FALSE"},
        {"SQL_LISTADO", QString("VARCHAR(2000) DEFAULT '%1'").arg(kSqlListadoDefecto)},
        {"MAX_RECORDS", "INTEGER DEFAULT 50000 NOT NULL"},
        {"MAX_DIAS", "INTEGER DEFAULT 365 NOT NULL"},
        {"ORDEN", "INTEGER DEFAULT 1 NOT NULL"},
        {"AGRUPARARTICULOS", "BOOLEAN DEFAULT TRUE NOT NULL"},
        {"CONFIRM_SMS_MAIL_ESTADOS", "BOOLEAN DEFAULT FALSE NOT NULL"}};
    // Each column is looked up in Firebird's system table first, so the function does nothing for
    // a template that already has them.
    for (const auto& [name, type] : columns) {
        // The lookup takes the name as a parameter, but ALTER TABLE accepts none, so there it is
        // put into the text. The two-argument arg() replaces both marks in one pass, which leaves
        // any percent sign inside the default SQL text alone.
        db::Params p = {{"C", name}};
        if (c.scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'PARAMETROS' "
                     "AND RDB$FIELD_NAME = :C",
                     p)
                .asInt() == 0)
            c.execute(QString("ALTER TABLE PARAMETROS ADD %1 %2").arg(name, type));
    }
}

class ParametrosTest : public test::DatabaseTest {
protected:
    ParametrosTest() : test::DatabaseTest("current") {}
    void SetUp() override {
        test::DatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // tested here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        DB_ASSERT_NO_THROW(addUpgradeColumns(conn()));
    }
    // Gives each test a program folder of its own, in which Carga can create the folder for PDF
    // copies.
    test::SettingsEnv env_;
};

TEST_F(ParametrosTest, MissingRowIsInsertedWithTheDefaults) {
    // Without the row Carga has to take the path that inserts one.
    DB_ASSERT_NO_THROW(conn().execute("DELETE FROM PARAMETROS"));
    TipoParametrosDefecto p;
    // Both globals start as true so that the checks for false further down prove that loading
    // resets them.
    EsSATPhilips = true;
    ActualizandoFacturas = true;
    DB_ASSERT_NO_THROW(p.Carga(conn()));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM PARAMETROS WHERE ID = 0").asInt(), 1);
    // A new row gives new orders a process the list shows and an entry date.
    const QStringList propios = {"DirectorioCopiasPDF", "ProcesoPorDefecto", "FechaEntradaAuto", "TipoIVAFactura",
                                 "TipoIVAFacturaCompra"};
    for (const auto& c : TipoParametrosDefecto::Columnas()) {
        // These fields get a value on insertion that differs from the descriptor's default; they
        // are checked one by one below.
        if (propios.contains(c.campo)) continue;
        EXPECT_EQ(fieldValue(p, c), defaultValue(c)) << c.campo;
    }
    EXPECT_EQ(p.ProcesoPorDefecto, 1);
    EXPECT_EQ(p.FechaEntradaAuto, 1);
    // The row is read as well as the object, since a value set only in memory would be lost at the
    // next load.
    EXPECT_EQ(conn().scalar("SELECT PROCESOPORDEFECTO FROM PARAMETROS WHERE ID = 0").asInt(), 1);
    EXPECT_EQ(conn().scalar("SELECT FECHAENTRADAAUTO FROM PARAMETROS WHERE ID = 0").asInt(), 1);
    // ...and sales and purchases the general VAT rate of the shipped types.
    EXPECT_EQ(p.TipoIVAFactura, "1");
    EXPECT_EQ(conn().scalar("SELECT TIPOIVAFACTURACOMPRA FROM PARAMETROS WHERE ID = 0").asString(), "1");

    // A row that exists keeps what it holds, empty values included.
    DB_ASSERT_NO_THROW(conn().execute("UPDATE PARAMETROS SET PROCESOPORDEFECTO = NULL, FECHAENTRADAAUTO = 0"));
    // A second object is loaded so that nothing left in p can hide what the row gives. The null
    // reads as 0 but must stay null in the table: loading an existing row does not fill it in.
    TipoParametrosDefecto otra;
    DB_ASSERT_NO_THROW(otra.Carga(conn()));
    EXPECT_EQ(otra.ProcesoPorDefecto, 0);
    EXPECT_EQ(otra.FechaEntradaAuto, 0);
    EXPECT_TRUE(conn().scalar("SELECT PROCESOPORDEFECTO FROM PARAMETROS WHERE ID = 0").isNull());
    // From here on the checks look at p again, which was loaded before the update.
    EXPECT_EQ(p.Max_Records, 50000);
    EXPECT_TRUE(p.AgruparArticulos);
    EXPECT_TRUE(p.NumeroReadOnly);  // RESGUARDOEDITABLE null
    EXPECT_FALSE(EsSATPhilips);
    EXPECT_FALSE(ActualizandoFacturas);
    // The folder of PDF copies is made and saved at once.
    EXPECT_EQ(p.DirectorioCopiasPDF, GetDirectorioPrograma() + "Documentos PDF");
    EXPECT_TRUE(QFileInfo(p.DirectorioCopiasPDF).isDir());
    EXPECT_EQ(conn().scalar("SELECT DIRECTORIOCOPIASPDF FROM PARAMETROS WHERE ID = 0").asString(),
              p.DirectorioCopiasPDF);
}

TEST_F(ParametrosTest, EveryDescriptorRoundTripsThroughGuardaAndCarga) {
    TipoParametrosDefecto p;
    // Loading first makes sure that the row with ID 0 exists before Guarda writes to it.
    DB_ASSERT_NO_THROW(p.Carga(conn()));
    auto lengths = charLengths(conn(), "PARAMETROS");
    const auto& cols = TipoParametrosDefecto::Columnas();
    // The index makes numbers, dates and texts differ from field to field, so two swapped columns
    // would show. A column name missing from the map gives length 0, which setTestValue raises to
    // 1.
    for (size_t i = 0; i < cols.size(); ++i) setTestValue(p, cols[i], int(i), lengths[cols[i].columna]);
    // Carga replaces a PDF folder that does not exist, so the made-up text has to give way to a
    // real folder or the comparison would fail.
    QDir().mkpath(env_.programDir() + "/pdf");
    p.DirectorioCopiasPDF = env_.programDir() + "/pdf";
    DB_ASSERT_NO_THROW(p.Guarda(conn()));

    TipoParametrosDefecto q;
    DB_ASSERT_NO_THROW(q.Carga(conn()));
    for (const auto& c : cols) {
        QString field = c.campo;
        // For two fields the column written is not the column loaded, so their expected value
        // comes from the field that owns the loaded column.
        db::Value expected = fieldValue(p, c);
        if (field == "CambiarPago") expected = p.CambiarPagoFactura;     // loads from CAMBIARPAGOFACTURA
        if (field == "NumeroReadOnly") expected = !p.ResguardoEditable;  // the negation of RESGUARDOEDITABLE
        EXPECT_EQ(fieldValue(q, c), expected) << c.campo;
    }
    // Both write-only columns hold their own fields.
    EXPECT_EQ(conn().scalar("SELECT CAMBIARPAGO FROM PARAMETROS WHERE ID = 0").asBool(), p.CambiarPago);
    EXPECT_EQ(conn().scalar("SELECT NUMEROREADONLY FROM PARAMETROS WHERE ID = 0").asBool(), p.NumeroReadOnly);

    // Empty values come back empty; an empty date is stored as null.
    TipoParametrosDefecto empty;
    // Left empty, the folder would be filled in by Carga and would no longer match.
    empty.DirectorioCopiasPDF = p.DirectorioCopiasPDF;
    DB_ASSERT_NO_THROW(empty.Guarda(conn()));
    EXPECT_TRUE(conn().scalar("SELECT ULTIMOINVENTARIO FROM PARAMETROS WHERE ID = 0").isNull());
    TipoParametrosDefecto r;
    DB_ASSERT_NO_THROW(r.Carga(conn()));
    for (const auto& c : cols) {
        if (QString(c.campo) == "NumeroReadOnly") continue;  // true from a false RESGUARDOEDITABLE
        EXPECT_EQ(fieldValue(r, c), fieldValue(empty, c)) << c.campo;
    }
    EXPECT_TRUE(r.NumeroReadOnly);
}

TEST_F(ParametrosTest, SmtpPasswordIsStoredEnciphered) {
    TipoParametrosDefecto p;
    DB_ASSERT_NO_THROW(p.Carga(conn()));
    // The ñ shows that the text is enciphered and restored as UTF-8.
    p.SMTPpassword = QStringLiteral("correo-ñ-2026");
    DB_ASSERT_NO_THROW(p.Guarda(conn()));
    QString stored = conn().scalar("SELECT SMTPPASSWORD FROM PARAMETROS WHERE ID = 0").asString();
    // The prefix is what tells an enciphered value from a plain one when the column is read.
    EXPECT_TRUE(stored.startsWith("{CRIPTA2}")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("correo"));
    TipoParametrosDefecto q;
    DB_ASSERT_NO_THROW(q.Carga(conn()));
    EXPECT_EQ(q.SMTPpassword, p.SMTPpassword);

    // A plain value left by an earlier version still reads.
    DB_ASSERT_NO_THROW(conn().execute("UPDATE PARAMETROS SET SMTPPASSWORD = 'en claro' WHERE ID = 0"));
    // q still holds the earlier password, so the plain text that follows can only come from the
    // row.
    DB_ASSERT_NO_THROW(q.Carga(conn()));
    EXPECT_EQ(q.SMTPpassword, "en claro");
}

TEST_F(ParametrosTest, FoldersAndPhilipsFlag) {
    TipoParametrosDefecto p;
    DB_ASSERT_NO_THROW(p.Carga(conn()));
    // A folder that is set but absent is treated like an unset one: the next load goes back to the
    // default.
    p.DirectorioCopiasPDF = env_.programDir() + "/no-existe";
    p.EmpresaPhillips = "PHILIPS IBERICA";
    DB_ASSERT_NO_THROW(p.Guarda(conn()));
    // Saving alone is not what is tested here; the folder and the global flag are checked after
    // this load.
    DB_ASSERT_NO_THROW(p.Carga(conn()));
    EXPECT_EQ(p.DirectorioCopiasPDF, GetDirectorioPrograma() + "Documentos PDF");
    EXPECT_TRUE(EsSATPhilips);

    // The mark is replaced wherever it stands in the text, but only in this exact spelling:
    // "{appdir}" stays as it is. An empty setting gives the default folder, which ends in a slash.
    struct Case {
        const char* setting;
        QString expected;
    } cases[] = {{"{AppDir}DOCS", GetDirectorioPrograma() + "DOCS"},
                 {"{appdir}DOCS", "{appdir}DOCS"},
                 {"/srv/docs/{AppDir}", "/srv/docs/" + GetDirectorioPrograma()},
                 {"", GetDirectorioPrograma() + "DOCS/"}};
    for (const Case& c : cases) {
        // The field is changed without saving, as the mark is expanded when the getter is called.
        p.DirectorioDocumentos = c.setting;
        EXPECT_EQ(p.GetDirectorioDocumentos(), c.expected) << c.setting;
    }
}

TEST_F(ParametrosTest, UserRowIsCreatedAtTheFirstLoginAndKeptApart) {
    TipoParametrosUsuario u;
    // The apostrophe would end an SQL literal early, so it checks that Carga and Guarda handle the
    // name as a value.
    u.Usuario = "O'Brien";
    DB_ASSERT_NO_THROW(u.Carga(conn()));
    EXPECT_EQ(u.Estilo, "Windows");
    db::Params key = {{"U", "O'Brien"}};
    EXPECT_EQ(conn().scalar("SELECT ESTILO FROM PARAMETROS_USUARIO WHERE USUARIO = :U", key).asString(), "Windows");
    // A new user's list shows every process: all its filter buttons down.
    EXPECT_EQ(u.BotonesFiltro, "111111111");
    EXPECT_EQ(conn().scalar("SELECT BOTONESFILTRO FROM PARAMETROS_USUARIO WHERE USUARIO = :U", key).asString(),
              "111111111");
    for (const auto& c : TipoParametrosUsuario::Columnas()) {
        if (QString(c.campo) != "Estilo" && QString(c.campo) != "BotonesFiltro") {
            EXPECT_EQ(fieldValue(u, c), defaultValue(c)) << c.campo;
        }
    }

    auto lengths = charLengths(conn(), "PARAMETROS_USUARIO");
    const auto& cols = TipoParametrosUsuario::Columnas();
    for (size_t i = 0; i < cols.size(); ++i) setTestValue(u, cols[i], int(i), lengths[cols[i].columna]);
    DB_ASSERT_NO_THROW(u.Guarda(conn()));

    TipoParametrosUsuario other;
    // Differs from the first user only by the apostrophe. Its series must be empty even though the
    // other row has just been filled with test values.
    other.Usuario = "OBrien";
    DB_ASSERT_NO_THROW(other.Carga(conn()));
    EXPECT_EQ(other.SerieVentas, "");

    TipoParametrosUsuario again;
    again.Usuario = "O'Brien";
    DB_ASSERT_NO_THROW(again.Carga(conn()));
    for (const auto& c : cols) EXPECT_EQ(fieldValue(again, c), fieldValue(u, c)) << c.campo;

    // Guarda inserts no row.
    TipoParametrosUsuario ghost;
    // No Carga is called for this user, so there is no row to update; saving then changes nothing
    // and raises nothing.
    ghost.Usuario = "NADIE";
    DB_ASSERT_NO_THROW(ghost.Guarda(conn()));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM PARAMETROS_USUARIO WHERE USUARIO = 'NADIE'").asInt(), 0);
}

// Separate from ParametrosTest because that fixture adds the upgrade columns in SetUp, and this
// case needs a table without them.
class ParametrosOldSchemaTest : public test::DatabaseTest {
protected:
    ParametrosOldSchemaTest() : test::DatabaseTest("empty") {}
    test::SettingsEnv env_;
};

TEST_F(ParametrosOldSchemaTest, AMissingColumnIsReported) {
    // The table has only its key, so the first statement that needs another column must fail.
    DB_ASSERT_NO_THROW(conn().execute("CREATE TABLE PARAMETROS (ID INTEGER NOT NULL PRIMARY KEY)"));
    TipoParametrosDefecto p;
    try {
        p.Carga(conn());
        ADD_FAILURE() << "Carga should fail";
    } catch (const db::Error& e) {
        // The error has to name a missing column, otherwise nobody could tell which part of the
        // schema is behind.
        EXPECT_TRUE(e.message().contains("FORCLIALBARANVENTAS")) << e.message().toStdString();
    }
}

}  // namespace
