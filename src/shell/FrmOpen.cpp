#include "shell/FrmOpen.h"

#include "platform/FormSupport.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"
#include "shell/Program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QTimer>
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
    // Until the window system has mapped the window a paint goes nowhere; user input stays queued. The wait sleeps
    // until the next event, the limit's at the latest, instead of taking the processor from the window system it
    // waits for; the single-shot limit is inactive once it has come.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(1000);
    while (!(windowHandle() && windowHandle()->isExposed()) && limit.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // The exposure drew the window as it was delivered: a second drawing would only cost.
    if (!m_drawn)
        repaint();
    QGuiApplication::sync();
}

void FrmOpen::paintEvent(QPaintEvent *)
{
    m_drawn = true;
    // The picture at its own size from the top left corner, as a form shows its picture: the window, a pixel
    // smaller each way at 96 dots an inch, cuts off the frame's outermost pixels; a larger one shows its back colour
    // beside and below it.
    QPainter painter(this);
    const QRect picture(QPoint(0, 0), m_picture.size());
    painter.drawImage(picture.topLeft(), m_picture);
    for (const QRect &rest : QRegion(rect()).subtracted(picture))
        painter.fillRect(rest, palette().window());
}
