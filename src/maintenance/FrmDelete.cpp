#include "maintenance/FrmDelete.h"

#include "font/FontControls.h"
#include "platform/AutoSizeLabel.h"
#include "platform/FormSupport.h"
#include "platform/HelpKey.h"
#include "platform/HelpTopics.h"
#include "platform/MessageBoxes.h"
#include "platform/PickList.h"
#include "platform/Pictures.h"
#include "platform/ProgramContext.h"
#include "platform/Twips.h"

#include <QPainter>
#include <QPushButton>

FrmDelete::FrmDelete(ProgramContext &context)
    : FixedWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
    , m_strip(Pictures::deleteStrip())
{
    setObjectName(QStringLiteral("FrmDelete"));
    setWindowTitle(QStringLiteral("Pick a Name to Delete that Record"));
    setWindowIcon(Pictures::programIcon());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    HelpKey::setTopic(this, HelpTopic::DeleteRecord); // the list's and Cancel's too
    Twips::resize(this, 9495, 5655);
    setFixedSize(size());

    ComCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ComCancel->setObjectName(QStringLiteral("ComCancel"));
    ComCancel->setAutoDefault(false);
    Twips::place(ComCancel, 480, 4560, 1695, 495);
    ListDelete = new PickList(this);
    ListDelete->setObjectName(QStringLiteral("ListDelete"));
    ListDelete->setSelectionMode(QAbstractItemView::SingleSelection);
    // The pointer belongs to the entries' area, which is the viewport of a list.
    ListDelete->viewport()->setCursor(Pictures::warningCursor());
    Twips::place(ListDelete, 2760, 720, 6375, 4560);
    LabelDelete = new AutoSizeLabel(QStringLiteral("Double Click on a Name, or Click on the Cancel Button"), this, 3015,
                                    120, 5745, 300, Qt::AlignHCenter | Qt::AlignTop);
    LabelDelete->setObjectName(QStringLiteral("LabelDelete"));
    setTabOrder(ComCancel, ListDelete);

    connect(ComCancel, &QPushButton::clicked, this, &FrmDelete::ComCancel_Click);
    connect(ListDelete, &PickList::DblClick, this, &FrmDelete::ListDelete_DblClick);
}

void FrmDelete::Form_Load()
{
    FormSupport::CentreOnScreen(this);
    FontControls::give(*this, m_context.DisplayFont);
}

void FrmDelete::listRecords(int count)
{
    m_listed.assign(m_context.store.RecordTable.begin(), m_context.store.RecordTable.begin() + count);
    for (const ReminderRecord &record : m_listed)
        ListDelete->addItem(record.nameText()); // the whole 30 characters, unsorted
}

void FrmDelete::ListDelete_DblClick()
{
    const int selected = ListDelete->currentRow();
    if (selected < 0 || selected >= int(m_listed.size()))
        return;
    const int position = selected + 1;
    const ReminderRecord &listed = m_listed[std::size_t(selected)];

    // Only blanks are trimmed: the name as the user typed it, whatever else it holds.
    QString name = listed.nameText();
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    const auto answer = m_context.messages.show(this,
                                                {QStringLiteral("Do you really want to delete [%1]?").arg(name),
                                                 QStringLiteral("!!!HEY!!!"),
                                                 MessageBoxes::Icon::Question,
                                                 {MessageBoxes::Button::Ok, MessageBoxes::Button::Cancel},
                                                 MessageBoxes::Button::Cancel});
    if (answer == MessageBoxes::Button::Ok) {
        const auto outcome = m_context.protocols.runDeleteTransaction(
            position, listed, [this, position](qint16 count) { DeleteRecord(position, count); });
        // Deleted, refused or no longer listed where it was: the picker closes all the same.
        if (m_context.report(outcome, this) == ProgramContext::Next::Ended)
            return;
    }
    closeToMain();
}

void FrmDelete::DeleteRecord(int intListBoxIndex, int index)
{
    m_context.store.SaveAllButOne(qint16(intListBoxIndex), qint16(index));
}

void FrmDelete::closeToMain()
{
    // The opposite order of the edit picker's: hidden and the main window shown before the list is cleared.
    hide();
    emit closed();
    ListDelete->clear();
}

void FrmDelete::ComCancel_Click()
{
    closeToMain();
}

void FrmDelete::paintEvent(QPaintEvent *event)
{
    FixedWindow::paintEvent(event);
    QPainter(this).drawPixmap(0, 0, m_strip);
}
