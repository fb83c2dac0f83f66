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
