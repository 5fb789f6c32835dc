/*
 * Builds a small modal-style dialog around a calendar with Spanish names, where activating a day
 * and the accept button end in the same accept.
 */
#include "core/windows/date_picker.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TFSelFecha::TFSelFecha(QWidget* parent) : QDialog(parent) {
    setObjectName("FSelFecha");
    setWindowTitle("Seleccione una fecha");
    Calendario = new QCalendarWidget(this);
    Calendario->setObjectName("Calendario");
    Calendario->setFirstDayOfWeek(Qt::Monday);
    Calendario->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    Calendario->setGridVisible(true);
    Calendario->setSelectedDate(QDate::currentDate());
    // Double click and Enter on a day.
    connect(Calendario, &QCalendarWidget::activated, this, &QDialog::accept);

    auto* botones = new QDialogButtonBox(this);
    auto* ok = botones->addButton("Aceptar", QDialogButtonBox::AcceptRole);
    // Push buttons in a dialog are auto-default at first, which lets them answer Enter when
    // focused; both buttons switch that off.
    ok->setAutoDefault(false);
    auto* cancelar = botones->addButton("Cancelar", QDialogButtonBox::RejectRole);
    cancelar->setAutoDefault(false);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Calendario);
    lay->addWidget(botones);
}

// Gives the calendar's selection however the dialog was closed, so the caller must check that it
// was accepted before using the date.
QDate TFSelFecha::Fecha() const { return Calendario->selectedDate(); }
