#include <QGuiApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Core tests need no display, but paged output (PDF, printing) needs the font system of a
    // GUI application object; the offscreen platform gives it without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Files the tests write are not writable by group or others whatever mask the tests were
    // started with: the program reads no data file that is.
    ::umask(::umask(0) | S_IWGRP | S_IWOTH);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
