/*
 * Checks the log-settings dialog against the shared log store. Each test seeds the store with
 * setSettings (and addEntries for the due check), builds a frmLog setting dialog, which reads the
 * store when constructed, and drives its widgets through the fixture's type and click helpers. It
 * then checks the store, QuilvexLog.XML and the messages shown. The tests cover mapping stored
 * codes to list texts, normalising saved values, rejecting bad retention text, storing only
 * changed fields, and running a due retention check at once.
 */
#include "DialogFixture.h"

#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "ui/main/frmLogSetting.h"

#include <QComboBox>
#include <QDateEdit>

namespace {

class LogSettingsTest : public DialogTest
{
protected:
    // The check date is fixed at 5 January 2027 so every case can compare the dialog's date and
    // the saved date against one known value. The log's entries are neither cleared nor saved
    // here.
    void setSettings(int32_t days, const QString& review, const QString& web)
    {
        clsLog& log = qxShared::Log();
        log.setVDeleteLog(days);
        log.setSCheckRetain(review);
        log.setWebLogSetting(web);
        log.setDtDeleteLog(QxDate::fromParts(2027, 1, 5));
    }

    // Entries started n days before the clock's day.
    void addEntries(std::initializer_list<int> daysAgo)
    {
        clsLog& log = qxShared::Log();
        for (int d : daysAgo) {
            log.AddNew();
            log.setReportID(QStringLiteral("1"));
            // Each start is ten hours past the clock's day moved back d days. The entry ten days
            // ago therefore starts after 00:00 of that day and survives a ten-day retention.
            log.setLogDate(qxToday().addDays(-d).addHours(10));
            log.setLogText(QStringLiteral("%1 days ago").arg(d));
        }
    }
};

TEST_F(LogSettingsTest, LoadShowsTheStoredSettings)
{
    struct Case
    {
        const char* review;
        const char* web;
        const char* reviewShown;
        const char* webShown;
    };
    // Review codes map case-sensitively: "W" shows "Weekly", but "d" is shown as stored. Web texts
    // match regardless of case: "this WEEK" shows "This week". An empty or unlisted web text, such
    // as "Fortnight", shows "Today".
    const Case cases[] = {
        {"D", "Today", "Daily", "Today"},
        {"W", "this WEEK", "Weekly", "This week"},
        {"M", "Last 7 Days", "Monthly", "Last 7 days"},
        {"X", "", "X", "Today"}, // a code the list does not know is shown and kept
        {"d", "Fortnight", "d", "Today"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.review);
        setSettings(45, QString::fromLatin1(c.review), QString::fromLatin1(c.web));
        frmLogSetting w;
        EXPECT_EQ(text(w, "txtRetain"), QStringLiteral("45"));
        EXPECT_EQ(child<QDateEdit>(w, "dtDelete")->date(), QDate(2027, 1, 5));
        EXPECT_EQ(text(w, "cmbReview"), QString::fromLatin1(c.reviewShown));
        EXPECT_EQ(text(w, "cmbWebLog"), QString::fromLatin1(c.webShown));
        // A shown unknown code such as "X" is not added to the list, which keeps its three items.
        EXPECT_EQ(child<QComboBox>(w, "cmbReview")->count(), 3);
    }
}

TEST_F(LogSettingsTest, SaveStoresWritesAndReloadsTheLog)
{
    struct Case
    {
        const char* retain;
        const char* review;
        const char* web;
        int32_t days;
        const char* reviewStored;
        const char* webStored;
    };
    // " 12 " is trimmed to 12 and "LAST 7 DAYS" is stored as "Last 7 Days". The web value is
    // stored in a different casing from the one shown. An unlisted "Fortnight" and an empty review
    // are stored as typed.
    const Case cases[] = {
        {"10", "Daily", "This week", 10, "D", "This Week"},
        {" 12 ", "Monthly", "LAST 7 DAYS", 12, "M", "Last 7 Days"},
        {"0", "", "Today", 0, "", "Today"},
        {"30", "Weekly", "Fortnight", 30, "W", "Fortnight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retain);
        // Every case starts from 45, "W" and "Today", so each typed value is a change the save
        // must store.
        setSettings(45, QStringLiteral("W"), QStringLiteral("Today"));
        frmLogSetting w;
        type(w, "txtRetain", QString::fromLatin1(c.retain));
        type(w, "cmbReview", QString::fromLatin1(c.review));
        type(w, "cmbWebLog", QString::fromLatin1(c.web));
        click(w, "cmdSave");
        EXPECT_TRUE(takeMessages().isEmpty());
        const QString file = QString::fromUtf8(readFile(QStringLiteral("QuilvexLog.XML")));
        EXPECT_TRUE(file.contains(QStringLiteral("<CheckRetainLog>%1<").arg(QLatin1String(c.reviewStored))))
            << qPrintable(file);
        clsLog& log = qxShared::Log();
        EXPECT_EQ(log.vDeleteLog(), c.days);
        EXPECT_EQ(log.sCheckRetain(), QString::fromLatin1(c.reviewStored));
        EXPECT_EQ(log.WebLogSetting(), QString::fromLatin1(c.webStored));
        // The check date was not touched, so the save keeps the loaded date.
        EXPECT_EQ(log.dtDeleteLog(), QxDate::fromParts(2027, 1, 5));
    }
}

TEST_F(LogSettingsTest, ARetentionThatIsNoWholeNumberInRangeStoresNothing)
{
    // Cases: empty, letters, negative, one past the int32 maximum, an exponent, a trailing word
    // and a fraction. Each must give exactly one error.
    for (const char* retain : {"", "abc", "-1", "2147483648", "1e12", "12 days", "12.5"}) {
        SCOPED_TRACE(retain);
        setSettings(45, QStringLiteral("W"), QStringLiteral("Today"));
        // With the file removed, its absence after Save shows that nothing was written.
        QFile::remove(pathOf(QStringLiteral("QuilvexLog.XML")));
        frmLogSetting w;
        type(w, "txtRetain", QString::fromLatin1(retain));
        type(w, "cmbReview", QStringLiteral("Daily"));
        click(w, "cmdSave");
        const QStringList messages = takeMessages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Retention value error: ")))
            << qPrintable(messages[0]);
        EXPECT_EQ(qxShared::Log().vDeleteLog(), 45);
        // "Daily" was typed too, yet the review stays "W": a bad retention stops the whole save.
        EXPECT_EQ(qxShared::Log().sCheckRetain(), QStringLiteral("W"));
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("QuilvexLog.XML"))));
    }
}

