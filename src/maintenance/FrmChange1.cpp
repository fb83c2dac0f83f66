#include "maintenance/FrmChange1.h"

#include "font/FontControls.h"
#include "platform/AutoSizeLabel.h"
#include "platform/FormSupport.h"
#include "platform/HelpKey.h"
#include "platform/HelpTopics.h"
#include "platform/PickList.h"
#include "platform/Pictures.h"
#include "platform/ProgramContext.h"
#include "platform/Twips.h"

#include <QPushButton>

FrmChange1::FrmChange1(ProgramContext &context)
    : FixedWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
{
    setObjectName(QStringLiteral("FrmChange1"));
    setWindowTitle(QStringLiteral("Pick a Name to Edit that Record"));
    setWindowIcon(Pictures::programIcon());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    HelpKey::setTopic(this, HelpTopic::EditRecord);
    Twips::resize(this, 9495, 5670);
    setFixedSize(size());

    ComCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ComCancel->setObjectName(QStringLiteral("ComCancel"));
    ComCancel->setAutoDefault(false);
    Twips::place(ComCancel, 480, 4560, 1695, 495);
    ListChange = new PickList(this);
    ListChange->setObjectName(QStringLiteral("ListChange"));
    ListChange->setSelectionMode(QAbstractItemView::SingleSelection);
    Twips::place(ListChange, 2760, 840, 6375, 4560);
    LabelChange = new AutoSizeLabel(QStringLiteral("Double Click on a Name, or Click on the Cancel Button"), this, 3060,
                                    240, 5745, 300, Qt::AlignHCenter | Qt::AlignTop);
    LabelChange->setObjectName(QStringLiteral("LabelChange"));
    setTabOrder(ComCancel, ListChange);

    connect(ComCancel, &QPushButton::clicked, this, &FrmChange1::ComCancel_Click);
    connect(ListChange, &PickList::DblClick, this, &FrmChange1::ListChange_DblClick);
}

void FrmChange1::Form_Load()
{
    FormSupport::CentreOnScreen(this);
    FontControls::give(*this, m_context.DisplayFont);
}

void FrmChange1::listRecords(int count)
{
    m_listed.assign(m_context.store.RecordTable.begin(), m_context.store.RecordTable.begin() + count);
    for (const ReminderRecord &record : m_listed)
        ListChange->addItem(record.nameText()); // the whole 30 characters, unsorted
}

void FrmChange1::ListChange_DblClick()
{
    const int selected = ListChange->currentRow();
    if (selected < 0 || selected >= int(m_listed.size()))
        return;
    const int position = selected + 1;
    m_context.EditIndex = qint16(selected);
    const auto outcome = m_context.protocols.runReloadSequence(position, m_listed[std::size_t(selected)],
                                                               [this, position] { FillChange2(position); });
    switch (m_context.report(outcome, this)) {
    case ProgramContext::Next::Ended:
        return;
    case ProgramContext::Next::GoOn:
        hide();
        emit picked();
        ListChange->clear();
        return;
    case ProgramContext::Next::Refused:
    case ProgramContext::Next::Stale:
        // The list is no longer the file: back to the main window, to choose again.
        closeToMain();
        return;
    }
}

void FrmChange1::FillChange2(int intListBoxIndex)
{
    emit fillEditWindow(m_context.store.RecordTable(intListBoxIndex));
}

void FrmChange1::closeToMain()
{
    ListChange->clear();
    hide();
    emit closed();
}

void FrmChange1::ComCancel_Click()
{
    closeToMain();
}
