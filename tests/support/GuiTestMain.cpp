// The main of every test that needs widgets: headless unless a display is asked for, one application object.
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QtMessageHandler standardHandler = nullptr;

// The headless platform says, for every window, what it cannot do (raise, grab the keyboard): noise in a test log.
void quietHeadlessPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        standardHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // Test discovery runs the binary without the test's environment: headless by default.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    standardHandler = qInstallMessageHandler(quietHeadlessPlatform);
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
