/*
 * Checks where RecordsFolder::forProgram places the records. They go in the program's folder when
 * the user can write it or it already holds reminder_data.rem, but never in /usr/bin, and
 * otherwise in an almanook folder in the user's data home. Each case runs in a child process with
 * its own HOME and XDG_DATA_HOME below a scratch folder. The child reports the folder chosen and
 * the modes of the folders the case names, and that report is compared with one built from the
 * case's expectations. The cases also require that folders made on the way get mode 0700, that
 * folders already there keep theirs, that Making::Look makes nothing, and that a relative
 * XDG_DATA_HOME or HOME is passed over.
 */
#include "support/StoreTestSupport.h"

#include "store/RecordsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Making = RecordsFolder::Making;

enum class Folder { Writable, UnwritableWithData, UnwritableEmpty, SystemBin };
enum class DataHome { Unset, Absolute, Relative };
enum class User { Ordinary, SuperUser };

// One row of the table: the folder set-up, data home, making mode and user, with the expected
// report.
struct FolderCase
{
    const char *what;
    Folder folder;
    DataHome dataHome;
    Making making;
    User user;
    // Where the records go: "program" for the program's folder, else a path below the scratch folder.
    const char *expected;
    // Each folder that must exist afterwards, below the scratch folder, with its mode; "-" for "must not exist".
    std::vector<std::pair<const char *, int>> folders;
};

const gid_t Nobody = 65534;

// Gives the permission bits, set-id and sticky bits included, in octal without a leading zero, so
// 0700 reads "700" as in expectedReport; a path that cannot be stat'ed reads "-".
QString modeOf(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("-");
    return QString::number(status.st_mode & 07777, 8);
}

// One case in a child process: as "nobody" when the tests run as the super-user and the case wants an ordinary
// user, so that the permission bits bind; the scratch folder is that user's own. The child reports where the
// records went and the modes of the folders the case names.
QString runCase(const FolderCase &c, const QString &scratch)
{
    const QByteArray report = inChildProcess([&]() -> QByteArray {
        // Supplementary groups, group and user are dropped in that order, since once setuid leaves
        // the super-user the others could no longer be changed.
        if (c.user == User::Ordinary && ::geteuid() == 0
            && !(::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0))
            return "(cannot become nobody)";
        const QDir root(scratch);
        // The home has a folder of its own already, which keeps its mode; the rest of the path is made.
        if (!root.mkpath(QStringLiteral("home/.local")) || !root.mkpath(QStringLiteral("program")))
            return "(cannot make the folders)";
        ::chmod(QFile::encodeName(root.filePath(QStringLiteral("home/.local"))).constData(), 0755);
        QString program = root.filePath(QStringLiteral("program"));
        // The data file is written before the folder loses its write bit, since afterwards it
        // could not be made.
        if (c.folder == Folder::UnwritableWithData)
            writeBytes(QDir(program).filePath(QStringLiteral("reminder_data.rem")), makeRecord("Ada", 3, 14).toLine());
        if (c.folder == Folder::UnwritableWithData || c.folder == Folder::UnwritableEmpty)
            ::chmod(QFile::encodeName(program).constData(), 0555);
        if (c.folder == Folder::SystemBin)
            program = QStringLiteral("/usr/bin");

        // HOME points below the scratch folder, so every folder made in the data home lands where
        // modeOf can check it.
        qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
        if (c.dataHome == DataHome::Unset)
            qunsetenv("XDG_DATA_HOME");
        else if (c.dataHome == DataHome::Absolute)
            qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg"))));
        else
            qputenv("XDG_DATA_HOME", "relative/data");

        const QString found = RecordsFolder::forProgram(program, c.making);
        // A folder other than the program's is reported relative to the scratch folder, so
        // scratch/xdg/almanook reads "xdg/almanook".
        QString said = found == program ? QStringLiteral("program") : QDir(scratch).relativeFilePath(found);
        for (const auto &[folder, mode] : c.folders)
            said += QLatin1Char(' ') + QString::fromLatin1(folder) + QLatin1Char('=')
                + modeOf(root.filePath(QString::fromLatin1(folder)));
        ::chmod(QFile::encodeName(root.filePath(QStringLiteral("program"))).constData(), 0755);
        return said.toUtf8();
    });
    return QString::fromUtf8(report);
}

// Builds the report runCase must give: the expected place, then each named folder with its mode in
// octal, or "-" where the mode is negative.
QString expectedReport(const FolderCase &c)
{
    QString said = QString::fromLatin1(c.expected);
    for (const auto &[folder, mode] : c.folders)
        said += QLatin1Char(' ') + QString::fromLatin1(folder) + QLatin1Char('=')
            + (mode < 0 ? QStringLiteral("-") : QString::number(mode, 8));
    return said;
}

} // namespace

