// Secrets in the shared database across workstations: every workstation
// carrying the database's key reads them; one with another key reads
// nothing (never wrong text), knows it, and its save leaves them as stored.

#include "common/parameters.h"
#include "common/cripta.h"
#include "common/program_files.h"
#include "common/support/settings_env.h"
#include "platform/db/query.h"
#include "platform/files/ini_file.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

namespace {

class SecretosCompartidos : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db::Query::exec(conn(), "INSERT INTO PARAMETROS (ID) VALUES (0)");
    }
    // This folder becomes a workstation whose settings file carries `clave`.
    void puesto(const QString& clave) {
        files::IniFile ini(FicheroConexion());
        ini.setValue("SEGURIDAD", "CLAVE", clave);
        ini.save();
    }
    QString guardada() { return conn().scalar("SELECT SMTPPASSWORD FROM PARAMETROS").asString(); }
    test::SettingsEnv env_;
};

TEST_F(SecretosCompartidos, ReadAlikeOnEveryWorkstationOfTheDatabaseAndNeverOverwritten) {
    const QString claveBase = "Base0123456789ab";
    puesto(claveBase);
    TipoParametrosDefecto a;
    a.Carga(conn());
    a.SMTPpassword = "correo-ñ-2024";
    a.Guarda(conn());
    const QString cifrada = guardada();
    EXPECT_FALSE(cifrada.contains("correo"));

    // Another workstation set up with the database's key.
    TipoParametrosDefecto b;
    b.Carga(conn());
    EXPECT_EQ(b.SMTPpassword, "correo-ñ-2024");
    EXPECT_TRUE(b.SecretosIlegibles.isEmpty());

    // Workstations with keys of their own: nothing read, and they know it.
    for (const char* otra : {"OtraClave0123456", "abcdefghijklmnop", "ZZZZZZZZZZZZZZZZ", "Base0123456789aB"}) {
        SCOPED_TRACE(otra);
        puesto(otra);
        TipoParametrosDefecto c;
        c.Carga(conn());
        EXPECT_TRUE(c.SMTPpassword.isEmpty());
        EXPECT_EQ(c.SecretosIlegibles, QStringList{"SMTPPASSWORD"});
        // Its save keeps the stored secret; the other columns go in.
        c.SMTPuser = QString("usuario-%1").arg(otra);
        c.Guarda(conn());
        EXPECT_EQ(guardada(), cifrada);
        EXPECT_EQ(conn().scalar("SELECT SMTPUSER FROM PARAMETROS").asString(), c.SMTPuser);
    }
    // A new secret typed there replaces it, readable with that key only.
    TipoParametrosDefecto c;
    c.Carga(conn());
    c.SMTPpassword = "nueva";
    c.Guarda(conn());
    EXPECT_NE(guardada(), cifrada);
    puesto(claveBase);
    TipoParametrosDefecto d;
    d.Carga(conn());
    EXPECT_TRUE(d.SMTPpassword.isEmpty());
    EXPECT_EQ(d.SecretosIlegibles, QStringList{"SMTPPASSWORD"});
}

TEST_F(SecretosCompartidos, EarlierFormsStillRead) {
    puesto("Base0123456789ab");
    const struct {
        QString guardado;
        std::optional<QString> leido;
    } casos[] = {
        {"texto plano", QString("texto plano")},
        {"{CRIPTA}" + Cripta("antigua", true), QString("antigua")},
        {"{CRIPTA}zz", std::nullopt},
        {"{CRIPTA2}0011", std::nullopt},
        {"", QString()},
    };
    for (const auto& c : casos) EXPECT_EQ(LeeSecreto(c.guardado), c.leido) << c.guardado.toStdString();
    EXPECT_EQ(LeeSecreto(OcultaSecreto("vuelta")), QString("vuelta"));
    EXPECT_TRUE(OcultaSecreto("").isEmpty());
}

}  // namespace
