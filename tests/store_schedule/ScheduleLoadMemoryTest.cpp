#include "store/clsSchedule.h"

#include "PeakMemory.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

// A large schedule loads within a small multiple of its size, whether written one element a line
// (as the program writes it) or whole on one line (as another program may): the file's bytes,
// its text and the jobs' values are not held twice over.
TEST_F(ProgramFolderTest, ALargeScheduleLoadsWithinAFewTimesItsSize)
{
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
            const QByteArray message = QByteArray(kMessageBytes, 'm') + c.accent;
            file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + end + "<Schedule>" + end +
                       "<Report_Schedule>" + end);
            for (int i = 1; i <= kJobs; ++i)
                file.write("<Report>" + end + "<ReportID>" + QByteArray::number(i) + "</ReportID>" + end +
                           "<ReportName>Job " + QByteArray::number(i) + "</ReportName>" + end +
                           "<Report-Message>" + message + "</Report-Message>" + end + "</Report>" + end);
            file.write("</Report_Schedule>" + end + "</Schedule>" + end);
        }
        const qint64 size = QFileInfo(path).size();
        const long long growth = peakMemoryGrowth([&] {
            clsSchedule schedule;
            schedule.Load(path);
        });
        ASSERT_GE(growth, 0) << "the child failed";
        EXPECT_LT(growth, size * 7 / 2) << "peak growth " << growth << " for a file of " << size;
    }
}
