#include "store/SingleInstance.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Sets a file's modification time `seconds` into the past.
void age(const QString &path, int seconds)
{
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    const utimbuf times {info.st_atime, info.st_mtime - seconds};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

void writeLockFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// A lock file that names no owner (a program killed between making it and writing into it, or a file spoiled) is
// taken over once it is a few seconds old; a fresh one may be another program still writing it.
TEST(SingleInstance, ALockThatNamesNoOwnerIsTakenOverOnceItIsSecondsOld)
{
    struct Case
    {
        const char *what;
        QByteArray content;
        int ageSeconds;
        bool claimed;
    };
    const Case cases[] = {
        {"empty and old", "", 60, true},
        {"not a lock's content and old", "not a lock\n", 60, true},
        {"empty and just made", "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = SingleInstance::lockPath(dir.path());
        writeLockFile(path, c.content);
        age(path, c.ageSeconds);
        SingleInstance lock(dir.path());
        EXPECT_EQ(lock.claim(), c.claimed);
        if (c.claimed) {
            // Taken over for real: a second editor is refused.
            SingleInstance second(dir.path());
            EXPECT_FALSE(second.claim());
        }
    }
}

TEST(SingleInstance, ALockOfARunningOwnerIsNeverTakenOverHoweverOld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.claim());
    age(SingleInstance::lockPath(dir.path()), 3600 * 24 * 30);
    SingleInstance second(dir.path());
    EXPECT_FALSE(second.claim());
    first.release();
    EXPECT_TRUE(second.claim());
}
