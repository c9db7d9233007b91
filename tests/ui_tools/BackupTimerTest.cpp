/*
 * Tests the backup and schedule-timer dialogs, frmBackup and frmSetTimer, and that the scheduler's
 * Heartbeat acts on what they save. SetUp resets the shared schedule to no start or stop time and
 * a weekly backup at 20-Dec-2026 22:00 with 30 purge days, registers a HeadlessMainWindow as main
 * window, and builds the heartbeat on it with job runs recorded into m_ran instead of started.
 * tickAt sets the clock and runs one heartbeat pass, so each step of a test is a single tick at a
 * known moment. TearDown undoes registration and heartbeat in reverse order.
 */
#include "DialogFixture.h"

#include "engine/Heartbeat.h"
#include "HeadlessMainWindow.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/main/frmBackup.h"
#include "ui/main/frmSetTimer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>

namespace {

// The dialogs' settings as the scheduler's heartbeat takes them, on a fixed clock.
class BackupTimerTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The heartbeat's backups land in the Backup folder, which the purge checks list.
        for (const char* name : {"Backup", "Remote", "Mail"})
            QDir(folder()).mkdir(QLatin1String(name));
        clsSchedule& s = qxShared::Schedule();
        // Empty start and stop times mean no timer is set, so frmSetTimer opens with both boxes
        // unchecked.
        s.setStartTime(QString());
        s.setStopTime(QString());
        s.setBackupFrequency(QStringLiteral("Weekly"));
        s.setBackupDate(QxDate::fromParts(2026, 12, 20, 22, 0));
        s.setBackupPurge(30);
        s.setBackupPrevious(QString());
        s.setBackupPreviousFile(QString());
        // The window is registered before the heartbeat is built on it; TearDown destroys the
        // heartbeat first, while the window is still registered.
        qxShared::setMainWindow(&m_window);
        m_heartbeat = std::make_unique<Heartbeat>(m_window);
        // Jobs are recorded by id rather than run, and the inbox step does nothing, so ticks start
        // no processes.
        m_heartbeat->setRunJob([this](const QString& id) { m_ran << id; });
        m_heartbeat->setInboxStep([] {});
    }
    void TearDown() override
    {
        m_heartbeat.reset();
        qxShared::setMainWindow(nullptr);
        DialogTest::TearDown();
    }

    QString addDueJob()
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        s.setFile(QStringLiteral("/bin/true"));
        s.setSchedule(QStringLiteral("Y"));
        s.setFrequency(QStringLiteral("Day(s)"));
        s.setFreqTimes(QStringLiteral("1"));
        // 08:00 on the 14th is before every tick time the tests use, so the job is due whenever
        // the schedule runs.
        s.setNextRun(QStringLiteral("14-Dec-2026 08:00"));
        m_window.ViewTable();
        return s.ReportID();
    }

    void tickAt(int day, int hour, int minute)
    {
        setNow(2026, 12, day, hour, minute);
        m_heartbeat->Timer_Timer();
    }

    HeadlessMainWindow m_window;
    std::unique_ptr<Heartbeat> m_heartbeat;
    QStringList m_ran;
};

TEST_F(BackupTimerTest, BackupSettingsLoadAndSave)
{
    clsSchedule& s = qxShared::Schedule();
    s.setBackupPrevious(QStringLiteral("13-Dec-2026 22:00"));
    s.setBackupPreviousFile(pathOf(QStringLiteral("Backup/Quilvex20261213.xml")));
    {
        frmBackup w;
        // These opening values are SetUp's weekly backup at 20-Dec-2026 22:00 with 30 purge days.
        EXPECT_EQ(text(w, "cmbFreq"), QStringLiteral("Weekly"));
        EXPECT_EQ(child<QDateEdit>(w, "dtNext")->date(), QDate(2026, 12, 20));
        EXPECT_EQ(text(w, "cmbNextHr"), QStringLiteral("22"));
        EXPECT_EQ(text(w, "cmbNextMin"), QStringLiteral("0"));
        EXPECT_EQ(text(w, "txtPurgeDays"), QStringLiteral("30"));
        EXPECT_EQ(child<QLabel>(w, "lBackup", frmBackup::kPreviousDateLabel)->text(),
                  QStringLiteral("13-Dec-2026 22:00"));
        EXPECT_EQ(child<QLabel>(w, "lBackup", frmBackup::kPreviousFileLabel)->text(), s.BackupPreviousFile());
        // One entry for each minute from 0 to 59.
        EXPECT_EQ(child<QComboBox>(w, "cmbNextMin")->count(), 60);
        // Saving untouched keeps the next backup where it was.
        click(w, "cmdSave");
        EXPECT_EQ(s.BackupDate(), QxDate::fromParts(2026, 12, 20, 22, 0));
        EXPECT_EQ(s.BackupFrequency(), QStringLiteral("Weekly"));
    }
    s.setBackupFrequency(QStringLiteral("Fortnightly"));
    frmBackup w;
    EXPECT_EQ(text(w, "cmbFreq"), QStringLiteral("Fortnightly")) << "shown and kept";
    type(w, "txtPurgeDays", QStringLiteral("abc"));
    click(w, "cmdSave");
    EXPECT_EQ(
        takeMessages(),
        QStringList{"Backup Settings: Remove entries after (days) must be a whole number from 0 to 32767"});
    type(w, "txtPurgeDays", QStringLiteral("90"));
    type(w, "cmbNextHr", QStringLiteral("25"));
    // Hour 25 refuses the whole save: the valid purge of 90 typed before it is not stored either,
    // as the next check shows.
    click(w, "cmdSave");
    EXPECT_EQ(takeMessages(), QStringList{"Backup Settings: The hour must be a whole number from 0 to 23"});
    EXPECT_EQ(s.BackupPurge(), 30);
    type(w, "cmbNextHr", QStringLiteral("6"));
    type(w, "cmbNextMin", QStringLiteral("45"));
    click(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(s.BackupFrequency(), QStringLiteral("Fortnightly"));
    EXPECT_EQ(s.BackupPurge(), 90);
    // Only the time changes; the day stays 20-Dec as the date box was not touched.
    EXPECT_EQ(s.BackupDate(), QxDate::fromParts(2026, 12, 20, 6, 45));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("90"));
}

