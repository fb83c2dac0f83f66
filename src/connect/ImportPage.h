#pragma once

#include "import/ImportSession.h"

#include <QFutureWatcher>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class PlanModel;
class QTableView;

// Contacts imported from vCard files or the address book server: the plan shown as a table, a check box for each
// record to add, and the records ticked added by the import's own transaction. Reading and writing run on another
// thread; the page stays usable meanwhile.
class ImportPage : public QWidget
{
    Q_OBJECT
public:
    explicit ImportPage(const QString &folder, QWidget *parent = nullptr);
    ~ImportPage() override;

    // Reads the files and shows their plan; what was shown before is dropped.
    void importFiles(const QStringList &files);
    void importAddressBook();

signals:
    // The records were added: the window shows the new count.
    void recordsChanged();

private:
    struct Read
    {
        std::vector<ImportSession::Input> inputs;
        ImportSession::Plan plan;
        QString error;
        QStringList books;
    };
    void chooseFiles();
    void start(std::function<Read(const std::atomic_bool &cancelled)> work, const QString &what);
    void showPlan();
    void addTicked();
    void cancel();
    void updateAddButton();
    void setBusy(const QString &what);
    void setIdle(const QString &status);

    QString m_folder;
    QPushButton *m_fromFile;
    QPushButton *m_fromServer;
    QLabel *m_source;
    PlanModel *m_plan;
    QTableView *m_table;
    QPlainTextEdit *m_notes;
    QLabel *m_summary;
    QProgressBar *m_progress;
    QLabel *m_status;
    QPushButton *m_add;
    QPushButton *m_cancel;

    Read m_read;
    QFutureWatcher<Read> m_reading;
    QFutureWatcher<ImportSession::Added> m_adding;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};
