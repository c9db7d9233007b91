/*
 * Checks that a status window installed as the RunStatus target takes the caption and message a
 * multi-run sends, shows without being modal and hides on close; the window is uninstalled before
 * the test ends.
 */
#include "engine/RunStatus.h"
#include "ui/main/frmStatus.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(frmStatusTest, ShowsWhatTheMultiRunReports)
{
    frmStatus window;
    EXPECT_EQ(window.objectName(), QStringLiteral("frmStatus"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("QuilvexMANAGER - Run time "));
    ASSERT_NE(window.findChild<QLabel*>(QStringLiteral("lStatus")), nullptr);

    // The status calls below reach this window only once it is installed here.
    RunStatus::install(&window);
    RunStatus& status = RunStatus::current();
    status.showStatus();
    status.LoadCaption(QStringLiteral("MultiRun Processing"));
    status.Message(QStringLiteral("MultiRun Value: North\r\nOut/North.pdf"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("MultiRun Processing"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lStatus"))->text(),
              QStringLiteral("MultiRun Value: North\r\nOut/North.pdf"));
    status.closeStatus();
    EXPECT_FALSE(window.isVisible());
    // The window is a local, so it is uninstalled before it goes out of scope; the status must
    // then accept a message with no window.
    RunStatus::install(nullptr);
    // With nothing installed the status goes nowhere.
    RunStatus::current().Message(QStringLiteral("ignored"));
}
