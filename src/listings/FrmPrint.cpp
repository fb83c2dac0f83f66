#include "listings/FrmPrint.h"

#include "context/ProgramContext.h"
#include "font/FontControls.h"
#include "listings/ListingModel.h"
#include "platform/FormSupport.h"
#include "platform/HelpKey.h"
#include "platform/HelpTopics.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"

#include <QListView>
#include <QPushButton>

FrmPrint::FrmPrint(ProgramContext &context)
    : FixedWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
{
    setObjectName(QStringLiteral("FrmPrint"));
    setWindowTitle(QStringLiteral("Birthday/Special Event Records on File"));
    setWindowIcon(Pictures::programIcon());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    HelpKey::setTopic(this, HelpTopic::Listings);
    Twips::resize(this, 9105, 5850);

    // No layout: when the window is resized, both controls keep their place and size.
    Com_OK = new QPushButton(QStringLiteral("OK"), this);
    Com_OK->setObjectName(QStringLiteral("Com_OK"));
    Com_OK->setAutoDefault(false);
    HelpKey::setTopic(Com_OK, HelpTopic::Listings);
    Twips::place(Com_OK, 240, 600, 855, 495);

    m_entries = new ListingModel(this);
    List_Print_Bday = new QListView(this);
    List_Print_Bday->setObjectName(QStringLiteral("List_Print_Bday"));
    List_Print_Bday->setModel(m_entries);
    List_Print_Bday->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every entry is one line of one font: the view need not measure 163,835 of them to lay them out.
    List_Print_Bday->setUniformItemSizes(true);
    HelpKey::setTopic(List_Print_Bday, HelpTopic::Listings);
    // No label stands beside the list: a screen reader names it by the window's caption.
    List_Print_Bday->setAccessibleName(windowTitle());
    Twips::place(List_Print_Bday, 1440, 360, 7215, 5160);
    setTabOrder(Com_OK, List_Print_Bday);

    connect(Com_OK, &QPushButton::clicked, this, &FrmPrint::Com_OK_Click);
}

void FrmPrint::Form_Load()
{
    FormSupport::CentreOnScreen(this);
    FontControls::give(*this, m_context.DisplayFont);
}

void FrmPrint::listRecords(int count, int currentYear)
{
    m_entries->addRecords(m_context.store.RecordTable, count, currentYear);
}

QStringList FrmPrint::entries() const
{
    QStringList entries;
    for (int row = 0; row < m_entries->rowCount(); ++row)
        entries.append(m_entries->index(row).data().toString());
    return entries;
}

void FrmPrint::Com_OK_Click()
{
    hide();
    emit closed();
    m_entries->clear();
}
