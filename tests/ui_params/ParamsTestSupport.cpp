/*
 * Prepares the parameter-editor tests and gives them helpers over the one shared schedule. SetUp
 * copies four sample reports into the program folder's Reports directory, empties the schedule and
 * resets its date settings. TearDown empties it again before the base teardown. Tests add jobs
 * with addJob, write parameter rows with store and read them back with storedValue. The schedule
 * is shared, so rows left by one test would reach the next if clearSchedule did not run at both
 * ends.
 */
#include "ParamsTestSupport.h"

#include "ScheduledJobs.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include <QDir>

void ParamsTest::SetUp()
{
    ProgramFolderTest::SetUp();
    QDir(folder()).mkpath(QStringLiteral("Reports"));
    for (const char* file : {"Params.rpt", "NoParams.rpt", "MemberA.rpt", "MemberB.rpt"})
        copyData(QStringLiteral("ui_params/") + QString::fromLatin1(file),
                 QStringLiteral("Reports/") + QString::fromLatin1(file));
    clearSchedule();
    clsSchedule& schedule = qxShared::Schedule();
    schedule.setAdjToday(0);
    schedule.setWeekStart(1);
    schedule.setMonthLen(0);
    schedule.setYearStart(QxDate());
    schedule.setPeriod1(QxDate());
    schedule.setCurrentlyProcessing(QString());
}

void ParamsTest::TearDown()
{
    clearSchedule();
    ProgramFolderTest::TearDown();
}

void ParamsTest::clearSchedule()
{
    clsSchedule& schedule = qxShared::Schedule();
    QStringList ids;
    // Ids are collected first and removed in a second pass, so the removals do not shift the rows
    // this loop walks by index.
    for (int row = 0; row < schedule.ParmCount(); ++row) {
        schedule.ParmLocate(row);
        if (!schedule.ParmReportID().isEmpty())
            ids << schedule.ParmReportID();
    }
    for (const QString& id : ids)
        schedule.ParmRemove(id);
    emptySchedule(schedule);
}

QString ParamsTest::addJob(const QString& file, const QString& name)
{
    clsSchedule& schedule = qxShared::Schedule();
    schedule.AddNew();
    schedule.setName(name);
    schedule.setFile(file);
    // AddNew made the new job the schedule's current row, so the id read here is the new job's.
    return schedule.ReportID();
}

QString ParamsTest::storedValue(const QString& reportId, const QString& name) const
{
    clsSchedule& schedule = qxShared::Schedule();
    for (int row = 0; row < schedule.ParmCount(); ++row) {
        schedule.ParmLocate(row);
        if (schedule.ParmReportID() == reportId && schedule.ParmName() == name)
            return schedule.ParmValue();
    }
    // A marker unlike any stored text, so a missing row can be told apart from a row whose value
    // is empty.
    return QStringLiteral("<none>");
}

void ParamsTest::store(const QString& reportId, const QString& name, const QString& value, int type)
{
    // The type is stored as its decimal text; the header defaults it to 12.
    qxShared::Schedule().ParmUpdate(reportId, name, QString::number(type), value, QString());
}
