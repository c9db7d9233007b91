/*
 * Checks that clsSchedule::Load keeps its peak memory growth under three and a half times the size
 * of the schedule file it reads. Each case writes a file into the test's program folder and takes
 * its size from disk. It then loads the file inside peakMemoryGrowth, which runs the work in a
 * forked child and returns that child's peak resident growth. The first test spreads the bytes
 * over many jobs; the second puts nearly all of them into one value and also requires, inside the
 * child, that the value load at least an eighth of its written length.
 */
#include "store/clsSchedule.h"

#include "ScheduledJobs.h"
#include "PeakMemory.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

// A large schedule loads within a small multiple of its size, whether written one element a line
// (as the program writes it) or whole on one line (as another program may): the file's bytes,
// its text and the jobs' values are not held twice over.
TEST_F(ProgramFolderTest, ALargeScheduleLoadsWithinAFewTimesItsSize)
{
    // 2000 messages of 51 × 1024 = 52,224 bytes make 104,448,000 bytes, nearly all of the file.
    constexpr int kJobs = 2000;
    constexpr int kMessageBytes = 51 * 1024;
    const struct
    {
        const char* name;
        const char* lineEnd;
        const char* accent; // ends each message
    } cases[] = {{"one element a line", "\r\n", ""},
                 {"the whole file on one line", "", ""},
                 {"one element a line, in Windows-1252", "\r\n", "\xE9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QStringLiteral("Quilvex.XML"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const QByteArray end(c.lineEnd);
            // Every message is the same run of 'm' bytes plus the case's one accent byte, if it
            // has one, so the cases differ only in line ends and that byte.
            const QByteArray message = QByteArray(kMessageBytes, 'm') + c.accent;
            // With an empty lineEnd, the declaration, the tags and all 2000 jobs form a single
            // line of over 100 MB.
            file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + end + "<Schedule>" + end +
                       "<Report_Schedule>" + end);
            for (int i = 1; i <= kJobs; ++i)
                file.write("<Report>" + end + "<ReportID>" + QByteArray::number(i) + "</ReportID>" + end +
                           "<ReportName>Job " + QByteArray::number(i) + "</ReportName>" + end +
                           "<Report-Message>" + message + "</Report-Message>" + end + "</Report>" + end);
            file.write("</Report_Schedule>" + end + "</Schedule>" + end);
        }
        // The size is read after the inner block has closed the file, so every written byte, line
        // ends included, is counted.
        const qint64 size = QFileInfo(path).size();
        const long long growth = peakMemoryGrowth([&] {
            clsSchedule schedule;
            schedule.Load(path);
        });
        ASSERT_GE(growth, 0) << "the child failed";
        EXPECT_LT(growth, size * 7 / 2) << "peak growth " << growth << " for a file of " << size;
    }
}

// One value as large as the whole file loads within the same multiple: its line is never held
// decoded beside the value taken from it, in any form the value comes in.
TEST_F(ProgramFolderTest, OneValueAsLargeAsTheFileLoadsWithinAFewTimesItsSize)
{
    constexpr int kValueBytes = 100 * 1024 * 1024;
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Schedule>\r\n";
    const QByteArray job = "<Report_Schedule>\r\n<Report>\r\n<ReportID>1</ReportID>\r\n";
    const QByteArray jobEnd = "</Report>\r\n</Report_Schedule>\r\n";
    // This case puts the value in a parameter outside any job, so the check in the child reads it
    // through ParmValue.
    const QByteArray parameter =
        "<Report_Parameters>\r\n<Parameter>\r\n<ParameterReportID>1</ParameterReportID>\r\n"
        "<ParameterName>{?Region}</ParameterName>\r\n<ParameterValue>";
    const QByteArray parameterEnd = "</ParameterValue>\r\n</Parameter>\r\n</Report_Parameters>\r\n";
    // Integer division keeps each value at or under 100 MiB: the 80-byte piece of 78 'm' and CRLF
    // repeats 104,857,600 / 80 = 1,310,720 times, exactly filling it.
    auto repeated = [](const QByteArray& piece) { return piece.repeated(kValueBytes / piece.size()); };
    const struct
    {
        const char* name;
        QByteArray before;
        QByteArray value;
        QByteArray after;
    } cases[] = {
        {"a message as the program writes it", job + "<Report-Message>", repeated("m"),
         "\r\n</Report-Message>\r\n" + jobEnd},
        {"a message on one line", job + "<Report-Message>", repeated("m"), "</Report-Message>\r\n" + jobEnd},
        {"a message of escaped line breaks and accents", job + "<Report-Message>",
         repeated("caf&#0233; &amp; more&#0013;&#0010;"), "\r\n</Report-Message>\r\n" + jobEnd},
        {"a message over many lines, as another program writes it", job + "<Report-Message>",
         repeated(QByteArray(78, 'm') + "\r\n"), "</Report-Message>\r\n" + jobEnd},
        {"a parameter's value", parameter, repeated("v"), parameterEnd},
        {"a message in Windows-1252", job + "<Report-Message>", repeated("caf\xE9 "),
         "\r\n</Report-Message>\r\n" + jobEnd},
        {"one long line inside a setting of many lines",
         "<Current_Version>\r\n<SMTP-StdMessage>Dear all,\r\n", repeated("m"),
         "\r\nRegards</SMTP-StdMessage>\r\n</Current_Version>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QStringLiteral("Quilvex.XML"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_GT(file.write(head + c.before), 0);
            // The value's write must report its whole length, so a short write cannot shrink both
            // the file and the bound with it.
            ASSERT_EQ(file.write(c.value), c.value.size());
            ASSERT_GT(file.write(c.after + "</Schedule>\r\n"), 0);
        }
        const qint64 size = QFileInfo(path).size();
        const long long growth = peakMemoryGrowth([&] {
            clsSchedule schedule;
            schedule.Load(path);
            // The value came whole.
            qsizetype longest = 0;
            // The branch follows the part the case filled: a parameter if one loaded, else the
            // first job's message, else the standard SMTP message of the Current_Version case.
            if (schedule.ParmCount() > 0) {
                schedule.ParmLocate(0);
                longest = schedule.ParmValue().size();
            } else if (schedule.Count() > 0) {
                schedule.setPosition(0);
                longest = currentJob(schedule).RptMessage().size();
            } else {
                longest = schedule.sSMTPMessage().size();
            }
            // An eighth leaves room for values that load shorter than written, such as the 35-byte
            // escaped piece. Throwing makes the child fail, so the growth is -1 and the ASSERT_GE
            // below fails.
            if (longest < kValueBytes / 8)
                throw std::runtime_error("the value did not load");
        });
        ASSERT_GE(growth, 0) << "the child failed";
        EXPECT_LE(growth, size * 7 / 2) << "peak growth " << growth << " for a file of " << size;
    }
}
