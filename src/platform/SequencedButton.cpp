#include "platform/SequencedButton.h"

#include "platform/FocusSequencer.h"

#include <QMouseEvent>

SequencedButton::SequencedButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    // The press takes the focus itself, after it has been reported.
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    setDefault(false);
}

void SequencedButton::cancelPress()
{
    m_cancelled = true;
    setDown(false);
}

void SequencedButton::mousePressEvent(QMouseEvent *event)
{
    m_cancelled = false;
    FocusSequencer *sequencer = FocusSequencer::current();
    if (sequencer)
        sequencer->pressStarted(this);
    emit MouseDown(event->button());
    if (m_cancelled || !isVisible())
        return;
    if (event->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    QPushButton::mousePressEvent(event);
}

void SequencedButton::mouseMoveEvent(QMouseEvent *event)
{
    // Qt presses the button down again when the mouse moves back over it: not after a cancel.
    if (m_cancelled)
        return;
    QPushButton::mouseMoveEvent(event);
}

void SequencedButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (FocusSequencer *sequencer = FocusSequencer::current())
        sequencer->pressEnded(this);
    if (m_cancelled) {
        // Released while up, the button ends its press without a click.
        setDown(false);
        m_cancelled = false;
    }
    QPushButton::mouseReleaseEvent(event);
}