// Only what the user changed is checked and stored: a stored retention no box would accept and
// a review and web-log value the lists do not know stay as they were; with no change, Save
// writes nothing.
TEST_F(LogSettingsTest, SaveStoresOnlyWhatTheUserChanged)
{
    setSettings(-5, QStringLiteral("Q"), QStringLiteral("Fortnight"));
    frmLogSetting w;
    w.show();
    click(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("QuilvexLog.XML"))));

    // Only the review changes, so -5 and "Fortnight" are written back exactly as loaded.
    type(w, "cmbReview", QStringLiteral("Daily"));
    click(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    const QByteArray file = readFile(QStringLiteral("QuilvexLog.XML"));
    for (const char* element : {"<RetainLog>-5</RetainLog>", "<CheckRetainLog>D</CheckRetainLog>",
                                "<WebLogSetting>Fortnight</WebLogSetting>"})
        EXPECT_TRUE(file.contains(element)) << element;
}

// A check date of today runs the retention check at once; the reloaded log no longer holds the
// removed entries, and a second save finds the check date moved on.
TEST_F(LogSettingsTest, ACheckDueTodayRemovesOldEntriesAtOnce)
{
    setSettings(45, QStringLiteral("W"), QStringLiteral("Today"));
    // With a ten-day retention, only the entries from 40 and 20 days ago are old enough to go.
    addEntries({40, 20, 10, 3, 0});
    frmLogSetting w;
    w.show();
    type(w, "txtRetain", QStringLiteral("10"));
    UserInput::typeDate(child<QDateEdit>(w, "dtDelete"), qxToday().date());
    type(w, "cmbReview", QStringLiteral("Daily"));
    click(w, "cmdSave");
    clsLog& log = qxShared::Log();
    QStringList texts;
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        texts << log.LogText();
    }
    // Entries started at or before 00:00 ten days ago go.
    EXPECT_EQ(texts, (QStringList{"10 days ago", "3 days ago", "0 days ago",
                                  "Automatic delete of 2 items from log file"}));
    // With a daily review, the next check falls one day after today.
    EXPECT_EQ(log.dtDeleteLog(), qxToday().addDays(1));
    // Saving again: the check is not due, nothing more goes.
    frmLogSetting again;
    click(again, "cmdSave");
    // The three kept entries plus the note of the automatic delete.
    EXPECT_EQ(qxShared::Log().Count(), 4);
}

} // namespace
