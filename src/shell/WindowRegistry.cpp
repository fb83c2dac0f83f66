#include "shell/WindowRegistry.h"

#include "maintenance/FrmChange1.h"
#include "maintenance/FrmChange2.h"
#include "maintenance/FrmEnter.h"
#include "platform/CalendarWindow.h"
#include "platform/HelpViewer.h"
#include "shell/FrmAbout.h"
#include "shell/FrmMain.h"
#include "shell/FrmOpen.h"
#include "shell/Program.h"

#include <QList>

namespace {

// The window is in its slot before its load runs, so that the load may reach it through the registry.
template<typename Window>
Window &loaded(std::unique_ptr<Window> &slot, Program &program)
{
    if (!slot) {
        slot = std::make_unique<Window>(program);
        slot->Form_Load();
    }
    return *slot;
}

} // namespace

WindowRegistry::WindowRegistry(Program &program)
    : m_program(program)
{
}

WindowRegistry::~WindowRegistry() = default;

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
    return loaded(m_frmEnter, m_program);
}

FrmChange1 &WindowRegistry::frmChange1()
{
    return loaded(m_frmChange1, m_program);
}

FrmChange2 &WindowRegistry::frmChange2()
{
    return loaded(m_frmChange2, m_program);
}

CalendarWindow &WindowRegistry::calendar()
{
    if (!m_calendar)
        m_calendar = std::make_unique<CalendarWindow>();
    return *m_calendar;
}

HelpViewer &WindowRegistry::help()
{
    if (!m_help)
        m_help = std::make_unique<HelpViewer>(m_program.helpFile());
    return *m_help;
}

void WindowRegistry::hideAll()
{
    const QList<QWidget *> windows
        = {m_frmMain.get(), m_frmOpen.get(), m_frmAbout.get(), m_calendar.get(), m_help.get()};
    for (QWidget *window : windows) {
        if (window)
            window->hide();
    }
}
