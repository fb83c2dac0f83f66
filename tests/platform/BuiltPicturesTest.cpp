#include "platform/Pictures.h"

#include <QImage>
#include <QSet>

#include <cstring>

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
    const QImage drawn = Pictures::drawSplash();
    ASSERT_EQ(shown.format(), QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(447, 250));
    ASSERT_EQ(shown.bytesPerLine(), drawn.bytesPerLine());
    // Byte for byte, the alpha byte too: the window copies the words as they are, and an image in this format
    // compares equal whatever that byte holds.
    EXPECT_EQ(std::memcmp(shown.constBits(), drawn.constBits(), size_t(shown.sizeInBytes())), 0)
        << "the splash picture differs from its drawing";
}

TEST(SplashPicture, HasNoMoreThan256Colours)
{
    const QImage picture = Pictures::splash();
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    }
    EXPECT_LE(colours.size(), 256);
    // The panel, the frame and the yellow of the version are kept exactly.
    for (const QRgb colour : {qRgb(0, 0, 160), qRgb(128, 0, 0), qRgb(255, 255, 0), qRgb(255, 255, 255)})
        EXPECT_TRUE(colours.contains(colour)) << std::hex << colour;
}
