#pragma once

#include "remind/DataFileWatch.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <chrono>

// The calendar file of a staying reminder, kept current: written for each new date, and again soon after each
// change of the data file. The file is written only when its content changes.
class CalendarKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultSettle = DataFileWatch::DefaultSettle;

    CalendarKeeper(QString folder, QString path, QString version, QTextStream &err,
                   std::chrono::milliseconds settle = DefaultSettle, QObject *parent = nullptr);

    // Writes the calendar for `today` (the first call starts the watching); nothing when its content stays.
    void setToday(QDate today);
    // Keeps the calendar `path` from now on, written at once once a date was set; an empty path keeps none.
    void setPath(const QString &path);

signals:
    // The calendar was made again: written when `changed`, left alone when its bytes were there already. Not sent
    // when the data file could not be read or the file could not be written.
    void updated(bool changed);

private:
    void update();

    QString m_folder;
    QString m_path;
    QString m_version;
    QTextStream &m_err;
    QDate m_today;
    DataFileWatch m_watch;
    QString m_errorShown; // the last error said on standard error, so that it is said once until it goes away
};
