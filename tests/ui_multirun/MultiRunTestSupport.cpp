/*
 * Prepares each multi-run test with a program folder holding two sample reports under Reports, a
 * Runs folder, an emptied shared schedule and an empty-string answer to every common dialog.
 * TearDown undoes the schedule and answer before the base folder goes away, and addJob appends
 * jobs to that shared schedule.
 */
#include "MultiRunTestSupport.h"

#include "ScheduledJobs.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"

#include <QDir>

void MultiRunTest::SetUp()
{
    ProgramFolderTest::SetUp();
    QDir(folder()).mkpath(QStringLiteral("Reports"));
    QDir(folder()).mkpath(QStringLiteral("Runs"));
    for (const char* file : {"OneParam.rpt", "TwoParams.rpt"})
        copyData(QStringLiteral("ui_multirun/") + QString::fromLatin1(file),
                 QStringLiteral("Reports/") + QString::fromLatin1(file));
    emptySchedule(qxShared::Schedule());
    CommonDialog::setAnswer([](const CommonDialog::Request&) { return QString(); });
}

void MultiRunTest::TearDown()
{
    CommonDialog::setAnswer(nullptr);
    // Emptied before the base TearDown, so no job added here stays in the shared schedule after
    // this test.
    emptySchedule(qxShared::Schedule());
    ProgramFolderTest::TearDown();
}

QString MultiRunTest::addJob(const QString& file, const QString& definition, const QString& name)
{
    clsSchedule& schedule = qxShared::Schedule();
    schedule.AddNew();
    schedule.setName(name);
    schedule.setFile(file);
    // Set after AddNew, so the definition lands on the row just added, together with its name and
    // file.
    currentJob(schedule).setPrompt(definition);
    return schedule.ReportID();
}
