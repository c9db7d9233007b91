// The peak memory (maxrss) and the wall time of the program itself running one scheduled job: each
// of the fifteen export formats as a disk job, a mailed job and a multi-run line, on the same rows
// read from a SQLite database, at 100,000 and 1,000,000 rows. Each run is the program
// (quilvexmanager, offscreen) started on a fresh program folder holding one due job, stopped once
// the job's record is in the run log; each job's peak and time are printed as ratios to the CSV
// job's of the same round (taken just before it), with the peak's growth from the smaller result
// to the larger. The time runs from the program's first tick, which starts the job. The
// mailed job and the multi-run line write CSV like the reference, so their ratio is what the
// mail or the line itself costs. The mail goes to QX_SMTP_HOST and QX_SMTP_PORT when set (the
// test SMTP server), else to a sink in this process on a free loopback port.
// Arguments: --smoke (400 rows, a few jobs, no figures worth reading), --rounds N (default 3),
// --rows N (the larger result; the smaller is a tenth of it), --job NAME (only that job beside the
// CSV job; may be given more than once), --texts distinct (four columns of texts that never
// repeat instead of the usual table).
#include "BenchJob.h"
#include "BenchProcess.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kSmokeRows = 400;
constexpr int kRounds = 3;
constexpr double kGoal = 2.0;

struct Format
{
    const char* name;
    const char* file;
};

// Every format a job offers, the CSV reference first.
const Format kFormats[] = {
    {"CSV File", "job.csv"},       {"Crystal Report", "job.rpt"},     {"Excel Worksheet", "job.xls"},
    {"Excel Data", "data.xls"},    {"Acrobat File", "job.pdf"},       {"Rich Text", "job.rtf"},
    {"HTML Document", "job.html"}, {"DHTML Document", "dhtml.html"},  {"XML Document", "job.xml"},
    {"MS Word doc", "job.doc"},    {"Text File", "job.txt"},          {"Paginated Text", "paginated.txt"},
    {"Record Format", "job.rec"},  {"Tab Separated Text", "job.ttx"}, {"Tab Separated Values", "job.tsv"},
};
const char* const kMailed = "Mailed CSV";
const char* const kMultiRun = "Multi-run line, CSV";
// The parameter the multi-run line sets: a field of the report that no condition reads.
const QString kRegionParameter =
    QStringLiteral("  <Parameter name=\"Region\" type=\"12\" multiple=\"No\" prompt=\"Region\">\n"
                   "    <Default>All</Default>\n  </Parameter>\n");
const QString kCsv = QStringLiteral("CSV File");

// An SMTP server that takes every message and keeps none, on its own thread; one session at a
// time, as the program sends one mail at a time.
class SmtpSink
{
public:
    SmtpSink()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 4) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~SmtpSink()
    {
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        if (m_thread.joinable())
            m_thread.join();
    }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;
    int port() const { return m_port; }

