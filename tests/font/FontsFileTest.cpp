/*
 * Tests FontsFile, which keeps one font setting in a folder's settings file as a single CRLF-ended
 * line of a quoted face name, two #TRUE#/#FALSE# flags and a decimal size. The cases check that
 * line byte for byte, reading where the last complete record decides, refusal of oversized files,
 * directories and named pipes, kept permissions, logging, decimal-comma locales, and writes that
 * fail or are killed. FontsFileFolder gives each case a fresh temporary folder. Cases that change
 * process-wide state such as the locale, umask, file-size limit or message handler put it back
 * before they end, since later cases share the process.
 */
#include "../support/QtPrinters.h"

#include "font/FontsFile.h"
#include "store/RecordsFolder.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <limits>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Lets gtest print a FontSetting in failure messages: the name, then " bold", " italic" when set,
// and the size in points.
void PrintTo(const FontSetting &setting, std::ostream *out)
{
    PrintTo(setting.FontName, out);
    *out << (setting.FontBold ? " bold" : "") << (setting.FontItalic ? " italic" : "") << ' ' << setting.FontSize
         << " pt";
}

namespace {

// The second example line's setting: bold, not italic, 9.75 points.
const FontSetting BoldNineThreeQuarters {QStringLiteral("MS Sans Serif"), true, false, 9.75f};

// An unreadable file gives a marker text that equals no line, so a comparison fails with a
// readable reason.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot be read)";
    return file.readAll();
}

