#include "platform/Pictures.h"

#include <QImage>
#include <gtest/gtest.h>

// The menu entry's icon files, made at build time, are the windows' own picture at each size, pixel for pixel.
TEST(ProgramIcon, MenuIconFilesAreTheWindowsPicture)
{
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(ALMANOOK_ICON_DIR "/hicolor/%1x%1/apps/almanook-editor.png").arg(size);
        const QImage icon(file);
        ASSERT_FALSE(icon.isNull()) << qPrintable(file);
        const QImage drawn = Pictures::balloons(size).toImage().convertToFormat(icon.format());
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon == drawn) << size << " pixels: the file differs from the windows' picture";
    }
}
