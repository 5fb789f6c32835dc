#pragma once
// The start-up log: one line per step ("hh:nn:ss:zzz " and the step text),
// kept in memory while the start-up runs and written to "<program>.LOG" in
// the program folder at its end or at a login failure.

#include <QString>
#include <QStringList>
#include <QTime>

class TLogArranque {
public:
    void Anade(const QString& linea) { lineas_ << linea; }
    const QStringList& lineas() const { return lineas_; }
    // Rewrites the file: UTF-8, lines ended by CR LF. files::FileError when
    // it cannot be written.
    void Guarda(const QString& fichero) const;

private:
    QStringList lineas_;
};

// Exists from the first line until the log is written (or dropped).
extern TLogArranque* LogArranque;

// Program folder + program name + ".LOG".
QString FicheroLogArranque();

// "hh:nn:ss:zzz " followed by the text.
QString LineaLog(const QString& texto, const QTime& hora = QTime::currentTime());

// TSAT.Loguea: appends the line to the log while it exists, shows it on the
// splash while that exists (without the 12 characters of the time), and
// lets pending events run so the splash repaints.
void Loguea(const QString& linea);
