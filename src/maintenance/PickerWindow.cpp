#include "maintenance/PickerWindow.h"

#include "context/ProgramContext.h"
#include "font/FontControls.h"
#include "platform/AutoSizeLabel.h"
#include "platform/FormSupport.h"
#include "platform/HelpKey.h"
#include "platform/PickList.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"

#include <QPainter>
#include <QPushButton>

PickerWindow::PickerWindow(ProgramContext &context, const Layout &layout)
    : FixedWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
    , m_listCleared(layout.listCleared)
{
    setObjectName(QLatin1String(layout.objectName));
    setWindowTitle(layout.caption);
    setWindowIcon(Pictures::programIcon());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    HelpKey::setTopic(this, layout.helpTopic); // the list's and Cancel's too
    Twips::resize(this, 9495, layout.height);
    setFixedSize(size());

    ComCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ComCancel->setObjectName(QStringLiteral("ComCancel"));
    ComCancel->setAutoDefault(false);
    Twips::place(ComCancel, 480, 4560, 1695, 495);
    m_list = new PickList(this);
    m_list->setObjectName(QLatin1String(layout.listName));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    Twips::place(m_list, 2760, layout.listTop, 6375, 4560);
    m_label = new AutoSizeLabel(QStringLiteral("Double Click on a Name, or Click on the Cancel Button"), this,
                                layout.labelLeft, layout.labelTop, 5745, 300, Qt::AlignHCenter | Qt::AlignTop);
    m_label->setObjectName(QLatin1String(layout.labelName));
    setTabOrder(ComCancel, m_list);
    if (layout.warns) {
        m_strip = Pictures::deleteStrip();
        // The pointer belongs to the entries' area, which is the viewport of a list.
        m_list->viewport()->setCursor(Pictures::warningCursor());
    }

    connect(ComCancel, &QPushButton::clicked, this, &PickerWindow::ComCancel_Click);
    connect(m_list, &PickList::DblClick, this, &PickerWindow::List_DblClick);
}

void PickerWindow::Form_Load()
{
    FormSupport::CentreOnScreen(this);
    FontControls::give(*this, m_context.DisplayFont);
}

void PickerWindow::listRecords(int count)
{
    m_listed.assign(m_context.store.RecordTable.begin(), m_context.store.RecordTable.begin() + count);
    for (const ReminderRecord &record : m_listed)
        m_list->addItem(record.nameText()); // the whole 30 characters, unsorted
}

void PickerWindow::List_DblClick()
{
    const int selected = m_list->currentRow();
    if (selected < 0 || selected >= int(m_listed.size()))
        return;
    pick(selected, m_listed[std::size_t(selected)]);
}

void PickerWindow::closeToMain()
{
    if (m_listCleared == ListCleared::BeforeHiding)
        m_list->clear();
    hide();
    emit closed();
    if (m_listCleared == ListCleared::AfterMainShown)
        m_list->clear();
}

void PickerWindow::ComCancel_Click()
{
    closeToMain();
}

void PickerWindow::paintEvent(QPaintEvent *event)
{
    FixedWindow::paintEvent(event);
    if (!m_strip.isNull())
        QPainter(this).drawPixmap(0, 0, m_strip);
}
