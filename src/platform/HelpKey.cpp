#include "platform/HelpKey.h"

#include "platform/HelpTopics.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace {

int topicOf(const QObject *object)
{
    return object ? object->property(HelpKey::TopicProperty).toInt() : 0;
}

} // namespace

HelpKey::HelpKey(std::function<void(int)> openHelp, QObject *parent)
    : QObject(parent)
    , m_openHelp(std::move(openHelp))
{
}

void HelpKey::setTopic(QObject *target, int topic)
{
    target->setProperty(TopicProperty, topic);
}

int HelpKey::currentTopic()
{
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        if (const QAction *item = menu->activeAction())
            return topicOf(item);
        return topicOf(menu->menuAction());
    }
    for (const QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (const int topic = topicOf(widget))
            return topic;
        if (widget->isWindow())
            break;
    }
    return HelpTopic::Contents;
}

bool HelpKey::eventFilter(QObject *watched, QEvent *event)
{
    // A disabled window (the splash) takes no keys, the help key included: the window system may still hand it
    // some, and this filter sees them before the widget turns them away.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
        && watched->isWidgetType() && static_cast<QWidget *>(watched)->isEnabled()) {
        m_openHelp(currentTopic());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
