// Outside bytes into the settings-file reader, and the same bytes as a setting to write. Whatever the file
// holds, reading must not crash and must give a size the windows can show; every setting read must be written
// as a line of the file's exact form that reads back as the same setting; a line put in front of a file must
// change what it gives only when the file holds no complete record; and a setting made of any bytes is either
// refused by the writer or read back as it was written.
#include "font/FontsFile.h"
#include "store/Windows1252.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// Whether the file can hold a face name, judged from the code page itself: every character must be one that a
// byte decodes to, and none of the quote and the control characters.
bool fileCanHold(const QString &name)
{
    static const QString codePage = [] {
        QByteArray all(256, '\0');
        for (int byte = 0; byte < 256; ++byte)
            all[byte] = char(byte);
        return Windows1252::decode(all);
    }();
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            return false;
        if (!codePage.contains(c))
            return false;
    }
    return true;
}

bool sizeInRange(float size)
{
    return std::isfinite(size) && size >= 1.0f && size <= 2048.0f;
}

// The size as the line must give it: a plain decimal, no exponent, no leading zero, no trailing zero in the
// fraction, at most 7 digits, within one unit of its 7th digit of the size it was made from.
void checkSizeText(const QByteArray &text, float size)
{
    static const QRegularExpression form(QStringLiteral("^[1-9][0-9]*(\\.[0-9]*[1-9])?$"));
    check(form.match(QString::fromLatin1(text)).hasMatch());
    check(text.size() - (text.contains('.') ? 1 : 0) <= 7);
    const double unit = std::pow(10.0, std::floor(std::log10(double(size))) - 6);
    check(std::fabs(text.toDouble() - double(size)) <= unit);
}

// The line of a setting: its exact form, and that it reads back as the setting.
std::optional<FontSetting> checkLine(const FontSetting &setting)
{
    const auto line = FontsFile::line(setting);
    check(line.has_value() == (fileCanHold(setting.FontName) && sizeInRange(setting.FontSize)));
    if (!line)
        return std::nullopt;

    const QByteArray name = *Windows1252::encode(setting.FontName);
    const QByteArray head = '"' + name + "\"," + (setting.FontBold ? "#TRUE#," : "#FALSE#,")
        + (setting.FontItalic ? "#TRUE#," : "#FALSE#,");
    check(line->startsWith(head) && line->endsWith("\r\n"));
    checkSizeText(line->mid(head.size(), line->size() - head.size() - 2), setting.FontSize);

    const auto back = FontsFile::parse(*line);
    check(back.has_value());
    check(back->FontName == setting.FontName && back->FontBold == setting.FontBold
          && back->FontItalic == setting.FontItalic);
    // Seven digits are fewer than a float may need: the size read back is the one the line shows, and that one
    // is written as the same line.
    check(FontsFile::line(*back) == line);
    check(FontsFile::parse(*line + *line) == back);
    return back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const auto read = FontsFile::parse(bytes);
    if (read) {
        check(sizeInRange(read->FontSize));
        checkLine(*read);
    }

    // A complete record in front of the file: the file's own last complete record still decides; with none, the
    // one in front does (or nothing, when the file's last record does not read).
    const FontSetting first {QStringLiteral("Front Face"), true, false, 10.5f};
    const auto inFront = FontsFile::parse(*FontsFile::line(first) + bytes);
    if (read)
        check(inFront == read);
    else
        check(!inFront || *inFront == first);

    // The bytes as a setting to write: a flags byte, four bytes of size, the rest a name.
    if (size >= 5) {
        FontSetting setting;
        setting.FontBold = data[0] & 1;
        setting.FontItalic = data[0] & 2;
        std::memcpy(&setting.FontSize, data + 1, sizeof(float));
        setting.FontName = (data[0] & 4) ? QString::fromUtf8(bytes.mid(5)) : Windows1252::decode(bytes.mid(5));
        checkLine(setting);
    }
    return 0;
}
