#pragma once

#include "maintenance/FieldRules.h"
#include "platform/FixedWindow.h"
#include "store/DataFileProtocols.h"
#include "store/ReminderRecord.h"

class EntryTextBox;
class ProgramContext;
class QGroupBox;
class QLabel;
class QRadioButton;
class SequencedButton;

// What the add window and the edit window share: the five boxes, the two option groups, OK and Cancel, and the
// field rules that run as the user moves between the boxes. Each window's own places and texts are data.
class EntryWindow : public FixedWindow
{
    Q_OBJECT
public:
    struct Layout
    {
        const char *objectName;
        QString caption;
        double height;
        int helpTopic;
        double nameLeft;
        double dayLeft;
        double yearLeft;
        bool labelsRightAligned;
        const char *yearLabelName;
        double yearLabelLeft;
        double monthLabelWidth;
        double dayLabelLeft;
        double nameLabelLeft;
        double eventLabelLeft;
    };

    EntryWindow(ProgramContext &context, const Layout &layout);

    EntryTextBox *Text_Name;
    EntryTextBox *Text_Month;
    EntryTextBox *Text_Day;
    EntryTextBox *Text_Age;
    EntryTextBox *Text_Event;
    QGroupBox *FrameTempOrPerm;
    QRadioButton *OptionOneTime;
    QRadioButton *OptionEverYear;
    QGroupBox *FrameRemind;
    QRadioButton *OptionRemindOneWeek;
    QRadioButton *OptionRemindTwoWeeks;
    SequencedButton *ComEnter;
    SequencedButton *ComCancel;
    QLabel *Label1;
    QLabel *Label_Date;
    QLabel *Label_Date2;
    QLabel *Label_Date3;
    QLabel *Label_Age;
    QLabel *Label3;

    // Both windows load alike: the year box's counter reset, the window centred, the controls in the display font.
    void Form_Load();

    EntryTextBox *box(EntryBox which) const;
    // A fixed-width text as its box shows it: without its trailing blanks.
    static QString shownText(const QString &fieldText);
    EntryTexts texts() const;
    // Shows the window with the focus in the name box, as a window opening does: no box hears of a move.
    void openWithFocusInName();

signals:
    // The window has hidden itself: the main window comes next.
    void closed();

protected:
    virtual void ComEnter_Click() = 0;
    virtual void ComCancel_Click();

    // The window's values into `record`. A name or event the user left as `shown` keeps the bytes it was read
    // with, even those the code page leaves undefined.
    void storeInto(ReminderRecord &record, const ReminderRecord *shown = nullptr) const;
    // What OK does once the store has run its transaction: the recovery, a message, or back to the main window
    // with the boxes emptied and the options as at the start.
    void endTransaction(const DataFileProtocols::Outcome &outcome);
    // Back to the main window with the five boxes emptied, as OK, Cancel and the cancel path all end.
    void closeToMain();
    void clearBoxes();
    ProgramContext &m_context;
    QLabel *m_yearLabel; // Label_Year of the add window, Label2 of the edit window

private:
    void ComCancel_MouseDown();
    void Text_Age_GotFocus();
    void lostFocus(EntryBox which);
    void applyCheck(const FieldCheck &check);
};
