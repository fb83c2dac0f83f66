#pragma once

#include "platform/FocusSequencer.h"

#include <QApplication>

// The program's application object: every event passes its notify, which tells the focus sequencer when the
// outermost event has been dispatched.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    FocusSequencer &sequencer() { return m_sequencer; }
    // For the tests and benchmarks: headless unless a display is asked for, without the headless platform's
    // notice, for every window, of what it cannot do. Call before the application object is made.
    static void preferHeadless();
    bool notify(QObject *receiver, QEvent *event) override;

private:
    FocusSequencer m_sequencer;
};
