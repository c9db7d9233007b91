/*
 * Runs scheduled report jobs to disk with basQuilvex7::RunScheduleItem and checks each run from
 * three sides: the log records read back through records() or texts(), the file the job wrote or
 * left alone, and the schedule's state afterwards. Each case first removes QuilvexLog.XML from the
 * program folder, so the records read afterwards come from that run alone. Jobs are added with
 * addJob. The schedule's current job is then chosen with Find before its LastRun or
 * CurrentlyProcessing is read. Every test is driven by a table, and each case runs under
 * SCOPED_TRACE so a failure names its case.
 */
#include "ScheduledJobs.h"
#include "JobsFixture.h"

// Each of the fifteen formats exported to disk by a scheduled report job: one success record,
// a file that starts the way its readers expect, LastRun set and the schedule saved.
TEST_F(JobsTest, ExportsEveryFormatToDisk)
{
    struct Case
    {
        const char* format;
        const char* file;
        // The bytes the file must start with. An empty value matches any file, because every byte
        // array starts with an empty one, so for the text formats only a non-empty file is
        // checked.
        QByteArray magic;
    };
    const Case cases[] = {
        {"Crystal Report", "a.rpt", "<?xml"},
        {"Excel Worksheet", "a.xls", QByteArray::fromHex("d0cf11e0")},
        {"Excel Data", "b.xls", QByteArray::fromHex("d0cf11e0")},
        {"Acrobat File", "a.pdf", "%PDF"},
        {"Rich Text", "a.rtf", "{\\rtf"},
        {"HTML Document", "a.html", "<"},
        {"DHTML Document", "b.html", "<"},
        {"XML Document", "a.xml", "<?xml"},
        {"CSV File", "a.csv", ""},
        {"MS Word doc", "a.doc", "{\\rtf"},
        {"Text File", "a.txt", ""},
        {"Paginated Text", "b.txt", ""},
        {"Record Format", "a.rec", ""},
        {"Tab Separated Text", "a.ttx", ""},
        {"Tab Separated Values", "a.tsv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Without this, records from the previous format would still be in the log and log.size()
        // would exceed 1.
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QStringLiteral("Out/") + QLatin1String(c.file));
        const QString id =
            addJob(QStringLiteral("Orders"), report(), QStringLiteral("D"), QLatin1String(c.format), out);
        // The run ends before the call returns, which is why JobRunActive is expected to be false
        // straight after it.
        basQuilvex7::RunScheduleItem(id);

        const QList<Record> log = records();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].reportId, id);
        EXPECT_EQ(log[0].text, QStringLiteral("Orders: Successful output to ") + out);
        EXPECT_GT(log[0].pages, 0);
        EXPECT_GT(QFileInfo(out).size(), 0)
            << qPrintable(QDir(pathOf(QStringLiteral("Out"))).entryList().join(u' '));
        // Only the first eight bytes are compared. On a failure they are printed in hex.
        EXPECT_TRUE(head(out, 8).startsWith(c.magic)) << head(out, 8).toHex().constData();
        // LastRun and CurrentlyProcessing are read after Find(id), so they describe this job and
        // not whichever job was found last.
        qxShared::Schedule().Find(id);
        EXPECT_EQ(qxShared::Schedule().LastRun(), QStringLiteral("14-Dec-2026 09:00"));
        EXPECT_TRUE(qxShared::Schedule().CurrentlyProcessing().isEmpty());
        EXPECT_FALSE(basQuilvex7::JobRunActive());
        // The stamp must appear as element text in the saved schedule. That shows it was written
        // out and not just held in memory.
        EXPECT_TRUE(savedSchedule().contains(QStringLiteral(">14-Dec-2026 09:00<")))
            << qPrintable(savedSchedule());
    }
}

