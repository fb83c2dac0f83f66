#pragma once

#include "platform/FixedWindow.h"

class ProgramContext;
class QListView;
class QPushButton;
class ListingModel;

// The listing on screen: every record's block, in file order, until OK. A snapshot: nothing refreshes it.
class FrmPrint : public FixedWindow
{
    Q_OBJECT
public:
    explicit FrmPrint(ProgramContext &context);

    void Form_Load();
    // Adds the blocks of RecordTable(1..count), as the listing command has just loaded it, to the list.
    void listRecords(int count, int currentYear);

    QPushButton *Com_OK;
    // A view over the records, not a widget item per entry: a full file is 163,835 entries.
    QListView *List_Print_Bday;

    // The list's entries, for whoever reads the window.
    QStringList entries() const;

public slots:
    void Com_OK_Click();

signals:
    // The listing has hidden itself: the main window comes next.
    void closed();

private:
    ProgramContext &m_context;
    ListingModel *m_entries;
};
