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
    bool notify(QObject *receiver, QEvent *event) override;

private:
    FocusSequencer m_sequencer;
};
