#pragma once
// Tax-number check letter, e-mail and phone checks, date masks and texts,
// counter patterns, alert colours and small text helpers.

#include <QColor>
#include <QDate>
#include <QString>

namespace utils {

// "-" + the check letter of a Spanish identity number ("12.345.678" -> "-Z");
// empty when the text does not start with a digit or is no number.
QString CalculaLetraNIF(const QString& nif);

bool ValidaEmail(const QString& texto);
// Nine digits once blanks, "(", ")" and "-" are removed.
bool ValidaTelefono(const QString& texto);

// The Spanish account's two check digits: the first over bank and branch,
// the second over the ten-digit number.
bool DigitosControlCuenta(const QString& entidad, const QString& oficina, const QString& dc, const QString& numero);
// "EEEE-OOOO-DC-NNNNNNNNNN": digits where the format takes them.
bool FormaCuenta(const QString& cuenta);
// "EEEE-OOOO-DC-NNNNNNNNNN" with its check digits right.
bool CuentaValida(const QString& cuenta);
// An IBAN of any country (blanks allowed) whose two check digits are right.
bool IbanValido(const QString& iban);
// The Spanish national account ("EEEE-OOOO-DC-CCCCCCCCCC") held in a
// Spanish IBAN (its 20 digits after "ES" and the check digits), spaces
// allowed; empty unless both the IBAN's and the account's check digits hold.
QString CuentaDesdeIBAN(const QString& iban);

// Edit mask of date fields: "!99/99/00;1;_" for 8-character short dates.
QString GetMascaraFecha();
// A date typed in the short date format as month-first text for SQL
// ("mm/dd/yy" or "mm/dd/yyyy"); throws utils::Error when it is no date.
QString FormateaFechaSQL(const QString& fecha);
// The text in the short date format as a date; throws utils::Error.
QDate LeeFechaCorta(const QString& fecha);
int GetMes(const QDate& fecha);

// "C;6" and 42 give "C000042"; throws utils::Error when the pattern has no
// ";width" with a whole number.
QString FormateaNumeroSerie(const QString& patron, qint64 numero);

// Level 1 yellow, 2 red, any other white.
QColor ColorNivelAlerta(int nivel);

QString QuitaCaracter(QChar caracter, const QString& texto);
// Removes every character of `conjunto`, letters without regard to case.
QString QuitaCaracteres(const QString& texto, const QString& conjunto);

// Text search where an empty text occurs nowhere (unlike QString::contains).
bool Contiene(const QString& texto, const QString& buscado, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// 1-based position of `buscado` in `texto`; 0 when absent or empty.
int Pos(const QString& buscado, const QString& texto);

}  // namespace utils
