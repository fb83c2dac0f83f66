/*
 * Emits DblClick only for a left double click whose point lies on an entry, after the list's own
 * handling.
 */
#include "platform/PickList.h"

#include <QMouseEvent>

void PickList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}