// A job whose output file is left empty writes Output/<report> under its format's extension, and
// its record names that file as every record does: by its name in the program folder.
TEST_F(JobsTest, AnEmptyOutputFileTakesTheFormatsExtension)
{
    qxShared::Schedule().setXmlDir(folder());
    const struct
    {
        const char* format;
        const char* file;
    } cases[] = {
        {"CSV File", "Output/OrdersByRegion.csv"},       // written while the rows are read
        {"Acrobat File", "Output/OrdersByRegion.pdf"},   // written after the read
        {"Crystal Report", "Output/OrdersByRegion.rpt"}, // the report format's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        // No location is passed here, so the job's output file is left empty.
        const QString id =
            addJob(QStringLiteral("Orders"), report(), QStringLiteral("D"), QLatin1String(c.format));
        basQuilvex7::RunScheduleItem(id);
        // The record names the file by a path relative to the program folder. The size check below
        // uses pathOf to find the same file.
        EXPECT_EQ(texts(),
                  QStringList{QStringLiteral("Orders: Successful output to ") + QLatin1String(c.file)});
        EXPECT_GT(QFileInfo(pathOf(QLatin1String(c.file))).size(), 0)
            << qPrintable(QDir(pathOf(QStringLiteral("Output"))).entryList().join(u' '));
    }
    // Three formats give three distinct extensions, so three files show that no run overwrote
    // another's.
    EXPECT_EQ(QDir(pathOf(QStringLiteral("Output"))).entryList(QDir::Files).size(), 3);
}

// Each failure must become a first record that starts with the expected text and carries the job's
// id. LastRun is set only where the report opened and ran and only the write failed.
TEST_F(JobsTest, FailuresBecomeRecordsAndLeaveTheJobUnrun)
{
    struct Case
    {
        const char* name;
        QString file;
        QString format;
        QString location;
        QString expected;
        bool lastRun;
    };
    // A file with a report's name but not a report's content, for the case where the report does
    // not open.
    const QString unreadable = pathOf(QStringLiteral("Reports/Broken.rpt"));
    writeText(QStringLiteral("Reports/Broken.rpt"), "not a report");
    // No folder can be made under /proc/none, so the CSV export fails after the report has run.
    // That is why this case expects LastRun to be set.
    const Case cases[] = {
        {"missing file",
         pathOf(QStringLiteral("Reports/Gone.rpt")),
         {},
         {},
         QStringLiteral("Job: Cannot find file ") + pathOf(QStringLiteral("Reports/Gone.rpt")),
         false},
        {"report that does not open",
         unreadable,
         {},
         pathOf(QStringLiteral("Out/x.rpt")),
         QStringLiteral("Job: ERROR: "),
         false},
        {"export into a missing drive", report(), QStringLiteral("CSV File"),
         QStringLiteral("/proc/none/x.csv"), QStringLiteral("Job: ERROR: ("), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString id = addJob(QStringLiteral("Job"), c.file, QStringLiteral("D"), c.format, c.location);
        basQuilvex7::RunScheduleItem(id);
        const QList<Record> log = records();
        // A failing run may add further records, so only the first is checked.
        ASSERT_GE(log.size(), 1);
        EXPECT_TRUE(log[0].text.startsWith(c.expected)) << qPrintable(log[0].text);
        EXPECT_EQ(log[0].reportId, id);
        qxShared::Schedule().Find(id);
        EXPECT_EQ(qxShared::Schedule().LastRun().isEmpty(), !c.lastRun);
        EXPECT_FALSE(basQuilvex7::JobRunActive());
    }
}

// A disk job in a text format writes its file while the rows come in: with no rows it writes
// nothing, makes no folder and leaves an earlier file, unless its rule sends the empty report.
TEST_F(JobsTest, ADiskJobWithoutRowsWritesOnlyWhatItsRuleSends)
{
    QByteArray none = readFile(QStringLiteral("Reports/OrdersByRegion.rpt"));
    // The selection formula is inserted after the title and escaped for XML. Here a formula
    // selecting orders with a negative amount gives the report no rows.
    none.replace("</Title>", "</Title>\n  <SelectionFormula>{Orders.Amount} &lt; 0</SelectionFormula>");
    writeText(QStringLiteral("Reports/None.rpt"), none);
    struct Case
    {
        const char* rule;
        const char* location;
        QString expected;
        QByteArray written; // the file afterwards; empty: none
    };
    // Written before the cases run, so the second case can show that a run with no rows leaves an
    // earlier file untouched.
    writeText(QStringLiteral("Out/earlier.csv"), "earlier run\r\n");
    const Case cases[] = {
        {"No report is sent",
         "Out/New/none.csv",
         QStringLiteral("No Data in Report.  No ouput generated and processed"),
         {}},
        {"No report is sent", "Out/earlier.csv",
         QStringLiteral("No Data in Report.  No ouput generated and processed"), "earlier run\r\n"},
        {"Send Empty Report", "Out/New/empty.csv",
         QStringLiteral("Successful output to ") + pathOf("Out/New/empty.csv"),
         "'Order'|'Date'|'Customer'|'Region'|'Amount'\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QLatin1String(c.location));
        const QString id = addJob(QStringLiteral("None"), pathOf(QStringLiteral("Reports/None.rpt")),
                                  QStringLiteral("D"), QStringLiteral("CSV File"), out);
        // Set after addJob, so the rule applies to the job just added.
        qxShared::Schedule().setNoRecords(QLatin1String(c.rule));
        basQuilvex7::RunScheduleItem(id);
        const QStringList log = texts();
        ASSERT_EQ(log.size(), 1);
        // Matched against the record's ending, since each record starts with the job's name.
        EXPECT_TRUE(log[0].endsWith(c.expected)) << qPrintable(log[0]);
        EXPECT_EQ(QFileInfo::exists(out), !c.written.isEmpty());
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readFile(QLatin1String(c.location)), c.written);
        }
        // Out/New should exist only after the Send Empty Report case, which is the only one that
        // writes a file there. That case runs last, so the first case's check sees the folder
        // still missing.
        EXPECT_EQ(QFileInfo::exists(pathOf(QStringLiteral("Out/New"))),
                  QByteArray(c.rule) == "Send Empty Report");
    }
}

