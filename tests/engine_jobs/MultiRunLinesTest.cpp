#include "engine/MultiRun.h"
#include "engine/MultiRunFile.h"

#include "ScheduledJobs.h"
#include "JobsFixture.h"

// Reads the definition file lines as the run and the editor do.
TEST(MultiRunFileTest, ReadersAgreeAndDifferAsDocumented)
{
    using MultiRunFile::LineKind;
    struct Case
    {
        const char* name;
        QString line;
        LineKind engine;
        LineKind editor;
    };
    const Case cases[] = {
        {"quoted value line", QStringLiteral("\"{?A}\",\"1\",\"D\",\"CSV File\",\"x.csv\",\"\""),
         LineKind::Value, LineKind::Value},
        {"unquoted value line", QStringLiteral("{?A},1,P,,Printer1,2"), LineKind::Value, LineKind::Value},
        {"comment", QStringLiteral("//note"), LineKind::Comment, LineKind::Comment},
        {"lone //", QStringLiteral("//"), LineKind::Malformed, LineKind::Empty},
        {"indented comment", QStringLiteral("  //note"), LineKind::Comment, LineKind::Comment},
        {"indented value line", QStringLiteral("  \"{?A}\",\"1\",\"D\",\"\",\"x\",\"\" "), LineKind::Value,
         LineKind::Value},
        {"blank", QStringLiteral("   "), LineKind::Empty, LineKind::Empty},
        {"comma inside quotes", QStringLiteral("\"{?A}\",\"a,b\",\"D\",\"\",\"x\",\"\""), LineKind::Malformed,
         LineKind::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MultiRunFile::parseEngineLine(c.line).kind, c.engine);
        EXPECT_EQ(MultiRunFile::parseEditorLine(c.line).kind, c.editor);
    }
    EXPECT_EQ(MultiRunFile::parseEngineLine(QStringLiteral("{?A},1,P,,Printer1,2")).fields,
              (QStringList{"{?A}", "1", "P", "", "Printer1", "2"}));
    // Blanks before the first quote and after the last do not reach a field, in either reader.
    const QString indented = QStringLiteral("  \"{?A}\",\"1\",\"D\",\"\",\"x\",\"y\" ");
    EXPECT_EQ(MultiRunFile::parseEditorLine(indented).fields, (QStringList{"{?A}", "1", "D", "", "x", "y"}));
    EXPECT_EQ(MultiRunFile::parseEditorLine(indented).fields, MultiRunFile::parseEngineLine(indented).fields);
    EXPECT_EQ(MultiRunFile::defaultPath(QStringLiteral("C:\\Reports\\Sales.rpt")),
              QStringLiteral("C:/Reports/Sales-mr.txt"));
    EXPECT_EQ(MultiRun::lineDescription(QStringLiteral("*ALL*"), QStringLiteral("{?Region}North{?Year}2024")),
              QStringLiteral("{?Region}=North{?Year}=2024"));
    EXPECT_EQ(MultiRun::summaryText(5, 2), QStringLiteral("MultiRun Completed (5 reports and  2 errors)"));
}

// A definition written again keeps how it was written: its encoding and each kept line's line
// end; a new one is Windows-1252 with CR LF, and only a character Windows-1252 lacks makes it
// UTF-8 with a byte order mark.
TEST(MultiRunFileTest, TheWriterKeepsTheFilesEncodingAndLineEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Caf\u00e9-mr.txt"));
    const auto row = [](const char* value) {
        return MultiRunFile::Row{
            false, {}, {"{?Region}", QString::fromUtf8(value), "D", "CSV File", "a.csv", ""}};
    };
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray first = "\"{?Region}\",\"caf\xe9\",\"D\",\"CSV File\",\"a.csv\",\"\"";
    const QByteArray second = "\"{?Region}\",\"Nord\",\"D\",\"CSV File\",\"a.csv\",\"\"";
    const QByteArray added = "\"{?Region}\",\"S\xfc\x64\",\"D\",\"CSV File\",\"a.csv\",\"\"";

    bool utf8 = true;
    ASSERT_TRUE(MultiRunFile::write(path, {row("café")}, &utf8));
    EXPECT_FALSE(utf8);
    EXPECT_EQ(bytes(), first + "\r\n");

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(first + "\n" + second + "\n");
    }
    ASSERT_TRUE(MultiRunFile::write(path, {row("café"), row("Nord"), row("Süd")}, &utf8));
    EXPECT_FALSE(utf8);
    EXPECT_EQ(bytes(), first + "\n" + second + "\n" + added + "\n");

    ASSERT_TRUE(MultiRunFile::write(path, {row("café"), row("\u20ac\u0141")}, &utf8));
    EXPECT_TRUE(utf8);
    EXPECT_TRUE(bytes().startsWith("\xef\xbb\xbf\"{?Region}\",\"caf\xc3\xa9\""));
}

