// The main of every test that needs widgets: headless unless a display is asked for, one application object.
#include "platform/Application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs the binary without the test's environment: headless by default.
    Application::preferHeadless();
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
