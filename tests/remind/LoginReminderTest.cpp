// The autostart entry's command as the desktop reads it: arguments written by joinExec come back whole from
// splitExec, and the install script's and other desktops' forms are read as a launcher reads them.
#include "remind/LoginReminder.h"

#include <gtest/gtest.h>

namespace {

TEST(LoginReminderCommand, ArgumentsComeBackWhole)
{
    const QList<QStringList> commands {
        {QStringLiteral("almanook_remind"), QStringLiteral("--stay")},
        {QStringLiteral("/home/a b/almanook_remind"), QStringLiteral("--stay"), QStringLiteral("--ics"),
         QStringLiteral("/cal dir/100% sure.ics")},
        {QStringLiteral("/p/almanook_remind"), QStringLiteral("--ics"), QStringLiteral("it's \"$HOME\" `x` a\\b")},
        {QStringLiteral("/p/almanook_remind"), QStringLiteral("--ics"), QStringLiteral("tab\there;new\nline~#*?")},
        {QStringLiteral("/p/almanook_remind"), QStringLiteral("--ics"), QStringLiteral("Zo\u00eb \u738b\u4f1f.ics")},
        {QStringLiteral("/p/almanook_remind"), QString()},
    };
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char('|')).toStdString());
        const QString value = LoginReminder::joinExec(command);
        EXPECT_FALSE(value.contains(QLatin1Char('\n')));
        EXPECT_EQ(LoginReminder::splitExec(value), command) << value.toStdString();
    }
}

TEST(LoginReminderCommand, ReadsTheFormsLaunchersWrite)
{
    const struct
    {
        const char *value;
        std::optional<QStringList> arguments;
    } cases[] {
        // The install script's: a quoted program, its backslashes written twice as a string value.
        {R"("/home/my data's \\$ \\"odd\\\\ 100/almanook/almanook_remind" --stay)",
         QStringList {QStringLiteral("/home/my data's $ \"odd\\ 100/almanook/almanook_remind"),
                      QStringLiteral("--stay")}},
        {"almanook_remind --stay --ics \"/c/100%% sure.ics\"",
         QStringList {QStringLiteral("almanook_remind"), QStringLiteral("--stay"), QStringLiteral("--ics"),
                      QStringLiteral("/c/100% sure.ics")}},
        // A field code gives nothing here; a percent sign outside quotes is written twice too.
        {"almanook_connect %F", QStringList {QStringLiteral("almanook_connect")}},
        {"a 50%%", QStringList {QStringLiteral("a"), QStringLiteral("50%")}},
        {"  almanook_remind\\s--stay  ", QStringList {QStringLiteral("almanook_remind"), QStringLiteral("--stay")}},
        {"almanook_remind \"--stay", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LoginReminder::splitExec(QString::fromUtf8(c.value)), c.arguments);
    }
}

TEST(LoginReminderCommand, OptionsAreSetAndTakenAway)
{
    const QStringList stay {QStringLiteral("--stay"), QStringLiteral("--ics"), QStringLiteral("/old.ics"),
                            QStringLiteral("--ics=/older.ics")};
    const QStringList kept = LoginReminder::withIcsFile(stay, QStringLiteral("/new.ics"));
    EXPECT_EQ(kept, (QStringList {QStringLiteral("--stay"), QStringLiteral("--ics"), QStringLiteral("/new.ics")}));
    EXPECT_EQ(LoginReminder::icsFile(kept), QStringLiteral("/new.ics"));
    EXPECT_EQ(LoginReminder::withIcsFile(kept, std::nullopt), QStringList {QStringLiteral("--stay")});
    EXPECT_TRUE(LoginReminder::publishes(LoginReminder::withPublishing(kept, true)));
    EXPECT_FALSE(LoginReminder::publishes(LoginReminder::withPublishing(kept, false)));
}

} // namespace
