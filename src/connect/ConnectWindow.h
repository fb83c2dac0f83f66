#pragma once

#include <QFutureWatcher>
#include <QMainWindow>

class CalendarPage;
class ImportPage;
class QLabel;
class QTabWidget;
class RemindPage;

// Almanook Connect: the contacts, the login reminder and the calendars of one records folder, in one window of the
// desktop's own style. Its size is remembered.
class ConnectWindow : public QMainWindow
{
    Q_OBJECT
public:
    ConnectWindow(const QString &folder, const QString &programDir, QWidget *parent = nullptr);
    ~ConnectWindow() override;

    ImportPage &importPage() { return *m_import; }
    RemindPage &remindPage() { return *m_remind; }
    CalendarPage &calendarPage() { return *m_calendars; }
    QTabWidget &tabs() { return *m_tabs; }

    // Opens the vCard files on the import's page.
    void importFiles(const QStringList &files);

public slots:
    // Reads the data file again for the line at the top.
    void countRecords();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_folder;
    QLabel *m_records;
    QTabWidget *m_tabs;
    ImportPage *m_import;
    RemindPage *m_remind;
    CalendarPage *m_calendars;
    QFutureWatcher<QString> m_counting;
};
