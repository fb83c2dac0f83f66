#pragma once

#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class SequencedButton;

// Gives the entry windows the order of notifications their field rules rely on, which Qt does not give by itself:
// - a focus move is reported after it happened, as lost focus of the old control then got focus of the new one,
//   in the order the moves happened, including moves made by the handlers themselves;
// - a mouse press on a command button is reported before the lost focus of the box the press takes it from;
// - a press whose button a handler took the focus from, or whose window a handler hid, gives no click.
// Focus events are queued as they arrive and handed out after the outermost event has been dispatched (the
// application's notify calls dispatched()), so that handlers run between a press and its release. Window
// activation, menus and popups are no focus moves: the logical focus of each window is tracked.
class FocusSequencer : public QObject
{
    Q_OBJECT
public:
    explicit FocusSequencer(QObject *parent = nullptr);
    ~FocusSequencer() override;

    // Watches every control of `window` that can take the focus (call once its controls exist).
    void watchWindow(QWidget *window);
    QWidget *logicalFocus(const QWidget *window) const;
    // Puts the focus in `control` as a window opening does, without a move: nobody hears of it.
    void focusQuietly(QWidget *control);

    // From the application's notify: one more or one less event being dispatched.
    void entered() { ++m_depth; }
    void dispatched(QEvent::Type type);

    // From a SequencedButton.
    void pressStarted(SequencedButton *button);
    void pressEnded(SequencedButton *button);

    static FocusSequencer *current() { return s_current; }

signals:
    void lostFocus(QWidget *control);
    void gotFocus(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Move
    {
        QPointer<QWidget> from;
        QPointer<QWidget> to;
    };
    void drain();
    void checkPress();
    int baseline() const;

    QHash<const QWidget *, QPointer<QWidget>> m_focus; // window -> control with the logical focus
    QList<Move> m_queue;
    QPointer<SequencedButton> m_pressed;
    QList<int> m_loops; // depths at which nested event loops run
    int m_depth = 0;
    bool m_draining = false;
    bool m_drainPosted = false;
    static FocusSequencer *s_current;
};
