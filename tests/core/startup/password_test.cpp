// User passwords: salted hashes checked in code, plain rows of the converter
// accepted once and rehashed.

#include "common/password_hash.h"
#include "core/startup/first_user.h"
#include "platform/db/transaction.h"
#include "platform/db/query.h"
#include "support/qt_print.h"
#include "support/database_fixture.h"

#include <QRegularExpression>

#include <string>
#include <thread>

namespace {

// Writes and reads USUARIOS directly, past the password code, so a test can plant a hash, a plain
// text, an empty string or NULL and see afterwards exactly what a login left in the row.
class Contrasenyas : public test::DatabaseTest {
protected:
    void guarda(const QString& usuario, const db::Value& contrasenya) {
        db::Query::exec(conn(), "INSERT INTO USUARIOS (USUARIO, CONTRASENYA) VALUES (:U, :C)",
                        {{"U", usuario}, {"C", contrasenya}});
    }
    QString almacenada(const QString& usuario) {
        return db::Query::scalar(conn(), "SELECT CONTRASENYA FROM USUARIOS WHERE USUARIO = :U", {{"U", usuario}})
            .asString();
    }
};

TEST(Hash, SaltedAndChecked) {
    const QString a = HashContrasenya("cañón 2024");
    const QString b = HashContrasenya("cañón 2024");
    // Each call draws its own salt, so equal passwords give different texts. Hashes therefore
    // cannot be compared with each other; ContrasenyaCoincide has to check the password against
    // each one.
    EXPECT_NE(a, b);
    EXPECT_TRUE(EsHashContrasenya(a));
    EXPECT_LE(a.size(), 128);  // CONTRASENYA_DMN
    EXPECT_TRUE(ContrasenyaCoincide(a, "cañón 2024"));
    EXPECT_TRUE(ContrasenyaCoincide(b, "cañón 2024"));
    // One missing accent is enough to fail: "cañon" is not "cañón".
    EXPECT_FALSE(ContrasenyaCoincide(a, "cañon 2024"));
    EXPECT_FALSE(ContrasenyaCoincide(a, ""));
    // An empty stored value matches nothing, not even an empty password.
    EXPECT_FALSE(ContrasenyaCoincide("", ""));
    // A stored text that is not a hash is compared as it stands, with case counting.
    EXPECT_TRUE(ContrasenyaCoincide("plana", "plana"));
    EXPECT_FALSE(ContrasenyaCoincide("plana", "Plana"));
}

TEST(Hash, GeneratedPasswordsDiffer) {
    const QString a = GeneraContrasenya(16);
    EXPECT_EQ(a.size(), 16);
    EXPECT_NE(a, GeneraContrasenya(16));
    // The pattern finds any character outside letters and digits, so one match is a failure.
    EXPECT_FALSE(a.contains(QRegularExpression("[^A-Za-z0-9]")));
}

TEST_F(Contrasenyas, HashedRowIsLeftAlone) {
    const QString hash = HashContrasenya("secreta");
    guarda("ANA", hash);
    EXPECT_TRUE(VerificaContrasenyaUsuario(conn(), "ANA", "secreta"));
    // A row that is already hashed is not rewritten by a successful login.
    EXPECT_EQ(almacenada("ANA"), hash);
    EXPECT_FALSE(VerificaContrasenyaUsuario(conn(), "ANA", "otra"));
    // User names are matched with case. Like an unknown user, "ana" gives a plain false and no
    // exception.
    EXPECT_FALSE(VerificaContrasenyaUsuario(conn(), "ana", "secreta"));
    EXPECT_FALSE(VerificaContrasenyaUsuario(conn(), "NADIE", "secreta"));
}

// The work done meanwhile runs once whatever the answer, on the caller's
// thread; its error reaches the caller once the check is over.
TEST_F(Contrasenyas, WorkMeanwhileRunsOnceAndTheAnswerStands) {
    guarda("ANA", HashContrasenya("secreta"));
    const struct {
        const char* contrasenya;
        bool lanza;
        // Not used in the rows that throw, where the exception takes the place of the answer.
        bool coincide;
    } casos[] = {{"secreta", false, true}, {"otra", false, false}, {"secreta", true, false}, {"otra", true, false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.contrasenya) + (caso.lanza ? " lanza" : ""));
        int veces = 0;
        const std::thread::id hilo = std::this_thread::get_id();
        auto mientras = [&] {
            ++veces;
            EXPECT_EQ(std::this_thread::get_id(), hilo);
            if (caso.lanza) throw db::Error("falla la lectura");
        };
        if (caso.lanza) {
            // The error reaches the caller even when the password is right, as in the third row: a
            // true answer must not hide failed work.
            EXPECT_THROW(VerificaContrasenyaUsuario(conn(), "ANA", caso.contrasenya, true, mientras), db::Error);
        } else {
            EXPECT_EQ(VerificaContrasenyaUsuario(conn(), "ANA", caso.contrasenya, true, mientras), caso.coincide);
        }
        // Checked after both branches, so a wrong password neither skips the work nor repeats it.
        EXPECT_EQ(veces, 1);
    }
}