TEST(RecordsFolder, IsTheProgramsFolderOrTheUsersDataHomeMadeForTheUserAlone)
{
    const FolderCase cases[] = {
        {"a folder the user can write",
         Folder::Writable,
         DataHome::Unset,
         Making::Make,
         User::Ordinary,
         "program",
         {{"home/.local/share", -1}}},
        {"an unwritable folder that holds a data file",
         Folder::UnwritableWithData,
         DataHome::Unset,
         Making::Make,
         User::Ordinary,
         "program",
         {{"home/.local/share", -1}}},
        {"an unwritable folder without one",
         Folder::UnwritableEmpty,
         DataHome::Unset,
         Making::Make,
         User::Ordinary,
         "home/.local/share/almanook",
         {{"home/.local", 0755}, {"home/.local/share", 0700}, {"home/.local/share/almanook", 0700}}},
        {"an unwritable folder, XDG_DATA_HOME set",
         Folder::UnwritableEmpty,
         DataHome::Absolute,
         Making::Make,
         User::Ordinary,
         "xdg/almanook",
         {{"xdg", 0700}, {"xdg/almanook", 0700}, {"home/.local/share", -1}}},
        {"an unwritable folder, XDG_DATA_HOME relative and so ignored",
         Folder::UnwritableEmpty,
         DataHome::Relative,
         Making::Make,
         User::Ordinary,
         "home/.local/share/almanook",
         {{"home/.local/share/almanook", 0700}}},
        {"an unwritable folder, only looked at",
         Folder::UnwritableEmpty,
         DataHome::Unset,
         Making::Look,
         User::Ordinary,
         "home/.local/share/almanook",
         {{"home/.local/share", -1}}},
        {"a folder below /usr",
         Folder::SystemBin,
         DataHome::Unset,
         Making::Make,
         User::Ordinary,
         "home/.local/share/almanook",
         {{"home/.local/share/almanook", 0700}}},
        {"a folder below /usr, XDG_DATA_HOME set",
         Folder::SystemBin,
         DataHome::Absolute,
         Making::Make,
         User::Ordinary,
         "xdg/almanook",
         {{"xdg/almanook", 0700}}},
        // The super-user may write /usr/bin, and still gets no records there.
        {"a folder below /usr, run by the super-user",
         Folder::SystemBin,
         DataHome::Unset,
         Making::Make,
         User::SuperUser,
         "home/.local/share/almanook",
         {{"home/.local/share/almanook", 0700}}},
    };
    for (const FolderCase &c : cases) {
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        // A super-user run hands the scratch folder to Nobody so the child, once dropped to that
        // user, owns it and can make folders in it.
        if (::geteuid() == 0 && c.user == User::Ordinary) {
            ASSERT_EQ(::chown(QFile::encodeName(scratch.path()).constData(), Nobody, Nobody), 0);
        }
        EXPECT_EQ(runCase(c, scratch.path()), expectedReport(c)) << c.what;
    }
}

// A relative HOME places nothing: the account's home is taken instead, as a relative XDG_DATA_HOME is passed over.
TEST(RecordsFolder, ARelativeHomeIsNotUsed)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Open to all so that the child, dropped to Nobody, could make relhome here; the report notes
    // it if it does.
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0777), 0);
    const QByteArray report = inChildProcess([&]() -> QByteArray {
        if (::geteuid() == 0 && !(::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0))
            return "(cannot become nobody)";
        if (!QDir::setCurrent(scratch.path()))
            return "(cannot go to the scratch folder)";
        qputenv("HOME", "relhome");
        qunsetenv("XDG_DATA_HOME");
        const passwd *account = ::getpwuid(::geteuid());
        // The expected folder comes from the account entry, not HOME: a pw_dir of /x gives
        // /x/.local/share/almanook.
        const QString expected = QFile::decodeName(account->pw_dir) + QStringLiteral("/.local/share/almanook");
        // Making::Look with /usr/bin keeps the program folder out and must make nothing, relhome
        // included.
        const QString found = RecordsFolder::forProgram(QStringLiteral("/usr/bin"), Making::Look);
        return (found == expected ? QByteArray("the account's home") : QFile::encodeName(found))
            + (QFileInfo::exists(QStringLiteral("relhome")) ? " relhome made" : "");
    });
    EXPECT_EQ(report, "the account's home");
}
