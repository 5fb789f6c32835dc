#include "core/startup/first_user.h"

#include "common/password_hash.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace {

void compruebaNombre(const QString& nombre) {
    static const QRegularExpression identificador("^[A-Za-z][A-Za-z0-9_$]{0,30}$");
    if (!identificador.match(nombre).hasMatch())
        throw std::invalid_argument(QString("Nombre no válido: «%1»").arg(nombre).toStdString());
}

}  // namespace

bool ExisteUsuario(db::Connection& c, const QString& usuario) {
    return db::Query::scalar(c, "SELECT COUNT(*) FROM USUARIOS WHERE USUARIO = :USUARIO", {{"USUARIO", usuario}})
               .asInt() > 0;
}

QString CreaPrimerUsuario(db::Connection& c, const PrimerUsuario& u) {
    compruebaNombre(u.usuario);
    compruebaNombre(u.rol);
    // Firebird keeps unquoted names in upper case; the row must match the
    // name the user types, which is the one the server knows.
    const QString nombre = u.usuario.toUpper();
    const QString contrasenya = GeneraContrasenya(16);

    db::Transaction t(c);
    db::TransactionGuard guarda(t);
    QStringList derechos;
    db::Query columnas(c, t,
                       "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                       "WHERE RDB$RELATION_NAME = 'USUARIOS' AND RDB$FIELD_SOURCE = 'LOGICO_DMN'");
    columnas.execute();
    while (columnas.next()) derechos << columnas.value(0).asString();
    QString sql = "INSERT INTO USUARIOS (USUARIO, CONTRASENYA";
    for (const QString& d : derechos) sql += ", " + d;
    sql += ") VALUES (:USUARIO, :CONTRASENYA" + QString(", TRUE").repeated(int(derechos.size())) + ")";
    db::Query::exec(c, sql, {{"USUARIO", nombre}, {"CONTRASENYA", HashContrasenya(contrasenya)}}, &t);
    if (u.usuarioServidor) CreaUsuarioServidor(c, t, nombre, contrasenya);
    // The names are checked identifiers.
    db::Query::exec(c, QString("GRANT \"%1\" TO \"%2\"").arg(u.rol.toUpper(), nombre), {}, &t);
    guarda.commit();
    return contrasenya;
}

// CREATE USER takes no parameters: the password goes to the server as a
// parameter of a block, which quotes it into the statement it runs, so it
// is in no statement text we send or keep. A failure's text may still quote
// that inner statement: it is passed on without the password.
void CreaUsuarioServidor(db::Connection& c, db::Transaction& t, const QString& nombre, const QString& contrasenya) {
    compruebaNombre(nombre);
    db::Query q(c, t,
                QString("EXECUTE BLOCK (CLAVE VARCHAR(64) CHARACTER SET UTF8 = :CLAVE) AS BEGIN "
                        "EXECUTE STATEMENT 'CREATE OR ALTER USER \"%1\" PASSWORD ''' || REPLACE(CLAVE, '''', '''''') "
                        "|| ''' USING PLUGIN Srp'; END")
                    .arg(nombre));
    q.setParamRewriting(true);
    q.setParam("CLAVE", contrasenya);
    try {
        q.execute();
    } catch (const db::Error& e) {
        QString texto = e.message();
        if (!contrasenya.isEmpty())
            texto.replace(QString(contrasenya).replace('\'', "''"), "********").replace(contrasenya, "********");
        db::Error limpio(texto, e.sqlCode(), e.gdsCode(), e.gdsCodes(), e.exceptionName());
        limpio.setStatement(q.sql());
        throw limpio;
    }
}

void GuardaCredenciales(const QString& fichero, const QString& usuario, const QString& contrasenya) {
    QDir().mkpath(QFileInfo(fichero).absolutePath());
    const QByteArray ruta = QFile::encodeName(fichero);
    const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(QString("No se puede escribir %1").arg(fichero).toStdString());
    // An existing file keeps its mode on O_CREAT: narrow it before writing.
    const QByteArray texto = QString("usuario: %1\ncontraseña: %2\n").arg(usuario, contrasenya).toUtf8();
    const bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, texto.constData(), size_t(texto.size())) == texto.size();
    ::close(fd);
    if (!ok) throw std::runtime_error(QString("No se puede escribir %1").arg(fichero).toStdString());
}