TEST(MultiRunFileTest, WriterRoundTripsThroughTheReaders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sales-mr.txt"));
    const QList<MultiRunFile::Row> rows = {
        {true, QStringLiteral(" regions"), {}},
        {false, {}, {"{?Region}", "say \"hi\"", "E", "CSV File", "a@example.com", "Subject"}},
        {true, QString(), {}},
    };
    ASSERT_TRUE(MultiRunFile::write(path, rows));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("// regions\r\n\"{?Region}\",\"say \"hi\"\",\"E\",\"CSV File\",\"a@example.com\","
                         "\"Subject\"\r\n//\r\n"));
    const QList<MultiRunFile::Row> back = MultiRunFile::readEditorRows(path);
    ASSERT_EQ(back.size(), 2); // the empty comment is gone after a reload
    EXPECT_EQ(back[1].fields[1], QStringLiteral("say \"hi\""));
    EXPECT_EQ(MultiRunFile::controlledParameter(path), QStringLiteral("// regions"));
    EXPECT_EQ(MultiRunFile::outputKindText(QStringLiteral("B")), QStringLiteral("Both"));
}

// A line whose records cannot be read costs that line only; a lower-case letter produces
// nothing; a word in place of the letter works like the letter.
TEST_F(JobsTest, MultiRunGoesOnAfterALineThatCannotBeRead)
{
    const QString out = pathOf(QStringLiteral("Out"));
    QByteArray definition =
        "\"{$TableMap}\",\"Orders=NoSuchTable\",\"D\",\"CSV File\",\"OUT/bad.csv\",\"\"\r\n"
        "\"{?Region}\",\"North\",\"d\",\"CSV File\",\"OUT/lower.csv\",\"\"\r\n"
        "  \"{?Region}\",\"North;South\",\"Disk\",\"CSV File\",\"OUT/word.csv\",\"\"  \r\n";
    definition.replace("OUT", out.toUtf8());
    writeText(QStringLiteral("Reports/lines-mr.txt"), definition);
    const QString id = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
    currentJob(qxShared::Schedule()).setPrompt(pathOf(QStringLiteral("Reports/lines-mr.txt")));

    basQuilvex7::RunScheduleItem(id);

    const QStringList log = texts();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Lines: ERROR: (")));
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" for disk file ") + out + QStringLiteral("/bad.csv")));
    EXPECT_EQ(log[1], QStringLiteral("Lines: Successful multirun output to ") + out +
                          QStringLiteral("/word.csv for {?Region} = North;South"));
    EXPECT_EQ(log[2], QStringLiteral("Lines: MultiRun Completed (3 reports and  1 errors)"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/lower.csv")));
    const QString csv = QString::fromUtf8(readFile(QStringLiteral("Out/word.csv")));
    EXPECT_TRUE(csv.contains(QStringLiteral("North")));
    EXPECT_TRUE(csv.contains(QStringLiteral("South")));
    EXPECT_EQ(m_status.messages.size(), 3);
}

// A line whose parameter names no parameter field of the report ("Cat" where the report has
// "{?Region}") would run on the report's defaults: it is a failed line naming the parameter,
// counted as an error, its output not written; the other lines run as before.
TEST_F(JobsTest, AMultiRunLineWhoseParameterNamesNoFieldFails)
{
    const QString out = pathOf(QStringLiteral("Out"));
    QByteArray definition = "\"Cat\",\"Beta\",\"D\",\"CSV File\",\"OUT/cat.csv\",\"\"\r\n"
                            "\"{?region}\",\"North\",\"D\",\"CSV File\",\"OUT/case.csv\",\"\"\r\n"
                            "\"{?Region}\",\"North\",\"D\",\"CSV File\",\"OUT/north.csv\",\"\"\r\n";
    definition.replace("OUT", out.toUtf8());
    writeText(QStringLiteral("Reports/cat-mr.txt"), definition);
    const QString id = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
    currentJob(qxShared::Schedule()).setPrompt(pathOf(QStringLiteral("Reports/cat-mr.txt")));

    basQuilvex7::RunScheduleItem(id);

    EXPECT_EQ(
        texts(),
        (QStringList{
            QStringLiteral("Lines: Error - the report has no parameter field Cat on Cat = Beta"),
            QStringLiteral("Lines: Error - the report has no parameter field {?region} on {?region} = North"),
            QStringLiteral("Lines: Successful multirun output to ") + out +
                QStringLiteral("/north.csv for {?Region} = North"),
            QStringLiteral("Lines: MultiRun Completed (3 reports and  2 errors)")}));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/cat.csv")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/case.csv")));
}

// A mail line with no mail server set is one failed line: one record naming the job, the reason
// and the line (never a second record with no reason).
TEST_F(JobsTest, AMultiRunMailLineWithoutAServerNamesTheJob)
{
    writeText(QStringLiteral("Reports/mail-mr.txt"),
              "\"{?Region}\",\"North\",\"E\",\"CSV File\",\"a@example.com\",\"Subject\"\r\n");
    const QString id = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
    currentJob(qxShared::Schedule()).setPrompt(pathOf(QStringLiteral("Reports/mail-mr.txt")));
    qxShared::Schedule().setSSMTPServer(QString());

    basQuilvex7::RunScheduleItem(id);

    EXPECT_EQ(
        texts(),
        (QStringList{QStringLiteral("Lines: Error - No mail server or sender specified on {?Region} = North"),
                     QStringLiteral("Lines: MultiRun Completed (1 reports and  1 errors)")}));
}
