// What a full run log costs every job: one run-log record (as each job writes it, through
// RunLogFile::Append: load, add, save and the log status page) added to a log of about 10,000
// records against the same record added to an empty log, in paired runs taken in turn, each log
// kept in its own program folder as the running program keeps it from job to job. Prints min and
// median of both, of what the full log adds (goal: under 10 ms), and the peak memory the full
// log adds to a process that writes one record (goal: under 4 MB), each side in a child process
// of its own started afresh. Then what the running program keeps between jobs: the heap in use
// after a child that read the log as start-up does has written two records (the full log's
// against the empty log's). Beside them, the program's start-up read of the full log: the
// header-only read it makes against a whole load (time, in process), and the peak memory the full
// log adds to a process that has read it either way and written no record yet.
#include "BenchProcess.h"
#include "BenchSupport.h"

#include "core/Clock.h"
#include "platform/ProgramFolder.h"
#include "store/RunLogFile.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <malloc.h>

namespace {

// Below the count at which the full-log rule empties the log, with room for the records the
// rounds add.
constexpr int kFullLog = 9999 - 2 * Bench::kPairedRounds;
constexpr int kSmokeLog = 500;

const QString kLogName = QStringLiteral("QuilvexLog.XML");

// A log file of that many job records, as the program writes them, with the retention rule not
// due (as it is on all but one day a week).
void writeLog(int records)
{
    clsLog& log = qxShared::Log();
    log.Clear();
    log.setVDeleteLog(30);
    log.setSCheckRetain(QStringLiteral("W"));
    log.setDtDeleteLog(qxToday().addDays(7));
    log.setWebLogSetting(QStringLiteral("Today"));
    const QxDate today = qxToday();
    for (int i = 0; i < records; ++i) {
        log.AddNew();
        log.setReportID(QString::number(2 + i % 2000));
        log.setLogDate(today.addDays(-(i % 14)).addMinutes(9 * 60 + i % 60));
        log.setFinishDate(today.addDays(-(i % 14)).addMinutes(9 * 60 + i % 60 + 1));
        log.setNextDate(QStringLiteral("Tomorrow 09:00"));
        log.setLogText(
            QStringLiteral("Sales report %1: Successful output to /srv/output/sales%1.pdf").arg(i));
        log.setPages(1 + i % 9);
    }
    log.Save();
    log.Clear();
}

double appendOne()
{
    return Bench::millisecondsOf([] {
        const QxDate now = qxNow();
        RunLogFile::Append(QStringLiteral("1"), now, now, QStringLiteral("Tomorrow 09:00"),
                           QStringLiteral("Bench report: Successful output to /srv/output/bench.csv"), 3);
    });
}

// A fresh process that, as the program does, loads the run log of the folder at its start and
// adds one record for a job: what the run log costs a job's process in memory.
int appendChild(const QString& folder)
{
    ProgramFolder::setPath(folder);
    qxShared::Log().Load(ProgramFolder::file(kLogName));
    appendOne();
    return 0;
}

// A fresh process that reads the run log as start-up does and writes two job records, then
// prints the bytes of heap it still has in use: what the running program keeps between jobs.
int heldChild(const QString& folder)
{
    ProgramFolder::setPath(folder);
    qxShared::Log().LoadHeader(ProgramFolder::file(kLogName));
    appendOne();
    appendOne();
    std::printf("%zu\n", mallinfo2().uordblks);
    return 0;
}

// A fresh process that reads the run log as start-up does ("header") or whole ("whole").
int startChild(const QString& folder, bool whole)
{
    ProgramFolder::setPath(folder);
    clsLog log;
    if (whole)
        log.Load(ProgramFolder::file(kLogName));
    else
        log.LoadHeader(ProgramFolder::file(kLogName));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--append-child")
        return appendChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--held-child")
        return heldChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--start-child")
        return startChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "whole");
    const bool smoke = Bench::smoke(argc, argv);
    const int rounds = Bench::rounds(argc, argv);
    const int records = smoke ? kSmokeLog : kFullLog;
    QTemporaryDir fullFolder;
    QTemporaryDir emptyFolder;
    QTemporaryDir scratch;
    for (const QTemporaryDir* folder : {&fullFolder, &emptyFolder}) {
        ProgramFolder::setPath(folder->path());
        QDir(folder->path()).mkpath(QStringLiteral("Web"));
        writeLog(folder == &fullFolder ? records : 0);
    }
    // Each side as the running program holds it: its log loaded, one record written already.
    clsLog fullLog;
    clsLog emptyLog;
    auto appendIn = [](const QTemporaryDir& folder, clsLog& held) {
        ProgramFolder::setPath(folder.path());
        std::swap(qxShared::Log(), held);
        const double ms = appendOne();
        std::swap(qxShared::Log(), held);
        return ms;
    };
    appendIn(fullFolder, fullLog);
    appendIn(emptyFolder, emptyLog);
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    // The child works on a copy, so the held sides' files stay as they left them.
    auto childPeak = [&](const QTemporaryDir& folder) {
        const QString child = scratch.filePath(QStringLiteral("child"));
        QDir(child).removeRecursively();
        QDir().mkpath(child + QStringLiteral("/Web"));
        QFile::copy(folder.filePath(kLogName), child + u'/' + kLogName);
        return Bench::spawn({self, "--append-child", QFile::encodeName(child)}, QString(), scratch.path())
            .peakMb;
    };
    auto heldMb = [&](const QTemporaryDir& folder) {
        const QString child = scratch.filePath(QStringLiteral("held"));
        QDir(child).removeRecursively();
        QDir().mkpath(child + QStringLiteral("/Web"));
        QFile::copy(folder.filePath(kLogName), child + u'/' + kLogName);
        const QString output = scratch.filePath(QStringLiteral("held.txt"));
        Bench::spawn({self, "--held-child", QFile::encodeName(child)}, output, scratch.path());
        QFile printed(output);
        return printed.open(QIODevice::ReadOnly) ? printed.readAll().trimmed().toDouble() / (1024.0 * 1024.0)
                                                 : 0.0;
    };
    auto startPeak = [&](const QTemporaryDir& folder, const char* how) {
        return Bench::spawn({self, "--start-child", QFile::encodeName(folder.path()), how}, QString(),
                            scratch.path())
            .peakMb;
    };
    auto readMs = [&](bool whole) {
        ProgramFolder::setPath(fullFolder.path());
        clsLog log;
        return Bench::millisecondsOf([&] {
            if (whole)
                log.Load(ProgramFolder::file(kLogName));
            else
                log.LoadHeader(ProgramFolder::file(kLogName));
        });
    };

