/*
 * Turns mouse events into Click and DblClick: a left press arms a click and a left release inside
 * the label emits it, while a left double click emits DblClick and marks its own release.
 */
#include "platform/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_secondOfDouble = false;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release dragged off the label, or one ending a double click, gives no Click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !m_secondOfDouble;
    m_pressed = false;
    m_secondOfDouble = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit Click();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Its release ends the double click, not a new click.
    m_pressed = true;
    m_secondOfDouble = true;
    emit DblClick();
}