// ASSERT in a void helper ends only the helper; the calling case carries on.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class FontsFileFolder : public ::testing::Test
{
protected:
    QString file() const { return FontsFile::path(dir.path()); }
    QStringList names() const
    {
        // Hidden names are listed too, so a leftover dot-file from a write would show up where a
        // case expects the settings file alone.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir;
};

// ---- The line as written -------------------------------------------------------------------------------------

TEST_F(FontsFileFolder, TheTwoExampleLinesAreWrittenByteForByteAndReadBack)
{
    const struct
    {
        FontSetting setting;
        QByteArray bytes;
    } cases[] = {
        {FontSetting {}, "\"MS Sans Serif\",#FALSE#,#FALSE#,12\r\n"},
        {BoldNineThreeQuarters, "\"MS Sans Serif\",#TRUE#,#FALSE#,9.75\r\n"},
    };
    // Guards the literals themselves: a quoted 13-character face, two flags, 12 or 9.75, commas
    // and CRLF come to 36 and 37 bytes.
    ASSERT_EQ(cases[0].bytes.size(), 36);
    ASSERT_EQ(cases[1].bytes.size(), 37);
    for (const auto &c : cases) {
        // The second write replaces the first, and after each only the settings file is in the
        // folder.
        ASSERT_EQ(FontsFile::write(dir.path(), c.setting), FontsFile::WriteResult::Written);
        EXPECT_EQ(bytesOf(file()), c.bytes);
        EXPECT_EQ(FontsFile::read(dir.path()), c.setting);
        EXPECT_EQ(names(), QStringList {QLatin1String(FontsFile::FileName)});
    }
}

// The programs that never write the settings file (a calendar written by the reminder) know it by its name from the
// store, which does not link the font code.
TEST(FontsFileLine, IsKnownToTheStoreAsOneOfTheRecordsOwnFiles)
{
    EXPECT_TRUE(RecordsFolder::isOwnFileName(QLatin1String(FontsFile::FileName)));
}

TEST(FontsFileLine, SizesArePlainDecimalsOfAtMostSevenDigits)
{
    const struct
    {
        float size;
        const char *text;
    } cases[] = {
        {12.0f, "12"},
        {9.75f, "9.75"},
        {10.5f, "10.5"},
        {1.0f, "1"},
        {2048.0f, "2048"},
        {100.0f, "100"},
        {8.25f, "8.25"},
        {1234.567f, "1234.567"},
        {1.234567f, "1.234567"},
        {1.0000001f, "1"},
        {9.999999f, "9.999999"},
        {2047.9999f, "2048"},
        {13.333333f, "13.33333"},
    };
    for (const auto &c : cases) {
        FontSetting setting;
        setting.FontSize = c.size;
        // An empty optional means the setting has no line the file can hold.
        const auto line = FontsFile::line(setting);
        ASSERT_TRUE(line) << c.text;
        // Sizes are written with at most seven significant digits and no trailing zeros:
        // 13.333333f gives 13.33333, and 2047.9999f rounds to 2048.
        EXPECT_EQ(*line, QByteArray("\"MS Sans Serif\",#FALSE#,#FALSE#,") + c.text + "\r\n");
    }
}

TEST_F(FontsFileFolder, FaceNamesWithBlanksCommasAndAccentsAreWrittenWholeAndReadBackWhole)
{
    // Quotes keep commas and leading or trailing blanks inside the name; an empty name must also
    // come back as written.
    const FontSetting settings[] = {
        {QStringLiteral("Times New Roman"), false, true, 14.0f},
        {QStringLiteral("  Padded,  with a comma  "), true, true, 8.0f},
        {QStringLiteral("Caf\u00e9 \u20ac Sans"), false, false, 11.0f}, // é and the euro sign: 0xE9 and 0x80
        {QString(), false, false, 12.0f},
    };
    for (const FontSetting &setting : settings) {
        ASSERT_EQ(FontsFile::write(dir.path(), setting), FontsFile::WriteResult::Written)
            << setting.FontName.toStdString();
        EXPECT_EQ(FontsFile::read(dir.path()), setting);
    }
    ASSERT_EQ(FontsFile::write(dir.path(), settings[2]), FontsFile::WriteResult::Written);
    // The line is stored with one byte for each character, not as UTF-8.
    EXPECT_EQ(bytesOf(file()), QByteArray("\"Caf\xe9 \x80 Sans\",#FALSE#,#FALSE#,11\r\n"));
}

TEST(FontsFileLine, WhatTheFileCannotHoldGivesNoLine)
{
    // A double quote, a control character, or a character beyond the file's single-byte set leaves
    // the name with no line.
    const QString names[] = {
        QStringLiteral("Say \"Hi\""),       QStringLiteral("Two\r\nLines"), QStringLiteral("Line\nFeed"),
        QStringLiteral("Tab\tFace"),        QStringLiteral("Bell\u0007"),   QStringLiteral("Delete\u007f"),
        QStringLiteral("C1 \u0081"),        QStringLiteral("\u0100vila"),   QStringLiteral("\u5b8b\u4f53"),
        QStringLiteral("Smile \U0001F600"),
    };
    for (const QString &name : names) {
        FontSetting setting;
        setting.FontName = name;
        EXPECT_FALSE(FontsFile::line(setting)) << name.toStdString();
    }
    // Sizes outside 1 to 2048, and any that are not finite, give no line; 0.5 lies below the range
    // and 2048.5 above it.
    for (const float size : {0.0f, 0.5f, -12.0f, 2048.5f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()}) {
        FontSetting setting;
        setting.FontSize = size;
        EXPECT_FALSE(FontsFile::line(setting)) << size;
    }
}

TEST_F(FontsFileFolder, ASettingTheFileCannotHoldLeavesTheOldFileAsItWas)
{
    ASSERT_EQ(FontsFile::write(dir.path(), BoldNineThreeQuarters), FontsFile::WriteResult::Written);
    const QByteArray before = bytesOf(file());
    FontSetting quoted;
    quoted.FontName = QStringLiteral("A \"quoted\" face");
    // A refused setting keeps the file as it was, and in an empty folder creates no file.
    EXPECT_EQ(FontsFile::write(dir.path(), quoted), FontsFile::WriteResult::CannotHold);
    EXPECT_EQ(bytesOf(file()), before);

    QTemporaryDir empty;
    EXPECT_EQ(FontsFile::write(empty.path(), quoted), FontsFile::WriteResult::CannotHold);
    EXPECT_FALSE(QFile::exists(FontsFile::path(empty.path())));
}

TEST_F(FontsFileFolder, TwoChoicesLeaveOnlyTheSecondAsASingleLine)
{
    // A longer line goes first, so any tail left by the shorter second one would show in the
    // bytes.
    ASSERT_EQ(FontsFile::write(dir.path(), {QStringLiteral("Some Long Face Name Indeed"), true, true, 1234.5f}),
              FontsFile::WriteResult::Written);
    ASSERT_EQ(FontsFile::write(dir.path(), BoldNineThreeQuarters), FontsFile::WriteResult::Written);
    EXPECT_EQ(bytesOf(file()), QByteArray("\"MS Sans Serif\",#TRUE#,#FALSE#,9.75\r\n"));
    EXPECT_EQ(names(), QStringList {QLatin1String(FontsFile::FileName)});
}

// ---- Reading -----------------------------------------------------------------------------------------------------

struct ParseCase
{
    const char *what;
    QByteArray bytes;
    // nullopt: the bytes hold no usable setting.
    std::optional<FontSetting> expected;
};

// Names the case in gtest's parameter output.
void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << c.what;
}

class FontsFileParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(FontsFileParsing, TheLastCompleteRecordDecides)
{
    const ParseCase &c = GetParam();
    // Parsed directly, then read from a file with the same bytes, where no setting means the
    // default.
    EXPECT_EQ(FontsFile::parse(c.bytes), c.expected) << c.what;

    QTemporaryDir dir;
    putBytes(FontsFile::path(dir.path()), c.bytes);
    EXPECT_EQ(FontsFile::read(dir.path()), c.expected.value_or(FontSetting {})) << c.what;
}

FontSetting font(const char *name, bool bold, bool italic, float size)
{
    return {QString::fromLatin1(name), bold, italic, size};
}

// The last complete record decides: a bad last record gives nothing even after a good one, while a
// record cut short at the end is passed over. In "9,75" the comma ends the size at 9, and 75
// begins a record that never completes. -1 and 0 count as flags, +1.2D1 is 12, and a Ctrl-Z ends
// the data.
INSTANTIATE_TEST_SUITE_P(
    Files, FontsFileParsing,
    ::testing::Values(
        ParseCase {"two complete records", "\"Arial\",#TRUE#,#FALSE#,10\r\n\"Courier New\",#FALSE#,#TRUE#,14.5\r\n",
                   font("Courier New", false, true, 14.5f)},
        ParseCase {"an empty file", "", std::nullopt}, ParseCase {"blank lines only", "\r\n  \r\n\n", std::nullopt},
        ParseCase {"no complete record", "\"Arial\",#TRUE#,#FALSE#", std::nullopt},
        ParseCase {"a record cut short after a complete one", "\"Arial\",#TRUE#,#FALSE#,10\r\n\"Courier New\",#FALSE#",
                   font("Arial", true, false, 10)},
        ParseCase {"a quoted name cut short after a complete one", "\"Arial\",#TRUE#,#FALSE#,10\r\n\"Courier",
                   font("Arial", true, false, 10)},
        ParseCase {"a size of 0", "\"Arial\",#TRUE#,#FALSE#,0\r\n", std::nullopt},
        ParseCase {"a negative size", "\"Arial\",#TRUE#,#FALSE#,-12\r\n", std::nullopt},
        ParseCase {"a huge size", "\"Arial\",#TRUE#,#FALSE#,1E+30\r\n", std::nullopt},
        ParseCase {"a size beyond any double", "\"Arial\",#TRUE#,#FALSE#,1e999\r\n", std::nullopt},
        ParseCase {"a size just above the largest", "\"Arial\",#TRUE#,#FALSE#,2048.0000001\r\n", std::nullopt},
        ParseCase {"a size just below the smallest", "\"Arial\",#TRUE#,#FALSE#,0.9999999\r\n", std::nullopt},
        ParseCase {"the smallest size", "\"Arial\",#TRUE#,#FALSE#,1\r\n", font("Arial", true, false, 1)},
        ParseCase {"the largest size", "\"Arial\",#TRUE#,#FALSE#,2048\r\n", font("Arial", true, false, 2048)},
        ParseCase {"an empty size", "\"Arial\",#TRUE#,#FALSE#,\r\n", std::nullopt},
        ParseCase {"a size that is no number", "\"Arial\",#TRUE#,#FALSE#,twelve\r\n", std::nullopt},
        ParseCase {"a decimal comma ends the size: 75 begins a record", "\"Arial\",#TRUE#,#FALSE#,9,75\r\n",
                   font("Arial", true, false, 9)},
        ParseCase {"a quoted size", "\"Arial\",#TRUE#,#FALSE#,\"12\"\r\n", std::nullopt},
        ParseCase {"a flag that is no flag", "\"Arial\",yes,#FALSE#,12\r\n", std::nullopt},
        ParseCase {"a good record before a bad last one",
                   "\"Arial\",#TRUE#,#FALSE#,10\r\n\"Courier New\",#FALSE#,#TRUE#,0\r\n", std::nullopt},
        ParseCase {"a bad record before a good last one",
                   "\"Arial\",#TRUE#,#FALSE#,0\r\n\"Courier New\",#FALSE#,#TRUE#,7\r\n",
                   font("Courier New", false, true, 7)},
        ParseCase {"numbers for flags, a sign and an exponent", "\"Arial\",-1,0,+1.2D1\r\n",
                   font("Arial", true, false, 12)},
        ParseCase {"an unquoted name, trimmed", "  Arial Black  ,#FALSE#,#TRUE#,20\r\n",
                   font("Arial Black", false, true, 20)},
        ParseCase {"one field a line", "\"Arial\"\r\n#TRUE#\r\n#TRUE#\r\n16\r\n", font("Arial", true, true, 16)},
        ParseCase {"no line end", "\"Arial\",#FALSE#,#FALSE#,8.5", font("Arial", false, false, 8.5f)},
        ParseCase {"a Ctrl-Z at the end", "\"Arial\",#FALSE#,#FALSE#,8\r\n\x1a", font("Arial", false, false, 8)},
        ParseCase {"bytes after a Ctrl-Z are no record", "\"Arial\",#FALSE#,#FALSE#,8\r\n\x1a\"Courier\",0,0,9\r\n",
                   font("Arial", false, false, 8)},
        ParseCase {"LF line ends", "\"Arial\",#FALSE#,#FALSE#,8\n\"Tahoma\",#FALSE#,#FALSE#,9\n",
                   font("Tahoma", false, false, 9)}));

