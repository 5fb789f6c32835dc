/*
 * Checks how settings held in old INI files end up in the tables PARAMETROS and
 * PARAMETROS_USUARIO. Each test writes its INI files into temporary folders, runs the whole pass
 * with pasa() and reads the result back as text with valor(). The pass is given the old version's
 * folder directly, but finds the home folder through BRENVO_HOME, so the variable must be set
 * before it runs. Between them the tests separate three outcomes: a value taken from a file, a
 * default filled in for a new row, and an existing value left alone.
 */
#include "common/parameter_table.h"
#include "common/program_files.h"
#include "platform/db/query.h"
#include "support/database_fixture.h"
#include "tools/converter/settings_migration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace converter;

namespace {

class SettingsMigration : public test::DatabaseTest {
protected:
    SettingsMigration() : DatabaseTest("current") {}
    void SetUp() override {
        DatabaseTest::SetUp();
        home_ = tempPath("loravan");
        anterior_ = tempPath("BRENVO2011");
        QDir().mkpath(home_);
        QDir().mkpath(anterior_);
        // The environment belongs to the whole process, so TearDown has to remove the variable
        // again; otherwise a later test would be pointed at this test's folder.
        qputenv("BRENVO_HOME", home_.toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("BRENVO_HOME");
        DatabaseTest::TearDown();
    }
    // WriteOnly truncates, so a second call with the same path replaces the file. A failed
    // ASSERT_TRUE leaves only this helper, and the calling test carries on.
    void escribe(const QString& fichero, const QString& texto) {
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Latin-1 and Windows-1252 agree on letters such as ñ (0xF1) but differ from 0x80 to 0x9F,
        // so test texts must keep to characters outside that range.
        f.write(texto.toLatin1());  // the old files are Windows-1252
    }
    QString usuarioIni() const { return anterior_ + "/" + NombreIni(NombrePrograma()); }
    // Commits before returning, so the tests look at the finished result; the lines returned are
    // the pass's own report.
    QStringList pasa() {
        const FicherosParametros f = FicherosParametros::Para(anterior_);
        db::Transaction t(conn());
        t.start();
        QStringList lineas = PasaParametros(conn(), t, f);
        t.commit();
        return lineas;
    }
    // Null gets a visible text of its own, which keeps it apart from an empty string. Queries that
    // join columns with || give null as soon as one column is null, so they also prove that each
    // column was filled.
    QString valor(const QString& sql) {
        db::Value v = db::Query::scalar(conn(), sql);
        return v.isNull() ? QString("<null>") : v.asString();
    }

    QString home_, anterior_;
};

TEST_F(SettingsMigration, AnEmptyTableGetsRowZeroWithTheOldValuesAndTheirDefaults) {
    // Mixed case and CRLF here, capitals and plain LF in the later tests: both forms have to be
    // found and read.
    escribe(anterior_ + "/Brenvo2011.ini",
            "[PARAMETROS]\r\nEmailServer=smtp.taller.es\r\nSMTPpassword=clave\r\nResguardoEditable=1\r\n"
            "PlazoPresupuestosVenta=30\r\nModeloEstricto=2\r\nForCliResguardo=Resguardo Peña\r\n"
            "[COPIAS_PDF]\r\nResguardo=Siempre\r\n");
    escribe(home_ + "/Philips2015.INI", "[CONFIGURACION]\nEmpresa=PHX\nMarca=Philips\n");
    escribe(home_ + "/Orsina.INI", "[CONFIGURACION]\nIdTaller=T77\n");
    // Makes sure that row 0, checked after the pass, can only have been inserted by it.
    ASSERT_EQ(valor("SELECT COUNT(*) FROM PARAMETROS"), "0");

    const QStringList lineas = pasa();
    ASSERT_EQ(valor("SELECT COUNT(*) FROM PARAMETROS WHERE ID = 0"), "1");
    struct Caso {
        const char* columna;
        QString esperado;
    };
    // Values from the files stand beside defaults for keys they lack, such as port 25.
    // ModeloEstricto=2 must give TRUE, so 1 is not the only number that counts as true.
    const Caso casos[] = {
        {"EMAILSERVER", "smtp.taller.es"},
        {"EMAILPORT", "25"},
        {"FORCLIRESGUARDO", "Resguardo Peña"},
        {"MODELOESTRICTO", "TRUE"},
        {"NUMEROREADONLY", "FALSE"},
        {"CAMBIARPAGO", "TRUE"},
        {"PLAZOPRESUPUESTOSVENTA", "30"},
        {"FECHAENTRADAAUTO", "1"},
        {"BUSCARENPUEBLOS", "TRUE"},
        {"STOCKNEGATIVO", "FALSE"},
        {"PDFRESGUARDO", "Siempre"},
        {"PDFREPARACION", "<ninguno>"},
        {"CONFIDENCIALIDAD", "3"},
        {"PHILIPSEMPRESA", "PHX"},
        {"PHILIPSMARCA", "Philips"},
        {"PHILIPSAGENCIA", "ALCOURIER"},
        {"PHILIPSIDTALLER", "T77"},
        {"ESTADOCANJEETCODOMICILIO", "-1"},
        {"DIRECTORIOCOPIASPDF", AnadeBarraFinal(home_) + "Copias PDF Documentos"},
        {"DIRECTORIODOCUMENTOS", AnadeBarraFinal(home_) + "DOCS"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(valor(QString("SELECT %1 FROM PARAMETROS WHERE ID = 0").arg(c.columna)), c.esperado) << c.columna;
    EXPECT_TRUE(QFileInfo(AnadeBarraFinal(home_) + "Copias PDF Documentos").isDir());
    const QString guardada = valor("SELECT SMTPPASSWORD FROM PARAMETROS WHERE ID = 0");
    EXPECT_NE(guardada, "clave") << "the SMTP password is stored in the clear";
    // Being different from the clear text is not enough, since a damaged value would be too; it
    // must also turn back into the original.
    EXPECT_EQ(DesvelaSecreto(guardada), "clave");
    EXPECT_EQ(lineas.size(), 2);
}

TEST_F(SettingsMigration, AnExistingRowKeepsWhatTheOldFilesLack) {
    // The seeded values differ from what the files bring: EMAILSERVER goes from viejo to nuevo and
    // ESTADOCANJEETCODOMICILIO from 4 to 7. PDFREPARACION has no key in the files and must stay
    // Preguntar; applying a new row's defaults here would turn it into <ninguno>.
    DB_ASSERT_NO_THROW(
        db::Query::exec(conn(),
                        "INSERT INTO PARAMETROS (ID, EMAILSERVER, CONDICION, MAX_RECORDS, PLAZOPRESUPUESTOSVENTA, "
                        "NUMEROREADONLY, ESTADOCANJEETCODOMICILIO, PDFREPARACION) "
                        "VALUES (0, 'viejo', 'C1', 777, 9, FALSE, 4, 'Preguntar')"));
    escribe(anterior_ + "/BRENVO2011.INI", "[PARAMETROS]\nEmailServer=nuevo\nEmailPort=587\n");
    escribe(home_ + "/ETCO.INI", "[VALORES]\nEstadoCanjeETCODomicilio=7\n");
    pasa();
    EXPECT_EQ(valor("SELECT EMAILSERVER || '|' || EMAILPORT || '|' || CONDICION || '|' || MAX_RECORDS || '|' || "
                    "PLAZOPRESUPUESTOSVENTA || '|' || NUMEROREADONLY || '|' || ESTADOCANJEETCODOMICILIO || '|' || "
                    "PDFREPARACION FROM PARAMETROS"),
              "nuevo|587|C1|777|9|FALSE|7|Preguntar");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM PARAMETROS"), "1");
}

TEST_F(SettingsMigration, UserSettingsGoToTheRowOfTheUserNamedInTheOldFile) {
    escribe(anterior_ + "/BRENVO2011.INI", "[PARAMETROS]\n");
    DB_ASSERT_NO_THROW(db::Query::exec(conn(),
                                       "INSERT INTO PARAMETROS_USUARIO (USUARIO, OPERARIO, ESTILO, SIMBOLODECIMAL) "
                                       "VALUES ('ana', 'Luis', 'Carbon', 2)"));
    DB_ASSERT_NO_THROW(
        db::Query::exec(conn(), "INSERT INTO PARAMETROS_USUARIO (USUARIO, OPERARIO) VALUES ('otro', 'Eva')"));
    escribe(usuarioIni(),
            "[DATABASE]\nUsuario=ana\n[PARAMETROS]\nSimboloDecimal=1\nNotasVisibles=0\n"
            "EMail_DE=taller@ejemplo.es\n[OPCIONES]\nUltimaSerieReparacion=05\nBotonesFiltro=101\n");
    const QStringList lineas = pasa();
    // SIMBOLODECIMAL changes from 2 to 1, while OPERARIO and ESTILO, absent from the file,
    // survive. The file gives only the repair series, 05, and SERIEGARANTIA takes it as well.
    EXPECT_EQ(valor("SELECT SIMBOLODECIMAL || '|' || NOTASVISIBLES || '|' || DE || '|' || SERIEREPARACION || '|' || "
                    "SERIEGARANTIA || '|' || BOTONESFILTRO || '|' || OPERARIO || '|' || ESTILO "
                    "FROM PARAMETROS_USUARIO WHERE USUARIO = 'ana'"),
              "1|FALSE|taller@ejemplo.es|05|05|101|Luis|Carbon");
    EXPECT_EQ(valor("SELECT OPERARIO FROM PARAMETROS_USUARIO WHERE USUARIO = 'otro'"), "Eva");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM PARAMETROS_USUARIO WHERE USUARIO = ''"), "0");
    EXPECT_TRUE(lineas.last().startsWith("Opciones del usuario ana:")) << lineas.last().toStdString();

    // A user without a row gets one, with the old version's defaults for what the file lacks.
    escribe(usuarioIni(), "[DATABASE]\nUsuario=eva\n[OPCIONES]\nUltimaSerieVentas=02\n");
    pasa();
    EXPECT_EQ(valor("SELECT SERIEVENTAS || '|' || SERIEREPARACION || '|' || SERIEGARANTIA || '|' || ALMACEN || '|' || "
                    "BOTONESFILTRO || '|' || OPERARIO || '|' || DISTRITOTALLER || '|' || SIMBOLODECIMAL || '|' || "
                    "CONTADOS FROM PARAMETROS_USUARIO WHERE USUARIO = 'eva'"),
              "02|00|00|00|111111111|Todos los Operarios|01001|2|TRUE");
}

TEST_F(SettingsMigration, AnOldFileWithoutAUserChangesNoUserRow) {
    // A row with an empty user name is the trap: a pass that treated the missing user as an empty
    // name would update it.
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "INSERT INTO PARAMETROS_USUARIO (USUARIO, OPERARIO) VALUES ('', 'x')"));
    escribe(usuarioIni(), "[PARAMETROS]\nSimboloDecimal=1\n");
    const QStringList lineas = pasa();
    // Without COALESCE the null would wipe out the whole joined text. Here -1 means untouched, and
    // 1 would mean the file's value got in.
    EXPECT_EQ(valor("SELECT OPERARIO || '|' || COALESCE(SIMBOLODECIMAL, -1) FROM PARAMETROS_USUARIO"), "x|-1");
    EXPECT_TRUE(lineas.last().contains("no indica el usuario; no se pasan")) << lineas.last().toStdString();
}

}  // namespace
