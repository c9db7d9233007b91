/*
 * Each test gets a fresh schedule, connection, map and viewer store rooted in its own program
 * folder, with message boxes answered from a queue the test fills. windowWith adds jobs to the
 * shared schedule and then builds, loads and shows the main window. The grid, store and file
 * helpers read back what a command did, and most of them use m_window, so they need window() or
 * windowWith to have run first. TearDown closes every window before the main one is dropped, then
 * clears the dialog and password answers and restores the config home.
 */
#pragma once

#include "Controls.h"
#include "ScheduledJobs.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"
#include "ui/CommonDialog.h"
#include "ui/PasswordPrompt.h"
#include "ui/WindowSupport.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSchedule.h"
#include "ui/main/frmTextView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>

#include <memory>
#include <ostream>

// The text viewer on the screen, null when none is.
inline frmTextView* textView()
{
    // Only a visible viewer counts, so a hidden viewer that is still alive is skipped; the first
    // visible one found is returned.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<frmTextView*>(window); viewer && viewer->isVisible())
            return viewer;
    }
    return nullptr;
}

// The text viewer's text box.
inline QTextEdit* textBox()
{
    return child<QTextEdit>(textView(), QStringLiteral("TextFrm"));
}

// A main window over a schedule of the test's own, with settings, file dialogs and password
// prompts of its own.
class CommandsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Settings are read and written under the test's folder for the whole test, until TearDown
        // restores the previous home.
        m_configHome.set(folder());
        QDir(folder()).mkdir(QStringLiteral("Web"));
        clsSchedule& schedule = qxShared::Schedule();
        emptySchedule(schedule);
        for (int16_t row = 0; row < schedule.ParmCount(); ++row) {
            schedule.ParmLocate(row);
            if (!schedule.ParmReportID().isEmpty())
                schedule.ParmRemove(schedule.ParmReportID());
        }
        schedule.setBRunning(false);
        schedule.setBAutoRun(false);
        schedule.setCurrentlyProcessing(QString());
        schedule.setStartTime(QString());
        schedule.setStopTime(QString());
        // Schedule saves go to the test's own folder, which is where savedIds reads Quilvex.XML
        // back from.
        schedule.setXmlDir(folder());
        schedule.setBackupDate(QxDate::fromParts(2099, 1, 1));
        qxShared::Map().Clear();
        clsConnect& connect = qxShared::Connect();
        connect.Clear();
        connect.setConnectPass(QString());
        connect.setEncodeOption(QStringLiteral("Yes"));
        connect.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        clsViewer& viewer = qxShared::Viewer();
        viewer = clsViewer();
        viewer.Initialise();
        viewer.lWidth = 12000;
        viewer.lHeight = 5000;
        viewer.lColDate = viewer.lColRun = 1980;
        viewer.lColDesc = viewer.lColFile = viewer.lColDest = 3000;
        // Boxes take the queued answers in order and fall back to each box's default once the
        // queue is empty. For example, after answer({Cancel}) the first box gets Cancel and a
        // second box gets its default.
        m_messages.answer = [this](const MessageService::Box& box) {
            return m_answers.isEmpty() ? box.defaultAnswer : m_answers.takeFirst();
        };
    }

    void TearDown() override
    {
        // Windows are closed while the stores and the main window still exist, so their close
        // handlers run against live data; the deferred deletions they post are then flushed before
        // the main window is destroyed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_window.reset();
        // Cleared so no later test inherits this test's file or password answers.
        CommonDialog::setAnswer({});
        PasswordPrompt::setAnswer({});
        m_configHome.restore();
        ProgramFolderTest::TearDown();
    }

    // Jobs with the given ids (named "Job <id>"), active, weekly, then the window over them.
    frmMain& windowWith(const QStringList& ids, bool running = false)
    {
        clsSchedule& schedule = qxShared::Schedule();
        for (const QString& id : ids) {
            // AddNew makes the new row current, so the setters that follow fill that row, and
            // Position() gives its index for the id.
            schedule.AddNew();
            schedule.setRowField(schedule.Position(), clsSchedule::kReportID, id);
            schedule.setName(QStringLiteral("Job ") + id);
            schedule.setFile(QStringLiteral("/bin/true"));
            schedule.setSchedule(QStringLiteral("Y"));
            schedule.setFrequency(QStringLiteral("W"));
            schedule.setFreqTimes(QStringLiteral("1"));
            schedule.setNextRun(QStringLiteral("01-Jan-2027 09:00"));
        }
        schedule.chooseRunning(running); // as a start from a file saying so
        schedule.setBAutoRun(true);      // no previously-active question at load
        return window();
    }

    frmMain& window()
    {
        // Assigning destroys any main window an earlier call made before the new one loads.
        m_window = std::make_unique<frmMain>();
        m_window->Form_Load();
        m_window->show();
        // The grid lays its rows out once the window is on the screen, as a user sees it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // Boxes shown while the window loads are dropped, so shown() reports only what the test
        // itself caused.
        m_messages.shown.clear();
        return *m_window;
    }

    QStringList gridIds() const
    {
        QStringList ids;
        // Row 0 is skipped as the grid's heading, so the ids come from rows 1 onward, column 0.
        for (int row = 1; row < m_window->gridRows(); ++row)
            ids << m_window->gridText(row, 0);
        return ids;
    }

    QStringList storeIds() const
    {
        clsSchedule& schedule = qxShared::Schedule();
        QStringList ids;
        for (int row = 0; row < schedule.Count(); ++row)
            ids << schedule.rowField(row, clsSchedule::kReportID);
        return ids;
    }

    // The ids the schedule file holds, read back from disk.
    QStringList savedIds() const
    {
        QStringList ids;
        const QString text = QString::fromUtf8(readFile(QStringLiteral("Quilvex.XML")));
        qsizetype at = 0;
        // The value is taken after the tag, whose length is 10, up to the next '<'. For example,
        // "<ReportID>12</ReportID>" yields "12". The search resumes past each tag, so every
        // occurrence is read once.
        while ((at = text.indexOf(QStringLiteral("<ReportID>"), at)) >= 0) {
            at += 10;
            ids << text.mid(at, text.indexOf(u'<', at) - at);
        }
        return ids;
    }

    // Each box is given as its title and text joined by "|", for example "Close Schedule|Confirm
    // …".
    QStringList shown() const { return shownTexts(m_messages, u"|"); }

    QAction* action(const char* name) const { return m_window->findChild<QAction*>(QLatin1String(name)); }
    // The main window's menu command chosen by keys, as a user does.
    void choose(const char* name) const { UserInput::trigger(*m_window, name); }

    // Replaces the queue rather than adding to it.
    void answer(std::initializer_list<MessageService::Answer> answers) { m_answers = answers; }
    void pick(const QString& path, CommonDialog::Request* seen = nullptr)
    {
        // Every file dialog gets this path. When seen is given, it holds the latest request, so it
        // must outlive the dialogs that use it.
        CommonDialog::setAnswer([path, seen](const CommonDialog::Request& request) {
            if (seen)
                *seen = request;
            return path;
        });
    }

    std::unique_ptr<frmMain> m_window;
    QList<MessageService::Answer> m_answers;
    ConfigHome m_configHome;
};
