/*
 * Checks that what the list and collection editors save changes what the scheduler then does. One
 * test saves a holiday list and checks that the next business day skips that date. The other
 * builds a collection, reorders it and runs it from the reloaded schedule. SetUp resets the shared
 * schedule, connection store and map, and makes file dialogs take their answers from the answers
 * queue. TearDown closes any open editor windows and deletes them before removing the dialog hook
 * and restoring the config home.
 */
#include "engine/JobDispatch.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/WindowSupport.h"
#include "ui/editors/frmList.h"
#include "ui/editors/frmPack.h"
#include "ui/editors/frmPackList.h"

#include "ScheduledJobs.h"
#include "TestSupport.h"
#include "Controls.h"
#include "UserInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

// What the editors make is what the scheduler then runs by.
namespace {

// Makes the job the store's current one, for checks that read its fields through the store.
bool makeCurrent(const QString& reportId)
{
    // Find moves the shared store to the job, and Found reports whether that id exists.
    qxShared::Schedule().Find(reportId);
    return qxShared::Schedule().Found();
}

class EditedListsRunTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The config home points into the test folder for the whole test and is put back in
        // TearDown.
        m_configHome.set(folder() + QStringLiteral("/config"));
        // These are the folders jobs write into, such as Out for a.csv, b.txt and c.csv in the
        // collection test.
        for (const char* name : {"Output", "SMTP", "Multirun", "Web", "Out"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        clsSchedule& s = qxShared::Schedule();
        emptySchedule(s);
        s.setSSMTPServer(QString());
        s.setSMTPDelay(0);
        s.setCurrentlyProcessing(QString());
        // The schedule's holiday list is holiday.lst, the same file the first test's editor saves
        // into the folder.
        s.setHolList(QStringLiteral("holiday.lst"));
        s.setBusinessWeek(QStringLiteral("Monday-Friday"));
        // Pooled connections are closed before the connection store is cleared and pointed at this
        // folder's Connect.XML.
        OdbcPool::closeAll();
        clsConnect& store = qxShared::Connect();
        store.Clear();
        store.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        qxShared::Map().Clear();
        // Each dialog takes the next queued answer in order; when the queue is empty it gets an
        // empty string.
        CommonDialog::setAnswer([this](const CommonDialog::Request&) {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }

    void TearDown() override
    {
        // Any of the three editors still open is closed; the posted deferred deletes are then run
        // so the windows are gone before the hook is cleared.
        for (QWidget* w : {static_cast<QWidget*>(SingleWindow<frmList>::current()),
                           static_cast<QWidget*>(SingleWindow<frmPack>::current()),
                           static_cast<QWidget*>(SingleWindow<frmPackList>::current())})
            if (w)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CommonDialog::setAnswer({});
        OdbcPool::closeAll();
        qxShared::Connect().Clear();
        m_configHome.restore();
        ProgramFolderTest::TearDown();
    }

    // Makes an unscheduled job writing the report to the given format and location, and returns
    // its report id.
    QString addJob(const QString& name, const QString& file, const QString& format, const QString& location)
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        s.setName(name);
        s.setFile(file);
        currentJob(s).setDest(QStringLiteral("D"));
        currentJob(s).setOutputFormat(format);
        currentJob(s).setLocation(location);
        s.setSchedule(QStringLiteral("N"));
        return s.ReportID();
    }

    QStringList answers;
    ConfigHome m_configHome;
};

TEST_F(EditedListsRunTest, AHolidayMadeInTheEditorMovesTheNextBusinessDay)
{
    // 14-Dec-2026 is a Monday, so with no holidays the next business day is the 15th.
    setNow(2026, 12, 14, 9, 0); // a Monday
    clsSchedule& s = qxShared::Schedule();
    s.AddNew();
    const QString id = s.ReportID();
    s.setSchedule(QStringLiteral("Y"));
    s.setFrequency(QStringLiteral("Business Day"));
    s.setFreqTimes(QStringLiteral("1"));
    // The lambda resets NextRun to the same Monday 09:00 before each calculation, so the two
    // results differ only by the holiday list.
    const auto nextRun = [&] {
        EXPECT_TRUE(makeCurrent(id));
        s.setNextRun(QStringLiteral("14-Dec-2026 09:00"));
        s.SaveNextTime(qxNow());
        return s.NextRun();
    };
    EXPECT_EQ(nextRun(), QStringLiteral("15-Dec-2026 09:00"));

    // The business calendar opens the editor on a holiday list that does not exist yet.
    QString name = QStringLiteral("holiday.lst");
    frmList& w = frmList::openListFile(name, QStringLiteral("Date"));
    UserInput::trigger(w, "mnuNewLine");
    UserInput::clickCell(tableOf(w), 0, 0);
    UserInput::typeDate(w.findChild<QDateEdit*>(QStringLiteral("dtList")), QDate(2026, 12, 15));
    // The list has no file yet, so Save asks for a name; this answer names holiday.lst in the test
    // folder.
    answers.append(pathOf(QStringLiteral("holiday.lst")));
    UserInput::trigger(w, "mnuSave");
    EXPECT_EQ(readFile(QStringLiteral("holiday.lst")), QByteArray("15-Dec-2026\r\n"));

    // With the 15th now a holiday, the next business day moves on to Wednesday the 16th.
    EXPECT_EQ(nextRun(), QStringLiteral("16-Dec-2026 09:00"));
}

TEST_F(EditedListsRunTest, ACollectionMadeInTheEditorRunsItsMembersInOrder)
{
    setNow(2026, 12, 14, 9, 0);
    copySample(QStringLiteral("Reports"));
    copySample(QStringLiteral("Data"));
    const QString report = pathOf(QStringLiteral("Reports/OrdersByRegion.rpt"));
    const QString a =
        addJob(QStringLiteral("A"), report, QStringLiteral("CSV File"), pathOf(QStringLiteral("Out/a.csv")));
    const QString b =
        addJob(QStringLiteral("B"), report, QStringLiteral("Text File"), pathOf(QStringLiteral("Out/b.txt")));
    const QString c =
        addJob(QStringLiteral("C"), report, QStringLiteral("CSV File"), pathOf(QStringLiteral("Out/c.csv")));

    frmPack& editor = SingleWindow<frmPack>::show();
    UserInput::trigger(editor, "mnuNewCollection");
    // The label holds the new collection's id, which is later used to run it.
    const QString coll = child<QLabel>(editor, "lPackID")->text();
    ASSERT_FALSE(coll.isEmpty());
    UserInput::typeInto(child(editor, "txtPack"), QStringLiteral("Set"));
    UserInput::trigger(editor, "mnuAddReport");
    frmPackList* picker = SingleWindow<frmPackList>::current();
    ASSERT_NE(picker, nullptr);
    // The All view lists all three jobs, so rows 0 to 2 are A, B and C.
    picker->setView(QStringLiteral("All"));
    picker->toggleMark(0);
    picker->toggleMark(1);
    picker->toggleMark(2);
    UserInput::trigger(*picker, "mnuAddCollection");
    // C moves to the front: C, A, B.
    UserInput::clickCell(tableOf(editor), 2, frmPack::kIdColumn);
    UserInput::trigger(editor, "mnuMoveUp");
    UserInput::clickCell(tableOf(editor), 1, frmPack::kIdColumn);
    UserInput::trigger(editor, "mnuMoveUp");
    UserInput::trigger(editor, "mnuSaveCollection");

    // The saved schedule is what a fresh start runs.
    clsSchedule& s = qxShared::Schedule();
    // Emptying the schedule and reloading Quilvex.XML makes the run use only what the editor
    // saved.
    emptySchedule(s);
    s.Load(pathOf(QStringLiteral("Quilvex.XML")));
    ASSERT_EQ(s.CollectionCount(), 3);
    basQuilvex7::RunScheduleItem(coll);

    clsLog& log = qxShared::Log();
    log.Clear();
    // The log is read back from the program folder; its numbered entries follow the run order C,
    // A, B.
    log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    QStringList texts;
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        texts.append(log.LogText());
    }
    EXPECT_EQ(
        texts,
        QStringList({QStringLiteral("Set (Start): Start Process report collection"),
                     QStringLiteral("Set (1): Successful output to ") + pathOf(QStringLiteral("Out/c.csv")),
                     QStringLiteral("Set (2): Successful output to ") + pathOf(QStringLiteral("Out/a.csv")),
                     QStringLiteral("Set (3): Successful output to ") + pathOf(QStringLiteral("Out/b.txt")),
                     QStringLiteral("Set (Finished): Successful Run (3 schedule items processed in "
                                    "collection)")}));
}

} // namespace
