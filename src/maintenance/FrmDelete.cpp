/*
 * Builds the delete picker from a fixed layout. On a pick, it asks for confirmation before
 * deleting the 1-based position through the delete transaction, which is also given the record as
 * listed. Whatever the answer or outcome, the picker then returns to the main window, unless the
 * report says the program has ended.
 */
#include "maintenance/FrmDelete.h"

#include "store/Blanks.h"

#include "context/ProgramContext.h"
#include "platform/HelpTopics.h"
#include "platform/MessageBoxes.h"

namespace {

const PickerWindow::Layout DeletePickerLayout = {
    .objectName = "FrmDelete",
    .caption = QStringLiteral("Pick a Name to Delete that Record"),
    .height = 5655,
    .helpTopic = HelpTopic::DeleteRecord,
    .listName = "ListDelete",
    .listTop = 720,
    .labelName = "LabelDelete",
    .labelLeft = 3015,
    .labelTop = 120,
    .warns = true,
    .listCleared = PickerWindow::ListCleared::AfterMainShown,
};

} // namespace

FrmDelete::FrmDelete(ProgramContext &context)
    : PickerWindow(context, DeletePickerLayout)
    , ListDelete(m_list)
    , LabelDelete(m_label)
{
}

void FrmDelete::pick(int selected, const ReminderRecord &listed)
{
    // List rows are 0-based, while data file positions are 1-based.
    const int position = selected + 1;

    // The name as the user typed it, whatever else it holds.
    const QString name = withoutBlanksAround(listed.nameText());
    // Cancel is the default button, so a plain Enter keeps the record.
    const auto answer = m_context.messages.show(this,
                                                {QStringLiteral("Do you really want to delete [%1]?").arg(name),
                                                 QStringLiteral("!!!HEY!!!"),
                                                 MessageBoxes::Icon::Question,
                                                 {MessageBoxes::Button::Ok, MessageBoxes::Button::Cancel},
                                                 MessageBoxes::Button::Cancel});
    // Any answer but Ok skips the deletion and goes straight to closeToMain.
    if (answer == MessageBoxes::Button::Ok) {
        const auto outcome = DeleteRecord(position, listed);
        // Deleted, refused or no longer listed where it was: the picker closes all the same.
        if (m_context.report(outcome, this) == ProgramContext::Next::Ended)
            return;
    }
    closeToMain();
}

DataFileProtocols::Outcome FrmDelete::DeleteRecord(int intListBoxIndex, const ReminderRecord &listed)
{
    return m_context.protocols.runDeleteTransaction(intListBoxIndex, listed);
}
