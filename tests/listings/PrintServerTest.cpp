// The print command against a real print server: a CUPS scheduler of the test's own (its own folder and socket,
// never the machine's scheduler or its configuration) with one queue on the cups-pdf driver, made the default.
// Where no scheduler can be started, a socket that takes connections and never answers stands in for a server
// that does not answer.
#include "ListingFixture.h"

#include "platform/LinePrinter.h"
#include "platform/QtLinePrinter.h"
#include "shell/FrmMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString Queue = QStringLiteral("Listing");
const QString Driver = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
const QString NoAnswer = QStringLiteral("The print server does not answer, so the records were not printed. Please "
                                        "check the printer and print again.");

// The scheduler in the foreground as a child that dies with the test, whatever ends it.
class PrivatePrintServer
{
public:
    ~PrivatePrintServer() { stop(); }

    // Killed even when frozen; the socket closed.
    void stop()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_cupsd.processId()), SIGKILL);
            m_cupsd.waitForFinished(10000);
        }
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }

    QString socket() const { return m_folder.filePath(QStringLiteral("cups.sock")); }

    // The scheduler with the queue made the default; false, with the reason, where it cannot be had.
    bool start(QString &why)
    {
        QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
        if (cupsd.isEmpty())
            cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
        if (cupsd.isEmpty() || !QFile::exists(Driver)) {
            why = QStringLiteral("cupsd or the cups-pdf driver is not installed");
            return false;
        }
        const QString root = m_folder.path();
        for (const char *folder : {"spool", "cache", "state", "tmp"})
            QDir(root).mkpath(QString::fromLatin1(folder));
        // The scheduler's helpers run as another user, who must be able to reach the folder and write in tmp.
        QFile::setPermissions(root, QFileDevice::Permissions(0x7755));
        QFile::setPermissions(root + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral("SystemGroup root\nServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                             "StateDir %1/state\nTempDir %1/tmp\nAccessLog %1/access_log\n"
                             "ErrorLog %1/error_log\nPageLog %1/page_log\n")
                  .arg(root));
        write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(socket()));
        m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_cupsd.start(cupsd,
                      {QStringLiteral("-f"), QStringLiteral("-c"), m_folder.filePath(QStringLiteral("cupsd.conf")),
                       QStringLiteral("-s"), m_folder.filePath(QStringLiteral("cups-files.conf"))});
        if (!m_cupsd.waitForStarted(10000)) {
            why = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        // On a loaded machine a client can still fail to connect after the scheduler's first answer ("Unable to
        // connect to server"): each step is tried again within the same limit.
        const auto untilDone = [&](const QString &program, const QStringList &arguments) {
            while (!run(program, arguments)) {
                if (clock.elapsed() > 10000 || m_cupsd.state() == QProcess::NotRunning)
                    return false;
                QThread::msleep(100);
            }
            return true;
        };
        if (!untilDone(QStringLiteral("lpstat"), {QStringLiteral("-r")})) {
            why = QStringLiteral("cupsd did not come up");
            return false;
        }
        if (!untilDone(QStringLiteral("lpadmin"),
                       {QStringLiteral("-p"), Queue, QStringLiteral("-E"), QStringLiteral("-v"),
                        QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), Driver})
            || !untilDone(QStringLiteral("lpadmin"), {QStringLiteral("-d"), Queue})) {
            why = QStringLiteral("lpadmin could not add the queue");
            return false;
        }
        return true;
    }

    // A socket that takes connections into its backlog and never reads or answers.
    bool listenWithoutAnswering()
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socket());
        if (m_listener < 0 || path.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::copy(path.begin(), path.end(), address.sun_path);
        return ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_listener, 16) == 0;
    }

    // A client of the scheduler (lpadmin, cupsreject, cupsdisable, lpstat); true when it exits with 0.
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr) const
    {
        QProcess client;
        client.setProcessEnvironment(environment());
        client.start(program, arguments);
        const bool ran = client.waitForFinished(20000) && client.exitStatus() == QProcess::NormalExit;
        if (output)
            *output = QString::fromLocal8Bit(client.readAllStandardOutput());
        return ran && client.exitCode() == 0;
    }

    void freeze() const { ::kill(pid_t(m_cupsd.processId()), SIGSTOP); }

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CUPS_SERVER"), socket());
        return environment;
    }
    void write(const QString &name, const QString &text) const
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    QTemporaryDir m_folder;
    QProcess m_cupsd;
    int m_listener = -1;
};

// Signals when the printer the job opened is gone, so that no job of a test outlives it.
class ClosingPrinter : public LinePrinter
{
public:
    ClosingPrinter(std::unique_ptr<LinePrinter> printer, std::shared_ptr<QSemaphore> closed)
        : m_printer(std::move(printer))
        , m_closed(std::move(closed))
    {
    }
    ~ClosingPrinter() override
    {
        m_printer.reset();
        m_closed->release();
    }
    bool printLine(const QString &text) override { return m_printer->printLine(text); }
    bool NewPage() override { return m_printer->NewPage(); }
    bool EndDoc() override { return m_printer->EndDoc(); }
    QString name() const override { return m_printer->name(); }
    QString refusal() const override { return m_printer->refusal(); }

private:
    std::unique_ptr<LinePrinter> m_printer;
    std::shared_ptr<QSemaphore> m_closed;
};