TEST_F(Contrasenyas, PlainRowIsRehashedOnItsFirstLogin) {
    guarda("LUIS", "clave1");
    EXPECT_FALSE(VerificaContrasenyaUsuario(conn(), "LUIS", "clave2"));
    EXPECT_EQ(almacenada("LUIS"), "clave1");  // a wrong password changes nothing
    EXPECT_TRUE(VerificaContrasenyaUsuario(conn(), "LUIS", "clave1"));
    const QString ahora = almacenada("LUIS");
    EXPECT_TRUE(EsHashContrasenya(ahora));
    EXPECT_TRUE(VerificaContrasenyaUsuario(conn(), "LUIS", "clave1"));
    // Rehashing would draw a new salt and change the text, so equality shows that the second login
    // left the row alone.
    EXPECT_EQ(almacenada("LUIS"), ahora);
    // The hash text itself is no password.
    EXPECT_FALSE(VerificaContrasenyaUsuario(conn(), "LUIS", ahora));
}

TEST_F(Contrasenyas, EmptyOrNullNeverMatch) {
    // These are the two stored forms of "no password". A plain comparison would accept the empty
    // row with an empty password, so this case has to be refused explicitly.
    guarda("VACIO", "");
    guarda("NULO", db::Value());
    EXPECT_FALSE(VerificaContrasenyaUsuario(conn(), "VACIO", ""));
    EXPECT_FALSE(VerificaContrasenyaUsuario(conn(), "NULO", ""));
    EXPECT_FALSE(VerificaContrasenyaUsuario(conn(), "NULO", "x"));
}

// The server's user: a password with quotes works and is never in a
// statement's text nor in the error when the creation fails.
TEST_F(Contrasenyas, ServerUserTakesAnyPasswordAndNeverShowsIt) {
    if (!test::useServer()) GTEST_SKIP() << "the embedded engine has no users of its own";
    // The quotes, the comment dashes and the semicolon would each end or alter a quoted SQL
    // literal if the password were pasted in unescaped.
    const QString clave = "O'Brien ''x'' -- ;";
    // Used before the test for users left by an interrupted run, and after it for cleaning up. The
    // error is swallowed because the user often does not exist.
    auto borra = [&](const QString& u) {
        try {
            conn().execute("DROP USER " + u + " USING PLUGIN Srp");
        } catch (const db::Error&) {
        }
    };
    borra("PRUEBA_COMILLAS");
    db::Transaction t(conn());
    t.start();
    DB_ASSERT_NO_THROW(CreaUsuarioServidor(conn(), t, "PRUEBA_COMILLAS", clave));
    // The server applies user changes at commit, so this has to come before the login with the new
    // account.
    t.commit();

    db::ConnectionParams p = params();
    p.user = "PRUEBA_COMILLAS";
    p.password = clave;
    // Logging in with the same string proves that the server stored the password exactly, quotes
    // included.
    db::Connection suya(p);
    DB_ASSERT_NO_THROW(suya.open());

    // That user may not create users: the failure keeps the password out.
    // The server checks the right when it applies the change, at commit.
    db::Transaction ts(suya);
    ts.start();
    try {
        CreaUsuarioServidor(suya, ts, "PRUEBA_OTRO", clave);
        ts.commit();
        ADD_FAILURE() << "un usuario sin derechos creó otro";
    } catch (const db::Error& e) {
        // The name is looked for both as typed and, on the next line, with its quote doubled, the
        // form it would have inside an SQL literal.
        EXPECT_FALSE(e.message().contains("O'Brien")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("O''Brien")) << e.message().toStdString();
        EXPECT_FALSE(e.statement().contains("Brien")) << e.statement().toStdString();
        EXPECT_FALSE(e.message().isEmpty());
    }
    // The refusal may leave the transaction open; it is ended before its connection is closed.
    if (ts.isActive()) ts.rollback();
    suya.close();
    // Only exists if the creation went through against expectation; dropping it keeps later runs
    // independent.
    borra("PRUEBA_OTRO");
    borra("PRUEBA_COMILLAS");
}

}  // namespace
