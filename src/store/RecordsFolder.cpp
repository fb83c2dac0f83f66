#include "store/RecordsFolder.h"

#include "store/DataFileReader.h"
#include "store/StoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool belowUsr(const QString &folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QDir(folder).absolutePath());
    return path == QLatin1String("/usr") || path.startsWith(QLatin1String("/usr/"));
}

// A link counts even when it leads nowhere now: the records are the user's, wherever the link points.
bool holdsDataFile(const QString &folder)
{
    const QFileInfo file(QDir(folder).filePath(DataFileReader::DataFileName));
    return file.exists() || file.isSymLink();
}

bool userCanWrite(const QString &folder)
{
    // The effective user's rights, as the files will be made with them.
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The user's home: HOME when it is an absolute path, else the account's. A relative HOME would place the records
// wherever the program happens to be started (or, made below the root, in a folder of the whole machine).
QString home()
{
    const QString set = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(set))
        return QDir::cleanPath(set);
    if (const passwd *account = ::getpwuid(::geteuid()); account && account->pw_dir) {
        const QString own = QFile::decodeName(account->pw_dir);
        if (QDir::isAbsolutePath(own))
            return QDir::cleanPath(own);
    }
    qCInfo(lcStore) << "No absolute home folder: HOME is" << set;
    // As Debian names the home of an account that has none: nothing is made there.
    return QStringLiteral("/nonexistent");
}

// The XDG base directory rule: a relative or empty XDG_DATA_HOME is no value.
QString dataHome()
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(set))
        return set;
    return home() + QStringLiteral("/.local/share");
}

} // namespace

QString RecordsFolder::makeFolder(const QString &path, int *systemError)
{
    const auto failed = [&](const QString &folder, int error) {
        if (systemError)
            *systemError = error;
        return QStringLiteral("The folder %1 cannot be made: %2.")
            .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error)));
    };
    // Each missing folder of the path is made readable by its user alone, as the XDG rule asks of the data home.
    const QStringList parts = QDir::cleanPath(QDir(path).absolutePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString made;
    for (const QString &part : parts) {
        made += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(made);
        if (::mkdir(name.constData(), 0700) == 0)
            continue;
        const int error = errno;
        // EEXIST for a folder that is there; a name that is there but no folder fails at the next part, or below.
        if (error == EEXIST)
            continue;
        return failed(made, error);
    }
    if (!QFileInfo(path).isDir())
        return failed(path, ENOTDIR);
    return {};
}

bool RecordsFolder::isOwnFileName(const QString &name)
{
    static const QString prefixes[] = {
        QStringLiteral("reminder_data."),
        // The fonts file's name, which the font code keeps (a test holds the two together), and its writes' names.
        QStringLiteral("editfonts.remind"),
        QStringLiteral(".almanook_editor.lock"),
    };
    static const QString programs[] = {
        QStringLiteral("almanook_editor"),
        QStringLiteral("almanook_remind"),
        QStringLiteral("almanook_import"),
        QStringLiteral("almanook_help.html"),
    };
    return std::any_of(std::begin(prefixes), std::end(prefixes), [&](const QString &p) { return name.startsWith(p); })
        || std::any_of(std::begin(programs), std::end(programs), [&](const QString &p) { return name == p; });
}

QString RecordsFolder::forProgram(const QString &programDir, Making making)
{
    if (!belowUsr(programDir) && (holdsDataFile(programDir) || userCanWrite(programDir)))
        return programDir;
    const QString folder = QDir::cleanPath(dataHome() + QStringLiteral("/almanook"));
    if (making == Making::Make) {
        // The store says it again, in its own words, when the records are written.
        if (const QString error = makeFolder(folder); !error.isEmpty())
            qCInfo(lcStore).noquote() << error;
    }
    return folder;
}
