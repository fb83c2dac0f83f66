#pragma once

#include <QListWidget>

// The list of a record picker. Only a left-button double-click that lands on an entry picks it: a right-button
// double-click, or one on the empty space below the entries, does nothing.
class PickList : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