private:
    static void reply(int client, const char* text) { (void)!write(client, text, std::strlen(text)); }

    void serve()
    {
        while (!m_stopping) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            session(client);
            close(client);
        }
    }

    void session(int client)
    {
        reply(client, "220 sink ESMTP\r\n");
        QByteArray pending;
        bool inData = false;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = read(client, buffer, sizeof(buffer));
            if (got <= 0)
                return;
            pending.append(buffer, got);
            if (inData) {
                const qsizetype end = pending.indexOf("\r\n.\r\n");
                if (end < 0) {
                    pending.remove(0, std::max<qsizetype>(0, pending.size() - 4)); // keeps a split mark
                    continue;
                }
                pending.remove(0, end + 5);
                inData = false;
                reply(client, "250 OK kept nowhere\r\n");
            }
            qsizetype end;
            while (!inData && (end = pending.indexOf("\r\n")) >= 0) {
                const QByteArray command = pending.left(end).toUpper();
                pending.remove(0, end + 2);
                if (command.startsWith("DATA")) {
                    reply(client, "354 go on\r\n");
                    inData = true;
                } else if (command.startsWith("QUIT")) {
                    reply(client, "221 bye\r\n");
                    return;
                } else {
                    reply(client, "250 OK\r\n");
                }
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

struct Setup
{
    QByteArray program;
    QString scratch;
    QString home;
    QString report;
    QString smtpHost;
    int smtpPort = 0;
};

QString tag(const char* name, const QString& value)
{
    return QStringLiteral("<%1>%2</%1>\r\n").arg(QLatin1String(name), value.toHtmlEscaped());
}

// One job of the program, run until its outcome is in the run log; its peak memory and time, both
// 0 when it did not report success.
Bench::JobRun runOne(const Setup& setup, const QString& job)
{
    const QString output = setup.scratch + QStringLiteral("/out");
    QDir(output).removeRecursively();
    QDir().mkpath(output);
    QString fields;
    QString settings;
    QByteArray finished = "<LogReportID>1<";
    if (job == QLatin1String(kMailed)) {
        fields = tag("ReportDest", QStringLiteral("E")) + tag("ReportFormat", kCsv) +
                 tag("ReportEmail", QStringLiteral("reports@example.com"));
        settings = tag("SMTP-Server", setup.smtpHost) + tag("SMTP-Port", QString::number(setup.smtpPort)) +
                   tag("SMTP-From", QStringLiteral("bench@example.com")) +
                   tag("SMTPDelay", QStringLiteral("0")) + tag("SMTPAuthentication", QStringLiteral("No"));
    } else if (job == QLatin1String(kMultiRun)) {
        // The report's parameter is in no condition: the line's value selects nothing, the line
        // writes every row.
        const QString definition = setup.scratch + QStringLiteral("/lines-mr.txt");
        Bench::writeFile(definition,
                         QStringLiteral("\"{?Region}\",\"All\",\"D\",\"CSV File\",\"%1\",\"\"\r\n")
                             .arg(output + QStringLiteral("/line.csv"))
                             .toUtf8());
        fields = tag("ReportDest", QStringLiteral("M")) + tag("ReportPrompt", definition);
        finished = "MultiRun Completed";
    } else {
        for (const Format& format : kFormats) {
            if (job == QLatin1String(format.name))
                fields = tag("ReportDest", QStringLiteral("D")) +
                         tag("ReportLocation", output + u'/' + QLatin1String(format.file)) +
                         tag("ReportFormat", job);
        }
    }
    if (!Bench::makeJobHome(setup.home, setup.report, fields, settings))
        return {};
    const QString log = setup.home + QStringLiteral("/QuilvexLog.XML");
    const Bench::JobRun run = Bench::runJob(setup.program, setup.home, setup.scratch, [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(finished);
    });
    QFile file(log);
    const QByteArray records = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!run.run.ok || !records.contains("Successful") || records.contains("ERROR")) {
        std::printf("  %s did not succeed; its run log:\n%s\n", qPrintable(job), records.constData());
        return {};
    }
    return run;
}

int argumentAfter(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

struct Figures
{
    std::vector<double> mb;
    std::vector<double> toCsv;
    std::vector<double> ms;
    std::vector<double> msToCsv;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // a line as soon as it is known: the runs take minutes
    const bool smoke = Bench::smoke(argc, argv);
    const int rounds = smoke ? 1 : argumentAfter(argc, argv, "--rounds", kRounds);
    const int larger = smoke ? kSmokeRows : argumentAfter(argc, argv, "--rows", kRows);
    const Bench::Table table = Bench::tableOf(argc, argv);
    const std::vector<int> sizes = smoke ? std::vector<int>{larger} : std::vector<int>{larger / 10, larger};
    QTemporaryDir dir;
    QString program = qEnvironmentVariable("QX_BENCH_PROGRAM");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/quilvexmanager");
    if (!QFileInfo(program).isExecutable()) {
        std::printf("quilvexmanager (%s) missing: nothing to measure\n", qPrintable(program));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Bench::useOwnSettings(dir.path());

    SmtpSink sink;
    Setup setup;
    setup.program = QFile::encodeName(QFileInfo(program).canonicalFilePath());
    setup.scratch = dir.path();
    setup.home = dir.filePath(QStringLiteral("home"));
    setup.smtpHost = qEnvironmentVariable("QX_SMTP_HOST", QStringLiteral("127.0.0.1"));
    setup.smtpPort = qEnvironmentVariableIsSet("QX_SMTP_HOST") ? qEnvironmentVariable("QX_SMTP_PORT").toInt()
                                                               : sink.port();

    QStringList jobs;
    QStringList only;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--job") == 0)
            only << QString::fromLocal8Bit(argv[i + 1]);
    if (!only.isEmpty()) {
        jobs = QStringList{kCsv} + only;
    } else if (smoke) {
        jobs = {kCsv, QStringLiteral("Excel Worksheet"), QLatin1String(kMailed), QLatin1String(kMultiRun)};
    } else {
        for (const Format& format : kFormats)
            jobs << QLatin1String(format.name);
        jobs << QLatin1String(kMailed) << QLatin1String(kMultiRun);
    }

    Bench::pinToOneProcessor();
    Bench::printLoad();
    std::printf("mail to %s:%d%s\n", qPrintable(setup.smtpHost), setup.smtpPort,
                qEnvironmentVariableIsSet("QX_SMTP_HOST") ? "" : " (the sink in this process)");
    bool ok = true;
    // Per size, per job: the peaks and the ratios to the CSV job of the same round.
    std::vector<std::map<QString, Figures>> taken(sizes.size());
    for (size_t s = 0; s < sizes.size(); ++s) {
        const QString db = dir.filePath(QStringLiteral("bench-%1.db").arg(sizes[s]));
        setup.report = dir.filePath(QStringLiteral("bench-%1.rpt").arg(sizes[s]));
        if (!Bench::makeTableDatabase(db, sizes[s], table) ||
            !Bench::writeTableReport(setup.report, db, table, kRegionParameter)) {
            std::printf("sqlite3 missing or failed: nothing to measure\n");
            return 1;
        }
        for (int round = 0; round < rounds; ++round) {
            double csvMb = 0;
            double csvMs = 0;
            for (const QString& job : jobs) {
                const Bench::JobRun run = runOne(setup, job);
                const double mb = run.run.peakMb;
                const double ms = run.tickMs;
                std::printf("  %d rows, round %d: %-22s %8.1f MB %9.0f ms\n", sizes[s], round + 1,
                            qPrintable(job), mb, ms);
                ok = ok && mb > 0;
                if (job == kCsv) {
                    csvMb = mb;
                    csvMs = ms;
                }
                Figures& f = taken[s][job];
                f.mb.push_back(mb);
                f.toCsv.push_back(csvMb > 0 ? mb / csvMb : 0);
                f.ms.push_back(ms);
                f.msToCsv.push_back(csvMs > 0 ? ms / csvMs : 0);
            }
        }
        QFile::remove(db);
    }

    std::printf("Peak memory of one scheduled job of the program, %d round(s), each job beside the CSV "
                "job of its round; ratio min / median, goal %.0fx the CSV job at the larger size\n",
                rounds, kGoal);
    std::printf("  %-22s", "");
    for (const int n : sizes)
        std::printf(" | %-24s", qPrintable(QStringLiteral("%1 rows: peak, x CSV").arg(n)));
    std::printf(" | growth\n  %-22s", "job");
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf(" | %8s %7s %7s", "MB", "min", "median");
    std::printf(" | of the peak\n");
    for (const QString& job : jobs) {
        std::printf("  %-22s", qPrintable(job));
        for (size_t s = 0; s < sizes.size(); ++s) {
            const Figures& f = taken[s][job];
            const Bench::Figures mb = Bench::figures(f.mb);
            const Bench::Figures ratio = Bench::figures(f.toCsv);
            std::printf(" | %8.1f %7.2f %7.2f", mb.median, ratio.min, ratio.median);
        }
        const double small = Bench::figures(taken.front()[job].mb).median;
        const double big = Bench::figures(taken.back()[job].mb).median;
        const double worst = Bench::figures(taken.back()[job].toCsv).median;
        std::printf(" | %6.2f %s\n", small > 0 ? big / small : 0, worst <= kGoal ? "" : "over the goal");
    }
    std::printf("Wall time of the same jobs from the program's first tick, each beside the CSV job of its "
                "round; ratio min / median\n  %-22s",
                "job");
    for (const int n : sizes)
        std::printf(" | %-26s", qPrintable(QStringLiteral("%1 rows: ms, x CSV").arg(n)));
    std::printf("\n");
    for (const QString& job : jobs) {
        std::printf("  %-22s", qPrintable(job));
        for (size_t s = 0; s < sizes.size(); ++s) {
            const Figures& f = taken[s][job];
            const Bench::Figures ms = Bench::figures(f.ms);
            const Bench::Figures ratio = Bench::figures(f.msToCsv);
            std::printf(" | %10.0f %7.2f %7.2f", ms.median, ratio.min, ratio.median);
        }
        std::printf("\n");
    }
    Bench::printLoad();
    return ok ? 0 : 1;
}