class PrintServer : public ListingFixture
{
protected:
    void SetUp() override
    {
        ListingFixture::SetUp();
        m_formerServer = qgetenv("CUPS_SERVER");
        m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
        haveScheduler = server.start(whyNoScheduler);
        if (!haveScheduler) {
            ASSERT_TRUE(server.listenWithoutAnswering()) << "no socket for a server that does not answer";
        }
        qputenv("CUPS_SERVER", QFile::encodeName(server.socket()));
        // The program's own printer, on the job's thread, which reads CUPS_SERVER afresh.
        program.windows.frmMain().openPrinter = [closed = closed, opened = opened] {
            ++*opened;
            std::unique_ptr<LinePrinter> printer = QtLinePrinter::systemDefault();
            if (!printer) {
                closed->release();
                return printer;
            }
            return std::unique_ptr<LinePrinter>(std::make_unique<ClosingPrinter>(std::move(printer), closed));
        };
    }
    void TearDown() override
    {
        // A job given up on a frozen server ends once the server is gone.
        server.stop();
        EXPECT_TRUE(closed->tryAcquire(*opened, 20000)) << "a print job outlived its server";
        if (m_hadServer)
            qputenv("CUPS_SERVER", m_formerServer);
        else
            qunsetenv("CUPS_SERVER");
    }
    void printListing()
    {
        FrmMain &main = program.windows.frmMain();
        clickMenuItem(main.mnuPrint, main.mnuPrintPrinter);
    }
    void givenUpWithinTheLimit()
    {
        writeGuardedData(linesOf({May, Jan}));
        FrmMain &main = program.windows.frmMain();
        main.printTimeLimit = 2s;
        QElapsedTimer clock;
        clock.start();
        printListing();
        EXPECT_LT(clock.elapsed(), 2000 + 3000);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
        EXPECT_EQ(messages.shown[0].text, NoAnswer);
        EXPECT_TRUE(isReadOnly(data()));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        clickMenuItem(main.mnuPrint, main.mnuPrintScreen);
        EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmPrint")});
    }
    // The jobs waiting in the queue.
    int queuedJobs() const
    {
        QString jobs;
        EXPECT_TRUE(server.run(QStringLiteral("lpstat"), {QStringLiteral("-o"), Queue}, &jobs));
        return int(jobs.count(Queue + QLatin1Char('-')));
    }

    PrivatePrintServer server;
    bool haveScheduler = false;
    QString whyNoScheduler;
    // The jobs that looked up the printer, and a release for each of them whose printer is gone.
    std::shared_ptr<std::atomic<int>> opened = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QSemaphore> closed = std::make_shared<QSemaphore>();

private:
    QByteArray m_formerServer;
    bool m_hadServer = false;
};

// The queue is stopped, so the job waits in it rather than going to the cups-pdf back end: the server took it,
// and nothing is said.
TEST_F(PrintServer, AJobTheServerTakesIsQueuedWithoutAWord)
{
    if (!haveScheduler)
        GTEST_SKIP() << whyNoScheduler.toStdString();
    ASSERT_TRUE(server.run(QStringLiteral("cupsdisable"), {Queue}));
    writeGuardedData(linesOf({May, Jan}));
    printListing();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    EXPECT_EQ(queuedJobs(), 1);
    EXPECT_TRUE(isReadOnly(data()));
}

TEST_F(PrintServer, ARefusingQueueIsNamedWithTheServersReason)
{
    if (!haveScheduler)
        GTEST_SKIP() << whyNoScheduler.toStdString();
    ASSERT_TRUE(server.run(QStringLiteral("cupsreject"), {Queue}));
    writeGuardedData(linesOf({May, Jan}));
    printListing();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
    EXPECT_EQ(messages.shown[0].icon, MessageBoxes::Icon::Exclamation);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("The printer \"Listing\" refused the records, so they were not printed. The print "
                             "server says: Destination \"Listing\" is not accepting jobs. Please check the printer "
                             "and print again."));
    EXPECT_EQ(queuedJobs(), 0);
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A server frozen (SIGSTOP) before the default printer is looked up (a socket that never answers where no scheduler
// can be started), or after the printer is opened, so that it does not take the document: the message comes within
// the limit, and the windows are usable after it.
TEST_F(PrintServer, AServerFrozenBeforeTheLookUpIsGivenUpWithinTheLimit)
{
    if (haveScheduler)
        server.freeze();
    givenUpWithinTheLimit();
}

TEST_F(PrintServer, AServerFrozenBeforeItTakesTheDocumentIsGivenUpWithinTheLimit)
{
    if (!haveScheduler)
        GTEST_SKIP() << whyNoScheduler.toStdString();
    FrmMain &main = program.windows.frmMain();
    main.openPrinter = [open = main.openPrinter, this] {
        std::unique_ptr<LinePrinter> printer = open();
        server.freeze();
        return printer;
    };
    givenUpWithinTheLimit();
}

} // namespace
