// A working user on its own attachment (role TECNICO, as the start-up
// reopens it): by hand, as the SQL console or any client would, it reads no
// password hash and changes no right, denial, password, parameter or
// counter; through the program's own roads it still loads its rights,
// saves its settings, changes its own password and takes numbers.

#include "admin/access_rights.h"
#include "admin/admin_fixture.h"
#include "common/parameters.h"
#include "common/password_hash.h"
#include "core/startup/restrictions.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

namespace {

// Works over two connections: conexion() is the one the user's start-up leads to, conn() the
// fixture's, which sees what the user may not. Statements under test run on the first; setting up
// and checking run on the second.
class DerechosMotor : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        administrador_ = creaUsuario("clave-admin", "RDB$ADMIN");
        // Inserted before the start-up below, which loads the rights. The last count of the second
        // test includes this row.
        sql("INSERT INTO ACCESOS (USUARIO, OPCION, DISPONIBLE) VALUES (:U, 'DefinirAccesos1', FALSE)",
            {{"U", usuario_}});
        ASSERT_NO_FATAL_FAILURE(arrancaComo(usuario_));
        // The refusals below mean something under this role alone; under another one they would
        // prove nothing about a working user.
        ASSERT_EQ(conexion().currentRole(), "TECNICO");
    }
    // What a refused statement must leave as it was, read as the administrator.
    QString estado() {
        // Flattens the guarded tables into one text, so a single comparison shows a change in
        // them. The users come ordered by name, to keep two readings comparable.
        QStringList s;
        db::Query q(conn(), "SELECT USUARIO, CONTRASENYA, MODIFICARFACTURAS, ADMIN_TPV FROM USUARIOS ORDER BY 1");
        q.execute();
        while (q.next())
            for (int i = 0; i < 4; ++i) s << q.value(i).asString();
        // LIST folds a whole table into one value, so one scalar reads it. A null joined with ||
        // gives null, which LIST leaves out; COALESCE therefore keeps a user without a style in
        // the text.
        for (const char* consulta :
             {"SELECT LIST(USUARIO || OPCION) FROM ACCESOS", "SELECT SMTPPASSWORD FROM PARAMETROS",
              "SELECT LIST(USUARIO || COALESCE(ESTILO, '')) FROM PARAMETROS_USUARIO",
              "SELECT LIST(DOCUMENTO || SIGUIENTE) FROM CONTADORES",
              "SELECT LIST(DOCUMENTO || SERIE || SIGUIENTE) FROM CONTADORES_SERIES"})
            s << conn().scalar(consulta).asString();
        return s.join('|');
    }
    QString administrador_;
};

