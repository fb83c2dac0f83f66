#include "maintenance/FrmChange2.h"

#include "maintenance/EntryTextBox.h"
#include "platform/FormSupport.h"
#include "platform/MessageBoxes.h"
#include "shell/FrmMain.h"
#include "shell/Program.h"

#include <QRadioButton>

namespace {

const EntryWindow::Layout EditLayout = {
    "FrmChange2", QStringLiteral("Edit a Birthday or Special Event Record"),
    5850,         8,
    2760, // Text_Name
    8040, // Text_Day
    5400, // Text_Age
    true,         "Label2",
    4680,
    675, // Label_Date2
    7440, // Label_Date3
    1200, // Label1
    1200, // Label3
};

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

FrmChange2::FrmChange2(Program &program)
    : EntryWindow(program, EditLayout)
{
}

void FrmChange2::Form_Load()
{
    m_program.AgeFocusCount = 0;
    FormSupport::CentreOnScreen(this);
}

void FrmChange2::showRecord(const ReminderRecord &record)
{
    m_shown = record;
    Text_Name->showText(withoutTrailingBlanks(record.nameText()));
    Text_Month->showText(QString::number(record.Month));
    Text_Day->showText(QString::number(record.Day));
    Text_Age->showText(QString::number(record.Year));
    Text_Event->showText(withoutTrailingBlanks(record.eventText()));
    (record.EveryYear == ReminderRecord::True ? OptionEverYear : OptionOneTime)->setChecked(true);
    (record.TwoWeeks ? OptionRemindTwoWeeks : OptionRemindOneWeek)->setChecked(true);
}

void FrmChange2::ChangeArray()
{
    ReminderRecord &record = m_program.store.RecordTable(m_program.EditIndex + 1);
    // A text the user left as shown keeps the bytes it was read with, even those the code page leaves undefined.
    if (Text_Name->text() != withoutTrailingBlanks(m_shown.nameText()))
        record.setNameText(Text_Name->text());
    record.Month = TextToInteger(Text_Month->text()).value_or(0);
    record.Day = TextToInteger(Text_Day->text()).value_or(0);
    record.Year = TextToInteger(Text_Age->text()).value_or(0);
    if (Text_Event->text() != withoutTrailingBlanks(m_shown.eventText()))
        record.setEventText(Text_Event->text());
    record.EveryYear = OptionEverYear->isChecked() ? ReminderRecord::True : ReminderRecord::False;
    record.TwoWeeks = OptionRemindTwoWeeks->isChecked();
}

void FrmChange2::ComEnter_Click()
{
    endTransaction(m_program.protocols.runEditTransaction(m_program.EditIndex + 1, m_shown, [this] { ChangeArray(); }));
}
