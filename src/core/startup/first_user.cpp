#include "core/startup/first_user.h"

#include "common/password_hash.h"
#include "core/utils/processes.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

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

QSet<QString> columnasDe(db::Connection& c, db::Transaction& t, const QString& tabla) {
    QSet<QString> columnas;
    db::Query q(c, t, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABLA");
    q.setParam("TABLA", tabla);
    q.execute();
    while (q.next()) columnas.insert(q.value(0).asString());
    return columnas;
}

// Inserts the row unless one with the same key is there. Columns the
// schema does not have (an older version) are left out; so is a table it
// does not have.
void insertaSiFalta(db::Connection& c, db::Transaction& t, const QString& tabla, const db::Params& clave,
                    const db::Params& resto = {}) {
    const QSet<QString> columnas = columnasDe(c, t, tabla);
    if (columnas.isEmpty()) return;
    QStringList nombres, marcas, condicion;
    db::Params params;
    for (const auto& [nombre, valor] : clave) {
        condicion << nombre + " = :" + nombre;
        nombres << nombre;
        marcas << ":" + nombre;
        params.emplace_back(nombre, valor);
    }
    for (const auto& [nombre, valor] : resto) {
        if (!columnas.contains(nombre)) continue;
        nombres << nombre;
        marcas << ":" + nombre;
        params.emplace_back(nombre, valor);
    }
    db::Params soloClave(clave.begin(), clave.end());
    if (db::Query::scalar(c, "SELECT COUNT(*) FROM " + tabla + " WHERE " + condicion.join(" AND "), soloClave, &t)
            .asInt() > 0)
        return;
    db::Query::exec(c, "INSERT INTO " + tabla + " (" + nombres.join(", ") + ") VALUES (" + marcas.join(", ") + ")",
                    params, &t);
}

const QString kSerie = QStringLiteral("01");
const QString kAlmacen = QStringLiteral("01");
const QString kContado = QStringLiteral("CONTADO");
const QString kRecibo = QStringLiteral("RECIBO 30-60");
const QString kCondicion = QStringLiteral("GENERAL");
// The workshop's hourly rate until the user sets its own in "Condiciones".
constexpr double kPrecioHora = 30.0;

}  // namespace

