/*
 * Looks up name=value arguments, splitting at the first '=' so a value may contain more of them:
 * RUTA=a=b gives "a=b".
 */
#include "common/command_line.h"

#include <QCoreApplication>

QString GetParametroLinea(const QString& nombre, const QStringList& arguments) {
    for (const QString& a : arguments) {
        int eq = a.indexOf('=');
        if (eq >= 0 && a.left(eq).compare(nombre, Qt::CaseInsensitive) == 0) return a.mid(eq + 1);
    }
    return {};
}

QString GetParametroLinea(const QString& nombre) {
    return GetParametroLinea(nombre, QCoreApplication::arguments().mid(1));
}
