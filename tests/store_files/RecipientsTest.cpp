/*
 * Tests how a recipient list is expanded before sending. References written as <name> to list
 * files are replaced by the file's entries. A digit domain after '@' is replaced from a table of
 * shortcuts. A list file that cannot be found is written to the log under the job being processed.
 * The list file cases run in the program folder that ProgramFolderTest provides, and the last test
 * reads back the log file left there.
 */
#include "TestSupport.h"

#include "store/Recipients.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

using namespace qxShared;

class RecipientsTest : public ProgramFolderTest
{
};

TEST_F(RecipientsTest, ListFilesExpand)
{
    struct Case
    {
        const char* name;
        QList<QPair<QString, QByteArray>> files;
        QString list;
        QString expected;
    };
    const QList<Case> cases = {
        {"plain address and a list file repeating it",
         {{"a.lst", "two@x.com\r\none@x.com\r\n"}},
         "one@x.com;<a.lst>",
         "one@x.com;two@x.com"},
        {"quoted lines lose their quotes, blank lines are skipped",
         {{"a.lst", "\"q@x.com\"\n\n   \nr@x.com\n"}},
         "<a.lst>",
         "q@x.com;r@x.com"},
        {"nested list file expands in a later pass",
         {{"a.lst", "a@x.com\n<b.lst>\n"}, {"b.lst", "b@x.com\n"}},
         "<a.lst>",
         "a@x.com;b@x.com"},
        {"a reference back to the first file is dropped",
         {{"a.lst", "a@x.com\n<b.lst>\n"}, {"b.lst", "b@x.com\n<a.lst>\n"}},
         "<a.lst>",
         "a@x.com;b@x.com"},
        {"the same list named twice gives its entries once",
         {{"a.lst", "a@x.com\n"}},
         "<a.lst>;z@x.com;<a.lst>",
         "a@x.com;z@x.com"},
        {"a missing list file is dropped and expansion goes on",
         {{"a.lst", "a@x.com\n"}},
         "<nothere.lst>;<a.lst>",
         "a@x.com"},
        {"a missing list file between addresses leaves no empty entry",
         {},
         "p@x.com; <nothere.lst>; q@x.com",
         "p@x.com; q@x.com"},
        {"duplicates are whole entries, not parts of longer ones",
         {{"a.lst", "om@x.com\ntom@x.com\n"}},
         "tom@x.com;<a.lst>",
         "tom@x.com;om@x.com"},
        {"a list file name is found in any letter case",
         {{"Staff.LST", "s@x.com\n"}},
         "<staff.lst>",
         "s@x.com"},
        {"no reference: unchanged", {}, "a@x.com; b@x.com", "a@x.com; b@x.com"},
        {"an empty list file leaves no empty entry", {{"e.lst", ""}}, "a@x.com;<e.lst>", "a@x.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files are written before each case and removed after it, so a case never finds a file
        // left by an earlier one.
        for (const auto& f : c.files)
            writeText(f.first, f.second);
        EXPECT_EQ(ExpandListFiles(c.list), c.expected);
        for (const auto& f : c.files)
            QFile::remove(pathOf(f.first));
    }
}

TEST_F(RecipientsTest, ListFileWithAFullPath)
{
    writeText("Lists/team.lst", "t@x.com\n");
    EXPECT_EQ(ExpandListFiles("<" + pathOf("Lists/team.lst") + ">"), QStringLiteral("t@x.com"));
    // A reference may give a full path, or a folder relative to the program folder written with
    // backslashes.
    EXPECT_EQ(ExpandListFiles(QStringLiteral("<Lists\\team.lst>")), QStringLiteral("t@x.com"));
}

TEST_F(RecipientsTest, DomainShortcutsReplaceOnlyWhereTheyEndAnEntry)
{
    // The digit after '@' indexes this list of ten slots; only 1 and 3 are filled, and slot 2 is
    // left empty on purpose for the case that expects no change.
    QStringList domains(10);
    domains[1] = QStringLiteral("example.com");
    domains[3] = QStringLiteral("corp.example.org");
    struct Case
    {
        const char* name;
        QString list;
        QString expected;
    };
    // A shortcut is replaced only when its digit ends the entry, whether followed by ';', a blank,
    // '>' or the end of the text. "@163.com" stays because more characters follow the 1.
    const Case cases[] = {
        {"end of the list", "ann@1", "ann@example.com"},
        {"before the separator and a blank", "ann@1;bob@3 ;cy@1",
         "ann@example.com;bob@corp.example.org ;cy@example.com"},
        {"a domain that begins with the digit stays", "user@163.com", "user@163.com"},
        {"an empty domain replaces nothing", "ann@2", "ann@2"},
        {"inside angle brackets", "<ann@1>", "<ann@example.com>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpandDefaultDomains(c.list, domains), c.expected);
    }
}

TEST_F(RecipientsTest, AMissingListFileIsRecordedForTheJobInProgress)
{
    clsSchedule& schedule = qxShared::Schedule();
    // The job id set here is the one the log entry is recorded under; it is cleared right after so
    // later code on the shared schedule does not see it.
    schedule.setCurrentlyProcessing(QStringLiteral("42"));
    EXPECT_EQ(ExpandRecipients(QStringLiteral("a@x.com;<gone.lst>")), QStringLiteral("a@x.com"));
    schedule.setCurrentlyProcessing(QString());
    clsLog log;
    log.Load(pathOf("QuilvexLog.XML"));
    // Exactly one log entry shows the missing file was recorded once; its text carries the full
    // path in the program folder.
    ASSERT_EQ(log.Count(), 1);
    log.Locate(0);
    EXPECT_EQ(log.ReportID(), QStringLiteral("42"));
    EXPECT_EQ(log.LogText(), QStringLiteral("Cannot find list file: ") + pathOf("gone.lst"));
}
