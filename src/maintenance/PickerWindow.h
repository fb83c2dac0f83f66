#pragma once

#include "platform/FixedWindow.h"
#include "store/ReminderRecord.h"

#include <QPixmap>
#include <vector>

class AutoSizeLabel;
class PickList;
class ProgramContext;
class QPushButton;

// What the edit picker and the delete picker share: Cancel, the names of the data file in file order, and the line
// above them. Each picker's own places, texts and pictures are data; what a pick does is its own.
class PickerWindow : public FixedWindow
{
    Q_OBJECT
public:
    // When a way back to the main window empties the list.
    enum class ListCleared {
        BeforeHiding, // the edit picker: cleared, hidden, the main window shown
        AfterMainShown, // the delete picker: hidden, the main window shown, cleared
    };

    struct Layout
    {
        const char *objectName;
        QString caption;
        double height;
        int helpTopic;
        const char *listName;
        double listTop;
        const char *labelName;
        double labelLeft;
        double labelTop;
        // The delete picker warns: a red strip at its top-left, the warning triangle as the pointer over its list.
        bool warns;
        ListCleared listCleared;
    };

    PickerWindow(ProgramContext &context, const Layout &layout);

    QPushButton *ComCancel;

    void Form_Load();
    // Fills the list from RecordTable, as the command has just loaded it.
    void listRecords(int count);

signals:
    // The picker has hidden itself: the main window comes next.
    void closed();

protected:
    // A left-button double-click on the entry at 0-based `selected`, which shows `listed`.
    virtual void pick(int selected, const ReminderRecord &listed) = 0;
    void closeToMain();
    void paintEvent(QPaintEvent *event) override;

    ProgramContext &m_context;
    PickList *m_list;
    AutoSizeLabel *m_label;

private:
    void List_DblClick();
    void ComCancel_Click();

    ListCleared m_listCleared;
    std::vector<ReminderRecord> m_listed; // what the list shows, to tell whether the file changed since
    QPixmap m_strip; // none for a picker that does not warn
};
