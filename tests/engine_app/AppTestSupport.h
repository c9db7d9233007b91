#pragma once

#include "TestSupport.h"
#include "HeadlessMainWindow.h"

#include <QString>
#include <QStringList>

// A program folder with its work folders, an empty schedule store set to it, and a headless
// main window registered as the window.
class AppFolderTest : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Appends a daily job due at the given date text; returns its report id.
    QString addJob(const QString& name, const QString& nextRun,
                   const QString& file = QStringLiteral("/bin/true"));
    QString nextRunOf(const QString& reportId);
    QString runLogText() const { return QString::fromUtf8(readFile(QStringLiteral("QuilvexLog.XML"))); }
    int runLogCount(const QString& text) const { return runLogText().count(text); }

    HeadlessMainWindow m_window;
};
