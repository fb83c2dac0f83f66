/*
 * Ignoring every close event refuses the request; hide() still hides the window.
 */
#include "platform/FixedWindow.h"

#include <QCloseEvent>

FixedWindow::FixedWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

void FixedWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
