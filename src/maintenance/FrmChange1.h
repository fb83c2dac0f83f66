#pragma once

#include "platform/FixedWindow.h"
#include "store/ReminderRecord.h"

#include <vector>

class AutoSizeLabel;
class PickList;
class ProgramContext;
class QPushButton;

// The edit picker: the names of the data file, in file order; a double-click opens the record in the edit window.
class FrmChange1 : public FixedWindow
{
    Q_OBJECT
public:
    explicit FrmChange1(ProgramContext &context);

    void Form_Load();
    // Fills the list from RecordTable, as the Edit command has just loaded it.
    void listRecords(int count);
    // Record `intListBoxIndex` of RecordTable into the edit window.
    void FillChange2(int intListBoxIndex);

    QPushButton *ComCancel;
    PickList *ListChange;
    AutoSizeLabel *LabelChange;

public slots:
    void ListChange_DblClick();
    void ComCancel_Click();

signals:
    // The edit window is to show `record`.
    void fillEditWindow(const ReminderRecord &record);
    // The picker has hidden itself: the edit window comes next.
    void picked();
    // The picker has hidden itself: the main window comes next.
    void closed();

private:
    void closeToMain();

    ProgramContext &m_context;
    std::vector<ReminderRecord> m_listed; // what the list shows, to tell whether the file changed since
};
