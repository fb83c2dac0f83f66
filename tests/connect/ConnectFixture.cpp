/*
 * Builds a scratch home with user and system configuration, state, runtime, bin and data folders,
 * and points the XDG variables and PATH into it. Each variable's earlier value is kept so the
 * destructor can put it back or unset it. The Connect window is made on the first call to
 * window(), over the records folder `dir`. Tests find controls through `named` and press buttons
 * through `click`.
 */
#include "connect/ConnectFixture.h"

#include <QAbstractButton>
#include <QDir>

ConnectFixture::ConnectFixture()
{
    for (const char *name : {"config/autostart", "xdg/autostart", "state", "runtime", "bin", "data"})
        QDir(m_home.path()).mkpath(QString::fromLatin1(name));
    // The XDG base directory rules expect the runtime folder to be readable, writable and
    // enterable by its owner alone.
    QFile::setPermissions(home(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnvironment("XDG_CONFIG_HOME", home(QStringLiteral("config")).toUtf8());
    setEnvironment("XDG_CONFIG_DIRS", home(QStringLiteral("xdg")).toUtf8());
    setEnvironment("XDG_STATE_HOME", home(QStringLiteral("state")).toUtf8());
    setEnvironment("XDG_DATA_HOME", home(QStringLiteral("data")).toUtf8());
    setEnvironment("XDG_RUNTIME_DIR", home(QStringLiteral("runtime")).toUtf8());
    // No reminder of the machine's is found by name.
    setEnvironment("PATH", home(QStringLiteral("bin")).toUtf8());
}

ConnectFixture::~ConnectFixture()
{
    // The window is destroyed first, while the scratch variables are still set.
    m_window.reset();
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void ConnectFixture::setEnvironment(const char *name, const QByteArray &value)
{
    // Only the first call for a name saves a value. A variable set twice is therefore restored to
    // its value from before the fixture, not to the one in between.
    if (!m_saved.count(name))
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    qputenv(name, value);
}

ConnectWindow &ConnectFixture::window()
{
    if (!m_window) {
        m_window = std::make_unique<ConnectWindow>(dir.path(), dir.path());
        m_window->show();
        m_window->activateWindow();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return and so only work in
        // functions returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    return *m_window;
}

void ConnectFixture::click(const QString &name)
{
    QAbstractButton *button = named<QAbstractButton>(name);
    // `named` has already added a failure for a missing control; this returns before it is used.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}
