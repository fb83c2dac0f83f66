#pragma once

#include <QPushButton>

// A command button of an entry window: it reports the mouse going down before the focus leaves the box being
// edited, takes the focus only from the keyboard or its own press, and gives no click when the press was
// cancelled by a handler (the focus was moved off it, or its window was hidden).
class SequencedButton : public QPushButton
{
    Q_OBJECT
public:
    explicit SequencedButton(const QString &text, QWidget *parent = nullptr);

    void cancelPress();
    bool pressCancelled() const { return m_cancelled; }

signals:
    // Any mouse button, before anything else happens.
    void MouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_cancelled = false;
};
