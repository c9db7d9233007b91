#pragma once

#include "TestSupport.h"

#include <QString>
#include <QStringList>

#include <ostream>

class QWidget;

// A program folder with the editor's test reports, an empty schedule and a fixed clock
// (14 December 2026 09:00). Parameter rows of the jobs a test added are removed at the end.
class ParamsTest : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a job for the file and returns its report id.
    QString addJob(const QString& file, const QString& name = QStringLiteral("A job"));
    // The job's stored value of the parameter; "<none>" when it has no such row.
    QString storedValue(const QString& reportId, const QString& name) const;
    void store(const QString& reportId, const QString& name, const QString& value, int type = 12);
    // Forgets every parameter row and job of the shared schedule.
    static void clearSchedule();
};
