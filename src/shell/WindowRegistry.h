#pragma once

#include <QList>
#include <memory>
#include <string_view>

class Program;
class FrmMain;
class FrmOpen;
class FrmAbout;
class EntryWindow;
class FrmEnter;
class FrmChange1;
class FrmChange2;
class FrmDelete;
class FrmPrint;
class CalendarWindow;
class HelpViewer;
class QWidget;

// Every window is created on first use, runs its load once, and is hidden, never destroyed, until the end. The
// registry knows every window it made, in one list, and wires where each record window leads.
class WindowRegistry
{
public:
    explicit WindowRegistry(Program &program);
    ~WindowRegistry();

    FrmMain &frmMain();
    FrmOpen &frmOpen();
    FrmAbout &frmAbout();
    FrmEnter &frmEnter();
    FrmChange1 &frmChange1();
    FrmChange2 &frmChange2();
    FrmDelete &frmDelete();
    FrmPrint &frmPrint();
    CalendarWindow &calendar();
    HelpViewer &help();
    // A record window of the font table by its name (`FrmEnter`, ...), created and loaded, hidden, on first use;
    // nothing for a name that is not a record window.
    QWidget *recordWindow(std::string_view name);

    // Whether the splash exists yet (asking does not create it).
    bool hasFrmOpen() const { return bool(m_frmOpen); }
    // Every window made so far, in the order they were made.
    const QList<QWidget *> &all() const { return m_all; }

    void hideAll();

private:
    template<typename Window, typename... Arguments>
    Window &loaded(std::unique_ptr<Window> &slot, Arguments &...arguments);
    void wire(EntryWindow &window);
    void wire(FrmChange1 &window);
    void wire(FrmDelete &window);
    void wire(FrmPrint &window);
    void wire(QWidget &) { }
    void backToMain();

    Program &m_program;
    QList<QWidget *> m_all;
    std::unique_ptr<FrmMain> m_frmMain;
    std::unique_ptr<FrmOpen> m_frmOpen;
    std::unique_ptr<FrmAbout> m_frmAbout;
    std::unique_ptr<FrmEnter> m_frmEnter;
    std::unique_ptr<FrmChange1> m_frmChange1;
    std::unique_ptr<FrmChange2> m_frmChange2;
    std::unique_ptr<FrmDelete> m_frmDelete;
    std::unique_ptr<FrmPrint> m_frmPrint;
    std::unique_ptr<CalendarWindow> m_calendar;
    std::unique_ptr<HelpViewer> m_help;
};