bool PreparaBaseNueva(db::Connection& c, db::Transaction& t, const QString& usuario) {
    if (db::Query::scalar(c, "SELECT COUNT(*) FROM PARAMETROS", {}, &t).asInt() > 0) return false;
    const auto tipoIVA = [&](const char* tipo) {
        return db::Query::scalar(c, "SELECT COUNT(*) FROM TIPOS_DE_IVA WHERE TIPO = :T", {{"T", QString(tipo)}}, &t)
                           .asInt() > 0
                   ? db::Value(QString(tipo))
                   : db::Value();
    };
    insertaSiFalta(c, t, "SERIES", {{"SERIE", kSerie}}, {{"DESCRIPCION_SERIE", QString("Serie general")}});
    // The numbered-by-series documents; the others make their counter at their first number.
    for (const char* documento : {"FACTURA VENTAS", "FACTURA COMPRAS"})
        insertaSiFalta(c, t, "CONTADORES_SERIES", {{"DOCUMENTO", QString(documento)}, {"SERIE", kSerie}},
                       {{"SIGUIENTE", 1}});
    insertaSiFalta(c, t, "NOMBRES_ALMACENES", {{"ALMACEN", kAlmacen}}, {{"NOMBRE", QString("Almacén general")}});
    insertaSiFalta(c, t, "FORMAS_DE_PAGO", {{"FORMA_PAGO", kContado}},
                   {{"EMITIR_RECIBO", QString("N")}, {"REMESAR", QString("N")}});
    // A direct debit: the invoice issues a pending bill per instalment (the
    // customer's terms) and the bills go into a remittance.
    insertaSiFalta(c, t, "FORMAS_DE_PAGO", {{"FORMA_PAGO", kRecibo}},
                   {{"EMITIR_RECIBO", QString("D")}, {"REMESAR", QString("S")}});
    // The VAT sub-accounts of every rate with and without its surcharge.
    struct Subcuenta {
        const char* tipo;
        double iva, re;
        const char* cuenta;
    };
    for (const Subcuenta& s :
         {Subcuenta{"V", 21, 0, "4770021"}, Subcuenta{"V", 21, 5.2, "4775221"}, Subcuenta{"V", 10, 0, "4770010"},
          Subcuenta{"V", 10, 1.4, "4771410"}, Subcuenta{"V", 4, 0, "4770004"}, Subcuenta{"V", 4, 0.5, "4770504"},
          Subcuenta{"C", 21, 0, "4720021"}, Subcuenta{"C", 21, 5.2, "4725221"}, Subcuenta{"C", 10, 0, "4720010"},
          Subcuenta{"C", 10, 1.4, "4721410"}, Subcuenta{"C", 4, 0, "4720004"}, Subcuenta{"C", 4, 0.5, "4720504"}})
        insertaSiFalta(c, t, "SUBCUENTAS_IVA",
                       {{"TIPO", QString(s.tipo)},
                        {"IVA", db::Decimal::fromDouble(s.iva, 2)},
                        {"RE", db::Decimal::fromDouble(s.re, 2)}},
                       {{"SUBCUENTA", QString(s.cuenta)}});

    // The customer pays what a repair takes: without a condition an order
    // charges nothing to anyone. Labour is priced by the time at an hourly
    // rate; at 0 every quote's labour would come out at 0 whatever was typed.
    const QString cliente = QStringLiteral("1");
    insertaSiFalta(c, t, "CONDICIONES", {{"CONDICION", kCondicion}},
                   {{"C_DESCRIPCION", QString("Paga el cliente")},
                    {"C_PRECIO_MANO_OBRA", db::Decimal::fromDouble(kPrecioHora, 2)},
                    {"C_TIPO_PORTES_ENTRADA", cliente},
                    {"C_TIPO_PORTES_SALIDA", cliente},
                    {"C_TIPO_DESPLAZAMIENTOS", cliente},
                    {"C_TIPO_TRABAJOS", cliente},
                    {"C_TIPO_RECAMBIOS", cliente},
                    {"C_TIPO_PRECIO", cliente}});
    const db::Value general = tipoIVA("1");
    const db::Value sinRecargo = QString("0");
    insertaSiFalta(c, t, "PARAMETROS", {{"ID", 0}},
                   {// New orders start in "Resguardo" with today's entry date.
                    {"PROCESOPORDEFECTO", utils::Proceso::Resguardo},
                    {"FECHAENTRADAAUTO", 1},
                    // Articles, repairs and documents sell at the general rate, without surcharge.
                    {"TIPOIVA", general},
                    {"TIPORE", sinRecargo},
                    {"TIPOIVAFACTURA", general},
                    {"TIPOREFACTURA", sinRecargo},
                    {"TIPOIVAFACTURACOMPRA", general},
                    {"TIPOREFACTURACOMPRA", sinRecargo},
                    {"TIPOIRPFFACTURACOMPRA", QString("0")},
                    {"FORMADEPAGO", kContado},
                    {"CONDICION", kCondicion},
                    {"FORMADEPAGOFACTURA", kContado},
                    // A repair of a new customer becomes an invoice.
                    {"TIPOFACTURACION", QString("F")},
                    // The usual chart: customers 430, sales 700, suppliers 400, purchases 600;
                    // each new customer and supplier gets an account of its own.
                    {"CUENTA", QString("7000000")},
                    {"CUENTACLIENTE", QString("4300000")},
                    {"CUENTAFACTURA", QString("7000000")},
                    {"CUENTACLIENTEFACTURA", QString("4300000")},
                    {"CUENTAFACTURACOMPRA", QString("6000000")},
                    {"CUENTAPROVEEDORFACTURA", QString("4000000")},
                    {"PREFIJOCLIENTE", QString("430;4")},
                    {"PREFIJOPROVEEDOR", QString("400;4")},
                    {"GENERARCUENTAS", true}});
    insertaSiFalta(c, t, "PARAMETROS_USUARIO", {{"USUARIO", usuario}},
                   {{"SERIEVENTAS", kSerie},
                    {"SERIEREPARACION", kSerie},
                    {"SERIEGARANTIA", kSerie},
                    {"ALMACEN", kAlmacen},
                    {"BOTONESFILTRO", QString("111111111")},
                    {"ESTILO", QString("Windows")},
                    // Typing into a stored record or ticking its box edits
                    // it: without this a click on a check box of a saved
                    // record is undone without a word.
                    {"F9OPCIONAL", true}});
    // A new article controls its stock: the card takes the column's default.
    db::Query::exec(c, "ALTER TABLE ARTICULOS ALTER COLUMN CONTROL_STOCK SET DEFAULT TRUE", {}, &t);
    return true;
}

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
    PreparaBaseNueva(c, t, nombre);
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

QList<QPair<QString, QString>> DaAltaUsuariosServidor(db::Connection& c) {
    QList<QPair<QString, QString>> r;
    db::Transaction t(c);
    db::TransactionGuard guarda(t);
    QStringList usuarios;
    db::Query q(c, t, "SELECT TRIM(USUARIO) FROM USUARIOS ORDER BY USUARIO");
    q.execute();
    while (q.next()) usuarios << q.value(0).asString();
    q.close();
    for (const QString& u : usuarios) {
        const QString contrasenya = GeneraContrasenya(16);
        CreaUsuarioServidor(c, t, u, contrasenya);
        db::Query::exec(c, "UPDATE USUARIOS SET CONTRASENYA = :C WHERE USUARIO = :U",
                        {{"C", HashContrasenya(contrasenya)}, {"U", u}}, &t);
        r.append({u, contrasenya});
    }
    guarda.commit();
    return r;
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
