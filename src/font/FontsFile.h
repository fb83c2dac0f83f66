#pragma once

#include "font/FontSetting.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The settings file "editfonts.remind" beside the data file: one line of four fields, the face name in quotes,
// bold and italic as #TRUE# or #FALSE#, the size in points with "." as separator whatever the locale, CR LF.
class FontsFile
{
public:
    static constexpr const char *FileName = "editfonts.remind";
    // The sizes a file may give; anything else is no font the windows could show.
    static constexpr float SmallestSize = 1.0f;
    static constexpr float LargestSize = 2048.0f;
    // A larger file is not read: it gives the default font, as a file that cannot be read does.
    static constexpr qint64 LargestFileSize = 64 * 1024;

    static QString path(const QString &appDir);

    // The font the file in `appDir` gives, or the default when there is no file, it is not a plain file, it is
    // larger than LargestFileSize, it cannot be read, or `parse` finds no font in it. Creates nothing.
    static FontSetting read(const QString &appDir);

    // The last complete record of four fields, when its fields read as a name, two flags and a size from
    // SmallestSize to LargestSize; nothing otherwise (no complete record, or a last one that does not read).
    static std::optional<FontSetting> parse(QByteArrayView bytes);

    // The file's one line, CR LF included; nothing when the file cannot hold the setting: a face name with a
    // double quote, a control character or a character outside Windows-1252, or a size out of range.
    static std::optional<QByteArray> line(const FontSetting &setting);

    enum class WriteResult {
        Written,
        CannotHold, // `line` gives nothing: the file was not touched
        Failed, // the file could not be written: it holds what it held
    };
    // Replaces the file in `appDir` with the setting's line in one step: at every moment the file holds its old
    // line or its new one, even when the disk is full or the program is killed on the way.
    static WriteResult write(const QString &appDir, const FontSetting &setting);
};
