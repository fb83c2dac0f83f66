#include "maintenance/FrmChange1.h"

#include "maintenance/EntryTextBox.h"
#include "maintenance/FrmChange2.h"
#include "platform/FormSupport.h"
#include "platform/HelpKey.h"
#include "platform/MessageBoxes.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"
#include "shell/FrmMain.h"
#include "shell/Program.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

FrmChange1::FrmChange1(Program &program)
    : FixedWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_program(program)
{
    setObjectName(QStringLiteral("FrmChange1"));
    setWindowTitle(QStringLiteral("Pick a Name to Edit that Record"));
    setWindowIcon(Pictures::programIcon());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    HelpKey::setTopic(this, 8);
    Twips::resize(this, 9495, 5670);
    setFixedSize(size());

    ComCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ComCancel->setObjectName(QStringLiteral("ComCancel"));
    ComCancel->setAutoDefault(false);
    Twips::place(ComCancel, 480, 4560, 1695, 495);
    ListChange = new QListWidget(this);
    ListChange->setObjectName(QStringLiteral("ListChange"));
    ListChange->setSelectionMode(QAbstractItemView::SingleSelection);
    Twips::place(ListChange, 2760, 840, 6375, 4560);
    LabelChange = new QLabel(QStringLiteral("Double Click on a Name, or Click on the Cancel Button"), this);
    LabelChange->setObjectName(QStringLiteral("LabelChange"));
    LabelChange->setAlignment(Qt::AlignCenter);
    Twips::place(LabelChange, 3060, 240, 5745, 300);
    setTabOrder(ComCancel, ListChange);

    connect(ComCancel, &QPushButton::clicked, this, &FrmChange1::ComCancel_Click);
    connect(ListChange, &QListWidget::itemDoubleClicked, this, &FrmChange1::ListChange_DblClick);
}

void FrmChange1::Form_Load()
{
    FormSupport::CentreOnScreen(this);
}

void FrmChange1::listRecords(int count)
{
    m_listed.assign(m_program.store.RecordTable.begin(), m_program.store.RecordTable.begin() + count);
    for (const ReminderRecord &record : m_listed)
        ListChange->addItem(record.nameText()); // the whole 30 characters, unsorted
}

void FrmChange1::ListChange_DblClick()
{
    const int selected = ListChange->currentRow();
    if (selected < 0 || selected >= int(m_listed.size()))
        return;
    const int position = selected + 1;
    m_program.EditIndex = qint16(selected);
    const auto outcome = m_program.protocols.runReloadSequence(position, m_listed[std::size_t(selected)],
                                                               [this, position] { FillChange2(position); });
    if (outcome.kind == DataFileProtocols::Outcome::Damaged) {
        m_program.recoverDamagedFile(this);
        return;
    }
    if (outcome.kind == DataFileProtocols::Outcome::Failed) {
        // The list is no longer the file: back to the main window, to choose again.
        m_program.messages.whoa(this, outcome.message);
        closeToMain();
        return;
    }
    hide();
    FrmChange2 &edit = m_program.windows.frmChange2();
    FormSupport::showWindow(&edit);
    ListChange->clear();
    // As in the add window, the user starts in the name box.
    edit.Text_Name->setFocus(Qt::OtherFocusReason);
    if (!outcome.message.isEmpty())
        m_program.messages.whoa(&m_program.windows.frmChange2(), outcome.message);
}

void FrmChange1::FillChange2(int intListBoxIndex)
{
    m_program.windows.frmChange2().showRecord(m_program.store.RecordTable(intListBoxIndex));
}

void FrmChange1::closeToMain()
{
    ListChange->clear();
    hide();
    FormSupport::showWindow(&m_program.windows.frmMain());
}

void FrmChange1::ComCancel_Click()
{
    closeToMain();
}
