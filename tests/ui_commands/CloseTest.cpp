// Closing the main window while other windows of the program are open.
#include "CommandsFixture.h"
#include "Controls.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Cancel to the closing question keeps every window open with what was typed into it, and the
// status page reports no shutdown.
TEST_F(CommandsTest, CancelToClosingKeepsEveryWindowWithItsTyping)
{
    frmMain& w = windowWith({"1"});
    w.setGridRow(1);
    choose("mnuModifyReport");
    const QPointer<frmSchedule> editor = frmSchedule::current();
    ASSERT_NE(editor, nullptr);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    auto* title = child<QLineEdit>(*editor, "txtReportName");
    UserInput::typeInto(title, QStringLiteral("Typed title"));

    answer({MessageService::AnswerCancel});
    EXPECT_FALSE(w.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown(),
              QStringList{"Close Schedule|Confirm you want to close QuilvexMANAGER Report Scheduler?"});
    EXPECT_TRUE(w.isVisible());
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Typed title"));
    EXPECT_FALSE(readFile(QStringLiteral("Web/livestat.htm")).contains("shutdown at"));

    // The typing is still there to save.
    UserInput::clickButton(*editor, "cmdSave");
    EXPECT_EQ(qxShared::Schedule().rowField(0, clsSchedule::kName), QStringLiteral("Typed title"));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<ReportName>Typed title</ReportName>"));
}

} // namespace