TEST_F(FontsFileFolder, NoFileGivesTheDefaultAndCreatesNone)
{
    // The default is the 12-point face, neither bold nor italic; reading creates no file.
    EXPECT_EQ(FontsFile::read(dir.path()), (FontSetting {QStringLiteral("MS Sans Serif"), false, false, 12.0f}));
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(FontsFileFolder, SomethingOtherThanAPlainFileGivesTheDefault)
{
    // A directory in the file's place is not read as a setting.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(FontsFile::FileName)));
    EXPECT_EQ(FontsFile::read(dir.path()), FontSetting {});
    ASSERT_TRUE(QDir(dir.path()).rmdir(QLatin1String(FontsFile::FileName)));

    // A named pipe nobody writes to: opening it would wait for ever.
    const QByteArray pipe = QFile::encodeName(file());
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // Run apart so that a read stuck on the pipe can be seen instead of hanging the case.
    auto reading = std::async(std::launch::async, [&] { return FontsFile::read(dir.path()); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A non-blocking writer opening and closing lets a stuck open return, so the case can fail
        // rather than hang.
        const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        FAIL() << "reading waited on a named pipe";
    }
    EXPECT_EQ(reading.get(), FontSetting {});
}

// A file of exactly `size` bytes whose last record is `record`, blank lines before it.
void putPadded(const QString &path, qint64 size, const QByteArray &record)
{
    // Newlines fill the space before the record, so the file is exactly `size` bytes: the largest
    // size with a 27-byte record takes that many fewer newlines.
    putBytes(path, QByteArray(size - record.size(), '\n') + record);
}

TEST_F(FontsFileFolder, AFileLargerThan64KiBIsNotReadAndGivesTheDefault)
{
    const QByteArray record = "\"Arial\",#TRUE#,#FALSE#,10\r\n";
    // A file of exactly the largest size is still read; one byte more gives the default.
    putPadded(file(), FontsFile::LargestFileSize, record);
    EXPECT_EQ(FontsFile::read(dir.path()), font("Arial", true, false, 10)) << "64 KiB";
    putPadded(file(), FontsFile::LargestFileSize + 1, record);
    EXPECT_EQ(FontsFile::read(dir.path()), FontSetting {}) << "64 KiB and a byte";

    // A terabyte that takes no room on the disk: only its size is looked at.
    {
        QFile huge(file());
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A sparse file of 2^40 bytes; a file system that cannot hold one fails the case with that
        // message.
        ASSERT_TRUE(huge.resize(qint64(1) << 40)) << "no sparse files here";
        ASSERT_TRUE(huge.seek(huge.size() - record.size()));
        ASSERT_EQ(huge.write(record), record.size());
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FontsFile::read(dir.path()), FontSetting {});
    // Under a second shows the read refused the file by its size without reading its bytes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A named pipe put in the file's place again and again, between any look at the name and its opening, never makes
// the read wait.
TEST_F(FontsFileFolder, ANamedPipeSwappedInWhileReadingNeverMakesItWait)
{
    const QByteArray name = QFile::encodeName(file());
    const QByteArray plain = QFile::encodeName(dir.filePath(QStringLiteral("plain")));
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    const QByteArray staged = QFile::encodeName(dir.filePath(QStringLiteral("staged")));
    putBytes(QFile::decodeName(plain), "\"Arial\",#TRUE#,#FALSE#,10\r\n");
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        // Hard-linking to a staged name and renaming it over the file switches the name between
        // pipe and plain file atomically, so the name always exists.
        for (int i = 0; !stop; ++i) {
            ::link(i % 2 ? pipe.constData() : plain.constData(), staged.constData());
            ::rename(staged.constData(), name.constData());
        }
    });
    // Reads for two seconds; any result other than the default or the plain file's setting returns
    // -1.
    auto reading = std::async(std::launch::async, [&] {
        int plainReads = 0;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
             std::chrono::steady_clock::now() < end;) {
            const FontSetting read = FontsFile::read(dir.path());
            // The bool adds 1 for each read that reached the plain file.
            plainReads += read == font("Arial", true, false, 10);
            if (!(read == FontSetting {} || read == font("Arial", true, false, 10)))
                return -1;
        }
        return plainReads;
    });
    bool waited = false;
    // Every five seconds spent waiting frees a blocked open with a writer that comes and goes, and
    // marks the case as failed.
    while (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Set the reader free: a writer that comes and goes lets its open return.
        waited = true;
        ::close(::open(pipe.constData(), O_WRONLY | O_NONBLOCK));
    }
    stop = true;
    swapper.join();
    const int plainReads = reading.get();
    EXPECT_FALSE(waited) << "a read waited on the named pipe";
    // At least one plain read shows the reads were not all turned away.
    EXPECT_GT(plainReads, 0) << "the plain file was read too";
}

