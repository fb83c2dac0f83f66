#pragma once

// The Connect window over a scratch records folder, with the user's configuration, state and runtime folders and
// the system's configuration folder in a scratch home too, so that nothing of the real user's is read or written.
#include "connect/ConnectWindow.h"
#include "support/StoreTestSupport.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

class ConnectFixture : public StoreFolder
{
protected:
    ConnectFixture();
    ~ConnectFixture() override;

    // The window, made on first use, shown and active.
    ConnectWindow &window();
    // A file of the scratch home.
    QString home(const QString &name) const { return m_home.filePath(name); }
    QString userEntry() const { return home(QStringLiteral("config/autostart/almanook-remind.desktop")); }
    QString systemEntry() const { return home(QStringLiteral("xdg/autostart/almanook-remind.desktop")); }
    // The widget of type T named `name` for screen readers (or, a label read by its text, by its object name).
    template<typename T>
    T *named(const QString &name)
    {
        for (T *widget : window().findChildren<T *>()) {
            if (widget->accessibleName() == name || widget->objectName() == name)
                return widget;
        }
        ADD_FAILURE() << "no control named " << name.toStdString();
        return nullptr;
    }
    // Clicks the button named `name`, as a user does.
    void click(const QString &name);

    QTemporaryDir m_home;

private:
    void setEnvironment(const char *name, const QByteArray &value);
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
    std::unique_ptr<ConnectWindow> m_window;
};
