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

// The windows' icon, drawn at build time and compiled in, is the balloons drawn now at each of its sizes.
TEST(ProgramIcon, WindowsIconIsTheBalloonsAtEachSize)
{
    const QIcon icon = Pictures::programIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize> {{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
    for (const int size : {16, 32, 48, 64}) {
        const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = Pictures::balloons(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(shown == drawn) << size << " pixels: the window icon differs from the balloons";
    }
}

// The splash picture, drawn at build time and compiled in, is the splash drawn now.
TEST(SplashPicture, IsTheSplashDrawnNow)
{
    const QImage shown = Pictures::splash();
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), QSize(447, 250));
    EXPECT_TRUE(shown == Pictures::drawSplash()) << "the splash picture differs from its drawing";
}
