// The run log and the pages that show its records are the program's user's alone.
#include "store/RunLogFile.h"
#include "store/SharedStores.h"
#include "store/XMLCode.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

} // namespace

// In a program folder others may read (as a usual umask leaves it), another user reads none of
// the run log, its status pages or a kept copy of a damaged log: each is 0600.
TEST_F(ProgramFolderTest, AnotherUserReadsNoRunLogRecord)
{
    const mode_t umaskWas = ::umask(022);
    ASSERT_TRUE(QDir().mkpath(pathOf(QStringLiteral("Web"))));
    for (const char* shared : {"", "/Web"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder() + QLatin1String(shared)).constData(), 0755), 0);
    clsLog log;
    log.setWebLogSetting(QStringLiteral("Today"));
    log.Save();
    RunLogFile::Append(QStringLiteral("1"), qxNow(), qxNow(), QString(), QStringLiteral("Job: done"), 1);
    qxShared::Schedule().setLastReportMsg(QStringLiteral("done"));
    qxShared::Schedule().SaveWeb(false);
    // A damaged log is kept in Backup/ before anything saves over it.
    writeText(QStringLiteral("QuilvexLog.XML"), readFile(QStringLiteral("QuilvexLog.XML")).chopped(20));
    clsLog damaged;
    damaged.Load(pathOf(QStringLiteral("QuilvexLog.XML")));
    const std::vector<XMLCode::KeptFile> kept = XMLCode::takeKeptFiles();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_FALSE(kept.front().copy.isEmpty());

    QStringList files = {pathOf(QStringLiteral("Web/logstat.htm")),
                         pathOf(QStringLiteral("Web/livestat.htm")), kept.front().copy};
    log.Save();
    files << pathOf(QStringLiteral("QuilvexLog.XML"));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(modeOf(file), 0600u);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QStringLiteral("Backup"))).constData(), 0755), 0);
    EXPECT_TRUE(runAsOtherUser(QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("for f; do if cat \"$f\"; then exit 1; fi; done"),
                                           QStringLiteral("sh")} +
                               files));
    ::umask(umaskWas);
}
