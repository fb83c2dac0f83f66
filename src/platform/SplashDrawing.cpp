// The splash picture's drawing, apart from the other pictures: the build draws it before the windows' code is
// compiled (make_picture_pixels), so that the start-up, which shows it first, loads no font for it and draws none
// of its letters.
#include "platform/AuthorDetails.h"
#include "platform/Pictures.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// A picture in 256 colours: the most used ones stay, every other takes the nearest of them. The smoothed edges of
// the letters and the frame are the rare shades; the panel, the letters' own colours and the balloons stay exact.
void keepTo256Colours(QImage &image)
{
    QHash<QRgb, int> uses;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++uses[row[x]];
    }
    if (uses.size() <= 256)
        return;
    std::vector<std::pair<int, QRgb>> byUse;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        byUse.emplace_back(it.value(), it.key());
    // Ties broken by the colour, so that every build makes the same picture.
    std::sort(byUse.begin(), byUse.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    byUse.resize(256);
    QHash<QRgb, QRgb> nearest;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it) {
        int best = std::numeric_limits<int>::max();
        QRgb bestColour = 0;
        for (const auto &[count, kept] : byUse) {
            const int r = qRed(it.key()) - qRed(kept), g = qGreen(it.key()) - qGreen(kept);
            const int b = qBlue(it.key()) - qBlue(kept);
            if (const int distance = r * r + g * g + b * b; distance < best) {
                best = distance;
                bestColour = kept;
            }
        }
        nearest.insert(it.key(), bestColour);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = nearest.value(row[x]);
    }
}

} // namespace

QImage Pictures::drawSplash()
{
    QImage image(SplashWidth, SplashHeight, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 160));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(QColor(128, 0, 0), 10));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5, 5, 437, 240));
    // The program icon's largest picture, drawn once for both.
    const QPixmap bunch = balloons(64);
    p.drawPixmap(QRect(26, 152, 64, 64), bunch);
    p.drawPixmap(QRect(357, 152, 64, 64), bunch);

    // The main window's two fonts, as the build's machine shows them where no desktop names a face.
    p.setFont(titleFont());
    p.setPen(Qt::white);
    p.drawText(QRect(0, 30, 447, 80), Qt::AlignCenter, QStringLiteral("Almanook"));
    p.setFont(QGuiApplication::font());
    p.setPen(QColor(230, 230, 255));
    p.drawText(QRect(0, 118, 447, 26), Qt::AlignCenter,
               QStringLiteral("A birthday and special event reminder - free for everyone"));
    p.drawText(QRect(0, 148, 447, 24), Qt::AlignCenter, AuthorDetails::AuthorLine);
    p.setPen(QColor(255, 255, 0));
    p.drawText(QRect(0, 186, 447, 36), Qt::AlignCenter, QStringLiteral("Version " ALMANOOK_VERSION));
    p.end();
    keepTo256Colours(image);
    return image;
}

QFont Pictures::titleFont()
{
    QFont font(QStringLiteral("Algerian"), 36, QFont::Bold);
    font.setStyleHint(QFont::Decorative);
    return font;
}