// ---- Permissions and what is said ----------------------------------------------------------------------------

// The new file takes the permissions of the one it replaces, so a private settings file stays private; a first one
// takes what the umask leaves.
TEST_F(FontsFileFolder, AWriteKeepsTheModeOfTheFileItReplaces)
{
    const QByteArray name = QFile::encodeName(file());
    for (const mode_t mode : {0600, 0640, 0644, 0664}) {
        SCOPED_TRACE(mode);
        // putBytes truncates the existing file, which keeps its mode, so chmod sets each mode
        // afresh.
        putBytes(file(), "\"Arial\",#TRUE#,#FALSE#,10\r\n");
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
        ASSERT_EQ(FontsFile::write(dir.path(), BoldNineThreeQuarters), FontsFile::WriteResult::Written);
        struct stat status
        {
        };
        ASSERT_EQ(::stat(name.constData(), &status), 0);
        // 07777 drops the file-type bits and keeps permission, setuid, setgid and sticky bits.
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(bytesOf(file()), *FontsFile::line(BoldNineThreeQuarters));
    }

    ASSERT_TRUE(QFile::remove(file()));
    const mode_t umask = ::umask(027);
    const auto written = FontsFile::write(dir.path(), BoldNineThreeQuarters);
    ::umask(umask);
    ASSERT_EQ(written, FontsFile::WriteResult::Written);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(name.constData(), &status), 0);
    // A new file made under umask 027 gets 0666 with 027 cleared, which is 0640.
    EXPECT_EQ(status.st_mode & 07777, mode_t(0640));
}

