// The calendar server set up from the window against a real server and keyring, which the harness
// (connect_server_test.py) starts and names in the environment: the address, user and password typed, "Connect"
// clicked; the settings saved for the command line to read, the password in the keyring and in no file, the login
// reminder asked to publish; then a new record published with "Publish now". Skipped without the harness.
#include "connect/ConnectFixture.h"
#include "dav/Secrets.h"
#include "dav/ServerSettings.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QtConcurrent/QtConcurrentRun>

namespace {

class ServerPageTest : public ConnectFixture
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("ALMANOOK_TEST_SERVER"))
            GTEST_SKIP() << "run by connect_server_test.py, which starts the server and the keyring";
    }
    QString status() { return named<QLabel>(QStringLiteral("Calendar server status"))->text(); }
    bool waitForStatus(const QString &part)
    {
        return QTest::qWaitFor([&] { return status().contains(part); }, 60000);
    }
    // The server, user and password the harness gives, typed, and "Connect" clicked.
    void connectAsTheHarnessSays()
    {
        type(QStringLiteral("Server address"), qEnvironmentVariable("ALMANOOK_TEST_SERVER"));
        type(QStringLiteral("User name"), qEnvironmentVariable("ALMANOOK_TEST_USER"));
        type(QStringLiteral("Password"), qEnvironmentVariable("ALMANOOK_TEST_PASSWORD"));
        click(QStringLiteral("Connect to the calendar server"));
    }
    void type(const QString &control, const QString &text)
    {
        QLineEdit *edit = named<QLineEdit>(control);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        // Letters beyond ASCII as a keyboard layout sends them: a key event carrying the text.
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(edit, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
};

TEST_F(ServerPageTest, ConnectsKeepsThePasswordInTheKeyringAndPublishes)
{
    const QString user = qEnvironmentVariable("ALMANOOK_TEST_USER");
    const QString password = qEnvironmentVariable("ALMANOOK_TEST_PASSWORD");
    writeGuardedData(linesOf({makeRecord("Ada Brown", 3, 14, 1950), makeRecord("Bob Stone", 7, 1, 0)}));
    writeBytes(systemEntry(), "[Desktop Entry]\nType=Application\nExec=almanook_remind --stay\n");
    window().tabs().setCurrentIndex(2);

    connectAsTheHarnessSays();
    ASSERT_TRUE(waitForStatus(QStringLiteral("The records are published to"))) << status().toStdString();
    EXPECT_TRUE(named<QLineEdit>(QStringLiteral("Password"))->text().isEmpty());

    // What the command line reads: the settings, and the password from the keyring only.
    const std::optional<ServerSettings> settings = ServerSettings::load(dir.path());
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->user, user);
    EXPECT_TRUE(settings->passwordCommand.isEmpty());
    EXPECT_TRUE(settings->dedicated);
    for (const QString &root : {m_home.path(), dir.path()}) {
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            EXPECT_FALSE(readBytes(file).contains(password.toUtf8())) << file.toStdString();
        }
    }
    EXPECT_TRUE(readBytes(userEntry()).contains("Exec=almanook_remind --stay --caldav\n"))
        << readBytes(userEntry()).constData();

    writeGuardedData(linesOf(
        {makeRecord("Ada Brown", 3, 14, 1950), makeRecord("Bob Stone", 7, 1, 0), makeRecord("Cy Dune", 5, 1, 1970)}));
    click(QStringLiteral("Publish now"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("Published: 1 change made on the server."))) << status().toStdString();
    EXPECT_TRUE(
        named<QLabel>(QStringLiteral("Last publication"))->text().contains(QLatin1String("3 events on the server")))
        << named<QLabel>(QStringLiteral("Last publication"))->text().toStdString();
    // Again, on a new thread, once the last one has ended: the keyring still answers.
    QTest::qWait(200);
    click(QStringLiteral("Publish now"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("already up to date"))) << status().toStdString();
    // On a thread of its own, as the window asks the keyring: the keyring's client library answers through a GLib
    // main loop, which the headless platform's main thread does not run.
    QString reason;
    const std::optional<QString> kept
        = QtConcurrent::run([&] { return Secrets::fromKeyring(settings->keyringKey(), reason); }).result();
    EXPECT_EQ(kept, password) << reason.toStdString();
    // The harness reads the calendar back as a phone does.
    std::printf("CALENDAR %s\n", settings->calendar.toString().toUtf8().constData());
}

// No keyring to keep the password in: said in the window's words, and nothing set up.
TEST_F(ServerPageTest, SaysWhenNoKeyringKeepsThePassword)
{
    if (!qEnvironmentVariableIsSet("ALMANOOK_TEST_NO_KEYRING"))
        GTEST_SKIP() << "run without a keyring by the harness";
    writeGuardedData(linesOf({makeRecord("Ada Brown", 3, 14, 1950)}));
    window().tabs().setCurrentIndex(2);
    connectAsTheHarnessSays();
    ASSERT_TRUE(waitForStatus(QStringLiteral("cannot be kept in the desktop's keyring"))) << status().toStdString();
    EXPECT_TRUE(status().endsWith(QLatin1String("Nothing was set up."))) << status().toStdString();
    EXPECT_FALSE(status().contains(QLatin1String("--"))) << status().toStdString();
    EXPECT_FALSE(ServerSettings::load(dir.path()).has_value());
}

// A server whose certificate the system does not trust: nothing is set up until the user ticks the box that shows
// its fingerprint; then it is pinned as --trust-fingerprint pins it.
TEST_F(ServerPageTest, TrustsTheCertificateOnlyWhenTicked)
{
    const QString fingerprint = qEnvironmentVariable("ALMANOOK_TEST_FINGERPRINT");
    if (fingerprint.isEmpty())
        GTEST_SKIP() << "run with a server of a certificate of its own";
    writeGuardedData(linesOf({makeRecord("Ada Brown", 3, 14, 1950)}));
    window().tabs().setCurrentIndex(2);
    connectAsTheHarnessSays();
    ASSERT_TRUE(waitForStatus(QStringLiteral("does not trust the server's certificate"))) << status().toStdString();
    QCheckBox *trust = named<QCheckBox>(QStringLiteral("Trust this certificate"));
    ASSERT_TRUE(trust->isVisible());
    EXPECT_EQ(trust->text(), QStringLiteral("Trust this certificate (SHA-256 %1)").arg(fingerprint));
    EXPECT_FALSE(ServerSettings::load(dir.path()).has_value());

    // The password was cleared with the refusal: typed again, with the box ticked.
    type(QStringLiteral("Password"), qEnvironmentVariable("ALMANOOK_TEST_PASSWORD"));
    QTest::mouseClick(trust, Qt::LeftButton, {}, QPoint(5, trust->height() / 2));
    click(QStringLiteral("Connect to the calendar server"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("The records are published to"))) << status().toStdString();
    const std::optional<ServerSettings> settings = ServerSettings::load(dir.path());
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->fingerprint, normalFingerprint(fingerprint));
    EXPECT_FALSE(trust->isVisible());
}

} // namespace
