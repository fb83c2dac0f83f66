#pragma once

#include <QFutureWatcher>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// The reminder at login, switched on and off by the user's autostart entry; what is due, listed here; and a test of
// the desktop's notifications.
class RemindPage : public QWidget
{
    Q_OBJECT
public:
    RemindPage(const QString &folder, const QString &programDir, QWidget *parent = nullptr);
    ~RemindPage() override;

    // The reminder program and its options as the login entry has them, or as they would be.
    QString reminderProgram() const;
    // Sets the login reminder's options to `arguments` (after the program), its switch as it is; empty or the
    // message. A staying reminder this window started is started again with them.
    QString setArguments(const QStringList &arguments);
    QStringList arguments() const;
    // Whether the reminder starts at login.
    bool isOn() const;

public slots:
    void refresh();

private:
    void setOn(bool on);
    void showDue();
    void testNotification();
    void startStaying();
    void stopStaying();

    QString m_folder;
    QString m_programDir;
    QCheckBox *m_atLogin;
    QLabel *m_loginState;
    QPushButton *m_showDue;
    QListWidget *m_due;
    QPushButton *m_test;
    QLabel *m_status;
    qint64 m_started = 0; // the staying reminder this window started, if any
    QByteArray m_startedAt; // its start time as the system keeps it: a process id is used again once free
    QFutureWatcher<QStringList> m_dueWork;
    QFutureWatcher<QString> m_testWork;
};
