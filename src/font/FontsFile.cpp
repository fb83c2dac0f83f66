#include "font/FontsFile.h"

#include "store/FieldReader.h"
#include "store/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

#ifdef Q_OS_UNIX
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
    // Only a plain file: opening a named pipe of that name would wait for a writer for ever.
    const QFileInfo info(path(appDir));
    if (!info.isFile())
        return {};
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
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
    if (!bytes)
        return WriteResult::CannotHold;
    // The line goes to a new file beside the old one, which it replaces only once it is all on the disk.
    QSaveFile file(path(appDir));
    if (!file.open(QIODevice::WriteOnly))
        return WriteResult::Failed;
    // A full disk may show only at the flush, or only when the data reach the disk.
    if (file.write(*bytes) != bytes->size() || !file.flush())
        return WriteResult::Failed;
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        return WriteResult::Failed;
#endif
    return file.commit() ? WriteResult::Written : WriteResult::Failed;
}
