// Draws the windows' icon at build time with the windows' own balloons, into a header of pixels that the program
// compiles in: its start-up then draws none of the sizes.
// Usage: almanook_make_icon_pixels OUTPUT_HEADER SIZE...
#include "platform/Pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A build has no display to ask for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Read only after QGuiApplication is made, from the arguments it keeps: the first is the
    // output header, and each one after it is a size.
    const QStringList args = QCoreApplication::arguments();
    // At least one size is needed, so the list of pictures below is never empty; exit status 2
    // stands for bad arguments.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: almanook_make_icon_pixels OUTPUT_HEADER SIZE...\n");
        return 2;
    }
    QByteArray text = "// Made at build time by almanook_make_icon_pixels with Pictures::balloons.\n"
                      "#pragma once\n\n#include <cstdint>\n\nnamespace ProgramIconPixels {\n\n"
                      "// Premultiplied ARGB, a row after the other.\n"
                      "struct Picture\n{\n    int size;\n    const std::uint32_t *pixels;\n};\n\n";
    QByteArray list;
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool number = false;
        const int size = args.at(i).toInt(&number);
        // A size that is not a number, or one of zero or less, stops the whole run before anything
        // is written.
        if (!number || size <= 0) {
            std::fprintf(stderr, "almanook_make_icon_pixels: not a size: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        // Converted so that the pixels match the premultiplied ARGB that the generated header
        // promises.
        const QImage image = Pictures::balloons(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        text += "inline constexpr std::uint32_t pixels" + QByteArray::number(size) + "[] = {";
        for (int y = 0; y < size; ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            // Eight values to a line, and each row starts a new line: a 20-pixel row gives lines
            // of 8, 8 and 4 values.
            for (int x = 0; x < size; ++x)
                text += ((x % 8) ? " 0x" : "\n    0x") + QByteArray::number(row[x], 16).rightJustified(8, '0') + ',';
        }
        text += "\n};\n\n";
        list += "{" + QByteArray::number(size) + ", pixels" + QByteArray::number(size) + "}, ";
    }
    // chopped(2) drops the comma and space left after the last entry.
    text += "inline constexpr Picture pictures[] = {" + list.chopped(2) + "};\n\n} // namespace ProgramIconPixels\n";
    // QSaveFile replaces the header only on commit, so a run that fails leaves the old header
    // whole.
    QSaveFile file(args.at(1));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        std::fprintf(stderr, "almanook_make_icon_pixels: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