// A stored value the boxes cannot take (a date before the picker's first day, a purge count
// out of range) stays as it is when the user edits another box, and is checked once edited.
TEST_F(BackupTimerTest, BackupSettingsKeepWhatTheUserDidNotEdit)
{
    clsSchedule& s = qxShared::Schedule();
    // A year the date picker cannot show and a purge below the allowed range.
    s.setBackupDate(QxDate::fromParts(1700, 1, 1, 8, 30));
    s.setBackupPurge(-5);
    {
        frmBackup w;
        type(w, "cmbFreq", QStringLiteral("Monthly"));
        // Changing only the frequency saves without a message and without overwriting the date or
        // purge the boxes could not hold.
        click(w, "cmdSave");
        EXPECT_TRUE(takeMessages().isEmpty());
    }
    EXPECT_EQ(s.BackupFrequency(), QStringLiteral("Monthly"));
    EXPECT_EQ(s.BackupDate(), QxDate::fromParts(1700, 1, 1, 8, 30));
    EXPECT_EQ(s.BackupPurge(), -5);
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<BackupPurge>-5</BackupPurge>"));

    frmBackup w;
    type(w, "txtPurgeDays", QStringLiteral("-6"));
    // Once the purge box is edited its value is checked, so -6 is refused and -5 stays.
    click(w, "cmdSave");
    EXPECT_EQ(
        takeMessages(),
        QStringList{"Backup Settings: Remove entries after (days) must be a whole number from 0 to 32767"});
    EXPECT_EQ(s.BackupPurge(), -5);
}

// A daily backup a week overdue: one backup at the next tick, the date moved on day by day past
// now, and backups older than the purge days the dialog shows removed.
TEST_F(BackupTimerTest, TheHeartbeatBacksUpByTheSavedFrequencyAndPurgesByTheSavedDays)
{
    for (const char* old : {"Quilvex20261201.xml", "Quilvex20261110.xml", "Quilvex20261020.xml"})
        writeText(QStringLiteral("Backup/") + QLatin1String(old), "<old/>");
    frmBackup w;
    w.show();
    type(w, "cmbFreq", QStringLiteral("Daily"));
    UserInput::typeDate(child<QDateEdit>(w, "dtNext"), QDate(2026, 12, 7));
    type(w, "cmbNextHr", QStringLiteral("23"));
    type(w, "cmbNextMin", QStringLiteral("30"));
    type(w, "txtPurgeDays", QStringLiteral("10"));
    click(w, "cmdSave");
    ASSERT_TRUE(takeMessages().isEmpty());

    // Worked tick: the next backup of 07-Dec 23:30 steps a day at a time through 13-Dec 23:30, all
    // before 09:00 on the 14th, to 14-Dec 23:30, while only one file is written for the tick. With
    // 10 purge days the cut is 04-Dec, so all three older files go.
    tickAt(14, 9, 0);
    clsSchedule& s = qxShared::Schedule();
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("Backup/Quilvex20261214.xml"))));
    EXPECT_EQ(s.BackupPrevious(), QStringLiteral("14-Dec-2026 09:00"));
    EXPECT_EQ(s.BackupDate(), QxDate::fromParts(2026, 12, 14, 23, 30));
    // Ten days, not thirty: the 1 December backup goes too.
    EXPECT_EQ(QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files),
              QStringList{"Quilvex20261214.xml"});

    // Purge days of 0 mean the usual 30.
    writeText(QStringLiteral("Backup/Quilvex20261201.xml"), "<old/>");
    writeText(QStringLiteral("Backup/Quilvex20261110.xml"), "<old/>");
    // With 30 days the cut falls on 15-Nov: 01-Dec stays and 10-Nov goes. The tick at 00:00 is
    // past 14-Dec 23:30, so the 15-Dec backup is written too.
    s.setBackupPurge(0);
    tickAt(15, 0, 0);
    EXPECT_EQ(QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files),
              (QStringList{"Quilvex20261201.xml", "Quilvex20261214.xml", "Quilvex20261215.xml"}));
}

