#pragma once

#include "TestSupport.h"

#include <QString>

#include <ostream>

class QWidget;

// A program folder with the editor's test reports in "Reports", an empty schedule and a fixed
// clock.
class MultiRunTest : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a job for the report with that definition file and returns its report id.
    QString addJob(const QString& file, const QString& definition = QString(),
                   const QString& name = QStringLiteral("A job"));
};
