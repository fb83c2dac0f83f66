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
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
        && watched->isWidgetType()) {
        m_openHelp(currentTopic());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
