#pragma once

#include "dav/Publication.h"
#include "dav/SetUp.h"

#include <QFutureWatcher>
#include <QWidget>

#include <atomic>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RemindPage;

// The records in the user's calendars: a calendar file kept current by the login reminder, and the calendar server
// the records are published to, set up with the same settings and keyring entry as the command line's.
class CalendarPage : public QWidget
{
    Q_OBJECT
public:
    CalendarPage(const QString &folder, RemindPage &reminder, QWidget *parent = nullptr);
    ~CalendarPage() override;

public slots:
    void refresh();

private:
    struct Kept
    {
        QString path;
        QString error;
    };
    void chooseFile();
    void keepFile();
    void stopKeeping();
    void copyAddress();
    void connectServer();
    void connected();
    void publishNow();
    void published();
    void setServerBusy(bool busy, const QString &what = {});

    QString m_folder;
    RemindPage &m_reminder;

    QLineEdit *m_file;
    QPushButton *m_choose;
    QPushButton *m_keep;
    QPushButton *m_stop;
    QPushButton *m_copy;
    QLabel *m_fileStatus;

    QLineEdit *m_server;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_trust;
    QPushButton *m_connect;
    QPushButton *m_publish;
    QProgressBar *m_progress;
    QLabel *m_serverStatus;
    QLabel *m_lastPublication;

    QString m_untrusted; // the fingerprint of the certificate the server showed and the user was asked about
    bool m_passwordSent = false; // the last Connect had a password to give
    std::atomic_bool m_closing = false; // the page goes: a set-up under way stops
    QFutureWatcher<Kept> m_keeping;
    QFutureWatcher<SetUp::Result> m_settingUp;
    PublishJob m_job;
};
