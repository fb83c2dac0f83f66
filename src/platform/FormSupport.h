#pragma once

class QWidget;

// What every window of the program does the same way.
class FormSupport
{
public:
    // Top = (screen height - window height) / 2, then Left = (screen width - window width) / 2, in twips with
    // fractions, converted to pixels once.
    static void CentreOnScreen(QWidget *window);

    // Shows a window and gives it the focus; without a window manager nothing else would activate it.
    static void showWindow(QWidget *window);
};
