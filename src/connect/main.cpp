/*
 * Starts the connect program. It sets the application's names, version and icon, and parses the
 * vCard files given on the command line, turning file addresses into local paths. It then finds
 * the records folder from the program's directory, shows the window, and hands any files to it for
 * import before the event loop runs.
 */
#include "connect/ConnectWindow.h"
#include "store/RecordsFolder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QUrl>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("almanook_connect"));
    QApplication::setApplicationDisplayName(QStringLiteral("Almanook Connect"));
    QApplication::setApplicationVersion(QStringLiteral(ALMANOOK_VERSION));
    // Docks and the window manager match the window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("almanook-connect"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("almanook-editor")));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Imports contacts, keeps a calendar file, publishes to a calendar server and switches the "
                       "login reminder of Almanook's records."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("vCard files to import."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);

    // A file manager may hand over addresses (file:///...) as well as names.
    QStringList files;
    for (const QString &argument : parser.positionalArguments()) {
        // A plain path parses as a URL with no scheme, so isLocalFile is false and the argument is
        // kept as it was given.
        const QUrl url(argument);
        files.append(url.isLocalFile() ? url.toLocalFile() : argument);
    }
    const QString folder
        = RecordsFolder::forProgram(QCoreApplication::applicationDirPath(), RecordsFolder::Making::Look);
    ConnectWindow window(folder, QCoreApplication::applicationDirPath());
    window.show();
    // Files are handed over only after show, so the window is already on screen when the import
    // begins.
    if (!files.isEmpty())
        window.importFiles(files);
    return QApplication::exec();
}
