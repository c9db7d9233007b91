#pragma once

#include "Controls.h"
#include "ScheduledJobs.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/main/frmSchedule.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <map>

// The job editor on a fresh program folder: an empty schedule, English day names, no links to
// other windows, and file dialogs answered by the test.
class JobEditorTest : public ProgramFolderTest
{
public:
    using Fields = std::map<int, QString>;

    // The job the editor's caption names ("Edit schedule for Item 4": "4").
    static QString shownJob(const frmSchedule& w)
    {
        const QString prefix = QStringLiteral("Edit schedule for Item ");
        return w.windowTitle().startsWith(prefix) ? w.windowTitle().mid(prefix.size()) : QString();
    }

    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        clsSchedule& s = schedule();
        emptySchedule(s);
        s.setXmlDir(folder());
        s.setCurrentlyProcessing(QString());
        s.setHolList(QString());
        s.setBusinessWeek(QString());
        s.LoadSortIndexArray(QString());
        frmSchedule::setLinks({});
        CommonDialog::setAnswer({});
        writeText(QStringLiteral("Reports/Sales.rpt"), "report");
    }

    void TearDown() override
    {
        if (frmSchedule* w = frmSchedule::current())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmSchedule::setLinks({});
        CommonDialog::setAnswer({});
        QLocale::setDefault(QLocale::c());
        ProgramFolderTest::TearDown();
    }

    static clsSchedule& schedule() { return qxShared::Schedule(); }

    // A job with these raw field values; its report id.
    QString addJob(const Fields& fields)
    {
        clsSchedule& s = schedule();
        s.AddNew();
        const QString id = s.ReportID();
        for (const auto& [field, value] : fields)
            s.setRowField(s.Position(), field, value);
        return id;
    }

    QString field(const QString& id, int f)
    {
        clsSchedule& s = schedule();
        s.Find(id);
        return s.Found() ? s.rowField(s.Position(), f) : QStringLiteral("<gone>");
    }

    QString salesReport() const { return folder() + QStringLiteral("/Reports/Sales.rpt"); }

    // As a user does: the list moved to the entry by the arrow keys, a mouse click on a button.
    void pick(frmSchedule& w, const char* list, const QString& text)
    {
        UserInput::pickByKeys(child<QComboBox>(w, list), text);
    }
    void click(frmSchedule& w, const char* name) { UserInput::clickButton(w, name); }
    void trigger(frmSchedule& w, const char* name) { UserInput::trigger(w, name); }
    // Alt and the letter of one of the window's buttons, pressed where the focus is: true when the
    // button took them. It is then held down and clicks a moment later, as for a person; that
    // click is waited for.
    bool pressAltLetter(frmSchedule& w, Qt::Key letter, const char* button)
    {
        auto* pressed = child<QPushButton>(w, button);
        UserInput::pressKey(letter, Qt::AltModifier);
        if (!pressed->isDown())
            return false;
        // The wait ends as soon as the button comes up; the long limit is for a loaded machine.
        EXPECT_TRUE(QTest::qWaitFor([pressed] { return !pressed->isDown(); }, 30000)) << button;
        return true;
    }

    QStringList messages() const { return shownTexts(m_messages, u": "); }
};
