#include "maintenance/PickerWindow.h"

#include "context/ProgramContext.h"
#include "font/FontControls.h"
#include "platform/AutoSizeLabel.h"
#include "platform/FormSupport.h"
#include "platform/HelpKey.h"
#include "platform/PickList.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

// The red strip is drawn by the window itself, as a widget of its own would join the focus chain. A screen reader
// finds it all the same: as a picture among the window's children, after its controls, that says what it shows.
class StripAccessible : public QAccessibleInterface
{
public:
    StripAccessible(QWidget *window, QRect area)
        : m_window(window)
        , m_area(area)
    {
    }
    bool isValid() const override { return m_window; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_window ? m_window->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_window.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("A red strip that reads DELETE?") : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        return m_window ? QRect(m_window->mapToGlobal(m_area.topLeft()), m_area.size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_window || !m_window->isVisible();
        return state;
    }

private:
    QPointer<QWidget> m_window;
    QRect m_area;
};

// A warning picker as a plain window reads, with the strip as its last child.
class WarningPickerAccessible : public QAccessibleWidget
{
public:
    WarningPickerAccessible(QWidget *window, QRect strip)
        : QAccessibleWidget(window)
        , m_strip(new StripAccessible(window, strip))
        , m_stripId(QAccessible::registerAccessibleInterface(m_strip))
    {
    }
    ~WarningPickerAccessible() override { QAccessible::deleteAccessibleInterface(m_stripId); }
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == QAccessibleWidget::childCount() ? m_strip : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child == m_strip ? QAccessibleWidget::childCount() : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *control = QAccessibleWidget::childAt(x, y);
        return control || !m_strip->rect().contains(x, y) ? control : m_strip;
    }

private:
    StripAccessible *m_strip;
    QAccessible::Id m_stripId;
};

} // namespace

PickerWindow::PickerWindow(ProgramContext &context, const Layout &layout)
    : FixedWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
    , m_listCleared(layout.listCleared)
    , m_strip(layout.warns ? Pictures::deleteStrip() : QPixmap())
{
    // Installed before the window's first change, which a screen reader may already read: the first interface made
    // for a window is the one it keeps.
    static const bool stripReadable = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            auto *picker = qobject_cast<PickerWindow *>(object);
            if (!picker || picker->m_strip.isNull() || className != QLatin1String(object->metaObject()->className()))
                return nullptr;
            return new WarningPickerAccessible(picker,
                                               QRect(QPoint(0, 0), picker->m_strip.deviceIndependentSize().toSize()));
        });
        return true;
    }();
    Q_UNUSED(stripReadable);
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
    // A screen reader names the list by the line above it. A list reads its name from its own property only.
    m_label->setBuddy(m_list);
    m_list->setAccessibleName(m_label->text());
    if (layout.warns) {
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
