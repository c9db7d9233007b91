#pragma once

#include "TestSupport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The databases the engine is tested against: the sample SQLite file through the SQLite ODBC
// driver, and the loopback PostgreSQL server through its ODBC driver.
enum class Backend { SQLite, PostgreSQL };

std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// A copy of the sample reports and database in a temporary folder, with the reports pointed
// at the backend under test.
class EngineTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString reportPath(const QString& name) const;
    // Opens a sample report and points its tables (and its subreports') at the backend.
    std::unique_ptr<Report> open(const QString& name);
    void pointAtBackend(Report& report, const QString& password);
    // A connection of the test's own, for expectations and checks behind the engine's back.
    QString directConnectionString() const;
    int count(const QString& sql) const;
    QString driverName() const;

    ReportApplication m_app;
    QTemporaryDir m_dir;
};

// Runs tests/platform_report_engine/readback.py; the JSON it printed.
QJsonObject readBack(const QStringList& arguments);
// The same for several files in one run (python starts slowly): one object per file.
QJsonArray readBackAll(const QList<QStringList>& files);
