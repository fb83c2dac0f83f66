#pragma once

#include "maintenance/PickerWindow.h"

// The delete picker: the names of the data file, in file order; a double-click asks whether to delete that record.
class FrmDelete : public PickerWindow
{
    Q_OBJECT
public:
    explicit FrmDelete(ProgramContext &context);

    // Writes RecordTable(1..index) but entry intListBoxIndex as the data file, unsorted.
    void DeleteRecord(int intListBoxIndex, int index);

    PickList *ListDelete;
    AutoSizeLabel *LabelDelete;

protected:
    void pick(int selected, const ReminderRecord &listed) override;
};
