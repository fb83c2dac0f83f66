#include "maintenance/FrmEnter.h"

#include "maintenance/EntryTextBox.h"
#include "platform/FormSupport.h"
#include "platform/MessageBoxes.h"
#include "shell/FrmMain.h"
#include "shell/Program.h"

#include <QRadioButton>

namespace {

const EntryWindow::Layout AddLayout = {
    "FrmEnter", QStringLiteral("Add a Birthday or Special Event Record"),
    5835,       7,
    2880, // Text_Name
    7920, // Text_Day
    5520, // Text_Age
    false,      "Label_Year",
    4800,
    705, // Label_Date2
    7320, // Label_Date3
    1260, // Label1
    1215, // Label3
};

} // namespace

FrmEnter::FrmEnter(Program &program)
    : EntryWindow(program, AddLayout)
{
}

void FrmEnter::Form_Load()
{
    m_program.AgeFocusCount = 0;
    FormSupport::CentreOnScreen(this);
}

void FrmEnter::AssignData()
{
    ReminderRecord &record = m_program.store.ScratchRecord;
    // The boxes take only characters the data file can hold, so the texts always encode.
    record.setNameText(Text_Name->text());
    record.Month = TextToInteger(Text_Month->text()).value_or(0);
    record.Day = TextToInteger(Text_Day->text()).value_or(0);
    record.Year = TextToInteger(Text_Age->text()).value_or(0);
    record.setEventText(Text_Event->text());
    record.EveryYear = OptionEverYear->isChecked() ? ReminderRecord::True : ReminderRecord::False;
    record.TwoWeeks = OptionRemindTwoWeeks->isChecked();
}

void FrmEnter::ComEnter_Click()
{
    endTransaction(m_program.protocols.runAddTransaction([this] { AssignData(); }));
}
