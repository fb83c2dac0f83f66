/*
 * Reads contacts from vCard files or from the address book server on a worker thread, shows the
 * resulting import plan as a table of tickable rows, and adds the ticked rows on another worker.
 * start clears the previous plan, creates a fresh cancel flag for the reading and hands the work
 * to m_reading. When that reading finishes, showPlan fills the PlanModel, the notes and the
 * summary, or reports an error or a cancellation. addTicked passes copies of the inputs, the plan
 * and the ticked keys to m_adding. When the add succeeds, the page clears itself and emits
 * recordsChanged. setBusy and setIdle switch the progress bar and the source buttons, and
 * updateAddButton keeps Add and Cancel in step with the ticked count and with the work that is
 * running.
 */
#include "connect/ImportPage.h"

#include "connect/ConnectLog.h"
#include "connect/PlanModel.h"
#include "import/CardDavSource.h"
#include "store/Counted.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtConcurrent/QtConcurrentRun>

ImportPage::ImportPage(const QString &folder, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_fromFile(new QPushButton(tr("Import from a &file..."), this))
    , m_fromServer(new QPushButton(tr("Import from an address book &server..."), this))
    , m_source(new QLabel(this))
    , m_plan(new PlanModel(this))
    , m_table(new QTableView(this))
    , m_notes(new QPlainTextEdit(this))
    , m_summary(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_status(new QLabel(this))
    , m_add(new QPushButton(this))
    , m_cancel(new QPushButton(tr("Ca&ncel"), this))
{
    m_fromFile->setAccessibleName(tr("Import from a file"));
    m_fromServer->setAccessibleName(tr("Import from an address book server"));
    // A label is read by its text; the name is for finding it.
    m_source->setObjectName(QStringLiteral("Contacts read"));
    m_source->setTextFormat(Qt::PlainText);
    m_source->setWordWrap(true);
    m_table->setModel(m_plan);
    m_table->setAccessibleName(tr("Records of the contacts"));
    m_table->setAccessibleDescription(tr("Each record to add has a check box; untick the ones not to add."));
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With Tab navigation off, Tab leaves the table instead of walking its cells, so the buttons
    // below stay reachable by keyboard.
    m_table->setTabKeyNavigation(false);
    m_notes->setReadOnly(true);
    m_notes->setAccessibleName(tr("Notes on the contacts"));
    m_notes->setMaximumHeight(110);
    m_notes->setPlaceholderText(tr("Notes on cards that could not be taken as they are show here."));
    m_summary->setObjectName(QStringLiteral("Summary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_progress->setAccessibleName(tr("Progress"));
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage, since neither
    // reading nor adding reports progress.
    m_progress->setRange(0, 0);
    m_progress->hide();
    m_status->setObjectName(QStringLiteral("Import status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_add->setAccessibleName(tr("Add the ticked records"));
    m_cancel->setAccessibleName(tr("Cancel the import"));
    m_cancel->setEnabled(false);
    // Add stays disabled until a plan has ticked rows; updateAddButton later replaces this text
    // with one that has a mnemonic.
    m_add->setEnabled(false);
    m_add->setText(tr("Add 0 records"));

    auto *sources = new QHBoxLayout;
    sources->addWidget(m_fromFile);
    sources->addWidget(m_fromServer);
    sources->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Birthdays and anniversaries of your contacts become records. Choose a vCard file "
                                "(.vcf), drop one on this window, or read the address book of your server (set "
                                "up under Calendars)."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addLayout(sources);
    layout->addWidget(m_source);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_notes);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    connect(m_fromFile, &QPushButton::clicked, this, &ImportPage::chooseFiles);
    connect(m_fromServer, &QPushButton::clicked, this, &ImportPage::importAddressBook);
    connect(m_add, &QPushButton::clicked, this, &ImportPage::addTicked);
    connect(m_cancel, &QPushButton::clicked, this, &ImportPage::cancel);
    connect(m_plan, &PlanModel::tickedChanged, this, &ImportPage::updateAddButton);
    // The result is taken only if the future holds one; otherwise m_read stays empty, as start
    // left it, and showPlan still runs to report cancellation or the error.
    connect(&m_reading, &QFutureWatcher<Read>::finished, this, [this] {
        if (m_reading.future().isValid() && m_reading.future().resultCount() > 0)
            m_read = m_reading.result();
        showPlan();
    });
    connect(&m_adding, &QFutureWatcher<ImportSession::Added>::finished, this, [this] {
        const ImportSession::Added added = m_adding.result();
        if (added.done) {
            // The data file's name is read from m_read before m_read is cleared below; reversing
            // these steps would print an empty name.
            QString said
                = tr("Added %1 to %2.").arg(counted(added.added, tr("record"), tr("records")), m_read.plan.dataFile);
            if (!added.message.isEmpty())
                said += QLatin1Char('\n') + added.message;
            m_read = {};
            m_plan->clear();
            m_notes->clear();
            m_summary->clear();
            m_source->clear();
            setIdle(said);
            emit recordsChanged();
        } else {
            setIdle(added.message);
            updateAddButton();
        }
    });
}

ImportPage::~ImportPage()
{
    // The work under way ends before the page: an add is let finish, a read is told to stop.
    if (m_cancelled)
        m_cancelled->store(true);
    m_reading.waitForFinished();
    m_adding.waitForFinished();
}

void ImportPage::chooseFiles()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("Import contacts"), QString(), tr("vCard files (*.vcf *.vcard *.VCF *.VCARD);;All files (*)"));
    if (!files.isEmpty())
        importFiles(files);
}

void ImportPage::importFiles(const QStringList &files)
{
    // The folder is copied so the worker lambda holds no pointer to the page.
    const QString folder = m_folder;
    start(
        [folder, files](const std::atomic_bool &cancelled) {
            Read read;
            ImportSession::Inputs inputs = ImportSession::readFiles(files, &cancelled);
            if (!inputs.error.isEmpty()) {
                read.error = inputs.error;
                return read;
            }
            read.inputs = std::move(inputs.inputs);
            // If Cancel came after the files were read, planning is skipped; showPlan then sees
            // the flag and reports the cancellation.
            if (!cancelled.load())
                read.plan = ImportSession::plan(folder, read.inputs, false);
            return read;
        },
        files.size() == 1 ? tr("Reading %1...").arg(QFileInfo(files.first()).fileName())
                          : tr("Reading %n files...", nullptr, int(files.size())));
}

void ImportPage::importAddressBook()
{
    const QString folder = m_folder;
    start(
        [folder](const std::atomic_bool &cancelled) {
            Read read;
            CardDavSource::Options options;
            options.cancel = &cancelled;
            CardDavSource::Cards cards = CardDavSource::read(options, folder);
            // This error is recognised by its leading words so it can be reworded to point at the
            // Calendars tab; every other error passes through unchanged.
            if (cards.error.startsWith(QLatin1String("No address book server is set up"))) {
                // Said in the window's words: the set-up is under Calendars here.
                read.error = tr("No address book server is set up: connect to your server under Calendars first.");
                return read;
            }
            // The list of books found on the server is kept with the error, and showPlan lists the
            // books under it, one per line.
            if (!cards.error.isEmpty()) {
                read.error = cards.error;
                read.books = cards.books;
                return read;
            }
            // A book with no resources still gets one empty input named after the book, so the
            // "Read:" line names what was read.
            if (cards.resources.empty())
                read.inputs.push_back({cards.book, {}, QList<VCard>()});
            // Each resource becomes its own input, with its cards moved rather than copied.
            for (auto &[resource, list] : cards.resources)
                read.inputs.push_back({resource, {}, std::move(list)});
            read.plan = ImportSession::plan(folder, read.inputs, false);
            return read;
        },
        tr("Reading the address book on your server..."));
}

void ImportPage::start(std::function<Read(const std::atomic_bool &cancelled)> work, const QString &what)
{
    // One reading at a time: a file dropped meanwhile waits for the user to drop it again.
    if (m_reading.isRunning() || m_adding.isRunning())
        return;
    // A flag of this reading's own, which Cancel or the page's end sets and the work outlives.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_cancelled = cancelled;
    m_read = {};
    m_plan->clear();
    m_notes->clear();
    m_summary->clear();
    m_source->clear();
    // The task captures the shared flag by value, so the flag lives as long as the work, even
    // after m_cancelled points to a later reading's flag.
    m_reading.setFuture(QtConcurrent::run([work = std::move(work), cancelled] { return work(*cancelled); }));
    setBusy(what);
    // With the plan cleared and the reading running, this leaves Add disabled and Cancel enabled
    // for the reading.
    updateAddButton();
}

void ImportPage::showPlan()
{
    // Cancellation is checked first, so any partial result from a cancelled reading is thrown
    // away, not shown.
    if (m_cancelled && m_cancelled->load()) {
        m_read = {};
        setIdle(tr("The import was cancelled: nothing was added."));
        updateAddButton();
        return;
    }
    // An error from the reading comes before one from the plan, and either one leaves the page
    // empty and idle.
    if (!m_read.error.isEmpty() || !m_read.plan.error.isEmpty()) {
        QString message = m_read.error.isEmpty() ? m_read.plan.error : m_read.error;
        for (const QString &book : std::as_const(m_read.books))
            message += QStringLiteral("\n  ") + book;
        m_read = {};
        setIdle(message);
        updateAddButton();
        return;
    }
    // For example, five files a.vcf to e.vcf show as "Read: a.vcf and 4 more files", and three
    // show as "Read: a.vcf, b.vcf, c.vcf".
    QStringList names;
    for (const ImportSession::Input &input : m_read.inputs)
        names.append(input.name);
    // Many files are counted, not listed: the line stays a line.
    m_source->setText(names.size() > 3 ? tr("Read: %1 and %2 more files").arg(names.first()).arg(names.size() - 1)
                                       : tr("Read: %1").arg(names.join(QStringLiteral(", "))));
    m_plan->setRows(m_read.plan.rows);
    m_table->resizeColumnsToContents();
    m_notes->setPlainText(m_read.plan.notes.join(QLatin1Char('\n')));
    m_summary->setText(m_read.plan.summary);
    setIdle(m_read.plan.toAdd.empty() ? tr("Nothing to add: %1 stays as it is.").arg(m_read.plan.dataFile)
                                      : tr("Untick what is not to be added, then add the records."));
    updateAddButton();
    // The first row's name cell is made current, so the keyboard starts on the first check box.
    if (m_plan->rowCount() > 0)
        m_table->setCurrentIndex(m_plan->index(0, PlanModel::NameColumn));
}

void ImportPage::updateAddButton()
{
    const int count = m_plan->ticked();
    m_add->setText(tr("&Add %1").arg(counted(count, tr("record"), tr("records"))));
    m_add->setEnabled(count > 0 && !m_reading.isRunning() && !m_adding.isRunning());
    // Cancel stays enabled while a plan is on show, where it discards the plan, as well as during
    // a reading, where it stops the reading.
    m_cancel->setEnabled(m_reading.isRunning() || !m_read.plan.rows.empty());
}

void ImportPage::addTicked()
{
    // This guard repeats the button's own disabled state, so a click queued while work was
    // starting does nothing.
    if (m_reading.isRunning() || m_adding.isRunning())
        return;
    const std::vector<ImportPlan::Key> ticked = m_plan->tickedKeys();
    if (ticked.empty())
        return;
    setBusy(tr("Adding the records..."));
    m_add->setEnabled(false);
    m_cancel->setEnabled(false);
    const QString folder = m_folder;
    // The inputs and the plan are copied into the task, so a later cancel or new reading that
    // resets m_read on the GUI thread cannot change what the worker adds.
    m_adding.setFuture(QtConcurrent::run([folder, inputs = m_read.inputs, plan = m_read.plan, ticked] {
        return ImportSession::add(folder, inputs, false, plan, ticked);
    }));
}

void ImportPage::cancel()
{
    // During a reading, Cancel only raises the flag; the page stays busy until the work returns
    // and showPlan reports the cancellation.
    if (m_reading.isRunning()) {
        if (m_cancelled)
            m_cancelled->store(true);
        return;
    }
    // With no reading running, Cancel discards the plan on show; nothing has been written at this
    // point.
    m_read = {};
    m_plan->clear();
    m_notes->clear();
    m_summary->clear();
    m_source->clear();
    setIdle(tr("Nothing was added."));
    updateAddButton();
}

void ImportPage::setBusy(const QString &what)
{
    m_progress->show();
    m_status->setText(what);
    m_fromFile->setEnabled(false);
    m_fromServer->setEnabled(false);
}

void ImportPage::setIdle(const QString &status)
{
    m_progress->hide();
    m_status->setText(status);
    m_fromFile->setEnabled(true);
    m_fromServer->setEnabled(true);
    // The status is logged at debug level, which lcConnect shows only when a logging rule enables
    // it.
    qCDebug(lcConnect) << "Import:" << status;
}
