#pragma once

#include "maintenance/EntryWindow.h"

// The add window: a new record, joined to the data file by OK.
class FrmEnter : public EntryWindow
{
    Q_OBJECT
public:
    explicit FrmEnter(ProgramContext &context);

    QLabel *Label_Year;

    // The window's contents into ScratchRecord.
    void AssignData();

protected:
    void ComEnter_Click() override;
};
