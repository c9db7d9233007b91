// A definition written by the multi-run editor runs in the engine: the sample's regions report,
// two regions to disk files and one by mail to the test SMTP server.
#include "ScheduledJobs.h"
#include "MultiRunTestSupport.h"
#include "UserInput.h"
#include "ServerSpools.h"

#include "engine/JobDispatch.h"
#include "engine/MultiRun.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "ui/editors/frmMulti.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTableWidget>
#include <QUuid>

namespace {

using namespace MultiRunRules;

// The region column of each data line of a CSV export.
QStringList regionsIn(const QByteArray& csv)
{
    // Splits on runs of CR and LF and drops empty parts, so CRLF endings and blank lines give no
    // empty entries.
    QStringList lines =
        QString::fromUtf8(csv).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    QStringList regions;
    // An empty or missing file gives no lines and so an empty list.
    if (lines.isEmpty())
        return regions;
    lines.removeFirst(); // the heading line
    static const QRegularExpression region(QStringLiteral("North|South|East|West"));
    for (const QString& line : lines)
        regions << region.match(line).captured(0);
    return regions;
}

class EditorDefinitionRunTest : public MultiRunTest
{
protected:
    void SetUp() override
    {
        MultiRunTest::SetUp();
        if (testEnv("QX_SMTP_HOST").isEmpty())
            GTEST_SKIP() << "needs the SMTP test server (scripts/services.sh)";
        // The report and its data come from the sample, and the job's output, mail and multi-run
        // files go into these folders.
        for (const char* sub : {"Reports", "Data"})
            copySample(QLatin1String(sub));
        for (const char* name : {"Output", "SMTP", "Multirun", "Web"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        clsSchedule& s = qxShared::Schedule();
        s.setSSMTPServer(testEnv("QX_SMTP_HOST"));
        s.setSMTPPort(testEnv("QX_SMTP_PORT").toInt());
        s.setSSMTPFrom(QStringLiteral("scheduler@qxmail.test"));
        s.setSMTPDelay(0);
        s.setSMTPAuthentication(QStringLiteral("No"));
        s.setCurrentlyProcessing(QString());
        // Closes pooled ODBC connections and clears the connection and map stores. Connect.XML is
        // then read from this test's folder.
        OdbcPool::closeAll();
        qxShared::Connect().Clear();
        qxShared::Connect().setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        qxShared::Map().Clear();
    }
    void TearDown() override
    {
        OdbcPool::closeAll();
        qxShared::Connect().Clear();
        // Clears the server and sender, so later tests in the process do not inherit this
        // fixture's server.
        qxShared::Schedule().setSSMTPServer(QString());
        qxShared::Schedule().setSSMTPFrom(QString());
        MultiRunTest::TearDown();
    }
};

TEST_F(EditorDefinitionRunTest, TheWrittenDefinitionRunsEveryLine)
{
    // The Id128 form is hex digits only. Twelve of them go into the mail address and subject, so
    // the spooled mail can be found by the token.
    const QByteArray token = QUuid::createUuid().toString(QUuid::Id128).left(12).toUtf8();
    const QString id =
        addJob(QStringLiteral("Reports/OrdersByRegion.rpt"), QString(), QStringLiteral("Regions"));
    currentJob(qxShared::Schedule()).setDest(QStringLiteral("M"));
    {
        frmMulti w;
        w.LoadForm(id);
        w.show();
        w.activateWindow();
        // The combo boxes and grid are filled by key presses, which need the window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        UserInput::pickByKeys(w.findChild<QComboBox*>(QStringLiteral("cmbParameter")),
                              QStringLiteral("{?Region}"));
        // A row of one entry is a comment line; the other rows give value, output kind, format,
        // destination and extra text.
        const QList<GridRow> rows = {
            {"North", "Disk File", "CSV File", pathOf(QStringLiteral("Output/north.csv")), ""},
            {"Disk files and one mail"},
            {"East", "Disk File", "CSV File", pathOf(QStringLiteral("Output/east.csv")), ""},
            {"South", "EMail", "CSV File", QString::fromLatin1(token) + QStringLiteral("@qxmail.test"),
             QStringLiteral("Regions ") + QString::fromLatin1(token)},
        };
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("fgMulti"));
        for (const GridRow& row : rows) {
            if (row.size() == 1) {
                UserInput::trigger(w, "mnuNewComment");
            } else {
                // A new row takes the kind and format chosen above the grid.
                UserInput::pickByKeys(w.findChild<QComboBox*>(QStringLiteral("cmbOutput")), row[kOutput]);
                UserInput::pickByKeys(w.findChild<QComboBox*>(QStringLiteral("cmbFormat")), row[kFormat]);
                UserInput::trigger(w, "mnuNewValue");
            }
            // Both menu items add the new row at the end of the grid.
            const int last = grid->rowCount() - 1;
            for (const int c : {kValue, kDestination, kExtra}) {
                // Only non-empty cells are typed, so a comment row gets only its text.
                if (c < row.size() && !row[c].isEmpty()) {
                    UserInput::clickCell(grid, last, c);
                    UserInput::typeText(row[c]);
                }
            }
            // Clicking another cell ends the edit in progress, so the last typed text reaches the
            // row.
            UserInput::clickCell(grid, last, kValue); // stores the last cell typed
        }
        ASSERT_EQ(w.rows().size(), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            EXPECT_EQ(w.rows()[r].mid(0, rows[r].size()), rows[r]) << r;
        UserInput::trigger(w, "mnuSave");
        ASSERT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.first().text.toStdString();
    }
    // The saved definition is written next to the report. Its first line starts with the quoted
    // parameter, the first value and its output code.
    EXPECT_TRUE(readFile(QStringLiteral("Reports/OrdersByRegion-mr.txt"))
                    .startsWith("\"{?Region}\",\"North\",\"D\""));

    // Runs the job in this thread; the files and mail are checked once it returns.
    basQuilvex7::RunScheduleItem(id);

    const QStringList north = regionsIn(readFile(QStringLiteral("Output/north.csv")));
    const QStringList east = regionsIn(readFile(QStringLiteral("Output/east.csv")));
    ASSERT_FALSE(north.isEmpty()) << readFile(QStringLiteral("QuilvexLog.XML")).constData();
    ASSERT_FALSE(east.isEmpty());
    // Every data line of each file belongs to its own region, so the parameter value filtered the
    // report.
    EXPECT_EQ(north.count(QStringLiteral("North")), north.size());
    EXPECT_EQ(east.count(QStringLiteral("East")), east.size());
    // Waits for the mail to reach the server's spool, finds it by the token and expects one, the
    // South line.
    const QStringList mails = waitForSpooledMails(token);
    ASSERT_EQ(mails.size(), 1);
    QFile mail(mails.first());
    ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
    const QByteArray message = mail.readAll();
    EXPECT_TRUE(message.contains("Subject: Regions " + token));
    EXPECT_TRUE(message.contains(".csv"));

    clsLog& log = qxShared::Log();
    log.Clear();
    log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    QStringList texts;
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        texts << log.LogText();
    }
    // The count of 3 is the three value lines; the comment line is not counted.
    EXPECT_TRUE(texts.contains(QStringLiteral("Regions: ") + MultiRun::summaryText(3, 0)))
        << texts.join(u'\n').toStdString();
}

} // namespace
