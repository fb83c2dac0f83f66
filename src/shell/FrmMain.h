#pragma once

#include <QMainWindow>
#include <chrono>
#include <functional>
#include <memory>

class LinePrinter;
class Program;
class QAction;
class QLabel;
class QMenu;
class QFrame;

// The main window: the menus that reach every command, and the start-up sequence in its load.
class FrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit FrmMain(Program &program);

    // The start-up sequence.
    void Form_Load();
    // Sets the display font from its settings file (the default when there is none) and gives it to the edit
    // picker's list, which creates the picker, hidden.
    void ReadFontsFile();
    // The main window's first drawing made ready while hidden: its fonts loaded and drawn, its layout done, its
    // window made, so that showing it only has to map and draw it.
    void prepareFirstShow();
    // Writes the edit picker's list's font, which the Fonts command has just set, to the settings file.
    void WriteToFontsFile();

    QFrame *Shape1;
    QLabel *Picture1;
    QLabel *LabelMain;

    QMenu *mnuFile;
    QMenu *mnuPrint;
    QAction *mnuPrintScreen;
    QAction *mnuBlank2;
    QAction *mnuPrintSetUp;
    QAction *mnuPrintBlank;
    QAction *mnuPrintPrinter;
    QAction *mnuEditBlank;
    QAction *mnuExit;
    QMenu *mnuEdit;
    QAction *mnuAdd;
    QAction *mnuChange;
    QAction *mnuBlank1;
    QAction *mnuDel;
    QMenu *mnuOptions;
    QAction *mnuFonts;
    QAction *mnuOptionsBlank;
    QAction *mnuCalendar;
    QMenu *mnuHelp;
    QAction *mnuHelpIndex;
    QAction *mnuBlank_1;
    QAction *mnuHelpAbout;

    // The printer of the printed listing: the system's default printer, nothing when there is none.
    // Called on the print job's thread.
    std::function<std::unique_ptr<LinePrinter>()> openPrinter;
    // How long a step of the print job may wait on the print server before the job is given up.
    std::chrono::milliseconds printTimeLimit;

public slots:
    void mnuExit_Click();
    void mnuAdd_Click();
    void mnuChange_Click();
    void mnuDel_Click();
    void mnuPrintScreen_Click();
    void mnuPrintSetUp_Click();
    void mnuPrintPrinter_Click();
    void mnuFonts_Click();
    void mnuCalendar_Click();
    void mnuHelpIndex_Click();
    void mnuHelpAbout_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QMenu *addMenu(QMenu *parent, const QString &caption, const char *name, int helpTopic);
    QAction *addItem(QMenu *menu, const QString &caption, const char *name, int helpTopic);
    QAction *addSeparator(QMenu *menu, const char *name);

    Program &m_program;
};
