// A job made in the editor runs in the engine with the output the editor showed.
#include "JobEditorFixture.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

TEST_F(JobEditorTest, AJobMadeInTheEditorRunsToTheFileItShowed)
{
    copySample(QString());
    QDir().mkpath(pathOf(QStringLiteral("Output"))); // a work folder that start-up makes
    OdbcPool::closeAll();
    clsSchedule& s = schedule();
    s.Load(pathOf(QStringLiteral("Quilvex.XML")));
    // What the main window's Add command and the parameter editor leave: a new job and its value.
    s.AddNew();
    const QString id = s.ReportID();
    s.ParmUpdate(id, QStringLiteral("Status"), QStringLiteral("12"), QStringLiteral("Open"), QString());

    frmSchedule& w = frmSchedule::open(id);
    UserInput::typeInto(child(w, "txtReportName"), QStringLiteral("Open orders"));
    UserInput::typeInto(child(w, "txtReportFile"), QStringLiteral("reports\\OrdersByStatus.rpt"));
    pick(w, "cmbDest", QStringLiteral("Disk File"));
    auto* output = child<QLineEdit>(w, "txtOutput");
    UserInput::typeInto(output, QStringLiteral("Output\\open-orders.pdf"));
    pick(w, "cmbFormat", QStringLiteral("CSV File"));
    EXPECT_EQ(output->text(), QStringLiteral("Output\\open-orders.csv"));
    UserInput::clickButton(w, "optRun(0)");
    click(w, "cmdNow");

    EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
    EXPECT_EQ(field(id, clsSchedule::kDest), QStringLiteral("D"));
    EXPECT_EQ(field(id, clsSchedule::kOutputFormat), QStringLiteral("CSV File"));
    const QString written = ProgramFolder::locate(output->text());
    ASSERT_TRUE(QFileInfo(written).isFile()) << written.toStdString() << "\n"
                                             << readFile(QStringLiteral("QuilvexLog.XML")).constData();
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Open")) << text.constData();
    EXPECT_FALSE(text.contains("Returned")) << text.constData();
    EXPECT_FALSE(field(id, clsSchedule::kLastRun).isEmpty());
    EXPECT_TRUE(s.CurrentlyProcessing().isEmpty());
    // The schedule file holds the job as saved and run.
    clsSchedule reread;
    reread.Load(pathOf(QStringLiteral("Quilvex.XML")));
    reread.Find(id);
    ASSERT_TRUE(reread.Found());
    EXPECT_EQ(currentJob(reread).StoredLocation(), output->text());
    EXPECT_EQ(reread.File(), QStringLiteral("reports\\OrdersByStatus.rpt"));
    OdbcPool::closeAll();
}
