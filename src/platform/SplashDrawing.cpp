// The splash picture's drawing, apart from the other pictures: the build draws it before the windows' code is
// compiled (make_picture_pixels), so that the start-up, which shows it first, loads no font for it and draws none
// of its letters.
#include "platform/AuthorDetails.h"
#include "platform/Pictures.h"

#include <QGuiApplication>
#include <QPainter>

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
    p.drawText(QRect(0, 186, 447, 36), Qt::AlignCenter, QStringLiteral("Version 3.2"));
    return image;
}

QFont Pictures::titleFont()
{
    QFont font(QStringLiteral("Algerian"), 36, QFont::Bold);
    font.setStyleHint(QFont::Decorative);
    return font;
}
