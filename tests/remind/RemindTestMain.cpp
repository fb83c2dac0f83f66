#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The reminder's tests run their own buses: the user's session and system buses must never be reached, so
// whatever asks for them by default finds nothing. The runtime folder, where the staying reminder's lock lies,
// is the tests' own too.
int main(int argc, char **argv)
{
    QTemporaryDir isolated;
    const QByteArray nowhere = "unix:path=" + QFile::encodeName(isolated.filePath(QStringLiteral("no-bus")));
    qputenv("DBUS_SESSION_BUS_ADDRESS", nowhere);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere);
    const QString runtime = isolated.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
