#pragma once

#include "remind/Notifier.h"

#include <QDBusConnection>
#include <QString>
#include <optional>

// The freedesktop notification service on the session bus. Each report replaces the notification this
// notifier showed before, so a reminder that stays shows one notification, today's.
class DesktopNotifier : public Notifier
{
public:
    static const QString Service; // "org.freedesktop.Notifications", also its interface
    static const QString Path; // "/org/freedesktop/Notifications"
    static const QString AppName; // "Almanook"
    static const QString IconName; // "almanook-editor", the installed icon

    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    // A desktop session: the bus is connected and the service runs or can be started by the bus.
    bool available() const;
    bool notify(const Reminders::Report &report) override;
    QString lastError() const override { return m_lastError; }
    void withdraw() override;

private:
    bool readsMarkup();

    QDBusConnection m_bus;
    uint m_shown = 0; // the id of our last notification, replaced by the next; 0 for none
    std::optional<bool> m_markup;
    QString m_lastError;
};
