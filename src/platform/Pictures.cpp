#include "platform/Pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cstddef>
#include <iterator>

#include "ProgramIconPixels.h"
#include "SplashPixels.h"

namespace {

QCursor cursorOf(QPixmap pixmap, int hotX, int hotY)
{
    return QCursor(pixmap, hotX, hotY);
}

} // namespace

QIcon Pictures::programIcon()
{
    // Every window shows it: made once, and kept to the end (a picture must not outlive the application). Up to the
    // sizes of a task switcher; the menu's larger ones come from the installed icon files. The build drew each size
    // with balloons(), so that the start-up draws none of them.
    static const QIcon *icon = [] {
        auto *made = new QIcon;
        for (const ProgramIconPixels::Picture &picture : ProgramIconPixels::pictures) {
            const QImage drawn(reinterpret_cast<const uchar *>(picture.pixels), picture.size, picture.size,
                               QImage::Format_ARGB32_Premultiplied);
            made->addPixmap(QPixmap::fromImage(drawn));
        }
        return made;
    }();
    return *icon;
}

QImage Pictures::splash()
{
    static_assert(std::size(SplashPixels::pixels) == std::size_t(SplashWidth) * SplashHeight);
    // Drawn by the build (drawSplash), each row after the other, in the format a window's drawing is made in: drawn
    // as it is, it is copied row by row with no picture of its own made first.
    return QImage(reinterpret_cast<const uchar *>(SplashPixels::pixels), SplashWidth, SplashHeight,
                  QImage::Format_RGB32);
}

QCursor Pictures::heartCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath heart(QPointF(16, 28));
    heart.cubicTo(2, 18, 2, 6, 9, 5);
    heart.cubicTo(13, 4, 16, 8, 16, 10);
    heart.cubicTo(16, 8, 19, 4, 23, 5);
    heart.cubicTo(30, 6, 30, 18, 16, 28);
    p.setPen(QPen(QColor(120, 0, 0), 1.5));
    p.setBrush(QColor(230, 0, 30));
    p.drawPath(heart);
    return cursorOf(pixmap, 16, 16);
}

QCursor Pictures::smileyCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(255, 230, 0));
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(11.5, 12), 1.8, 2.4);
    p.drawEllipse(QPointF(20.5, 12), 1.8, 2.4);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 2));
    p.drawArc(QRectF(9, 10, 14, 12), 200 * 16, 140 * 16);
    return cursorOf(pixmap, 16, 16);
}

QFont Pictures::deleteStripFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(36);
    font.setItalic(true);
    return font;
}

QPixmap Pictures::deleteStrip()
{
    QImage strip(61, 286, QImage::Format_RGB888);
    strip.fill(QColor(220, 0, 0));
    QPainter p(&strip);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(deleteStripFont());
    p.setPen(Qt::black);
    const QString letters = QStringLiteral("DELETE?");
    const double band = double(strip.height()) / letters.size();
    for (qsizetype i = 0; i < letters.size(); ++i)
        p.drawText(QRectF(0, i * band, strip.width(), band), Qt::AlignCenter, letters.mid(i, 1));
    p.end();
    return QPixmap::fromImage(strip);
}

QPixmap Pictures::warningTriangle(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Without antialiasing: 16 colours at most, and sharp at both sizes.
    const bool large = size >= 32;
    p.setPen(QPen(Qt::black, large ? 2 : 1));
    p.setBrush(QColor(255, 255, 0));
    p.drawPolygon(large ? QPolygon {{16, 1}, {31, 29}, {0, 29}} : QPolygon {{8, 0}, {15, 14}, {0, 14}});
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(large ? QRect(14, 9, 4, 12) : QRect(7, 4, 2, 6));
    p.drawRect(large ? QRect(14, 23, 4, 4) : QRect(7, 11, 2, 2));
    return pixmap;
}

QIcon Pictures::warningIcon()
{
    QIcon icon;
    icon.addPixmap(warningTriangle(16));
    icon.addPixmap(warningTriangle(32));
    return icon;
}

QCursor Pictures::warningCursor()
{
    return cursorOf(warningIcon().pixmap(32), 16, 16);
}
