#pragma once

#include <QLabel>

// A label that reports a click (left button pressed and released over it) and a double click, in the order
// the windows expect: a double click gives Click for its first press and DblClick for its second, no more.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);

signals:
    void Click();
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    bool m_secondOfDouble = false;
};
