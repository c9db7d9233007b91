/*
 * Sets up the shared state every driver test starts from: SetUp copies the sales report and
 * database into the test's program folder and leaves one fresh schedule row current for job
 * kReportId. TearDown undoes this before the base class cleans up.
 */
#include "DriversFixture.h"

#include "ScheduledJobs.h"
#include "engine/RunContext.h"

void PrintTo(const QxDate& date, std::ostream* os)
{
    *os << date.toQDateTime().toString(Qt::ISODate).toStdString();
}

void DriversFixture::SetUp()
{
    ProgramFolderTest::SetUp();
    // With an English (US) default locale, formatted dates and numbers do not depend on the
    // machine; TearDown restores the system locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    copyData(QStringLiteral("engine_drivers/Sales.rpt"));
    copyData(QStringLiteral("engine_drivers/sales.db"));
    clsSchedule& s = schedule();
    emptySchedule(s);
    s.AddNew();
    s.setRowField(s.Position(), clsSchedule::kReportID, QString::fromLatin1(kReportId));
    s.setFile(reportPath());
    s.setAdjToday(0);
    s.setErrorReportMsg(QString());
    basQuilvex7::CollectionName.clear();
}

void DriversFixture::TearDown()
{
    // The job's parameter rows are removed before the schedule is emptied.
    schedule().ParmRemove(QString::fromLatin1(kReportId));
    emptySchedule(schedule());
    basQuilvex7::CollectionName.clear();
    QLocale::setDefault(QLocale::system());
    ProgramFolderTest::TearDown();
}

void DriversFixture::addParameter(const QString& name, const QString& value)
{
    schedule().ParmUpdate(QString::fromLatin1(kReportId), name, QStringLiteral("12"), value, QString());
}
