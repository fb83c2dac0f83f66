#pragma once

#include "maintenance/PickerWindow.h"

// The edit picker: the names of the data file, in file order; a double-click opens the record in the edit window.
class FrmChange1 : public PickerWindow
{
    Q_OBJECT
public:
    explicit FrmChange1(ProgramContext &context);

    // Record `intListBoxIndex` of RecordTable into the edit window.
    void FillChange2(int intListBoxIndex);

    PickList *ListChange;
    AutoSizeLabel *LabelChange;

signals:
    // The edit window is to show `record`.
    void fillEditWindow(const ReminderRecord &record);
    // The picker has hidden itself: the edit window comes next.
    void picked();

protected:
    void pick(int selected, const ReminderRecord &listed) override;
};