// A job whose output is its own report file refreshes that file only from a report-file export.
TEST_F(JobsTest, RefreshesItsOwnReportFileOnlyFromAReportFileExport)
{
    const QString own = pathOf(QStringLiteral("Reports/Own.rpt"));
    QFile::copy(report(), own);
    const QByteArray before = readFile(QStringLiteral("Reports/Own.rpt"));

    // The job's output is its own report file, but the format is Acrobat. The export goes to
    // Output/Temp.ctl and a second record says the report file was not refreshed.
    QString id = addJob(QStringLiteral("Own"), own, QStringLiteral("D"), QStringLiteral("Acrobat File"), own);
    basQuilvex7::RunScheduleItem(id);
    EXPECT_EQ(readFile(QStringLiteral("Reports/Own.rpt")), before);
    QStringList log = texts();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("Own: Successful output to ") +
                          ProgramFolder::file(QStringLiteral("Output/Temp.ctl")));
    EXPECT_EQ(log[1], QStringLiteral("Own: ERROR: ") + own +
                          QStringLiteral(" not refreshed: no report file was exported"));

    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    qxShared::Schedule().Find(id);
    // After Find, the current job's format is switched to the report format. The rerun then logs a
    // single record and copies Temp.ctl over the report file.
    currentJob(qxShared::Schedule()).setOutputFormat(QStringLiteral("Crystal Report"));
    basQuilvex7::RunScheduleItem(id);
    EXPECT_EQ(texts().size(), 1);
    EXPECT_NE(readFile(QStringLiteral("Reports/Own.rpt")), before);
    EXPECT_EQ(readFile(QStringLiteral("Reports/Own.rpt")), readFile(QStringLiteral("Output/Temp.ctl")));
}

