#pragma once

#include "TestSupport.h"

#include "platform/InstanceLock.h"
#include "HeadlessMainWindow.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// A program folder with the shared stores emptied, the settings in a folder of their own and a
// headless main window.
class HardeningTest : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The run-log texts of the program folder's QuilvexLog.XML, in order.
    QStringList runLogTexts() const;
    // A schedule file with the given jobs (id, name, file), one after another.
    static QByteArray scheduleText(const QList<QStringList>& jobs, const QByteArray& extra = QByteArray());
    // Makes the file unreadable to anyone but root.
    void lockAway(const QString& name);
    QStringList backupFiles() const;

    QTemporaryDir m_config;
    ConfigHome m_configHome;
    HeadlessMainWindow m_window;
};
