/*
 * Makes each window on its first request and keeps it for the rest of the run. Every accessor goes
 * through loaded, which creates the window, lists it for hideAll, connects its signals back to the
 * registry and runs its load, in that order. The shell's windows get the whole Program, the record
 * windows only its ProgramContext part. Closing a record window brings the main window back.
 */
#include "shell/WindowRegistry.h"

#include "listings/FrmPrint.h"
#include "maintenance/FrmChange1.h"
#include "maintenance/FrmChange2.h"
#include "maintenance/FrmDelete.h"
#include "maintenance/FrmEnter.h"
#include "platform/CalendarWindow.h"
#include "platform/FormSupport.h"
#include "platform/HelpViewer.h"
#include "shell/FrmAbout.h"
#include "shell/FrmMain.h"
#include "shell/FrmOpen.h"
#include "shell/Program.h"

namespace {

// True for a window type with a Form_Load; the others are made without a load.
template<typename Window>
concept HasLoad = requires(Window window)
{
    window.Form_Load();
};

} // namespace

WindowRegistry::WindowRegistry(Program &program)
    : m_program(program)
{
}

WindowRegistry::~WindowRegistry() = default;

// The window is in its slot and in the list before its load runs, so that the load may reach it through the
// registry and an end during the load hides it too.
template<typename Window, typename... Arguments>
Window &WindowRegistry::loaded(std::unique_ptr<Window> &slot, Arguments &...arguments)
{
    // Later calls return the window made first: the arguments are then unused and the load does
    // not run again.
    if (!slot) {
        slot = std::make_unique<Window>(arguments...);
        m_all.append(slot.get());
        // Wired before the load, so a signal sent during the load reaches its handler.
        wire(*slot);
        if constexpr (HasLoad<Window>)
            slot->Form_Load();
    }
    return *slot;
}

FrmMain &WindowRegistry::frmMain()
{
    return loaded(m_frmMain, m_program);
}

FrmOpen &WindowRegistry::frmOpen()
{
    return loaded(m_frmOpen, m_program);
}

FrmAbout &WindowRegistry::frmAbout()
{
    return loaded(m_frmAbout, m_program);
}

FrmEnter &WindowRegistry::frmEnter()
{
    return loaded(m_frmEnter, static_cast<ProgramContext &>(m_program));
}

FrmChange1 &WindowRegistry::frmChange1()
{
    return loaded(m_frmChange1, static_cast<ProgramContext &>(m_program));
}

FrmChange2 &WindowRegistry::frmChange2()
{
    return loaded(m_frmChange2, static_cast<ProgramContext &>(m_program));
}

FrmDelete &WindowRegistry::frmDelete()
{
    return loaded(m_frmDelete, static_cast<ProgramContext &>(m_program));
}

FrmPrint &WindowRegistry::frmPrint()
{
    return loaded(m_frmPrint, static_cast<ProgramContext &>(m_program));
}

CalendarWindow &WindowRegistry::calendar()
{
    return loaded(m_calendar);
}

HelpViewer &WindowRegistry::help()
{
    // The path is worked out on every call, though only the first call uses it.
    const QString file = m_program.helpFile();
    return loaded(m_help, file);
}

// Each name found makes its window, hidden, if it is not made yet. Any other name gives null,
// which the Fonts command takes as a window without its control.
QWidget *WindowRegistry::recordWindow(std::string_view name)
{
    if (name == "FrmChange1")
        return &frmChange1();
    if (name == "FrmChange2")
        return &frmChange2();
    if (name == "FrmDelete")
        return &frmDelete();
    if (name == "FrmEnter")
        return &frmEnter();
    if (name == "FrmPrint")
        return &frmPrint();
    return nullptr;
}

void WindowRegistry::backToMain()
{
    FormSupport::showWindow(&frmMain());
}

void WindowRegistry::wire(EntryWindow &window)
{
    // The window is the connection's context, so the connection goes with the window.
    QObject::connect(&window, &EntryWindow::closed, &window, [this] { backToMain(); });
}

void WindowRegistry::wire(FrmChange1 &window)
{
    QObject::connect(&window, &FrmChange1::closed, &window, [this] { backToMain(); });
    // The first fill creates the edit window, whose load runs before its boxes are set.
    QObject::connect(&window, &FrmChange1::fillEditWindow, &window,
                     [this](const ReminderRecord &record) { frmChange2().showRecord(record); });
    // A pick shows the edit window; if it is made here, its load runs first.
    QObject::connect(&window, &FrmChange1::picked, &window, [this] { frmChange2().openWithFocusInName(); });
}

void WindowRegistry::wire(FrmDelete &window)
{
    QObject::connect(&window, &FrmDelete::closed, &window, [this] { backToMain(); });
}

void WindowRegistry::wire(FrmPrint &window)
{
    QObject::connect(&window, &FrmPrint::closed, &window, [this] { backToMain(); });
}

void WindowRegistry::hideAll()
{
    // as_const keeps the loop from detaching the list's shared data.
    for (QWidget *window : std::as_const(m_all))
        window->hide();
}
