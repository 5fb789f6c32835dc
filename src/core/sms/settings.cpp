/*
 * Loads and stores the SMS gateway's settings in two forms: an INI section mapped key by key onto
 * a struct, and a list of name=value lines read with libcsv using "=" as the delimiter. Reading
 * the list decodes the whole file to UTF-8, lets the parser's callbacks collect records, and only
 * then turns them into parameters. Saving goes the other way, through the quoting that the parser
 * undoes. The password is enciphered and deciphered at this boundary alone, so callers hold it
 * plain. Failures to open, parse or save surface as ErrorSMS.
 */
#include "core/sms/settings.h"

#include "common/cripta.h"
#include "common/program_files.h"
#include "platform/files/ini_file.h"
#include "platform/files/owner_only.h"
#include "platform/files/text_codec.h"

#include <QFile>
#include <QSaveFile>

#include <csv.h>

namespace sms {

namespace {

const char* kSeccion = "POST";

// State shared by the two parser callbacks: cells gather in `celdas` until their record ends, then
// move to `registros`.
struct Lector {
    QStringList celdas;
    QList<QStringList> registros;
};

void alCampo(void* s, size_t n, void* data) {
    static_cast<Lector*>(data)->celdas << QString::fromUtf8(static_cast<const char*>(s), qsizetype(n));
}

void alRegistro(int, void* data) {
    auto* l = static_cast<Lector*>(data);
    l->registros << l->celdas;
    l->celdas.clear();
}

// The password as the file keeps it; a value that does not decipher was
// written by hand (or by an older program) and is taken as it stands.
QString descifra(const QString& texto) {
    // An empty password never reaches the cipher, matching the save, which writes an empty one as
    // it is.
    if (texto.isEmpty()) return texto;
    try {
        return Cripta(texto, false);
    } catch (const CriptaError&) {
        return texto;
    }
}

}  // namespace

QString FicheroConfigSMS() { return AnadeBarraFinal(GetDirectorioPrograma()) + "ConfigSMS.INI"; }
QString FicheroParametrosSMS() { return AnadeBarraFinal(GetDirectorioPrograma()) + "ConfigSMS.csv"; }

ConfigSMS LeeConfigSMS(const QString& fichero) {
    files::IniFile ini(fichero);
    ConfigSMS c;
    c.server = ini.value(kSeccion, "SERVER");
    c.action = ini.value(kSeccion, "ACTION");
    c.get = ini.boolValue(kSeccion, "GET", false);
    c.ssl = ini.boolValue(kSeccion, "SSL", false);
    c.protocolVersion = ini.intValue(kSeccion, "ProtocolVersion", 1);
    c.resultado = ini.boolValue(kSeccion, "RESULTADO", false);
    c.ficheroCA = ini.value(kSeccion, "CAFILE");
    return c;
}

void GuardaConfigSMS(const ConfigSMS& c, const QString& fichero) {
    files::IniFile ini(fichero);
    ini.setValue(kSeccion, "SERVER", c.server);
    ini.setValue(kSeccion, "ACTION", c.action);
    ini.setBool(kSeccion, "GET", c.get);
    ini.setInt(kSeccion, "ProtocolVersion", c.protocolVersion);
    ini.setBool(kSeccion, "RESULTADO", c.resultado);
    ini.setBool(kSeccion, "SSL", c.ssl);
    // An empty path is written only over an existing key: this clears an old value without adding
    // CAFILE to files that never had it.
    if (!c.ficheroCA.isEmpty() || ini.hasKey(kSeccion, "CAFILE")) ini.setValue(kSeccion, "CAFILE", c.ficheroCA);
    try {
        ini.save();
    } catch (const std::exception&) {
        throw ErrorSMS(QString("No se puede guardar la configuración SMS en «%1».").arg(fichero));
    }
}

QString ParametrosSMS::valor(const QString& nombre) const {
    // Names match by exact case. An absent name and an empty value both come back empty.
    for (const ParametroSMS& p : lineas)
        if (p.nombre == nombre) return p.valor;
    return {};
}

ParametrosSMS LeeParametrosSMS(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorSMS(QString("No se puede leer el fichero de parámetros SMS «%1».").arg(fichero));
    // Old files may be in the Windows code page; the parser wants UTF-8.
    const QByteArray bytes = files::decodeText(f.readAll()).toUtf8();

    Lector l;
    csv_parser p;
    csv_init(&p, CSV_APPEND_NULL);
    csv_set_delim(&p, '=');
    if (csv_parse(&p, bytes.constData(), size_t(bytes.size()), alCampo, alRegistro, &l) != size_t(bytes.size())) {
        csv_free(&p);
        throw ErrorSMS(QString("El fichero de parámetros SMS «%1» no es válido.").arg(fichero));
    }
    // Flushes the last record when the file does not end in a line break; without it that
    // parameter would be lost. It must come before csv_free.
    csv_fini(&p, alCampo, alRegistro, &l);
    csv_free(&p);

    ParametrosSMS out;
    out.lineas.clear();
    for (int i = 0; i < l.registros.size(); ++i) {
        QStringList r = l.registros[i];
        if (r.size() == 1 && r[0].trimmed().isEmpty()) continue;  // blank line
        if (i == 0) {
            // The header is cut or padded to exactly two cells.
            out.cabecera = r.mid(0, 2);
            while (out.cabecera.size() < 2) out.cabecera << QString();
            continue;
        }
        if (r.size() < 2)
            throw ErrorSMS(
                QString("La línea %1 del fichero de parámetros SMS no tiene la forma nombre=valor.").arg(i + 1));
        // An unquoted "=" inside a value also splits it, so the tail is joined again: "url=a=b"
        // gives the cells url, a, b and then the value "a=b".
        ParametroSMS par{r[0], r.mid(1).join('=')};
        if (par.nombre == kClaveSMS) par.valor = descifra(par.valor);
        out.lineas << par;
    }
    return out;
}

QString LineaCSV(const QStringList& celdas) {
    QStringList out;
    for (QString c : celdas) {
        // Quotes are doubled before the outer pair goes on: a"b becomes "a""b", and the cells x
        // and a=b give x="a=b".
        if (c.contains('=') || c.contains('"') || c.contains('\n') || c.contains('\r'))
            c = '"' + c.replace('"', "\"\"") + '"';
        out << c;
    }
    return out.join('=');
}

void GuardaParametrosSMS(const ParametrosSMS& p, const QString& fichero) {
    QString texto = LineaCSV(p.cabecera) + "\r\n";
    for (const ParametroSMS& par : p.lineas) {
        // Enciphers into a local value, leaving the caller's parameters plain.
        const QString valor = par.nombre == kClaveSMS && !par.valor.isEmpty() ? Cripta(par.valor, true) : par.valor;
        texto += LineaCSV({par.nombre, valor}) + "\r\n";
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous file
    // intact.
    QSaveFile f(fichero);
    const QByteArray bytes = texto.toUtf8();
    // It holds the gateway's password.
    if (!files::openOwnerOnlyWhenNew(f) || f.write(bytes) != bytes.size() || !f.commit())
        throw ErrorSMS(QString("No se puede guardar el fichero de parámetros SMS «%1».").arg(fichero));
}

}  // namespace sms
