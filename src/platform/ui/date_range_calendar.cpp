/*
 * Keeps a range as two days, the anchor start_ and the last day picked end_, in whichever order
 * they were chosen. Clicks and Shift moves reach setRange() through picked(), and it repaints the
 * days and announces the ordered range.
 */
#include "platform/ui/date_range_calendar.h"

#include <QApplication>
#include <QTextCharFormat>

namespace ui {

DateRangeCalendar::DateRangeCalendar(QWidget* parent) : QCalendarWidget(parent) {
    start_ = end_ = selectedDate();
    connect(this, &QCalendarWidget::clicked, this, &DateRangeCalendar::picked);
    // Keys move the selection: Shift with them widens the range as a click does.
    connect(this, &QCalendarWidget::selectionChanged, this, [this] {
        if (selectedDate() != end_ && (QApplication::keyboardModifiers() & Qt::ShiftModifier)) picked(selectedDate());
    });
    paintRange(start_, end_, true);
}

void DateRangeCalendar::setRange(const QDate& start, const QDate& end) {
    // The old highlight must go before start_ and end_ change, as they tell which days were
    // painted.
    paintRange(startDate(), endDate(), false);
    start_ = start;
    end_ = end;
    paintRange(startDate(), endDate(), true);
    // end_ is already set, so the selectionChanged this causes is ignored by the constructor's
    // handler.
    setSelectedDate(end);
    emit rangeChanged(startDate(), endDate());
}

void DateRangeCalendar::picked(const QDate& d) {
    // With the anchor on the 10th, Shift+click on the 5th gives 5 to 10.
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) setRange(start_, d);
    else setRange(d, d);
}

void DateRangeCalendar::paintRange(const QDate& from, const QDate& to, bool on) {
    if (!from.isValid() || !to.isValid()) return;
    QTextCharFormat f;
    if (on) f.setBackground(palette().highlight().color().lighter(160));
    for (QDate d = from; d <= to; d = d.addDays(1)) setDateTextFormat(d, f);
}

}  // namespace ui
