#include "ui/ManagerApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Window tests run without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object: its guard on window commands is part of what runs.
    ManagerApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