TEST_F(BackupTimerTest, TimerTextsLoadAndSave)
{
    clsSchedule& s = qxShared::Schedule();
    {
        frmSetTimer w;
        w.show();
        // Before anything is set, the start date is hidden, the hour shows now's hour and the stop
        // date shows today.
        EXPECT_FALSE(child<QCheckBox>(w, "chkSetStart")->isChecked());
        EXPECT_FALSE(child<QDateEdit>(w, "dtStart")->isVisible());
        EXPECT_EQ(text(w, "cmbStartHr"), QStringLiteral("9"));
        EXPECT_EQ(child<QDateEdit>(w, "dtStop")->date(), QDate(2026, 12, 14));
        UserInput::clickButton(w, "chkSetStart");
        EXPECT_TRUE(child<QDateEdit>(w, "dtStart")->isVisible());
        type(w, "cmbStartHr", QStringLiteral("9"));
        type(w, "cmbStartMin", QStringLiteral("5"));
        click(w, "cmdSave");
    }
    // The start is stored as text with unpadded hour and minute, StartTimedt reads the same moment
    // back, and the unchecked stop stays empty.
    EXPECT_EQ(s.StartTime(), QStringLiteral("14-Dec-2026 9:5:00"));
    EXPECT_EQ(s.StartTimedt(), QxDate::fromParts(2026, 12, 14, 9, 5));
    EXPECT_EQ(s.StopTime(), QString());
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("14-Dec-2026 9:5:00"));

    s.setStopTime(QStringLiteral("16-Dec-2026 18:30"));
    frmSetTimer w;
    EXPECT_TRUE(child<QCheckBox>(w, "chkSetStart")->isChecked());
    EXPECT_EQ(text(w, "cmbStartMin"), QStringLiteral("5"));
    EXPECT_TRUE(child<QCheckBox>(w, "chkSetStop")->isChecked());
    EXPECT_EQ(child<QDateEdit>(w, "dtStop")->date(), QDate(2026, 12, 16));
    EXPECT_EQ(text(w, "cmbStopHr"), QStringLiteral("18"));
    type(w, "cmbStopMin", QStringLiteral("half"));
    // A minute that is not a number refuses the save and leaves the stored stop as it was.
    click(w, "cmdSave");
    EXPECT_EQ(takeMessages(),
              QStringList{"Set Schedule Timer: The minute must be a whole number from 0 to 59"});
    EXPECT_EQ(s.StopTime(), QStringLiteral("16-Dec-2026 18:30"));
    UserInput::clickButton(w, "chkSetStart");
    UserInput::clickButton(w, "chkSetStop");
    // With both boxes unchecked, saving clears both stored times.
    click(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(s.StartTime(), QString());
    EXPECT_EQ(s.StopTime(), QString());
}

// Start at 10:00 and stop at 11:00 set in the dialog on an active schedule with a due job: no job
// runs before the start, the schedule runs from the start and stops at the stop.
TEST_F(BackupTimerTest, TheHeartbeatStartsAndStopsOnTheSavedTimes)
{
    const QString id = addDueJob();
    clsSchedule& s = qxShared::Schedule();
    s.setBRunning(false);
    {
        frmSetTimer w;
        UserInput::clickButton(w, "chkSetStart");
        type(w, "cmbStartHr", QStringLiteral("10"));
        type(w, "cmbStartMin", QStringLiteral("0"));
        UserInput::clickButton(w, "chkSetStop");
        type(w, "cmbStopHr", QStringLiteral("11"));
        type(w, "cmbStopMin", QStringLiteral("0"));
        click(w, "cmdSave");
    }
    ASSERT_EQ(s.StartTime(), QStringLiteral("14-Dec-2026 10:0:00"));

    // At 09:59 the job, due since 08:00, still does not run, and the start time is kept for the
    // next tick.
    tickAt(14, 9, 59);
    EXPECT_FALSE(s.bRunning());
    EXPECT_TRUE(m_ran.isEmpty());
    EXPECT_EQ(s.StartTime(), QStringLiteral("14-Dec-2026 10:0:00"));

    // At 10:00 the start turns the schedule on and is cleared so it acts once; the due job runs in
    // that same tick and the file records Active.
    tickAt(14, 10, 0);
    EXPECT_TRUE(s.bRunning());
    EXPECT_TRUE(s.StartTime().isEmpty());
    EXPECT_EQ(m_ran, QStringList{id});
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("Active"));

    tickAt(14, 10, 59);
    EXPECT_TRUE(s.bRunning());
    // The stop at 11:00 turns the schedule off and is cleared; m_ran still holds only the run from
    // 10:00.
    tickAt(14, 11, 0);
    EXPECT_FALSE(s.bRunning());
    EXPECT_TRUE(s.StopTime().isEmpty());
    EXPECT_EQ(m_ran, QStringList{id});
}

} // namespace
