#pragma once

#include "platform/FixedWindow.h"
#include "store/ReminderRecord.h"

#include <QPixmap>
#include <vector>

class AutoSizeLabel;
class PickList;
class ProgramContext;
class QPushButton;

// The delete picker: the names of the data file, in file order; a double-click asks whether to delete that record.
class FrmDelete : public FixedWindow
{
    Q_OBJECT
public:
    explicit FrmDelete(ProgramContext &context);

    void Form_Load();
    // Fills the list from RecordTable, as the Delete command has just loaded it.
    void listRecords(int count);
    // Writes RecordTable(1..index) but entry intListBoxIndex as the data file, unsorted.
    void DeleteRecord(int intListBoxIndex, int index);

    QPushButton *ComCancel;
    PickList *ListDelete;
    AutoSizeLabel *LabelDelete;

public slots:
    void ListDelete_DblClick();
    void ComCancel_Click();

signals:
    // The picker has hidden itself: the main window comes next.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void closeToMain();

    ProgramContext &m_context;
    std::vector<ReminderRecord> m_listed; // what the list shows, to tell whether the file changed since
    QPixmap m_strip;
};
