#pragma once

#include "engine/JobDispatch.h"
#include "engine/Printing.h"
#include "engine/ReportJob.h"
#include "engine/RunStatus.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"

#include "ScheduledJobs.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ostream>

// The program folder with the sample's reports and data, an empty schedule and the run log read
// back as records: what the scheduled-job tests of this folder share.

struct Record
{
    QString reportId;
    QString text;
    int pages;
};

// A status that remembers what a multi-run showed.
class RecordingStatus : public RunStatus
{
public:
    void Message(const QString& text) override { messages.append(text); }
    void LoadCaption(const QString& caption) override { this->caption = caption; }
    void showStatus() override { ++shown; }
    void closeStatus() override { ++closed; }
    QStringList messages;
    QString caption;
    int shown = 0;
    int closed = 0;
};

class JobsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_configHome.set(folder() + QStringLiteral("/config"));
        copySample(QStringLiteral("Reports"));
        copySample(QStringLiteral("Data"));
        for (const char* name : {"Output", "SMTP", "Multirun", "Web", "Out"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        clsSchedule& s = qxShared::Schedule();
        emptySchedule(s);
        s.setSSMTPServer(QString());
        s.setSSMTPFrom(QString());
        s.setSMTPDelay(0);
        s.setCurrentlyProcessing(QString());
        s.setCurrentlyProcessingName(QString());
        // Runs log on through the program folder's connection store and table map.
        OdbcPool::closeAll();
        clsConnect& store = qxShared::Connect();
        store.Clear();
        store.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        store.setEncodeOption(QStringLiteral("Yes"));
        store.setUserOption(QStringLiteral("No"));
        qxShared::Map().Clear();
        m_timing = Printing::timing();
        Printing::timing().settleMs = 100;
        Printers::refresh();
        JobSteps::resetHooks();
        RunStatus::install(&m_status);
    }

    void TearDown() override
    {
        RunStatus::install(nullptr);
        JobSteps::resetHooks();
        Printing::timing() = m_timing;
        qxShared::Connect().Clear();
        qxShared::Map().Clear();
        OdbcPool::closeAll();
        m_configHome.restore();
        ProgramFolderTest::TearDown();
    }

    // Adds a job and returns its report id.
    QString addJob(const QString& name, const QString& file, const QString& dest, const QString& format = {},
                   const QString& location = {})
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        s.setName(name);
        s.setFile(file);
        currentJob(s).setDest(dest);
        currentJob(s).setOutputFormat(format);
        currentJob(s).setLocation(location);
        s.setNextRun(QStringLiteral("15-Dec-2026 09:00"));
        return s.ReportID();
    }

    QString report(const QString& name = QStringLiteral("OrdersByRegion")) const
    {
        return pathOf(QStringLiteral("Reports/") + name + QStringLiteral(".rpt"));
    }

    QList<Record> records() const
    {
        clsLog& log = qxShared::Log();
        log.Clear();
        log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        QList<Record> result;
        for (int16_t i = 0; i < log.Count(); ++i) {
            log.Locate(i);
            result.append({log.ReportID(), log.LogText(), log.Pages()});
        }
        return result;
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Record& r : records())
            result.append(r.text);
        return result;
    }

    QString savedSchedule() const { return QString::fromUtf8(readFile(QStringLiteral("Quilvex.XML"))); }

    void addMapRow(const QString& reportId, const QString& from, const QString& to)
    {
        clsMap& map = qxShared::Map();
        map.AddNew();
        map.setReportID(reportId);
        map.setOriginalTable(from);
        map.setNewTable(to);
    }

    RecordingStatus m_status;
    Printing::Timing m_timing;
    ConfigHome m_configHome;
};

inline QByteArray head(const QString& path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}
