// Draws the windows' icon (with the windows' own balloons) and the splash picture at build time, into headers of
// pixels that the program compiles in: its start-up then draws none of them.
// Usage: almanook_make_picture_pixels ICON_HEADER SPLASH_HEADER SIZE...
#include "platform/Pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

namespace {

// The pixels of `image` as the elements of a constant array named `name`, eight a line.
QByteArray pixelArray(const QByteArray &name, const QImage &image)
{
    QByteArray text = "inline constexpr std::uint32_t " + name + "[] = {";
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++count)
            text += ((count % 8) ? " 0x" : "\n    0x") + QByteArray::number(row[x], 16).rightJustified(8, '0') + ',';
    }
    return text + "\n};\n";
}

bool write(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        std::fprintf(stderr, "almanook_make_picture_pixels: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // A build has no display to ask for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: almanook_make_picture_pixels ICON_HEADER SPLASH_HEADER SIZE...\n");
        return 2;
    }
    QByteArray icon = "// Made at build time by almanook_make_picture_pixels with Pictures::balloons.\n"
                      "#pragma once\n\n#include <cstdint>\n\nnamespace ProgramIconPixels {\n\n"
                      "// Premultiplied ARGB, a row after the other.\n"
                      "struct Picture\n{\n    int size;\n    const std::uint32_t *pixels;\n};\n\n";
    QByteArray list;
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool number = false;
        const int size = args.at(i).toInt(&number);
        if (!number || size <= 0) {
            std::fprintf(stderr, "almanook_make_picture_pixels: not a size: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        const QImage image = Pictures::balloons(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        icon += pixelArray("pixels" + QByteArray::number(size), image) + '\n';
        list += "{" + QByteArray::number(size) + ", pixels" + QByteArray::number(size) + "}, ";
    }
    icon += "inline constexpr Picture pictures[] = {" + list.chopped(2) + "};\n\n} // namespace ProgramIconPixels\n";

    const QByteArray splash = "// Made at build time by almanook_make_picture_pixels with Pictures::drawSplash.\n"
                              "#pragma once\n\n#include <cstdint>\n\nnamespace SplashPixels {\n\n"
                              "// RGB with an opaque alpha byte, a row after the other.\n"
        + pixelArray("pixels", Pictures::drawSplash()) + "\n} // namespace SplashPixels\n";
    return write(args.at(1), icon) && write(args.at(2), splash) ? 0 : 1;
}
