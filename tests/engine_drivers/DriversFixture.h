#pragma once

#include "engine/RunContext.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include "TestSupport.h"

#include <QLocale>

void PrintTo(const QxDate& date, std::ostream* os);

// A program folder holding the sales report and its SQLite database, and one job of the shared
// schedule (report id "7") made current. Parameter rows of that job are removed again at the end.
class DriversFixture : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString reportPath() const { return pathOf(QStringLiteral("Sales.rpt")); }
    clsSchedule& schedule() { return qxShared::Schedule(); }
    void addParameter(const QString& name, const QString& value);

    static constexpr const char* kReportId = "7";
};