// What is not shown to the user is logged in almanook.font, at a level nobody sees unless asked for.
TEST_F(FontsFileFolder, FailuresNotShownAreLoggedOnlyWhenAskedFor)
{
    // Static, because the handler must be a lambda without captures to convert to a
    // QtMessageHandler.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler old
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
              logged.append(QLatin1String(context.category) + QLatin1String(": ") + message);
          });
    // Put back however the case ends: the cases after it run in the same process.
    const auto putBack = qScopeGuard([old] {
        // Empty filter rules undo the info rule set below.
        QLoggingCategory::setFilterRules({});
        qInstallMessageHandler(old);
    });
    // A directory in the file's place makes the write fail and the read find no plain file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(FontsFile::FileName)));
    FontsFile::write(dir.path(), BoldNineThreeQuarters);
    FontsFile::read(dir.path());
    // Nothing may be logged before the info level is switched on.
    const QStringList unasked = logged;
    QLoggingCategory::setFilterRules(QStringLiteral("almanook.font.info=true"));
    // The three calls must log, in order: a write that fails, a name the file cannot hold, and a
    // file that is not plain.
    FontsFile::write(dir.path(), BoldNineThreeQuarters);
    FontsFile::write(dir.path(), {QStringLiteral("Quote \" Sans"), false, false, 12.0f});
    FontsFile::read(dir.path());

    EXPECT_EQ(unasked, QStringList {});
    ASSERT_EQ(logged.size(), 3) << logged.join(u'\n').toStdString();
    for (const QString &line : logged)
        EXPECT_TRUE(line.startsWith(QLatin1String("almanook.font: "))) << line.toStdString();
    EXPECT_TRUE(logged[0].contains(QLatin1String("could not be written"))) << logged[0].toStdString();
    // The name appears with its quote escaped, as quoted message output writes it.
    EXPECT_TRUE(logged[1].contains(QLatin1String("Quote \\\" Sans"))) << logged[1].toStdString();
    EXPECT_TRUE(logged[2].contains(QLatin1String("not a plain file"))) << logged[2].toStdString();
}

// ---- The locale ----------------------------------------------------------------------------------------------------

