// Times loading and saving a full schedule (2001 jobs, 3001 parameter rows) against expat parsing
// the same file, and prints the ratio.

#include "core/Clock.h"
#include "platform/ProgramFolder.h"
#include "store/clsSchedule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#if __has_include(<expat.h>)
#include <expat.h>
#define QX_HAVE_EXPAT 1
#endif

namespace {

constexpr int kRounds = 10;

void buildFullSchedule(clsSchedule& s)
{
    s.setSSMTPServer(QStringLiteral("mail.example.com"));
    s.setSSMTPMessage(QStringLiteral("Please find the report attached.\r\nRegards"));
    for (int i = 0; i < clsSchedule::kMaxJobs; ++i) {
        s.AddNew();
        s.setName(QStringLiteral("Monthly sales by region %1").arg(i));
        s.setFile(QStringLiteral("/srv/reports/sales%1.rpt").arg(i));
        s.setSchedule(QStringLiteral("Y"));
        s.setFrequency(QStringLiteral("Day(s)"));
        s.setFreqTimes(QStringLiteral("1"));
        s.setDest(QStringLiteral("E"));
        s.setOutputFormat(QStringLiteral("Acrobat File"));
        s.setEmail(QStringLiteral("sales@example.com;boss@example.com"));
        s.setNextRun(QStringLiteral("15-Dec-2026 09:30"));
        s.setLastRun(QStringLiteral("14-Dec-2026 09:30"));
        s.setNoRecords(QStringLiteral("Send Empty Report"));
        s.setRptSubject(QStringLiteral("Sales <daily> & more"));
        s.setRptMessage(QStringLiteral("Dear all,\r\nhere is the report for d\u00e9partement %1.").arg(i));
        s.setReportDescription(QStringLiteral("Sales of the previous day"));
    }
    for (int i = 0; i < clsSchedule::kMaxParameters; ++i)
        s.ParmUpdate(QString::number(i % clsSchedule::kMaxJobs + 1), QStringLiteral("Parameter%1").arg(i),
                     QStringLiteral("String"), QStringLiteral("North|South"), QString());
}

struct Times
{
    double load = 0;
    double save = 0;
};

Times timeOurs(const QString& file, const QString& out)
{
    Times times;
    for (int round = 0; round < kRounds; ++round) {
        clsSchedule s;
        QElapsedTimer timer;
        timer.start();
        s.Load(file);
        times.load += timer.nsecsElapsed() / 1e6 / kRounds;
        timer.restart();
        s.Save(out);
        times.save += timer.nsecsElapsed() / 1e6 / kRounds;
    }
    return times;
}

#ifdef QX_HAVE_EXPAT
void XMLCALL onStart(void* data, const XML_Char*, const XML_Char**)
{
    ++*static_cast<long*>(data);
}
void XMLCALL onEnd(void*, const XML_Char*) {}
void XMLCALL onText(void*, const XML_Char*, int) {}

double timeExpat(const QString& file)
{
    long elements = 0;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < kRounds; ++round) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &elements);
        XML_SetElementHandler(parser, onStart, onEnd);
        XML_SetCharacterDataHandler(parser, onText);
        if (XML_Parse(parser, bytes.constData(), int(bytes.size()), 1) == XML_STATUS_ERROR)
            std::printf("expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
        XML_ParserFree(parser);
    }
    return timer.nsecsElapsed() / 1e6 / kRounds;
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
        clsSchedule s;
        buildFullSchedule(s);
        s.Save(file);
    }
    std::printf("schedule file: %lld bytes\n", static_cast<long long>(QFile(file).size()));
    timeOurs(file, out); // warm up
    const Times times = timeOurs(file, out);
    const double ours = times.load + times.save;
    std::printf("clsSchedule Load + Save: %.2f ms (load %.2f, save %.2f)\n", ours, times.load, times.save);
#ifdef QX_HAVE_EXPAT
    timeExpat(file);
    const double expat = timeExpat(file);
    std::printf("expat parse:             %.2f ms\n", expat);
    std::printf("ratio: %.2fx (aim 1.5x)\n", ours / expat);
#else
    std::printf("expat not found: no reference run\n");
#endif
    return 0;
}
