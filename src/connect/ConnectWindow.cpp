/*
 * Builds the main window: a label at the top names the folder's data file and its record count,
 * and three pages sit in tabs below it. The count is computed on the thread pool, and the finished
 * signal of m_counting puts the resulting text into the label. The import page's recordsChanged
 * signal starts a new count. Switching to the remind or calendar tab refreshes that page. Local
 * files dropped on the window go to the import page. The window size is read from an INI file
 * under the config home when the window is built, and written back on close.
 */
#include "connect/ConnectWindow.h"

#include "connect/CalendarPage.h"
#include "connect/ImportPage.h"
#include "connect/RemindPage.h"
#include "duerule/DueRule.h"
#include "store/Counted.h"
#include "store/DataFileReader.h"
#include "store/StoreError.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The window's own settings, beside the server settings.
QSettings windowSettings()
{
    // XDG_CONFIG_HOME is used only when it holds an absolute path; an empty or relative value
    // falls back to ~/.config, as the XDG base directory rules require.
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.config");
    return QSettings(home + QStringLiteral("/almanook/connect.conf"), QSettings::IniFormat);
}

// Only URLs that are local files count, so web links in a drag are skipped; null mime data or data
// without URLs gives an empty list.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

} // namespace

// The members are created in their declaration order, so m_remind exists before CalendarPage takes
// a reference to it; each page is parented to the tab widget before it becomes a tab.
ConnectWindow::ConnectWindow(const QString &folder, const QString &programDir, QWidget *parent)
    : QMainWindow(parent)
    , m_folder(folder)
    , m_records(new QLabel(this))
    , m_tabs(new QTabWidget(this))
    , m_import(new ImportPage(folder, m_tabs))
    , m_remind(new RemindPage(folder, programDir, m_tabs))
    , m_calendars(new CalendarPage(folder, *m_remind, m_tabs))
{
    setWindowTitle(tr("Almanook Connect"));
    setAccessibleName(tr("Almanook Connect"));
    setAcceptDrops(true);
    // A label is read by its text; the name is for finding it.
    m_records->setObjectName(QStringLiteral("Records"));
    m_records->setTextFormat(Qt::PlainText);
    m_records->setWordWrap(true);
    m_records->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_tabs->setAccessibleName(tr("Sections"));
    m_tabs->addTab(m_import, tr("&Import contacts"));
    m_tabs->addTab(m_remind, tr("&Remind me"));
    m_tabs->addTab(m_calendars, tr("&Calendars"));
    m_import->setAccessibleName(tr("Import contacts"));
    m_remind->setAccessibleName(tr("Remind me"));
    m_calendars->setAccessibleName(tr("Calendars"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(m_records);
    layout->addWidget(m_tabs, 1);
    setCentralWidget(central);

    connect(m_import, &ImportPage::recordsChanged, this, &ConnectWindow::countRecords);
    // The remind and calendar pages are refreshed only when their tab is shown, so each visit
    // reads their state fresh; the import page keeps its plan across switches.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabs->widget(index) == m_remind)
            m_remind->refresh();
        else if (m_tabs->widget(index) == m_calendars)
            m_calendars->refresh();
    });
    connect(&m_counting, &QFutureWatcher<QString>::finished, this, [this] { m_records->setText(m_counting.result()); });

    const QSize size = windowSettings().value(QStringLiteral("window/size")).toSize();
    // Never larger than the screen it opens on, whatever the settings say.
    const QSize available = screen() ? screen()->availableSize() : QSize(4000, 3000);
    resize(size.isValid() ? size.boundedTo(available).expandedTo(QSize(480, 360))
                          : QSize(760, 560).boundedTo(available));
    countRecords();
}

ConnectWindow::~ConnectWindow()
{
    // Blocks until a count still running has ended, so the window is not torn down while its
    // watcher is waiting on the thread-pool task.
    m_counting.waitForFinished();
}

// The label shows the bare path at once, and the worker's text replaces it later; the task
// captures copies of folder and file rather than this, so it never touches the window from the
// worker thread.
void ConnectWindow::countRecords()
{
    const QString folder = m_folder;
    // The home folder as "~", as a file manager's path bar shows it.
    QString file = QDir(folder).filePath(DataFileReader::DataFileName);
    // The trailing slash keeps a sibling such as /home/meadow from being shortened when the home
    // is /home/me; /home/me/notes/<data file> becomes ~/notes/<data file>.
    if (const QString home = QDir::homePath() + QLatin1Char('/'); file.startsWith(home))
        file = QStringLiteral("~/") + file.mid(home.size());
    file = QDir::toNativeSeparators(file);
    m_records->setText(tr("Records: %1").arg(file));
    m_counting.setFuture(QtConcurrent::run([folder, file] {
        try {
            const DueRule::FileRecords records = DueRule::readFolder(folder);
            // A missing or empty file is reported as holding no records yet; a file that cannot be
            // read throws StoreError instead, which the catch below turns into the label's text.
            if (records.missingOrEmpty)
                return tr("Records: %1, which holds no records yet.").arg(file);
            QString text = tr("Records: %1, which holds %2.")
                               .arg(file, counted(records.records.count(), tr("record"), tr("records")));
            // The needsAttention hint is added after the count, so the label still gives the
            // count.
            if (records.needsAttention())
                text += QLatin1Char(' ') + tr("Open it in the editor: it needs attention.");
            return text;
        } catch (const StoreError &error) {
            return tr("Records: %1 cannot be read: %2").arg(file, error.message());
        }
    }));
}

void ConnectWindow::importFiles(const QStringList &files)
{
    // The import tab is shown first so the user sees the reading start and its progress.
    m_tabs->setCurrentWidget(m_import);
    m_import->importFiles(files);
}

void ConnectWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag is accepted only if it carries at least one local file; otherwise the window refuses
    // it and dropEvent is not reached for it.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ConnectWindow::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    importFiles(files);
}

void ConnectWindow::closeEvent(QCloseEvent *event)
{
    // The size saved here is the one the constructor reads back and bounds to the screen.
    QSettings settings = windowSettings();
    settings.setValue(QStringLiteral("window/size"), size());
    QMainWindow::closeEvent(event);
}