// With no financial year stored (as in the sample), a run works the year keywords out from
// 1 January, as the Dynamic Dates dialog shows them: each pair selects what its dates typed
// out select (the sample's orders are all of 2026; the clock is in December 2026).
TEST_F(JobsTest, FinancialYearKeywordsWithNothingStoredSelectWhatTheirDatesSelect)
{
    clsSchedule& s = qxShared::Schedule();
    // Clears the stored year start, first period, month length and week start, so the keywords
    // must be worked out with nothing stored.
    s.setYearStart(QxDate());
    s.setPeriod1(QxDate());
    s.setMonthLen(0);
    s.setWeekStart(0);
    struct Case
    {
        const char* name;
        QString from;
        QString to;
        QString typedFrom;
        QString typedTo;
        bool rows; // whether the dates select any order
    };
    const Case cases[] = {
        {"this year", "Year.Start.TY", "Year.End.TY", "Date(2026,01,01)", "Date(2026,12,31)", true},
        {"first period", "year.start.ty", "Period1.End.TY", "Date(2026,01,01)", "Date(2026,01,31)", true},
        {"last year", "Year.Start.LY", "Year.End.LY", "Date(2025,01,01)", "Date(2025,12,31)", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 holds the output from the keywords and index 1 the output from the typed-out
        // dates; the two must be equal.
        QByteArray outputs[2];
        for (int typed = 0; typed < 2; ++typed) {
            // n rises with every run, so each run writes a new file. The read below uses n - 1 to
            // get the file just written.
            const QString out = pathOf(QStringLiteral("Out/year%1.csv").arg(n++));
            const QString id = addJob(QStringLiteral("Year"), report(), QStringLiteral("D"),
                                      QStringLiteral("CSV File"), out);
            // The empty report is sent so the last-year case, which selects no rows, still writes
            // a file to compare.
            s.setNoRecords(QStringLiteral("Send Empty Report"));
            s.ParmUpdate(id, QStringLiteral("FromDate"), QStringLiteral("10"), typed ? c.typedFrom : c.from,
                         QString());
            s.ParmUpdate(id, QStringLiteral("ToDate"), QStringLiteral("10"), typed ? c.typedTo : c.to,
                         QString());
            s.ParmUpdate(id, QStringLiteral("Region"), QStringLiteral("12"),
                         QStringLiteral("North|South|East|West"), QString());
            basQuilvex7::RunScheduleItem(id);
            s.ParmRemove(id); // the parameter rows outlive the test's jobs
            EXPECT_EQ(texts().last(), QStringLiteral("Year: Successful output to ") + out);
            outputs[typed] = readFile(QStringLiteral("Out/year%1.csv").arg(n - 1));
        }
        EXPECT_EQ(outputs[0], outputs[1]);
        // A file holding only the header row has one newline. More than one means orders were
        // selected.
        EXPECT_EQ(outputs[0].count('\n') > 1, c.rows) << outputs[0].constData();
    }
    EXPECT_EQ(s.YearStart(), QxDate()) << "the run stores no year start";
}

// A report whose selection formula is nested too deep, or names a parameter that has no value,
// is a failed run with the engine's reason; a flat formula of many thousands of terms runs.
TEST_F(JobsTest, ASelectionFormulaThatCannotBeReadFailsTheRunAndALongOneRuns)
{
    // Escaped for XML because the term is placed in the report file's element text.
    const QString term = QStringLiteral("{Orders.Amount} &gt; 0");
    struct Case
    {
        const char* name;
        QString formula; // as written in the report file
        QString expected;
    };
    // The nesting error is reported at position 101, where the 101st opening parenthesis goes past
    // the limit. The unclosed case fails the same way before its end is reached. The flat case has
    // twenty thousand terms but no nesting at all.
    const Case cases[] = {
        {"nested deep", QString(20000, u'(') + term + QString(20000, u')'),
         QStringLiteral(
             "Job: ERROR: (20533) The formula nests more than 100 parentheses deep at position 101 ")},
        {"unclosed", QString(100000, u'('),
         QStringLiteral(
             "Job: ERROR: (20533) The formula nests more than 100 parentheses deep at position 101 ")},
        {"no value", QStringLiteral("{Orders.Status} = {?Unset}"),
         QStringLiteral("Job: ERROR: (20531) No value given for parameter Unset ")},
        {"flat", QStringList(20000, term).join(QStringLiteral(" and not not ")),
         QStringLiteral("Job: Successful output to ")},
    };
    const QString source = QString::fromUtf8(readFile(QStringLiteral("Reports/OrdersByRegion.rpt")));
    // Every case inserts its formula just before this element. Without the anchor, replace would
    // change nothing and every case would run the unchanged report.
    ASSERT_TRUE(source.contains(QStringLiteral("  <Alert ")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = source;
        // The inserted text also declares the parameter Unset with no value, which is what the
        // no-value case relies on.
        text.replace(
            QStringLiteral("  <Alert "),
            QStringLiteral("  <Parameter name=\"Unset\" type=\"12\" multiple=\"No\" prompt=\"none\"/>\n"
                           "  <SelectionFormula>") +
                c.formula + QStringLiteral("</SelectionFormula>\n  <Alert "));
        writeText(QStringLiteral("Reports/Formula.rpt"), text.toUtf8());
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QStringLiteral("Out/f.csv"));
        // Removed first, so the existence check below reflects this run alone.
        QFile::remove(out);
        const QString id = addJob(QStringLiteral("Job"), report(QStringLiteral("Formula")),
                                  QStringLiteral("D"), QStringLiteral("CSV File"), out);
        basQuilvex7::RunScheduleItem(id);
        const QList<Record> log = records();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].text.startsWith(c.expected)) << qPrintable(log[0].text);
        EXPECT_EQ(log[0].reportId, id);
        // A file should exist only for the case that is expected to succeed.
        EXPECT_EQ(QFileInfo::exists(out), c.expected.contains(QStringLiteral("Successful")));
        EXPECT_FALSE(basQuilvex7::JobRunActive());
    }
}
