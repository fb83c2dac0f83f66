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
    // The drawing covers every pixel: no background is filled under it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    // The picture from the top left corner at its own size, as a form shows its picture: the window, a pixel
    // smaller each way, cuts off the frame's outermost pixels. A picture of 96 dots an inch, it keeps its share of
    // the window, sized in twips, where the screen counts other dots an inch; only then is it scaled.
    const double scale = Twips::PerInch / 96 / Twips::perPixel(screen());
    const QRectF picture(0, 0, m_picture.width() * scale, m_picture.height() * scale);
    QPainter painter(this);
    // The disabled window's colours are the enabled one's: its back colour is the system's window colour.
    const QColor back = palette().color(QPalette::Active, QPalette::Window);
    for (const QRect &rest : QRegion(rect()).subtracted(picture.toRect()))
        painter.fillRect(rest, back);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture, m_picture);
}
