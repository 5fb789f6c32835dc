#pragma once
// What the backup program works from: the server, database file and
// administrator password of the shared connection settings file, and its
// own FBBackup.INI (section BACKUP) beside the program.

#include <QString>
#include <QTime>

namespace backup {

struct ConfiguracionBackup {
    QString servidor;          // BrenvoFB.INI SERVIDOR; empty: the embedded engine
    QString fichero;           // FBBackup.INI FICHERO, else BrenvoFB.INI FICHERO
    QString ficheroProgramas;  // BrenvoFB.INI FICHERO: the database the programs use
    QString directorio;        // folder that receives the backups
    bool automatico = true;
    QTime hora = QTime(23, 0, 0);

    static ConfiguracionBackup Lee();
    // Whether `f` is another file than the programs' database.
    bool esOtraBase(const QString& f) const;
    // DIRECTORIO, AUTOMATICO, HORA and FICHERO; files::FileError when it cannot.
    void Guarda() const;
};

QString FicheroConfiguracionBackup();  // program folder + "FBBackup.INI"

// ADMINP of BrenvoFB.INI deciphered (the fallback password when the key is
// missing); empty when it cannot be deciphered.
QString GetPassword();

// HORA as written ("23:00:00"); an unreadable text gives 23:00:00.
QTime LeeHora(const QString& text);
QString EscribeHora(const QTime& t);

}  // namespace backup
