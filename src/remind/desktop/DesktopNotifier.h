#pragma once

#include "remind/desktop/Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <functional>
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

    // The bus is asked for only when there is something to notify, so that what is printed never waits for it; a
    // bus that could not be had (none, or none that answered) is not asked for again.
    using BusSource = std::function<std::optional<QDBusConnection>()>;
    explicit DesktopNotifier(BusSource bus);
    explicit DesktopNotifier(QDBusConnection bus);

    bool notify(const DueRule::Report &report) override;
    QString lastError() const override { return m_lastError; }
    void withdraw() override;

private:
    // A desktop session: the bus is connected and the service runs or can be started by the bus.
    bool available();
    bool readsMarkup();
    // One call with the time limit. Once a call of a notify or withdraw got no answer in time, the others of that
    // notify or withdraw are not made: a frozen bus holds the program once, not once per call.
    QDBusMessage call(const QDBusMessage &message);

    BusSource m_source; // empty once asked
    std::optional<QDBusConnection> m_bus;
    bool m_noAnswer = false; // a call of this notify or withdraw got no answer in time
    uint m_shown = 0; // the id of our last notification, replaced by the next; 0 for none
    std::optional<bool> m_markup;
    QString m_lastError;
};
