#include "platform/FocusSequencer.h"

#include "platform/SequencedButton.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QWidget>

FocusSequencer *FocusSequencer::s_current = nullptr;

namespace {

bool isFocusEvent(QEvent::Type type)
{
    return type == QEvent::FocusIn || type == QEvent::FocusOut || type == QEvent::FocusAboutToChange;
}

} // namespace

FocusSequencer::FocusSequencer(QObject *parent)
    : QObject(parent)
{
    s_current = this;
    // A nested event loop (a modal message box) hands out what its events raise: it becomes the level to drain at.
    if (auto *dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_depth > baseline())
                m_loops.append(m_depth);
        });
    }
}

FocusSequencer::~FocusSequencer()
{
    if (s_current == this)
        s_current = nullptr;
}

void FocusSequencer::watchWindow(QWidget *window)
{
    m_focus.remove(window);
    connect(window, &QObject::destroyed, this, [this, window] { m_focus.remove(window); });
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (control->focusPolicy() != Qt::NoFocus)
            control->installEventFilter(this);
    }
}

QWidget *FocusSequencer::logicalFocus(const QWidget *window) const
{
    return m_focus.value(window);
}

void FocusSequencer::focusQuietly(QWidget *control)
{
    m_focus[control->window()] = control;
    control->setFocus(Qt::OtherFocusReason);
}

int FocusSequencer::baseline() const
{
    return m_loops.isEmpty() ? 0 : m_loops.constLast();
}

bool FocusSequencer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusIn)
        return false;
    // Focus that comes back with the window's activation or after a menu returns to the control that had it, so
    // only a change of control is a move (a control focused while its window was inactive gets it on activation).
    auto *control = static_cast<QWidget *>(watched);
    QPointer<QWidget> &focused = m_focus[control->window()];
    if (focused != control) {
        m_queue.append({focused, control});
        focused = control;
        // A move made outside any event (a test body, the start-up) is handed out by the event loop.
        if (m_depth == 0 && !m_draining && !m_drainPosted) {
            m_drainPosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_drainPosted = false;
                    drain();
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

void FocusSequencer::dispatched(QEvent::Type type)
{
    --m_depth;
    while (!m_loops.isEmpty() && m_loops.constLast() > m_depth)
        m_loops.removeLast();
    // The two halves of one focus move are never split by a handler.
    if (m_depth == baseline() && !isFocusEvent(type))
        drain();
}

void FocusSequencer::drain()
{
    if (m_draining)
        return;
    m_draining = true;
    while (!m_queue.isEmpty()) {
        const Move move = m_queue.takeFirst();
        if (move.from)
            emit lostFocus(move.from);
        if (move.to)
            emit gotFocus(move.to);
        checkPress();
    }
    m_draining = false;
}

void FocusSequencer::pressStarted(SequencedButton *button)
{
    m_pressed = button;
}

void FocusSequencer::pressEnded(SequencedButton *button)
{
    if (m_pressed == button)
        m_pressed = nullptr;
}

void FocusSequencer::checkPress()
{
    // A handler took the focus from the button being pressed, or hid its window: the press gives no click.
    if (m_pressed && !m_pressed->pressCancelled()
        && (!m_pressed->isVisible() || m_focus.value(m_pressed->window()) != m_pressed))
        m_pressed->cancelPress();
}
