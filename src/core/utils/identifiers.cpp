/*
 * Checks and formats the identifiers that users type: tax numbers, e-mail, telephones, bank
 * accounts, dates and series numbers, along with a few small text helpers. For accounts,
 * FormaCuenta tests the layout before CuentaValida cuts out the pieces for DigitosControlCuenta,
 * and CuentaDesdeIBAN demands both the IBAN check and the account's own digits. The date functions
 * ask for the regional short format on each call, so a change of format takes effect at once.
 */
#include "core/utils/identifiers.h"

#include "platform/base/dates.h"
#include "core/utils/error.h"
#include "core/utils/regional.h"

#include <algorithm>

namespace utils {

// The letter is picked by the number modulo 23: "12.345.678" leaves 14 and gives "-Z". Only the
// first eight characters after removing dots are read, so a letter in ninth place is ignored,
// while one among the first eight gives an empty result.
QString CalculaLetraNIF(const QString& nif) {
    if (nif.isEmpty() || !(nif[0] >= '0' && nif[0] <= '9')) return {};
    QString digits = nif;
    digits.remove('.');
    bool ok = false;
    const qint64 n = digits.left(8).toLongLong(&ok, 10);
    if (!ok || n < 0) return {};
    static const QString letters = "TRWAGMYFPDXBNJZSQVHLCKET";
    return QString("-") + letters[int(n % 23)];
}

namespace {

bool isLetter(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(QChar c) { return c >= '0' && c <= '9'; }

// Accepts printable ASCII and Latin-1 from 33 to 255, except 127 and the characters with a meaning
// of their own in an address.
bool isAtom(QChar c) {
    const ushort u = c.unicode();
    if (u < 33 || u > 255 || u == 127) return false;
    static const QString specials = "\"(),./:;<>@[\\]";
    return !specials.contains(c);
}

}  // namespace

// A state machine reads the text once, one character at a time, and stops at the first character
// that the current state does not allow. The part before "@" is made of atoms or quoted pieces
// joined by dots; the domain is made of labels, counted from 1 at the "@" with one more for each
// dot.
bool ValidaEmail(const QString& texto) {
    enum State { Start, Atom, Quoted, QuotedChar, AfterQuote, LocalDot, ExpectLabel, Label, Hyphen };
    State s = Start;
    int labels = 0;
    for (QChar c : texto) {
        const ushort u = c.unicode();
        switch (s) {
        case Start:
            if (isAtom(c)) s = Atom;
            else if (c == '"') s = Quoted;
            else return false;
            break;
        case Atom:
            if (c == '@') {
                s = ExpectLabel;
                labels = 1;
            } else if (c == '.') s = LocalDot;
            else if (isAtom(c)) s = Atom;
            else return false;
            break;
        case Quoted:
            if (c == '"') s = AfterQuote;
            else if (c == '\\') s = QuotedChar;
            else if (u <= 255 && u != 13) s = Quoted;
            else return false;
            break;
        // After a backslash any character is taken as it is, so an escaped quote does not end the
        // quoted piece.
        case QuotedChar: s = Quoted; break;
        case AfterQuote:
            if (c == '@') {
                s = ExpectLabel;
                labels = 1;
            } else if (c == '.') s = LocalDot;
            else return false;
            break;
        // A dot must be followed by a new atom or quoted piece, which rules out two dots in a row
        // and a dot right before the "@".
        case LocalDot:
            if (isAtom(c)) s = Atom;
            else if (c == '"') s = Quoted;
            else return false;
            break;
        // A label must start with a letter, so a domain written as a numeric address is refused.
        case ExpectLabel:
            if (isLetter(c)) s = Label;
            else return false;
            break;
        case Label:
            if (isLetter(c) || isDigit(c)) s = Label;
            else if (c == '-') s = Hyphen;
            else if (c == '.') {
                s = ExpectLabel;
                ++labels;
            } else return false;
            break;
        case Hyphen:
            if (c == '-') s = Hyphen;
            else if (isLetter(c) || isDigit(c)) s = Label;
            else return false;
            break;
        }
    }
    // Ending in any other state means something is incomplete: empty text, no "@", or a final dot
    // or hyphen. The domain also needs at least two labels.
    return s == Label && labels > 1;
}

bool ValidaTelefono(const QString& texto) {
    QString t = texto;
    for (QChar c : {QChar(' '), QChar('('), QChar(')'), QChar('-')}) t.remove(c);
    // Exactly nine characters must remain, so a number written with the +34 prefix is refused.
    if (t.size() != 9) return false;
    bool ok = false;
    t.toLongLong(&ok, 10);
    return ok;
}

namespace {

bool soloDigitos(const QString& s, int cuantos) {
    return s.size() == cuantos && std::all_of(s.begin(), s.end(), isDigit);
}

// The check digit of one half of a Spanish account (10 digits, the bank
// and branch half padded with two zeros in front).
int digitoControlCuenta(const QString& diez) {
    static constexpr int kPesos[10] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
    int suma = 0;
    for (int i = 0; i < 10; ++i) suma += (diez.at(i).unicode() - '0') * kPesos[i];
    // "1234567890" has a weighted sum of 280, which leaves 5 modulo 11, so the digit is 6. Results
    // 11 and 10 do not fit in one digit and become 0 and 1. The caller must pass ten digits, as
    // nothing is checked here.
    const int d = 11 - suma % 11;
    return d == 11 ? 0 : d == 10 ? 1 : d;
}

}  // namespace

// Twenty digits in groups of 4, 4, 2 and 10 with one separator after each of the first three.
// Positions 4, 9 and 12 are the separators, and their characters are not looked at.
bool FormaCuenta(const QString& c) {
    if (c.size() != 23) return false;
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22})
        if (!isDigit(c.at(i))) return false;
    return true;
}

