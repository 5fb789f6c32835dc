#pragma once
// The date picker: a calendar (weeks from Monday) on today's date. A double
// click on a day, Enter or "Aceptar" close it with OK; Escape cancels.

#include <QDate>
#include <QDialog>

class QCalendarWidget;

class TFSelFecha : public QDialog {
    Q_OBJECT
public:
    explicit TFSelFecha(QWidget* parent = nullptr);

    QCalendarWidget* Calendario;
    QDate Fecha() const;
};
