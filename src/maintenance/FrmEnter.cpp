/*
 * Builds the add window from a fixed layout. OK first copies the boxes into ScratchRecord, then
 * runs the add transaction on it and hands the outcome to endTransaction.
 */
#include "maintenance/FrmEnter.h"

#include "context/ProgramContext.h"
#include "platform/HelpTopics.h"

namespace {

const EntryWindow::Layout AddLayout = {
    .objectName = "FrmEnter",
    .caption = QStringLiteral("Add a Birthday or Special Event Record"),
    .height = 5835,
    .helpTopic = HelpTopic::AddRecord,
    .nameLeft = 2880,
    .dayLeft = 7920,
    .yearLeft = 5520,
    .labelsRightAligned = false,
    .yearLabelName = "Label_Year",
    .yearLabelLeft = 4800,
    .monthLabelWidth = 705,
    .dayLabelLeft = 7320,
    .nameLabelLeft = 1260,
    .eventLabelLeft = 1215,
};

} // namespace

FrmEnter::FrmEnter(ProgramContext &context)
    : EntryWindow(context, AddLayout)
    , Label_Year(m_yearLabel)
{
}

void FrmEnter::AssignData()
{
    storeInto(m_context.store.ScratchRecord);
}

void FrmEnter::ComEnter_Click()
{
    // This must come first, because the transaction is given ScratchRecord as it stands.
    AssignData();
    endTransaction(m_context.protocols.runAddTransaction(m_context.store.ScratchRecord));
}
