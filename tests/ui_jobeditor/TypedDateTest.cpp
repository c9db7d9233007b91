// A date typed into the Next Run box and saved by the window's shortcuts: what the schedule file
// holds afterwards.
#include "JobEditorFixture.h"
#include "UserInput.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

namespace {

using S = clsSchedule;

class TypedDateTest : public JobEditorTest
{
protected:
    // A scheduled job due 14-Dec-2026 09:00, open in the editor, the editor the active window.
    frmSchedule& openScheduledJob()
    {
        m_id = addJob(scheduledSalesDiskJob(salesReport(), QStringLiteral("14-Dec-2026 09:00")));
        frmSchedule& w = frmSchedule::open(m_id);
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 30000)); // ends once active
        return w;
    }

    // A click into the Next Run box's text, then the keys of the text.
    void typeIntoNextRun(frmSchedule& w, const QString& text)
    {
        auto* box = child<QDateEdit>(w, "dtDay");
        auto* line = box->findChild<QLineEdit*>();
        QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
        ASSERT_TRUE(box->hasFocus());
        UserInput::typeText(text);
    }

    // The job's next run as the schedule file on disk holds it.
    QString savedNextRun() const
    {
        const QString xml = QString::fromUtf8(readFile(QStringLiteral("Quilvex.XML")));
        const qsizetype start = xml.indexOf(QStringLiteral("<NextRun>"));
        if (start < 0)
            return QStringLiteral("<no file or no next run>");
        const qsizetype end = xml.indexOf(QStringLiteral("</NextRun>"), start);
        return xml.mid(start + 9, end - start - 9);
    }

    QString m_id;
};

// Alt+A saves the typed date; the next click and typing start a new date instead of writing into
// the old one, and a refused typing goes back to the date shown just before it, the saved one.
TEST_F(TypedDateTest, ADateSavedByAShortcutIsNeverUndoneByTheNextTyping)
{
    frmSchedule& w = openScheduledJob();
    typeIntoNextRun(w, QStringLiteral("06-Jun-2033"));
    EXPECT_TRUE(pressAltLetter(w, Qt::Key_A, "cmdApply"));
    EXPECT_EQ(savedNextRun(), QStringLiteral("06-Jun-2033 09:00"));

    typeIntoNextRun(w, QStringLiteral("07-Jul-2033"));
    UserInput::pressKey(Qt::Key_Tab);
    EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
    EXPECT_TRUE(pressAltLetter(w, Qt::Key_A, "cmdApply"));
    EXPECT_EQ(savedNextRun(), QStringLiteral("07-Jul-2033 09:00"));

    // Refused: the date stays the one shown before this typing.
    typeIntoNextRun(w, QStringLiteral("31-Feb-2034"));
    UserInput::pressKey(Qt::Key_Tab);
    EXPECT_EQ(messages(), QStringList{"Date: \"31-Feb-2034\" is not a date. The date stays 07-Jul-2033."});
    m_messages.shown.clear();
    EXPECT_TRUE(pressAltLetter(w, Qt::Key_A, "cmdApply"));
    EXPECT_EQ(savedNextRun(), QStringLiteral("07-Jul-2033 09:00"));
    EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();

    // A shortcut pressed on a text that is no date refuses it and saves nothing; pressed again it
    // saves the date shown.
    typeIntoNextRun(w, QStringLiteral("08-Aug-20"));
    EXPECT_FALSE(pressAltLetter(w, Qt::Key_A, "cmdApply"));
    EXPECT_EQ(messages(), QStringList{"Date: \"08-Aug-20\" is not a date. The date stays 07-Jul-2033."});
    EXPECT_EQ(savedNextRun(), QStringLiteral("07-Jul-2033 09:00"));
    EXPECT_EQ(child<QDateEdit>(w, "dtDay")->text(), QStringLiteral("07-Jul-2033"));
    m_messages.shown.clear();
    typeIntoNextRun(w, QStringLiteral("09-Sep-2033"));
    EXPECT_TRUE(pressAltLetter(w, Qt::Key_S, "cmdSave"));
    EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(savedNextRun(), QStringLiteral("09-Sep-2033 09:00"));
}

} // namespace