bool DigitosControlCuenta(const QString& entidad, const QString& oficina, const QString& dc, const QString& numero) {
    if (!soloDigitos(entidad, 4) || !soloDigitos(oficina, 4) || !soloDigitos(dc, 2) || !soloDigitos(numero, 10))
        return false;
    // The first control digit covers bank and branch, the second the account number.
    return digitoControlCuenta("00" + entidad + oficina) == dc.at(0).unicode() - '0' &&
           digitoControlCuenta(numero) == dc.at(1).unicode() - '0';
}

// The shape is tested first because the cuts below count on its fixed positions.
bool CuentaValida(const QString& cuenta) {
    return FormaCuenta(cuenta) &&
           DigitosControlCuenta(cuenta.mid(0, 4), cuenta.mid(5, 4), cuenta.mid(10, 2), cuenta.mid(13, 10));
}

bool IbanValido(const QString& iban) {
    QString s = iban;
    s.remove(' ');
    s = s.toUpper();
    if (s.size() < 15 || s.size() > 34) return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const bool letra = c >= 'A' && c <= 'Z', digito = isDigit(c);
        // Two letters, then two digits, then letters or digits only; the arithmetic below depends
        // on nothing else getting through.
        if ((i < 2 && !letra) || (i >= 2 && i < 4 && !digito) || (!letra && !digito)) return false;
    }
    // ISO 13616: the country and its check digits go to the end, letters
    // count 10 to 35, the whole number modulo 97 is 1.
    int resto = 0;
    // The remainder is taken at each character, so the value stays below 10000 and the long number
    // never has to be held. A letter stands for two digits, hence the factor 100: "E" is 14 and
    // "S" is 28.
    for (QChar ch : s.mid(4) + s.left(4)) {
        const char16_t c = ch.unicode();
        if (c >= '0' && c <= '9') resto = (resto * 10 + (c - '0')) % 97;
        else resto = (resto * 100 + (c - 'A' + 10)) % 97;
    }
    return resto == 1;
}

QString CuentaDesdeIBAN(const QString& iban) {
    QString t = iban.toUpper();
    t.remove(' ');
    // Only Spanish IBANs carry this account layout: "ES", two check digits and the 20 digits of
    // the account.
    if (t.size() != 24 || !t.startsWith("ES") || !soloDigitos(t.mid(2), 22) || !IbanValido(t)) return {};
    const QString ccc = t.mid(4);
    if (!DigitosControlCuenta(ccc.left(4), ccc.mid(4, 4), ccc.mid(8, 2), ccc.mid(10))) return {};
    // The hyphens give the 23-character form that FormaCuenta accepts.
    return ccc.left(4) + "-" + ccc.mid(4, 4) + "-" + ccc.mid(8, 2) + "-" + ccc.mid(10);
}

namespace {
// Eight characters, as in "dd/MM/yy", mean a year of two digits.
bool shortDates() { return formatoRegional().formatoFechaCorta.size() == 8; }
}  // namespace

QString GetMascaraFecha() { return shortDates() ? "!99/99/00;1;_" : "!99/99/0000;1;_"; }

QDate LeeFechaCorta(const QString& fecha) {
    const QString format = formatoRegional().formatoFechaCorta;
    const QDate d = base::dateFromString(fecha.trimmed(), format);
    if (!d.isValid()) throw Error(QString("«%1» no es una fecha válida.").arg(fecha));
    return d;
}

QString FormateaFechaSQL(const QString& fecha) {
    // The month goes first: 31 December 2024 becomes "12/31/2024", or "12/31/24" with short dates.
    return LeeFechaCorta(fecha).toString(shortDates() ? "MM/dd/yy" : "MM/dd/yyyy");
}

int GetMes(const QDate& fecha) { return fecha.month(); }

// Pattern "FAC;5" turns 42 into "FAC00042" and -42 into "FAC-00042". The width counts digits only,
// and a longer number is kept whole.
QString FormateaNumeroSerie(const QString& patron, qint64 numero) {
    const auto semi = patron.indexOf(';');
    bool ok = false;
    const int width = semi < 0 ? 0 : patron.mid(semi + 1).trimmed().toInt(&ok);
    // Without a semicolon `ok` is still false, so the pattern is refused before its prefix is cut.
    if (!ok || width < 0 || width > 30)
        throw Error(QString("El formato de contador «%1» no es válido: debe ser prefijo;cifras.").arg(patron));
    const QString digits = QString::number(numero < 0 ? -numero : numero).rightJustified(width, '0');
    return patron.left(semi) + (numero < 0 ? "-" : "") + digits;
}

QColor ColorNivelAlerta(int nivel) {
    switch (nivel) {
    case 1: return QColor(Qt::yellow);
    case 2: return QColor(Qt::red);
    default: return QColor(Qt::white);
    }
}

QString QuitaCaracter(QChar caracter, const QString& texto) {
    QString t = texto;
    t.remove(caracter);
    return t;
}

// Case is ignored here, whereas QuitaCaracter removes only the exact character.
QString QuitaCaracteres(const QString& texto, const QString& conjunto) {
    QString out;
    for (QChar c : texto)
        if (!conjunto.contains(c, Qt::CaseInsensitive)) out += c;
    return out;
}

bool Contiene(const QString& texto, const QString& buscado, Qt::CaseSensitivity cs) {
    // Qt finds an empty string in any text; here an empty search counts as not found.
    return !buscado.isEmpty() && texto.contains(buscado, cs);
}

int Pos(const QString& buscado, const QString& texto) {
    // Positions count from 1, and the -1 of a failed search becomes 0: "b" in "abc" gives 2.
    return buscado.isEmpty() ? 0 : int(texto.indexOf(buscado)) + 1;
}

}  // namespace utils
