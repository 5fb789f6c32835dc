/*
 * Reads and writes text templates and fills their placeholders. LeeFicheroTexto passes a file's
 * bytes to DecodificaTexto, which settles the encoding, and SustituyeCampos copies the text while
 * TextoCampo turns each matching field into text by its database type. The regional settings are
 * asked at each conversion, so a change shows in the next merge.
 */
#include "core/mail/templates.h"

#include "core/utils/error.h"
#include "core/utils/folders.h"
#include "core/utils/regional.h"

#include "platform/db/query.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace mail {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F).
constexpr std::array<char16_t, 32> kCp1252{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte gives exactly one character, so this cannot fail and can serve as the last resort.
QString decodeCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += (u >= 0x80 && u <= 0x9F) ? QChar(kCp1252[u - 0x80]) : QChar(u);
    }
    return out;
}

// Writes ten decimals and trims: 12.5 becomes "12.5000000000", then "12.5"; 100 stops at "100."
// and loses only the point, never its own zeros.
QString shortest(double v) {
    QString s = QString::number(v, 'f', 10);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    // A tiny negative value, such as -0.00000000001, rounds to "-0.0000000000" and is trimmed to
    // "-0".
    if (s == "-0") s = "0";
    return s.replace('.', utils::formatoRegional().separadorDecimal);
}

}  // namespace

QString DecodificaTexto(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return d(bytes.mid(2));
    }
    // The decoder notes errors while it converts, so hasError counts only once the text has been
    // built.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? decodeCp1252(bytes) : text;
}

QString LeeFicheroTexto(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) throw utils::Error(QString("No se puede leer el fichero «%1».").arg(fichero));
    return DecodificaTexto(f.readAll());
}

void GuardaFicheroTexto(const QString& fichero, const QString& texto) {
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed save leaves
    // the old template as it was.
    QSaveFile f(fichero);
    const QByteArray bytes = texto.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw utils::Error(QString("No se puede guardar el fichero «%1».").arg(fichero));
}

QString BuscaFichero(const QString& carpeta, const QString& nombre) {
    const QDir dir(carpeta);
    // The exact name goes first: it wins when the folder holds two names that differ only in case.
    if (dir.exists(nombre)) return dir.filePath(nombre);
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
        if (f.compare(nombre, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return dir.filePath(nombre);
}

QString TextoCampo(const db::Value& v) {
    const QString date = utils::formatoRegional().formatoFechaCorta;
    switch (v.type()) {
    case db::Type::Null: return {};
    case db::Type::Decimal:
    case db::Type::Float: return shortest(v.asDouble());
    case db::Type::Date: return v.asDate().toString(date);
    case db::Type::Time: return v.asTime().toString("HH:mm:ss");
    case db::Type::Timestamp: {
        const QDateTime t = v.asDateTime();
        // A timestamp at midnight is written as a date alone.
        return t.time() == QTime(0, 0) ? t.date().toString(date) : t.toString(date + " HH:mm:ss");
    }
    case db::Type::Boolean: return v.asBool() ? "Sí" : "No";
    case db::Type::Blob: return DecodificaTexto(v.asBytes());
    default: return v.asString();
    }
}

QString SustituyeCampos(const QString& texto, const db::Params& campos) {
    // One pass over the template: a value put in is never searched again, so a
    // customer's name cannot pull other fields (notes, bank account) into a message.
    QString out;
    out.reserve(texto.size());
    qsizetype i = 0;
    while (i < texto.size()) {
        // With NOMBRE = "Ana", "#1 #NOMBRE#" first tries the name "1 ", finds no field and writes
        // just the "#"; the second "#" then opens NOMBRE, giving "#1 Ana". A "#" with no other
        // after it is copied as it is.
        const qsizetype close = texto[i] == '#' ? texto.indexOf('#', i + 1) : -1;
        if (close < 0) {
            out += texto[i++];
            continue;
        }
        const QStringView name = QStringView(texto).sliced(i + 1, close - i - 1);
        const auto field = std::find_if(campos.begin(), campos.end(), [&](const auto& c) { return c.first == name; });
        if (field == campos.end()) {
            // The closing '#' may open the next placeholder.
            out += texto[i++];
            continue;
        }
        out += TextoCampo(field->second);
        i = close + 1;
    }
    return out;
}

QString SustituyeCampos(const QString& texto, db::Query& tabla) {
    // Copies the row's values in column order, so of two columns with one name the first is used.
    db::Params campos;
    const auto& columns = tabla.columns();
    for (int i = 0; i < int(columns.size()); ++i) campos.emplace_back(columns[i].name, tabla.value(i));
    return SustituyeCampos(texto, campos);
}

QString FicheroPlantillaCorreo(const QString& carpetaDocumentos, const QString& asunto) {
    return BuscaFichero(carpetaDocumentos, asunto + ".TMS");
}

}  // namespace mail
