/*
 * Shows one record in the edit window and writes it back. showRecord fills the boxes and keeps the
 * record in m_shown. OK runs the edit transaction for position EditIndex + 1, with m_shown and
 * with ChangeArray as the step that stores the boxes into the table.
 */
#include "maintenance/FrmChange2.h"

#include "context/ProgramContext.h"
#include "maintenance/EntryTextBox.h"
#include "platform/HelpTopics.h"

#include <QRadioButton>

namespace {

const EntryWindow::Layout EditLayout = {
    .objectName = "FrmChange2",
    .caption = QStringLiteral("Edit a Birthday or Special Event Record"),
    .height = 5850,
    .helpTopic = HelpTopic::EditRecord,
    .nameLeft = 2760,
    .dayLeft = 8040,
    .yearLeft = 5400,
    .labelsRightAligned = true,
    .yearLabelName = "Label2",
    .yearLabelLeft = 4680,
    .monthLabelWidth = 675,
    .dayLabelLeft = 7440,
    .nameLabelLeft = 1200,
    .eventLabelLeft = 1200,
};

} // namespace

FrmChange2::FrmChange2(ProgramContext &context)
    : EntryWindow(context, EditLayout)
    , Label2(m_yearLabel)
{
}

void FrmChange2::showRecord(const ReminderRecord &record)
{
    // Kept so that ComEnter_Click and ChangeArray can hand the record as it was shown to the
    // transaction and to storeInto.
    m_shown = record;
    Text_Name->showText(shownText(record.nameText()));
    Text_Month->showText(QString::number(record.Month));
    Text_Day->showText(QString::number(record.Day));
    Text_Age->showText(QString::number(record.Year));
    Text_Event->showText(shownText(record.eventText()));
    (record.EveryYear == ReminderRecord::True ? OptionEverYear : OptionOneTime)->setChecked(true);
    (record.TwoWeeks ? OptionRemindTwoWeeks : OptionRemindOneWeek)->setChecked(true);
}

void FrmChange2::ChangeArray()
{
    // EditIndex is the picker's 0-based row, hence the + 1.
    storeInto(m_context.store.RecordTable(m_context.EditIndex + 1), &m_shown);
}

void FrmChange2::ComEnter_Click()
{
    endTransaction(m_context.protocols.runEditTransaction(m_context.EditIndex + 1, m_shown, [this] { ChangeArray(); }));
}
