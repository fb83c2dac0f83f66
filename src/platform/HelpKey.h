#pragma once

#include <QObject>
#include <functional>

class QWidget;

// F1 anywhere in the program opens the help at a topic: the highlighted menu item's when a menu is open, else
// the focused control's, else its window's, else the contents. Menu actions, controls and windows
// carry their topic in the "helpTopic" property.
class HelpKey : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *TopicProperty = "helpTopic";

    explicit HelpKey(std::function<void(int topic)> openHelp, QObject *parent = nullptr);

    static int currentTopic();
    static void setTopic(QObject *target, int topic);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(int)> m_openHelp;
};
