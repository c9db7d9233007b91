/*
 * Checks the SMTP session log written by StartSmtpLog, AddSmtpLog and SaveSmtpLog, called in that
 * order. Each line carries the clock's hours and minutes and ends in CRLF, and a new start
 * replaces what an earlier session saved.
 */
#include "TestSupport.h"

#include "store/SmtpLog.h"

using namespace qxShared;

class SmtpLogTest : public ProgramFolderTest
{
};

TEST_F(SmtpLogTest, LinesCarryTheTimeOfDayAndTheFileEndsWithALineBreak)
{
    struct Case
    {
        const char* name;
        QString start;
        QByteArray expected;
    };
    // The clock's 59 seconds never reach a line: both texts stamp "09:05" followed by three
    // spaces, so only hours and minutes are written.
    const Case cases[] = {
        {"empty start text: no empty line", QString(), "09:05   Starting new message\r\n09:05   Sent\r\n"},
        {"start text: an empty line follows it", QStringLiteral("Sending Test Message"),
         "09:05   Sending Test Message\r\n\r\n09:05   Sent\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNow(2026, 12, 14, 9, 5, 59);
        StartSmtpLog(c.start);
        AddSmtpLog(QStringLiteral("Sent"));
        SaveSmtpLog();
        EXPECT_EQ(readFile("SMTP.Log"), c.expected);
    }
}

TEST_F(SmtpLogTest, StartDiscardsTheEarlierSessionAndSaveRewritesTheFile)
{
    setNow(2026, 12, 14, 23, 59);
    StartSmtpLog(QStringLiteral("first"));
    AddSmtpLog(QStringLiteral("line of the first session"));
    SaveSmtpLog();
    StartSmtpLog(QStringLiteral("second"));
    AddSmtpLog(QStringLiteral("caf\u00e9"));
    SaveSmtpLog();
    // Only the second session is in the file, so Save rewrites it rather than appending; the é is
    // written as its two UTF-8 bytes.
    EXPECT_EQ(readFile("SMTP.Log"), QByteArray("23:59   second\r\n\r\n23:59   caf\xc3\xa9\r\n"));
}
