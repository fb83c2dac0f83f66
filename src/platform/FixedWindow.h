#pragma once

#include <QWidget>

// A window without a close box: a window manager's close request (Alt+F4, a task bar menu) is refused, so the
// user can never be left with no window shown while the program runs on. Only its own buttons hide it.
class FixedWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FixedWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void closeEvent(QCloseEvent *event) override;
};
