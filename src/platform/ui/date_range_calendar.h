#pragma once
// A month calendar that picks a range of dates: a click starts the range on
// that day, a Shift+click (or a drag of the keyboard selection with Shift)
// ends it there; the days of the range are highlighted. A range picked
// backwards is kept in order.

#include <QCalendarWidget>
#include <QDate>

namespace ui {

class DateRangeCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit DateRangeCalendar(QWidget* parent = nullptr);

    QDate startDate() const { return qMin(start_, end_); }
    QDate endDate() const { return qMax(start_, end_); }
    void setRange(const QDate& start, const QDate& end);

signals:
    void rangeChanged(const QDate& start, const QDate& end);

private:
    void picked(const QDate& d);
    void paintRange(const QDate& from, const QDate& to, bool on);

    QDate start_, end_;
};

}  // namespace ui
