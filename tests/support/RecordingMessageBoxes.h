#pragma once

#include "QtPrinters.h"
#include "platform/MessageBoxes.h"

#include <QList>
#include <ostream>

// Records every message the program shows and answers it at once: OK, unless a test said otherwise.
class RecordingMessageBoxes : public MessageBoxes
{
public:
    Button show(QWidget *parent, const Request &request) override;
    void answerNext(Button button) { m_answers.append(button); }

    QList<Request> shown;
    // What the program showed while each message was up: the visible windows' object names.
    QList<QStringList> windowsWhenShown;

private:
    QList<Button> m_answers;
};

void PrintTo(const MessageBoxes::Request &request, std::ostream *out);
