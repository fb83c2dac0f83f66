// Draws the program's icon into PNG files for the desktop's icon theme, at build time, with the windows' own
// drawing code: the menu's icon and the windows' are one picture.
// Usage: almanook_make_icons OUTPUT_DIR ICON_NAME SIZE...
// Writes OUTPUT_DIR/hicolor/<SIZE>x<SIZE>/apps/ICON_NAME.png for each size, each drawn for its size.
#include "platform/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A build has no display to ask for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: almanook_make_icons OUTPUT_DIR ICON_NAME SIZE...\n");
        return 2;
    }
    const QDir theme(QDir(args.at(1)).filePath(QStringLiteral("hicolor")));
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool number = false;
        const int size = args.at(i).toInt(&number);
        if (!number || size <= 0) {
            std::fprintf(stderr, "almanook_make_icons: not a size: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        const QString folder = theme.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString file = QDir(folder).filePath(args.at(2) + QStringLiteral(".png"));
        if (!QDir().mkpath(folder) || !Pictures::balloons(size).save(file, "PNG")) {
            std::fprintf(stderr, "almanook_make_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
