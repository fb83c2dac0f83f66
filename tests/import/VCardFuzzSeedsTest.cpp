// The vCard fuzz target's own checks over its seeds and every cut of them, in every build: the target itself runs
// only in the fuzzing build. A check that fails aborts the test binary.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

TEST(VCardFuzzChecks, HoldForTheSeedsAndEveryCutOfThem)
{
    const QDir seeds(QStringLiteral(ALMANOOK_VCARD_CORPUS));
    const QStringList names = seeds.entryList(QDir::Files);
    ASSERT_GE(names.size(), 4);
    for (const QString &name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (qsizetype size = 0; size <= bytes.size(); ++size)
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(size));
    }
}

} // namespace