TEST_F(DerechosMotor, NothingOfTheRightsCanBeReadOrChangedByHand) {
    // The two counters give the UPDATE and the DELETE below a row to hit: if one got through, the
    // 10 would turn into 1 or the row would vanish from estado().
    sql("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('FACTURA', 10)");
    sql("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'A', 10)");
    // Taken after the seeding and before the first attempt, as the measure for the whole list.
    const QString antes = estado();
    const QString yo = usuario_;
    const QString admin = administrador_;
    struct Intento {
        QString sql;
        db::Params params = {};
    };
    // Some attempts aim at the user's own row (yo), others at the administrator's (admin): owning
    // a row must not be enough to raise one's own rights, nor may another user's settings be
    // reached through a procedure.
    const Intento intentos[] = {
        {"SELECT USUARIO, CONTRASENYA FROM USUARIOS"},
        {"SELECT * FROM USUARIOS WHERE USUARIO = :U", {{"U", admin}}},
        {"UPDATE USUARIOS SET MODIFICARFACTURAS = TRUE, ADMIN_TPV = TRUE WHERE USUARIO = :U", {{"U", yo}}},
        {"UPDATE USUARIOS SET CONTRASENYA = :C WHERE USUARIO = :U", {{"C", HashContrasenya("mia")}, {"U", admin}}},
        {"INSERT INTO USUARIOS (USUARIO, CONTRASENYA) VALUES ('OTRO', 'x')"},
        {"EXECUTE PROCEDURE CAMBIA_CONTRASENYA (:U, :C)", {{"U", admin}, {"C", HashContrasenya("mia")}}},
        {"DELETE FROM ACCESOS WHERE USUARIO = :U", {{"U", yo}}},
        {"INSERT INTO ACCESOS (USUARIO, OPCION, DISPONIBLE) VALUES (:U, 'Clientes1', FALSE)", {{"U", admin}}},
        {"EXECUTE PROCEDURE BORRA_ACCESOS (:U)", {{"U", yo}}},
        {"EXECUTE PROCEDURE DENIEGA_ACCESO (:U, 'DefinirAccesos1')", {{"U", admin}}},
        {"UPDATE PARAMETROS SET SMTPPASSWORD = 'x'"},
        {"UPDATE PARAMETROS_USUARIO SET ESTILO = 'x' WHERE USUARIO = :U", {{"U", admin}}},
        {"EXECUTE PROCEDURE GUARDA_PARAMETRO ('PARAMETROS_USUARIO', :U, 'ESTILO', 'x')", {{"U", admin}}},
        {"EXECUTE PROCEDURE GUARDA_PARAMETRO ('USUARIOS', :U, 'ADMIN_TPV', 'TRUE')", {{"U", yo}}},
        {"EXECUTE PROCEDURE GUARDA_PARAMETRO ('PARAMETROS', NULL, 'SMTPPASSWORD\" = NULL, \"SMTPUSER', 'x')"},
        {"EXECUTE PROCEDURE GUARDA_PARAMETRO ('PARAMETROS_TPV', :U, 'ALMACEN', '02')", {{"U", yo}}},
        {"UPDATE CONTADORES SET SIGUIENTE = 1"},
        {"INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('OTRO', 1)"},
        {"DELETE FROM CONTADORES_SERIES"},
        {"GRANT RDB$ADMIN TO " + yo},
    };
    for (const Intento& i : intentos) {
        bool hecho = true;
        try {
            db::Query q(conexion(), i.sql);
            q.setWritable(true);
            q.setParams(i.params);
            q.execute();
            if (q.next()) hecho = true;
            // The commit belongs to the attempt: a refusal that comes up only here counts as well,
            // and a statement that got through would be kept for estado() to show.
            conexion().defaultTransaction().commit();
        } catch (const db::Error&) {
            hecho = false;
        }
        // A refused statement leaves its transaction open. Ending it here lets the next attempt
        // start from a new one.
        if (conexion().defaultTransaction().isActive()) conexion().defaultTransaction().rollback();
        // A forbidden SELECT changes no data, so this check alone covers the reading attempts; for
        // the writing ones the comparison below is the second proof.
        EXPECT_FALSE(hecho) << i.sql.toStdString();
        EXPECT_EQ(estado(), antes) << i.sql.toStdString();
    }
    // The rights themselves stay readable, without the hash.
    EXPECT_TRUE(
        conexion().scalar("SELECT TABSHEETFACTURAS FROM USUARIOS_DERECHOS WHERE USUARIO = :U", {{"U", yo}}).asBool());
}