    Bench::pinToOneProcessor();
    Bench::printLoad();
    std::vector<double> fullMs, emptyMs, addedMs, fullMb, emptyMb, addedMb;
    std::vector<double> wholeReadMs, headerReadMs, wholeAddedMb, headerAddedMb, heldAddedMb;
    for (int round = 0; round < rounds; ++round) {
        fullMs.push_back(appendIn(fullFolder, fullLog));
        emptyMs.push_back(appendIn(emptyFolder, emptyLog));
        addedMs.push_back(fullMs.back() - emptyMs.back());
        fullMb.push_back(childPeak(fullFolder));
        emptyMb.push_back(childPeak(emptyFolder));
        addedMb.push_back(fullMb.back() - emptyMb.back());
        wholeReadMs.push_back(readMs(true));
        headerReadMs.push_back(readMs(false));
        wholeAddedMb.push_back(startPeak(fullFolder, "whole") - startPeak(emptyFolder, "whole"));
        headerAddedMb.push_back(startPeak(fullFolder, "header") - startPeak(emptyFolder, "header"));
        heldAddedMb.push_back(heldMb(fullFolder) - heldMb(emptyFolder));
    }
    std::printf("One run-log record, %d-record log against an empty log, %d paired runs taken in turn\n",
                records, rounds);
    const auto line = Bench::printLine;
    line("record added to the full log", fullMs, "ms");
    line("record added to an empty log", emptyMs, "ms");
    line("what the full log adds", addedMs, "ms (goal under 10)");
    line("peak memory, full log", fullMb, "MB");
    line("peak memory, empty log", emptyMb, "MB");
    line("memory the full log adds", addedMb, "MB (goal under 4)");
    line("start-up read, whole", wholeReadMs, "ms");
    line("start-up read, header", headerReadMs, "ms");
    line("start-up memory added, whole", wholeAddedMb, "MB");
    line("start-up memory added, header", headerAddedMb, "MB");
    line("heap kept after two records, added", heldAddedMb, "MB");
    ProgramFolder::setPath(fullFolder.path());
    QFile log(ProgramFolder::file(kLogName));
    return log.open(QIODevice::ReadOnly) && log.readAll().contains("<LogReportID>1<") ? 0 : 1;
}
