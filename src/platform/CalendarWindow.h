#pragma once

#include <QWidget>

class QCalendarWidget;

// A month calendar with today marked, for systems without the date and time panel. It stays beside the main
// window and does not block it.
class CalendarWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CalendarWindow(QWidget *parent = nullptr);
    QCalendarWidget *calendar() const { return m_calendar; }

    // Back to today's month, today marked, each time it is shown.
    void showToday();

private:
    QCalendarWidget *m_calendar;
};
