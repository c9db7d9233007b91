#include "CommandsFixture.h"

#include "store/clsLog.h"
#include "ui/FrozenColumnTable.h"
#include "ui/main/frmLog.h"

#include <QPointer>
#include <QTest>

// Filter > Current Report lists the job of the main window's selected row, wherever a tick or a
// run left the store's current job; Esc closes the viewer.
TEST_F(CommandsTest, LogCurrentReportListsTheSelectedJobAndEscClosesTheViewer)
{
    QByteArray file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<QuilvexLogDoc>\r\n";
    for (const char* id : {"1", "2", "3", "2"})
        file += QByteArray("<QuilvexLog>\r\n<LogReportID>") + id +
                "</LogReportID>\r\n<LogDate>14-Dec-2026 09:00</LogDate>\r\n<LogText>Job " + id +
                "</LogText>\r\n<LogPages>1</LogPages>\r\n</QuilvexLog>\r\n";
    file += "</QuilvexLogDoc>\r\n";
    writeText(QStringLiteral("QuilvexLog.XML"), file);
    clsLog& log = qxShared::Log();
    log.Clear();
    log.Load(pathOf(QStringLiteral("QuilvexLog.XML")));

    frmMain& w = windowWith({"1", "2", "3"});
    UserInput::clickCell(tableOf(w), int(gridIds().indexOf(QStringLiteral("2"))), 1);
    qxShared::Schedule().Find(QStringLiteral("3")); // a tick moved the store's current job
    choose("mnuViewLog");
    QPointer<frmLog> viewer = SingleWindow<frmLog>::current();
    ASSERT_NE(viewer, nullptr);
    UserInput::trigger(*viewer, "mnuFilterCurrent");
    const QAbstractItemModel* rows = tableOf<FrozenColumnTable>(viewer)->model();
    QStringList listed;
    for (int r = 0; r < rows->rowCount(); ++r)
        listed << rows->index(r, 3).data().toString();
    EXPECT_EQ(listed, (QStringList{"Job 2", "Job 2"}));

    UserInput::clickCell(tableOf<FrozenColumnTable>(viewer), 0, 3);
    ASSERT_TRUE(tableOf<FrozenColumnTable>(viewer)->hasFocus());
    UserInput::pressKey(Qt::Key_Escape);
    EXPECT_TRUE(!viewer || !viewer->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
