#pragma once

#include "maintenance/EntryWindow.h"
#include "store/ReminderRecord.h"

// The edit window: one record, shown as the picker's reload found it; OK writes it back in date order.
class FrmChange2 : public EntryWindow
{
    Q_OBJECT
public:
    explicit FrmChange2(ProgramContext &context);

    QLabel *Label2;

    // Shows `record`, read from position EditIndex + 1 of the table.
    void showRecord(const ReminderRecord &record);
    // The window's values into RecordTable(EditIndex + 1).
    void ChangeArray();

protected:
    void ComEnter_Click() override;

private:
    ReminderRecord m_shown;
};
