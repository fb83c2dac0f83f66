#pragma once

#include "platform/FixedWindow.h"

class ClickLabel;
class Program;
class QLabel;
class QPushButton;

// The About window: product name, version, terms and the author's details, with a playful product name and a
// link to the author's web site.
class FrmAbout : public FixedWindow
{
    Q_OBJECT
public:
    explicit FrmAbout(Program &program);

    void Form_Load();

    ClickLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label8;
    ClickLabel *Label7;
    QLabel *Label6;
    QPushButton *Form_AboutComOk;

public slots:
    void Label1_Click();
    void Label1_DblClick();
    void Label7_Click();
    void Form_AboutComOk_Click();

private:
    Program &m_program;
};
