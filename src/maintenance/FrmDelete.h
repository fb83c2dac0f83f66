#pragma once

#include "maintenance/PickerWindow.h"
#include "store/DataFileProtocols.h"

// The delete picker: the names of the data file, in file order; a double-click asks whether to delete that record.
class FrmDelete : public PickerWindow
{
    Q_OBJECT
public:
    explicit FrmDelete(ProgramContext &context);

    // Deletes entry intListBoxIndex from the data file, if it is still `listed`, the order otherwise kept.
    DataFileProtocols::Outcome DeleteRecord(int intListBoxIndex, const ReminderRecord &listed);

    PickList *ListDelete;
    AutoSizeLabel *LabelDelete;

protected:
    void pick(int selected, const ReminderRecord &listed) override;
};
