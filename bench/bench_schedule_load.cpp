// Times loading and saving a full schedule (2001 jobs, 3001 parameter rows) against expat parsing
// the same file fed in 64 KiB pieces as it is read (its fast path), in paired runs taken in turn,
// and prints min and median of the ratios.
#include "BenchSchedule.h"
#include "BenchSupport.h"

#include "core/Clock.h"
#include "platform/ProgramFolder.h"
#include "store/ScheduleJob.h"
#include "store/clsSchedule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#if __has_include(<expat.h>)
#include <expat.h>
// Gates both the reference parser and the whole ratio loop in main; without the expat header the
// benchmark only prints that there is no reference run.
#define QX_HAVE_EXPAT 1
#endif

namespace {

// Each XML_GetBuffer request asks expat for this many bytes, and the file is read into that
// buffer, so the last piece is whatever is left and a shorter one ends the file.
constexpr int kPieceBytes = 64 * 1024;

// The full schedule, its mails with subjects and messages that need escaping.
void buildMailedSchedule(clsSchedule& s)
{
    s.setSSMTPServer(QStringLiteral("mail.example.com"));
    s.setSSMTPMessage(QStringLiteral("Please find the report attached.\r\nRegards"));
    // The lambda gets the store and a number i and sets the mail fields through a ScheduleJob
    // bound to the store's current ReportID; the accented character in the message also puts
    // non-ASCII text into the saved file.
    Bench::buildFullSchedule(s, [](clsSchedule& store, int i) {
        ScheduleJob job(store, store.ReportID());
        job.setNoRecords(QStringLiteral("Send Empty Report"));
        job.setRptSubject(QStringLiteral("Sales <daily> & more"));
        job.setRptMessage(QStringLiteral("Dear all,\r\nhere is the report for d\u00e9partement %1.").arg(i));
    });
}

// Holds one round's two timings so main can report load and save apart and as a sum.
struct Times
{
    double load = 0;
    double save = 0;
};

// A new clsSchedule on each call means every Load starts from an empty store; Save writes to out,
// not file, so the input file stays the same in every round.
Times timeOurs(const QString& file, const QString& out)
{
    Times times;
    clsSchedule s;
    times.load = Bench::millisecondsOf([&] { s.Load(file); });
    times.save = Bench::millisecondsOf([&] { s.Save(out); });
    return times;
}

#ifdef QX_HAVE_EXPAT
void XMLCALL onStart(void* data, const XML_Char*, const XML_Char**)
{
    // The element count reaches this handler through the user-data pointer set in timeExpat, so
    // the parser does a small piece of work for each start tag.
    ++*static_cast<long*>(data);
}
// Empty handlers are still registered so that expat delivers end tags and text as it would to a
// real reader.
void XMLCALL onEnd(void*, const XML_Char*) {}
void XMLCALL onText(void*, const XML_Char*, int) {}

double timeExpat(const QString& file)
{
    long elements = 0;
    // The timed span includes opening the file and creating and freeing the parser, not just the
    // parse.
    return Bench::millisecondsOf([&] {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &elements);
        XML_SetElementHandler(parser, onStart, onEnd);
        XML_SetCharacterDataHandler(parser, onText);
        for (;;) {
            // The file is read straight into parser-owned memory, so no extra copy is made; a null
            // buffer is treated like a failed read.
            void* piece = XML_GetBuffer(parser, kPieceBytes);
            const qint64 got = piece ? in.read(static_cast<char*>(piece), kPieceBytes) : -1;
            // A read of zero bytes is passed as the final piece, so expat checks that the document
            // is complete; a read or parse error prints expat's message and ends the loop, and the
            // time so far is still returned.
            if (got < 0 || XML_ParseBuffer(parser, int(got), got == 0) == XML_STATUS_ERROR) {
                std::printf("expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
                break;
            }
            // The loop stops only after the empty, final piece has been parsed.
            if (got == 0)
                break;
        }
        XML_ParserFree(parser);
    });
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    const QString file = dir.path() + QStringLiteral("/Quilvex.XML");
    const QString out = dir.path() + QStringLiteral("/Again.XML");
    {
        // The builder's store is destroyed at the end of this block, before any timing starts.
        clsSchedule s;
        buildMailedSchedule(s);
        s.Save(file);
    }
    std::printf("schedule file: %lld bytes\n", static_cast<long long>(QFile(file).size()));
    const int rounds = Bench::rounds(argc, argv);
    Bench::pinToOneProcessor();
    Bench::printLoad();
    // Untimed runs of both sides, so the first measured round carries no one-time start costs.
    timeOurs(file, out); // warm up
#ifdef QX_HAVE_EXPAT
    timeExpat(file);
    std::vector<double> load, save, both, expat, loadRatio, bothRatio;
    for (int round = 0; round < rounds; ++round) {
        const Times times = timeOurs(file, out);
        // Expat is timed right after our own load and save in the same round, so each ratio
        // compares runs taken under the same conditions.
        const double reference = timeExpat(file);
        load.push_back(times.load);
        save.push_back(times.save);
        both.push_back(times.load + times.save);
        expat.push_back(reference);
        // A ratio is taken per round, and min and median are then taken over the ratios, not over
        // the separate times.
        loadRatio.push_back(times.load / reference);
        bothRatio.push_back((times.load + times.save) / reference);
    }
    auto line = [](const char* what, const std::vector<double>& values, const char* unit) {
        const Bench::Figures f = Bench::figures(values);
        std::printf("  %-32s min %8.2f  median %8.2f %s\n", what, f.min, f.median, unit);
    };
    std::printf("%d paired runs taken in turn\n", rounds);
    line("clsSchedule Load", load, "ms");
    line("clsSchedule Save", save, "ms");
    line("clsSchedule Load + Save", both, "ms");
    line("expat parse, 64 KiB pieces", expat, "ms");
    line("ratio Load / expat", loadRatio, "");
    line("ratio Load + Save / expat", bothRatio, "(aim 1.5)");
#else
    std::printf("expat not found: no reference run\n");
#endif
    return 0;
}
