#pragma once

#include <QProxyStyle>

// The platform's style, but for the one stock picture that a menu bar asks for as it is made: Qt reads that
// picture from a file, and identifying the file loads every image format plugin, a good part of the start-up.
// The program shows no image file, so it draws that arrow itself.
class ProgramStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
