#include "store/RecordsFolder.h"

#include "store/DataFileReader.h"
#include "store/StoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// The XDG base directory rule: a relative or empty XDG_DATA_HOME is no value.
QString dataHome()
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(set))
        return set;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// Each missing folder of the path is made readable by its user alone, as the XDG rule asks of the data home.
void makeFolder(const QString &path)
{
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString made;
    for (const QString &part : parts) {
        made += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(made);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            // The store says what then fails, in its own words, when the records are written.
            qCInfo(lcStore) << "Cannot make the records folder" << made << ":" << std::strerror(errno);
            return;
        }
    }
}

} // namespace

QString RecordsFolder::forProgram(const QString &programDir, Making making)
{
    if (!belowUsr(programDir) && (holdsDataFile(programDir) || userCanWrite(programDir)))
        return programDir;
    const QString folder = QDir::cleanPath(dataHome() + QStringLiteral("/almanook"));
    if (making == Making::Make)
        makeFolder(folder);
    return folder;
}
