#include "platform/CalendarWindow.h"

#include "platform/FormSupport.h"
#include "platform/Pictures.h"

#include <QCalendarWidget>
#include <QDate>
#include <QTextCharFormat>
#include <QVBoxLayout>

CalendarWindow::CalendarWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("CalendarWindow"));
    setWindowTitle(QStringLiteral("Calendar"));
    setWindowIcon(Pictures::programIcon());
    m_calendar->setGridVisible(true);
    // Qt names the calendar's month buttons; a screen reader names the rest by the window's caption, and the box
    // the year is typed into, shown when the year is clicked, as what it holds.
    m_calendar->setAccessibleName(windowTitle());
    if (auto *days = m_calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview")))
        days->setAccessibleName(windowTitle());
    if (auto *year = m_calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_yearedit")))
        year->setAccessibleName(QStringLiteral("Year"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
}

void CalendarWindow::showToday()
{
    const QDate today = QDate::currentDate();
    QTextCharFormat marked;
    marked.setFontWeight(QFont::Bold);
    marked.setBackground(QColor(255, 220, 120));
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    m_calendar->setDateTextFormat(today, marked);
    m_calendar->setSelectedDate(today);
    m_calendar->showToday();
    FormSupport::showWindow(this);
}