TEST_F(DerechosMotor, TheProgramsOwnRoadsStillWork) {
    // Its rights, loaded as the start-up loads them.
    EXPECT_TRUE(CargaRestricciones(conexion(), usuario_, "secreta"));
    EXPECT_TRUE(Restricciones.cargadas);
    EXPECT_FALSE(OpcionPermitida("DefinirAccesos1"));

    // Its own password, and no one else's.
    DB_ASSERT_NO_THROW(CambiaContrasenya(conexion(), usuario_, "nueva-clave"));
    // Checked through conn(), so the result doesn't depend on what the user itself may read.
    EXPECT_TRUE(VerificaContrasenyaUsuario(conn(), usuario_, "nueva-clave"));
    EXPECT_THROW(CambiaContrasenya(conexion(), administrador_, "nueva-clave"), db::Error);
    // The administrator's old password still holds, so the refused change left no trace.
    EXPECT_TRUE(VerificaContrasenyaUsuario(conn(), administrador_, "clave-admin"));
    // Firebird checks a password when attaching to a server, not when the engine is embedded, so
    // this part needs the server.
    if (test::useServer()) {
        // The next start attaches with it.
        db::ConnectionParams p = conexion().params();
        // The other parameters stay those of the running connection, so the password alone decides
        // whether the attachment succeeds.
        p.password = "nueva-clave";
        db::Connection otra(p);
        DB_ASSERT_NO_THROW(otra.open());
        p.password = "secreta";
        db::Connection vieja(p);
        EXPECT_THROW(vieja.open(), db::Error);
    }

    // Its own settings and, while it may open their window, the general ones.
    ParametrosUsuario.Estilo = "Lavender Classico";
    DB_ASSERT_NO_THROW(ParametrosUsuario.Guarda(conexion()));
    EXPECT_EQ(scalar("SELECT ESTILO FROM PARAMETROS_USUARIO WHERE USUARIO = :U", {{"U", usuario_}}).asString(),
              "Lavender Classico");
    Parametros.SMTPuser = "taller@example.com";
    Parametros.Max_Records = 321;
    DB_ASSERT_NO_THROW(Parametros.Guarda(conexion()));
    EXPECT_EQ(scalar("SELECT SMTPUSER FROM PARAMETROS").asString(), "taller@example.com");
    EXPECT_EQ(count("SELECT MAX_RECORDS FROM PARAMETROS"), 321);
    // Denied the parameters window, it keeps only the columns other windows keep.
    sql("INSERT INTO ACCESOS (USUARIO, OPCION, DISPONIBLE) VALUES (:U, 'ParametrosdelPrograma1', FALSE)",
        {{"U", usuario_}});
    // The denial was just written to the table and the loaded restrictions are not read again, so
    // the refusal has to come from the database.
    Parametros.SMTPuser = "otro@example.com";
    try {
        Parametros.Guarda(conexion());
        ADD_FAILURE() << "guardó los parámetros sin derecho";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.exceptionName(), "SIN_DERECHOS") << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("No está autorizado a cambiar los parámetros del programa"))
            << e.message().toStdString();
    }
    // Still the address of the earlier, permitted save.
    EXPECT_EQ(scalar("SELECT SMTPUSER FROM PARAMETROS").asString(), "taller@example.com");
    Parametros.MascaraPosiciones = "AA-99";
    // The record in memory still holds the refused address. Naming the column keeps the save to
    // what this user may write.
    DB_ASSERT_NO_THROW(Parametros.GuardaColumnas(conexion(), {"MASCARAPOSICIONES"}));
    EXPECT_EQ(scalar("SELECT MASCARAPOSICIONES FROM PARAMETROS").asString(), "AA-99");

    // Numbers, a new series.
    db::Query n(conexion(), "EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO ('RESGUARDO')");
    DB_ASSERT_NO_THROW(n.execute());
    EXPECT_TRUE(conexion().scalar("EXECUTE PROCEDURE CREA_CONTADORES_SERIE ('Z')").asBool());
    // Asking again for a series that exists answers false and adds nothing: the count below stays
    // at the two rows of the first call.
    EXPECT_FALSE(conexion().scalar("EXECUTE PROCEDURE CREA_CONTADORES_SERIE ('Z')").asBool());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTADORES_SERIES WHERE SERIE = 'Z'"), 2);

    // The rights window is the administrator's: said in Spanish, nothing written.
    try {
        // The constructor itself throws, so no window comes to exist and the line after it is
        // reached only if the check is gone.
        admin::TFAccesos v(dm());
        ADD_FAILURE() << "la ventana de accesos se abrió";
    } catch (const base::Error& e) {
        EXPECT_EQ(e.message(), "Solo un administrador puede definir los usuarios y sus accesos.");
    }
    EXPECT_THROW(admin::GuardaPermisos(conexion(), usuario_, {}), db::Error);
    // The two denials are DefinirAccesos1 from SetUp and ParametrosdelPrograma1 from above. Saving
    // an empty list was refused, so neither was removed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCESOS WHERE USUARIO = :U", {{"U", usuario_}}), 2);
}

// The procedures name menu items by their component names: the names the
// menu gives them.
TEST(DerechosMotorMenu, TheOptionsTheProceduresCheckAreMenuItems) {
    QStringList nombres;
    // A named std::function, because the lambda has to call itself to go down into the children of
    // an item.
    std::function<void(const QList<admin::OpcionAcceso>&)> recorre = [&](const QList<admin::OpcionAcceso>& os) {
        for (const admin::OpcionAcceso& o : os) {
            nombres << o.nombre;
            recorre(o.hijos);
        }
    };
    recorre(admin::OpcionesAcceso());
    for (const char* o :
         {"Configuracion1", "ParametrosdelPrograma1", "Utilidades1", "ContadoresSeriesDocumentos1", "DefinirAccesos1"})
        EXPECT_TRUE(nombres.contains(o)) << o;
}

}  // namespace
