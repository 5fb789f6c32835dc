#pragma once
// Folders and settings-file names shared by the programs of the suite.

#include <QString>
#include <QStringList>

// The program folder, with a trailing "/": BRENVO_HOME when set, else the
// folder of the running program.
QString GetDirectorioPrograma();

// The path with "/" appended unless it already ends in one ("" gives "/").
QString AnadeBarraFinal(const QString& path);

// The running program's file name without folder and extension ("BrenvoFB").
QString NombrePrograma();

// "<programa>.INI" with every "KRV" replaced by "2011" (case-sensitive).
QString NombreIni(const QString& programa);

// The shared connection settings file: program folder + program name with
// ".INI"; every "KRV" in the whole path becomes "2011". The programs that
// read the main program's file pass "BrenvoFB".
QString GetServerIni(const QString& programa = NombrePrograma());

// The user's own settings folder of the suite (shared by its programs,
// with a trailing "/"), and the per-user file of that name in it.
QString GetDirectorioPuesto();
QString GetPuestoIni(const QString& programa = NombrePrograma());

// The settings file of the main program, which the till, the backup
// program and the accounting link read too.
inline QString FicheroConexion() { return GetServerIni("BrenvoFB"); }
