// The job editor told to keep its typing over a change another window stored: what it shows and
// what its saves write afterwards.
#include "JobEditorFixture.h"
#include "UserInput.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using S = clsSchedule;

// After No to "changed in another window" the boxes the user did not touch show the stored job,
// so no later save writes the old values back over the other window's change; the boxes the user
// changed keep what was typed or picked.
TEST_F(JobEditorTest, AfterKeepingTheTypingTheUntouchedBoxesShowWhatIsStored)
{
    writeText(QStringLiteral("Reports/Renamed.rpt"), "report");
    const QString id = addJob({{S::kName, "Sales"},
                               {S::kFile, "Reports/Sales.rpt"},
                               {S::kSchedule, "N"},
                               {S::kFrequency, "Week(s)"},
                               {S::kFreqTimes, "1"},
                               {S::kDest, "D"},
                               {S::kLocation, "Output/sales.pdf"},
                               {S::kOutputFormat, "Acrobat File"}});
    QWidget other;
    other.show();
    frmSchedule& w = frmSchedule::open(id);
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        return QTest::qWaitFor([&window] { return QGuiApplication::focusWindow() == window.windowHandle(); });
    };
    ASSERT_TRUE(activate(w));
    auto* title = child<QLineEdit>(w, "txtReportName");
    QTest::mouseClick(title, Qt::LeftButton);
    UserInput::pressKey(Qt::Key_End);
    UserInput::typeText(QStringLiteral(" ABC"));
    pick(w, "cmbFormat", QStringLiteral("CSV File"));

    // Another window renames the report file and moves the output.
    ASSERT_TRUE(activate(other));
    const int row = schedule().Count() - 1;
    schedule().setRowField(row, S::kFile, QStringLiteral("Reports/Renamed.rpt"));
    schedule().setRowField(row, S::kLocation, QStringLiteral("Output/elsewhere.pdf"));
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    ASSERT_TRUE(activate(w));
    m_messages.answer = nullptr;
    ASSERT_EQ(m_messages.shown.size(), 1) << messages().join(u'\n').toStdString();
    EXPECT_TRUE(m_messages.shown[0].text.contains(QStringLiteral("was changed in another window")));
    EXPECT_EQ(child<QLineEdit>(w, "txtReportFile")->text(), QStringLiteral("Reports/Renamed.rpt"));
    EXPECT_EQ(title->text(), QStringLiteral("Sales ABC"));
    EXPECT_EQ(child<QComboBox>(w, "cmbFormat")->currentText(), QStringLiteral("CSV File"));

    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_TRUE(pressAltLetter(w, Qt::Key_A, "cmdApply"));
    EXPECT_EQ(field(id, S::kName), QStringLiteral("Sales ABC"));
    EXPECT_EQ(field(id, S::kFile), QStringLiteral("Reports/Renamed.rpt"));
    EXPECT_EQ(field(id, S::kOutputFormat), QStringLiteral("CSV File"));

    // The second save writes the new typing and still the other window's file name.
    QTest::mouseClick(title, Qt::LeftButton);
    UserInput::pressKey(Qt::Key_End);
    UserInput::typeText(QStringLiteral(" DEF"));
    EXPECT_TRUE(pressAltLetter(w, Qt::Key_A, "cmdApply"));
    EXPECT_EQ(m_messages.shown.size(), 1) << messages().join(u'\n').toStdString();
    const QByteArray saved = readFile(QStringLiteral("Quilvex.XML"));
    EXPECT_TRUE(saved.contains("<ReportName>Sales ABC DEF</ReportName>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<ReportFile>Reports/Renamed.rpt</ReportFile>")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("Reports/Sales.rpt")) << saved.toStdString();
}

} // namespace
