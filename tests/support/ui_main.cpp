#include "ui/ManagerApplication.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Window tests run without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object: its guard on window commands is part of what runs.
    ManagerApplication app(argc, argv);
    // Files the tests write are not writable by group or others whatever mask the tests were
    // started with: the program reads no data file that is.
    ::umask(::umask(0) | S_IWGRP | S_IWOTH);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
