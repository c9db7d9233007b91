// Counts what one heartbeat tick costs with a full schedule (2001 jobs) and nothing due, against
// one full save of the same schedule, in instructions: through the machine's counters when they
// can be read, else by running itself under callgrind, else (no valgrind either) in time. The
// tick should cost no more than a hundredth of the save.

#include "BenchSchedule.h"
#include "BenchSupport.h"

#include "engine/Heartbeat.h"
#include "engine/ScheduleCaption.h"
#include "core/Clock.h"
#include "platform/ProgramFolder.h"
#include "HeadlessMainWindow.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QX_HAVE_CALLGRIND 1
#endif

namespace {

constexpr int kTicksPerRound = 100;

// The headless window with the real caption, as the main window sets it on every tick.
class CaptionWindow : public HeadlessMainWindow
{
public:
    void DisplayCaption() override
    {
        const ScheduleCaptionState state = ScheduleCaption::DisplayCaption(qxShared::Schedule(), QString());
        setCaption(state.caption);
    }
    void setCaption(const QString& caption) override { m_caption = caption; }
    QString caption() const { return m_caption; }

private:
    QString m_caption;
};

#ifdef QX_HAVE_CALLGRIND
// Runs this program under callgrind, which dumps its counts after each measured step; the
// instructions of each dump, in order (tick, save, tick, save, ...).
QList<double> callgrindCounts(int rounds, const QString& folder)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        return {};
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(valgrind, {QStringLiteral("--tool=callgrind"),
                           QStringLiteral("--callgrind-out-file=") + folder + QStringLiteral("/cg.out"),
                           QCoreApplication::applicationFilePath(), QStringLiteral("--callgrind-child"),
                           QString::number(rounds)});
    if (!child.waitForFinished(1800000) || child.exitCode() != 0)
        return {};
    QList<double> counts;
    static const QRegularExpression totals(QStringLiteral("^(?:totals|summary): (\\d+)"),
                                           QRegularExpression::MultilineOption);
    for (int dump = 1; dump <= 2 * rounds; ++dump) {
        QFile file(folder + QStringLiteral("/cg.out.") + QString::number(dump));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QRegularExpressionMatch match = totals.match(QString::fromUtf8(file.readAll()));
        if (!match.hasMatch())
            return {};
        counts << match.captured(1).toDouble();
    }
    return counts;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = Bench::rounds(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    for (const char* name : {"Backup", "Web", "Remote", "Mail", "Output", "SMTP"})
        QDir(dir.path()).mkdir(QLatin1String(name));
    FixedClock clock(QxDate::fromParts(2026, 12, 14, 9, 0));
    Clock::setInstance(&clock);

    clsSchedule& schedule = qxShared::Schedule();
    schedule.setXmlDir(dir.path());
    schedule.setBackupDate(QxDate::fromParts(2099, 1, 1));
    Bench::buildFullSchedule(schedule);
    schedule.setBRunning(true);
    CaptionWindow window;
    qxShared::setMainWindow(&window);
    window.ViewTable();
    Heartbeat heartbeat(window);
    heartbeat.Timer_Timer(); // writes the status page once; later ticks find it current
    if (window.caption() != QStringLiteral("QuilvexMANAGER - File and Report Manager (active: 2001)"))
        std::printf("unexpected caption: %s\n", qPrintable(window.caption()));

    const QString saved = dir.filePath(QStringLiteral("Saved.XML"));
    auto tick = [&] {
        for (int i = 0; i < kTicksPerRound; ++i)
            heartbeat.Timer_Timer();
    };
    auto save = [&] { schedule.Save(saved); };

#ifdef QX_HAVE_CALLGRIND
    if (argc == 3 && QByteArray(argv[1]) == "--callgrind-child") {
        for (int round = 0; round < QByteArray(argv[2]).toInt(); ++round) {
            CALLGRIND_ZERO_STATS;
            tick();
            CALLGRIND_DUMP_STATS_AT("ticks");
            CALLGRIND_ZERO_STATS;
            save();
            CALLGRIND_DUMP_STATS_AT("save");
        }
        return 0;
    }
#endif

    Bench::printLoad();
    Bench::InstructionCounter counter;
    Bench::Paired result;
    const char* unit = "instructions";
#ifdef QX_HAVE_CALLGRIND
    const QList<double> counts = counter.available() || Bench::smoke(argc, argv)
                                     ? QList<double>()
                                     : callgrindCounts(rounds, dir.path());
#else
    const QList<double> counts;
#endif
    if (counter.available()) {
        result = Bench::paired(
            rounds, [&] { return counter.count(tick) / kTicksPerRound; },
            [&] { return counter.count(save); });
    } else if (!counts.isEmpty()) {
        std::printf("instructions counted by callgrind\n");
        int at = 0;
        result = Bench::paired(
            rounds, [&] { return counts.at(at++) / kTicksPerRound; }, [&] { return counts.at(at++); });
    } else {
        std::printf("instruction counters unavailable here: timing instead\n");
        unit = "ms";
        result = Bench::paired(
            rounds, [&] { return Bench::millisecondsOf(tick) / kTicksPerRound; },
            [&] { return Bench::millisecondsOf(save); });
    }
    Bench::print("idle tick / full save (2001 jobs)", result, unit, rounds);
    std::printf("goal: ratio at most 0.010\n");
    qxShared::setMainWindow(nullptr);
    Clock::setInstance(nullptr);
    return 0;
}
