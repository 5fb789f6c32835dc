#pragma once
// A database with rows to back up, and the settings files of the backup
// program that point at it, in a program folder of the test's own.

#include "common/cripta.h"
#include "common/program_files.h"
#include "common/support/settings_env.h"
#include "platform/db/query.h"
#include "platform/files/ini_file.h"
#include "support/database_fixture.h"
#include "tools/backup/backup_job.h"
#include "tools/backup/backup_settings.h"

#include <QDir>

using namespace backup;

namespace test {

class BackupFixture : public DatabaseTest {
protected:
    BackupFixture() : DatabaseTest("empty") {}
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DB_ASSERT_NO_THROW(
            conn().execute("CREATE TABLE CLIENTES_PRUEBA (ID INTEGER NOT NULL PRIMARY KEY, "
                           "NOMBRE VARCHAR(50), SALDO NUMERIC(15,4))"));
        DB_ASSERT_NO_THROW(
            conn().execute("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 500) DO BEGIN "
                           "INSERT INTO CLIENTES_PRUEBA VALUES (:I, 'Cliente ' || :I, :I * 1.25); I = I + 1; END END"));
        QDir(tempPath("copias")).mkpath(".");
        config_.servidor =
            params().server.isEmpty() ? QString() : params().server + "/" + QString::number(params().port);
        config_.fichero = databaseFile();
        config_.directorio = tempPath("copias");
    }
    QString password() const { return params().password; }

    // BrenvoFB.INI as the login dialog writes it, and FBBackup.INI.
    void writeSettings() {
        files::IniFile conexion(FicheroConexion());
        conexion.setValue("DATABASE", "SERVIDOR", config_.servidor);
        conexion.setValue("DATABASE", "FICHERO", config_.fichero);
        conexion.setValue("DATABASE", "PROTOCOLO", "0");
        conexion.setValue("DATABASE", "ADMINP", Cripta(password(), true));
        conexion.save();
        config_.Guarda();
    }

    std::vector<db::Row> rows(db::Connection& c) {
        db::Query q(c, "SELECT ID, NOMBRE, SALDO FROM CLIENTES_PRUEBA ORDER BY ID");
        q.execute();
        return q.fetchAll();
    }
    QStringList backups() const { return QDir(config_.directorio).entryList({"Plevin-*.fbk"}, QDir::Files); }

    // MON$BACKUP_STATE: 0 normal, 1 stalled (a backup is under way), 2 merge.
    qint64 backupState() {
        db::Connection c(params());
        c.open();
        return c.scalar("SELECT MON$BACKUP_STATE FROM MON$DATABASE").asInt();
    }
    QString readLog() const {
        QFile f(FicheroLogBackup());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // A backup that must work; its failure, of either kind, fails the test.
    void backUp(const RutasBackup& rutas) {
        try {
            EfectuaBackup(config_, password(), rutas);
        } catch (const db::Error& e) {
            FAIL() << "db::Error: " << e.message().toStdString();
        } catch (const BackupError& e) {
            FAIL() << "BackupError: " << e.message().toStdString();
        }
    }
    // The backup restores into a new database holding `count` rows.
    void expectRestores(const QString& backup, size_t count) {
        ConfiguracionBackup nueva = config_;
        nueva.fichero = tempPath("prueba-restaurada.fdb");
        QFile::remove(nueva.fichero);
        Restauracion r;
        DB_ASSERT_NO_THROW(r = RestauraCopia(nueva, backup, password()));
        ASSERT_EQ(r.resultado, ResultadoRestauracion::Restaurada) << r.motivo.toStdString();
        db::Connection restored(test::paramsFor(nueva.fichero));
        DB_ASSERT_NO_THROW(restored.open());
        EXPECT_EQ(rows(restored).size(), count);
        restored.close();
        QFile::remove(nueva.fichero);
    }

    SettingsEnv env_;
    ConfiguracionBackup config_;
};

}  // namespace test
