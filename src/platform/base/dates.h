#pragma once
// Dates typed or read as text. A two-digit year means the year of the
// hundred around today (from 50 years before to 49 after), as the
// regional short date format reads it; Qt alone would put it in the 1900s.

#include <QDate>
#include <QString>

namespace base {

// Whether a Qt date format writes the year with two digits only.
inline bool hasTwoDigitYear(const QString& format) {
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

// The full year that the two digits `yy` (0 to 99) stand for, seen from `today`.
inline int fullYear(int yy, const QDate& today = QDate::currentDate()) {
    const int desde = today.year() - 50;
    int year = desde - desde % 100 + yy;
    if (year < desde) year += 100;
    return year;
}

// QDate::fromString, with a two-digit year read as the years around today.
inline QDate dateFromString(const QString& text, const QString& format, const QDate& today = QDate::currentDate()) {
    QDate d = QDate::fromString(text, format);
    if (!hasTwoDigitYear(format)) return d;
    if (d.isValid()) return QDate(fullYear(d.year() % 100, today), d.month(), d.day());
    // 29 February of a year ending in 00 is no date in 1900, where Qt reads it.
    const qsizetype i = text.indexOf(QLatin1String("29"));
    if (i < 0) return d;
    const QDate casi = QDate::fromString(QString(text).replace(i, 2, QLatin1String("28")), format);
    if (!casi.isValid() || casi.month() != 2 || casi.day() != 28 || casi.year() % 100 != 0) return d;
    return QDate(fullYear(0, today), 2, 29);
}

}  // namespace base
