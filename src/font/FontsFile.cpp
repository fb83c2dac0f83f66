#include "font/FontsFile.h"

#include "font/FontLog.h"
#include "store/FieldReader.h"
#include "store/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Field = FieldReader::Field;

std::optional<FontSetting> settingOf(const std::array<Field, 4> &fields)
{
    const auto bold = FieldReader::toFlag(fields[1]);
    const auto italic = FieldReader::toFlag(fields[2]);
    if (!bold || !italic || fields[3].quoted)
        return std::nullopt;
    // Judged as read, before it is narrowed to single precision: 2048.0000001 is too large, not 2048.
    const auto size = FieldReader::toNumber(fields[3].text);
    if (!size || !(*size >= FontsFile::SmallestSize && *size <= FontsFile::LargestSize))
        return std::nullopt;
    return FontSetting {Windows1252::decode(fields[0].text), *bold, *italic, float(*size)};
}

bool canHoldName(const QString &name)
{
    // A quote would end the field early; a line end or another control character is no part of a face name.
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QByteArray flagText(bool value)
{
    return value ? QByteArrayLiteral("#TRUE#") : QByteArrayLiteral("#FALSE#");
}

} // namespace

QString FontsFile::path(const QString &appDir)
{
    return QDir(appDir).filePath(QLatin1String(FileName));
}

FontSetting FontsFile::read(const QString &appDir)
{
    const QString name = path(appDir);
#ifdef Q_OS_UNIX
    // Opened without waiting and judged on the open file: a named pipe put in the file's place, even between a
    // look and the open, would otherwise wait for a writer for ever.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            qCInfo(lcFont) << "The settings file" << name << "cannot be opened:" << qt_error_string(errno);
        return {};
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        qCInfo(lcFont) << "The settings file" << name << "is not a plain file, so the default font is used.";
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        qCInfo(lcFont) << "The settings file" << name << "cannot be read:" << file.errorString();
        return {};
    }
    const qint64 size = status.st_size;
#else
    const QFileInfo info(name);
    if (!info.isFile())
        return {};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
#endif
    // A file of one line needs a few dozen bytes: a larger one is no settings file and is not read at all. It may
    // still grow while it is read, so no more than the largest size is taken either way.
    if (size > LargestFileSize) {
        qCInfo(lcFont) << "The settings file" << name << "has" << size << "bytes, more than" << LargestFileSize
                       << "so the default font is used.";
        return {};
    }
    const QByteArray bytes = file.read(LargestFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > LargestFileSize) {
        qCInfo(lcFont) << "The settings file" << name << "cannot be read:" << file.errorString();
        return {};
    }
    return parse(bytes).value_or(FontSetting {});
}

std::optional<FontSetting> FontsFile::parse(QByteArrayView bytes)
{
    // Each complete record replaces the one before, so only the last is judged.
    FieldReader reader(bytes);
    std::array<Field, 4> last;
    bool complete = false;
    while (reader.skipToRecord() == FieldReader::Boundary::RecordFollows) {
        std::array<Field, 4> fields;
        for (Field &field : fields) {
            if (!reader.nextField(field))
                return complete ? settingOf(last) : std::nullopt;
        }
        last = fields;
        complete = true;
    }
    return complete ? settingOf(last) : std::nullopt;
}

std::optional<QByteArray> FontsFile::line(const FontSetting &setting)
{
    if (!canHoldName(setting.FontName))
        return std::nullopt;
    if (!(setting.FontSize >= SmallestSize && setting.FontSize <= LargestSize))
        return std::nullopt;
    const auto name = Windows1252::encode(setting.FontName);
    if (!name)
        return std::nullopt;
    // Qt's number formatting ignores the locale; 'g' with 7 digits drops the fraction's trailing zeros and,
    // within the range of sizes, never turns to an exponent.
    const QByteArray size = QByteArray::number(double(setting.FontSize), 'g', 7);
    return '"' + *name + "\"," + flagText(setting.FontBold) + ',' + flagText(setting.FontItalic) + ',' + size + "\r\n";
}

FontsFile::WriteResult FontsFile::write(const QString &appDir, const FontSetting &setting)
{
    const auto bytes = line(setting);
    if (!bytes) {
        qCInfo(lcFont) << "The settings file cannot hold the face name" << setting.FontName << "or the size"
                       << setting.FontSize << "so it is not written.";
        return WriteResult::CannotHold;
    }
    // The line goes to a new file beside the old one, which it replaces only once it is all on the disk. The new
    // file takes the old one's permissions (QSaveFile copies them), so a private file stays private.
    QSaveFile file(path(appDir));
    const auto failed = [&file] {
        qCInfo(lcFont) << "The settings file" << file.fileName() << "could not be written:" << file.errorString();
        return WriteResult::Failed;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // A full disk may show only at the flush, or only when the data reach the disk.
    if (file.write(*bytes) != bytes->size() || !file.flush())
        return failed();
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        qCInfo(lcFont) << "The settings file" << file.fileName() << "could not be written:" << qt_error_string(errno);
        return WriteResult::Failed;
    }
#endif
    return file.commit() ? WriteResult::Written : failed();
}
