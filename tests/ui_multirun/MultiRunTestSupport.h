#pragma once

#include "TestSupport.h"

#include <QString>

#include <ostream>

class QWidget;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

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
    // Saves a picture of the window under the build folder's artefacts.
    static void screenshot(QWidget& window, const QString& name);
};
