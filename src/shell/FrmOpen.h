#pragma once

#include "platform/FixedWindow.h"

#include <QImage>

class Program;

// The splash window: the product picture for the first seconds of a run. It takes no input and has no task
// bar entry; its load arms the first copy of the data file.
class FrmOpen : public FixedWindow
{
    Q_OBJECT
public:
    explicit FrmOpen(Program &program);

    void Form_Load();
    // Shows the window and draws it before returning, as the pause that follows lets nothing draw.
    void showDrawn();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Program &m_program;
    QImage m_picture;
    bool m_drawn = false;
};
