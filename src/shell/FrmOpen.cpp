#include "shell/FrmOpen.h"

#include "platform/FormSupport.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"
#include "shell/Program.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

FrmOpen::FrmOpen(Program &program)
    : FixedWindow(nullptr,
                  Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_program(program)
    , m_picture(Pictures::splash())
{
    setObjectName(QStringLiteral("FrmOpen"));
    setWindowIcon(Pictures::programIcon());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setEnabled(false);
    Twips::resize(this, 6690, 3735);
}

void FrmOpen::Form_Load()
{
    FormSupport::CentreOnScreen(this);
    m_program.store.BackupPending = Flag::True;
}

void FrmOpen::showDrawn()
{
    show();
    // Until the window system has mapped the window a paint goes nowhere; user input stays queued.
    const QDeadlineTimer deadline(1000);
    while (!(windowHandle() && windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    repaint();
    QGuiApplication::sync();
}

void FrmOpen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
}