// The C library's German locale: installed, made once into the build tree by the tests' set-up (german_locale),
// or built here when the binary runs on its own; found through LOCPATH when it is not the system's. False when
// none can be had, so that only Qt's default locale changes.
bool useGermanCLocale(const QTemporaryDir &scratch)
{
    // First the system's own locale, then the one in the build tree through LOCPATH, then one
    // built into the scratch folder.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return true;
    ::setenv("LOCPATH", ALMANOOK_LOCALE_DIR, 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return true;
    const QString built = scratch.filePath(QStringLiteral("de_DE.UTF-8"));
    // A nonzero exit, including a localedef that cannot be started, leaves only Qt's default
    // locale German.
    if (QProcess::execute(
            QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"), built})
        != 0)
        return false;
    ::setenv("LOCPATH", QFile::encodeName(scratch.path()).constData(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST_F(FontsFileFolder, ADecimalCommaLocaleStillWritesAndReadsAPoint)
{
    QTemporaryDir scratch;
    const bool cLocale = useGermanCLocale(scratch);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Read while the German locales are in effect, for the assertions after they are put back.
    const QByteArray cPoint = std::localeconv()->decimal_point;
    const QString qtPoint = QLocale().decimalPoint();

    const auto written = FontsFile::write(dir.path(), BoldNineThreeQuarters);
    const QByteArray bytes = bytesOf(file());
    const FontSetting read = FontsFile::read(dir.path());
    // Parsing must take the point in 10.25, whatever the locales say.
    const auto parsed = FontsFile::parse("\"Arial\",#FALSE#,#FALSE#,10.25\r\n");

    // Put back before anything can end the case: the cases after it run in the same process.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    QLocale::setDefault(QLocale::c());

    if (cLocale)
        ASSERT_EQ(cPoint, QByteArray(","));
    else
        std::printf("No German locale of the C library: only Qt's default locale has a decimal comma.\n");
    ASSERT_EQ(qtPoint, QStringLiteral(","));
    EXPECT_EQ(written, FontsFile::WriteResult::Written);
    EXPECT_EQ(bytes, QByteArray("\"MS Sans Serif\",#TRUE#,#FALSE#,9.75\r\n"));
    EXPECT_EQ(read, BoldNineThreeQuarters);
    EXPECT_EQ(parsed, font("Arial", false, false, 10.25f));
}

// ---- Failed writes -----------------------------------------------------------------------------------------------

TEST_F(FontsFileFolder, AWriteThatRunsOutOfRoomLeavesTheOldFileWhole)
{
    ASSERT_EQ(FontsFile::write(dir.path(), BoldNineThreeQuarters), FontsFile::WriteResult::Written);
    const QByteArray before = bytesOf(file());

    // A limit on the size of the files this process writes fails a write as a full disk does, even for root.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Ten bytes is less than any line, so the new file cannot be written in full.
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = FontsFile::write(dir.path(), {QStringLiteral("Courier New"), false, true, 10.0f});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, FontsFile::WriteResult::Failed);
    EXPECT_EQ(bytesOf(file()), before);
    // Only the settings file remains: a partly written new file is not left behind.
    EXPECT_EQ(names(), QStringList {QLatin1String(FontsFile::FileName)});
    EXPECT_EQ(FontsFile::read(dir.path()), BoldNineThreeQuarters);
}

TEST_F(FontsFileFolder, AWriteThatCannotTakeTheNameOrTheFolderFailsAndChangesNothing)
{
    // A folder in the file's place.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(FontsFile::FileName) + QLatin1String("/inside")));
    EXPECT_EQ(FontsFile::write(dir.path(), BoldNineThreeQuarters), FontsFile::WriteResult::Failed);
    // The folder in the file's place and its contents are left as they were.
    EXPECT_EQ(QDir(file()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {QStringLiteral("inside")});
    EXPECT_EQ(names(), QStringList {QLatin1String(FontsFile::FileName)});

    // A program folder that is a file.
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    putBytes(notAFolder, "plain bytes");
    // A folder path that names a plain file fails the write, and the file's bytes stay unchanged.
    EXPECT_EQ(FontsFile::write(notAFolder, BoldNineThreeQuarters), FontsFile::WriteResult::Failed);
    EXPECT_EQ(bytesOf(notAFolder), QByteArray("plain bytes"));
}

TEST_F(FontsFileFolder, AWriteKilledAtAnyMomentLeavesTheOldLineOrTheNewOne)
{
    const FontSetting first {QStringLiteral("First Face"), false, false, 12.0f};
    // The second line is much longer than the first, so a torn write would match neither.
    const FontSetting second {QStringLiteral("A Much Longer Second Face Name"), true, true, 9.75f};
    ASSERT_EQ(FontsFile::write(dir.path(), first), FontsFile::WriteResult::Written);
    const QByteArray lines[] = {*FontsFile::line(first), *FontsFile::line(second)};

    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child writes the two settings in turn until it is killed, and never returns into the
        // test.
        if (child == 0) {
            for (int i = 0;; ++i)
                FontsFile::write(dir.path(), i % 2 ? first : second);
        }
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(1000, 30000)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const QByteArray now = bytesOf(file());
        // After each kill the file must hold exactly one of the two whole lines.
        ASSERT_TRUE(now == lines[0] || now == lines[1]) << "round " << round << ": " << ::testing::PrintToString(now);
    }
}

} // namespace
