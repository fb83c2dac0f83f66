// The main of the Connect window's tests: one application object, headless unless a display is asked for.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("almanook_connect"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
