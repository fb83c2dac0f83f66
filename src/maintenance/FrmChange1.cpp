/*
 * Builds the edit picker from a fixed layout and handles a pick. The 0-based row is kept in
 * EditIndex and passed as a 1-based position to a reload sequence, which is given FillChange2 to
 * send that record to the edit window. The report of the outcome decides whether the picker hides
 * and signals the edit window or goes back to the main window.
 */
#include "maintenance/FrmChange1.h"

#include "context/ProgramContext.h"
#include "platform/HelpTopics.h"
#include "platform/PickList.h"

namespace {

const PickerWindow::Layout EditPickerLayout = {
    .objectName = "FrmChange1",
    .caption = QStringLiteral("Pick a Name to Edit that Record"),
    .height = 5670,
    .helpTopic = HelpTopic::EditRecord,
    .listName = "ListChange",
    .listTop = 840,
    .labelName = "LabelChange",
    .labelLeft = 3060,
    .labelTop = 240,
    .warns = false,
    .listCleared = PickerWindow::ListCleared::BeforeHiding,
};

} // namespace

FrmChange1::FrmChange1(ProgramContext &context)
    : PickerWindow(context, EditPickerLayout)
    , ListChange(m_list)
    , LabelChange(m_label)
{
}

void FrmChange1::pick(int selected, const ReminderRecord &listed)
{
    // RecordTable positions start at 1, while EditIndex keeps the 0-based row.
    const int position = selected + 1;
    m_context.EditIndex = qint16(selected);
    const auto outcome
        = m_context.protocols.runReloadSequence(position, listed, [this, position] { FillChange2(position); });
    switch (m_context.report(outcome, this)) {
    case ProgramContext::Next::Ended:
        return;
    case ProgramContext::Next::GoOn:
        hide();
        emit picked();
        // The list is emptied only after picked has been emitted.
        ListChange->clear();
        return;
    case ProgramContext::Next::Refused:
    case ProgramContext::Next::Stale:
        // The list is no longer the file: back to the main window, to choose again.
        closeToMain();
        return;
    }
}

void FrmChange1::FillChange2(int intListBoxIndex)
{
    emit fillEditWindow(m_context.store.RecordTable(intListBoxIndex));
}
