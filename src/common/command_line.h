#pragma once
// Values of name=value arguments of the command line.

#include <QString>
#include <QStringList>

// The value of the first argument written name=value whose name matches
// without regard to case; empty when there is none. `arguments` leaves out
// the program path.
QString GetParametroLinea(const QString& nombre, const QStringList& arguments);
// The same over the running program's own arguments.
QString GetParametroLinea(const QString& nombre);
