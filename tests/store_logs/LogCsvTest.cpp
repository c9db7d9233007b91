/*
 * Tests the CSV export of the run log. LogCsv::text builds the whole export as bytes from the
 * log's entries, and LogCsv::write saves those bytes to a file or returns false with a reason.
 * Entries come from addEntry or from a log file loaded from disk. Results are compared byte for
 * byte, header row included.
 */
#include "store/LogCsv.h"

#include "store/clsLog.h"

#include "StoreLogsSupport.h"

#include <QDir>

namespace {

// AddNew makes the new entry current, so the setters that follow fill that entry.
void addEntry(clsLog& log, const QString& id, const QString& next, const QString& text, int32_t pages)
{
    log.AddNew();
    log.setReportID(id);
    log.setLogDate(QxDate::fromParts(2026, 12, 14, 9, 0));
    log.setFinishDate(QxDate::fromParts(2026, 12, 14, 9, 5));
    log.setNextDate(next);
    log.setLogText(text);
    log.setPages(pages);
}

class LogCsvFileTest : public ProgramFolderTest
{
};

} // namespace

// Quotes inside a field are doubled and line breaks stay inside it; entries marked "DEL" are left
// out; the page count stands bare.
TEST(LogCsvTest, ExportLinesInLogOrder)
{
    clsLog log;
    addEntry(log, QStringLiteral("3"), QStringLiteral("15-Dec-2026 09:00"),
             QStringLiteral("He said \"stop\", then\r\nwent on"), 12);
    addEntry(log, QStringLiteral("DEL"), QString(), QStringLiteral("gone"), 1);
    addEntry(log, QStringLiteral("10"), QString(), QStringLiteral("caf\u00e9"), 0);
    // Every field except the page count is quoted, the empty next run shows as two quotes, and the
    // accented text is UTF-8.
    EXPECT_EQ(LogCsv::text(log),
              QByteArray("\"ReportID\",\"Start\",\"Finish\",\"NextRun\",\"Description\",\"Pages\"\r\n"
                         "\"3\",\"14-Dec-2026 09:00\",\"14-Dec-2026 09:05\",\"15-Dec-2026 09:00\","
                         "\"He said \"\"stop\"\", then\r\nwent on\",12\r\n"
                         "\"10\",\"14-Dec-2026 09:00\",\"14-Dec-2026 09:05\",\"\",\"caf\xc3\xa9\",0\r\n"));
}

TEST_F(LogCsvFileTest, WritesTheWholeExportOrSaysWhyNot)
{
    clsLog log;
    addEntry(log, QStringLiteral("1"), QString(), QStringLiteral("ok"), 2);
    writeText(QStringLiteral("QuilvexLog.csv"), "earlier export\r\n");
    QString error;
    // The earlier export is replaced whole, not appended to.
    ASSERT_TRUE(LogCsv::write(log, pathOf(QStringLiteral("QuilvexLog.csv")), &error));
    EXPECT_EQ(readFile(QStringLiteral("QuilvexLog.csv")), LogCsv::text(log));
    // With no argument, fileName gives the export's path in the program folder.
    EXPECT_EQ(LogCsv::fileName(), pathOf(QStringLiteral("QuilvexLog.csv")));

    // A folder where the file should be: false, with the system's reason.
    QDir(folder()).mkdir(QStringLiteral("Taken.csv"));
    // A folder with the file's name blocks the write, so write returns false and fills error.
    EXPECT_FALSE(LogCsv::write(log, pathOf(QStringLiteral("Taken.csv")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A page count stored past the range of a count stops nothing: the log and its export show it
// as stored, and counts in range as before.
TEST_F(LogCsvFileTest, PageCountsPastTheirRangeAreShownAsStored)
{
    struct Case
    {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"12", "12"},
        {"", "0"},
        {"2147483647", "2147483647"},
        {"2147483648", "2147483648"},
        {"-2147483649", "-2147483649"},
        {"99999999999999", "99999999999999"},
        {"1e300", "1e+300"},
    };
    // The log file is built by hand so that LogPages can hold text the setters could not store:
    // empty, past the 32-bit range, or in exponent form.
    QByteArray file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<QuilvexLogDoc>\r\n";
    for (const Case& c : cases)
        file += QByteArray(
                    "<QuilvexLog>\r\n<LogReportID>1</LogReportID>\r\n<LogDate>14-Dec-2026 09:00</LogDate>\r\n"
                    "<LogText>run</LogText>\r\n<LogPages>") +
                c.stored + "</LogPages>\r\n</QuilvexLog>\r\n";
    file += "</QuilvexLogDoc>\r\n";
    writeText(QStringLiteral("QuilvexLog.XML"), file);

    clsLog log;
    log.Load(pathOf(QStringLiteral("QuilvexLog.XML")));
    // Every entry loads, whatever its page count holds.
    ASSERT_EQ(log.Count(), int16_t(std::size(cases)));
    QByteArray expected = "\"ReportID\",\"Start\",\"Finish\",\"NextRun\",\"Description\",\"Pages\"\r\n";
    for (int16_t i = 0; i < log.Count(); ++i) {
        SCOPED_TRACE(cases[i].stored);
        log.Locate(i);
        // PagesText shows the stored number, except that an empty count shows as 0 and 1e300 shows
        // as 1e+300.
        EXPECT_EQ(log.PagesText(), QLatin1String(cases[i].shown));
        // Finish and NextRun were never stored, so their fields are empty.
        expected += QByteArray("\"1\",\"14-Dec-2026 09:00\",\"\",\"\",\"run\",") + cases[i].shown + "\r\n";
    }
    QString error;
    ASSERT_TRUE(LogCsv::write(log, pathOf(QStringLiteral("QuilvexLog.csv")), &error)) << error.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("QuilvexLog.csv")), expected);
}
