// Values saved by the parameter editor are the values the job's next run gives its report: the
// sample schedule's "Orders by region" job, edited, saved, read back from the file and run.
#include "ParamsTestSupport.h"
#include "UserInput.h"

#include "engine/JobDispatch.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "ui/main/frmPList.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>

namespace {

class EditorToRunTest : public ParamsTest
{
protected:
    void SetUp() override
    {
        ParamsTest::SetUp();
        for (const char* name : {"Quilvex.XML", "Reports", "Data"})
            copySample(QString::fromLatin1(name));
        for (const char* name : {"Output", "Web", "SMTP"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        OdbcPool::closeAll();
        qxShared::Connect().Clear();
        qxShared::Connect().setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        qxShared::Map().Clear();
        loadSchedule();
    }
    void TearDown() override
    {
        OdbcPool::closeAll();
        qxShared::Connect().Clear();
        ParamsTest::TearDown();
    }
    void loadSchedule()
    {
        clearSchedule();
        qxShared::Schedule().Load(ProgramFolder::file(QStringLiteral("Quilvex.XML")));
    }
    // The rows of the job's output, the heading line checked and left out.
    QStringList outputRows() const
    {
        const QString output = QString::fromUtf8(readFile(QStringLiteral("Output/OrdersByRegion.csv")));
        QStringList lines = output.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        EXPECT_GT(lines.size(), 1) << output.toStdString();
        if (!lines.isEmpty()) {
            EXPECT_TRUE(lines.takeFirst().contains(QLatin1String("Region")));
        }
        return lines;
    }
    // The order date of an output row, in either form the export writes; invalid when none.
    static QDate orderDate(const QString& row)
    {
        static const QRegularExpression date(
            QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})|(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
        const QRegularExpressionMatch m = date.match(row);
        if (!m.hasMatch())
            return {};
        return m.captured(1).isEmpty()
                   ? QDate(m.captured(6).toInt(), m.captured(4).toInt(), m.captured(5).toInt())
                   : QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
};

TEST_F(EditorToRunTest, TheNextRunUsesTheSavedValues)
{
    const QString id = QStringLiteral("1"); // FromDate, ToDate, Region (several values)
    {
        frmPList w;
        w.LoadTables(id);
        w.show();
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("fgPList"));
        ASSERT_EQ(grid->rowCount(), 3);
        UserInput::clickCell(grid, 0, 0);
        UserInput::typeDate(w.findChild<QDateEdit*>(QStringLiteral("dtpPlist")), QDate(2026, 2, 1));
        UserInput::clickCell(grid, 2, 0);
        EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("txtPList"))->text(), "North");
        UserInput::clickButton(&w, "lDel");
        UserInput::clickButton(&w, "cmdSave");
    }
    loadSchedule(); // what the file holds
    EXPECT_EQ(storedValue(id, QStringLiteral("FromDate")), "Date(2026,02,01)");
    EXPECT_EQ(storedValue(id, QStringLiteral("ToDate")), "Date(2026,02,28)");
    EXPECT_EQ(storedValue(id, QStringLiteral("Region")), "East");

    basQuilvex7::RunScheduleItem(id);
    const QStringList rows = outputRows();
    for (const QString& row : rows) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_TRUE(row.contains(QLatin1String("East")));
        EXPECT_FALSE(row.contains(QLatin1String("North")));
        const QDate day = orderDate(row);
        EXPECT_GE(day, QDate(2026, 2, 1));
        EXPECT_LE(day, QDate(2026, 2, 28));
    }
    EXPECT_FALSE(rows.isEmpty());
}

// A job that holds no values of its own: the window shows the report's defaults, marked so, the
// run uses those same values, and Save stores only a value the user changed.
TEST_F(EditorToRunTest, TheWindowShowsTheReportsDefaultsTheRunUses)
{
    const QString id = QStringLiteral("1"); // FromDate 2026-01-01, ToDate 2026-03-31, Region North|South
    qxShared::Schedule().ParmRemove(id);
    const QString defaultMark =
        QStringLiteral("The report's default: a run uses it until a value is saved here");
    {
        frmPList w;
        w.LoadTables(id);
        w.show();
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("fgPList"));
        auto* date = w.findChild<QDateEdit*>(QStringLiteral("dtpPlist"));
        auto* mark = w.findChild<QLabel*>(QStringLiteral("txtFrame"));
        EXPECT_EQ(date->date(), QDate(2026, 1, 1));
        EXPECT_EQ(mark->text(), defaultMark);
        UserInput::clickCell(grid, 1, 0);
        EXPECT_EQ(date->date(), QDate(2026, 3, 31));
        EXPECT_EQ(mark->text(), defaultMark);
        UserInput::clickCell(grid, 2, 0);
        EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("txtPList"))->text(), "North");
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lPos"))->text(), "1 of 2");
        EXPECT_EQ(mark->text(), defaultMark);
        UserInput::clickButton(&w, "cmdSave");
    }
    loadSchedule();
    EXPECT_EQ(storedValue(id, QStringLiteral("FromDate")), "<none>");
    EXPECT_EQ(storedValue(id, QStringLiteral("Region")), "<none>");

    basQuilvex7::RunScheduleItem(id);
    const QStringList rows = outputRows();
    for (const QString& row : rows) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_TRUE(row.contains(QLatin1String("North")) || row.contains(QLatin1String("South")));
        const QDate day = orderDate(row);
        EXPECT_GE(day, QDate(2026, 1, 1));
        EXPECT_LE(day, QDate(2026, 3, 31));
    }
    EXPECT_FALSE(rows.isEmpty());

    // A changed value is stored and no longer marked; the others stay the report's.
    {
        frmPList w;
        w.LoadTables(id);
        w.show();
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("fgPList"));
        UserInput::clickCell(grid, 1, 0);
        UserInput::typeDate(w.findChild<QDateEdit*>(QStringLiteral("dtpPlist")), QDate(2026, 2, 28));
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("txtFrame"))->text(), QString());
        UserInput::clickButton(&w, "cmdSave");
    }
    loadSchedule();
    EXPECT_EQ(storedValue(id, QStringLiteral("FromDate")), "<none>");
    EXPECT_EQ(storedValue(id, QStringLiteral("ToDate")), "Date(2026,02,28)");
    EXPECT_EQ(storedValue(id, QStringLiteral("Region")), "<none>");
}

// What a run gives a report is marked where the editors alone would not say it: an empty stored
// date (the day the job runs), and a parameter the job and the report both hold no value for.
TEST_F(EditorToRunTest, TheWindowMarksTheRunDayAndAMissingValue)
{
    const QString id = addJob(QStringLiteral("Reports/Params.rpt")); // no defaults
    store(id, QStringLiteral("From"), QString(), 10);
    frmPList w;
    w.LoadTables(id);
    w.show();
    auto* grid = w.findChild<QTableWidget*>(QStringLiteral("fgPList"));
    auto* mark = w.findChild<QLabel*>(QStringLiteral("txtFrame"));
    UserInput::clickCell(grid, 2, 0); // From, stored empty
    EXPECT_EQ(mark->text(), QStringLiteral("Empty: a run uses the day it runs"));
    EXPECT_EQ(w.findChild<QDateEdit*>(QStringLiteral("dtpPlist"))->date(), QDate(2026, 12, 14));
    const QString noValue = QStringLiteral("No value: none is saved here and the report has no default");
    UserInput::clickCell(grid, 3, 0); // Stamp, a date and time: no date shown until one is chosen
    EXPECT_EQ(mark->text(), noValue);
    EXPECT_FALSE(w.findChild<QDateEdit*>(QStringLiteral("dtpPlist"))->isVisibleTo(&w));
    UserInput::clickCell(grid, 4, 0); // Flag: neither option set
    EXPECT_EQ(mark->text(), noValue);
    EXPECT_FALSE(w.findChild<QRadioButton*>(QStringLiteral("OptPList_0"))->isChecked());
    EXPECT_FALSE(w.findChild<QRadioButton*>(QStringLiteral("OptPList_1"))->isChecked());
    UserInput::clickCell(grid, 0, 0); // Region: an empty list
    EXPECT_EQ(mark->text(), noValue);
    UserInput::clickButton(&w, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("From")), "");
    EXPECT_EQ(storedValue(id, QStringLiteral("Stamp")), "<none>");
    EXPECT_EQ(storedValue(id, QStringLiteral("Flag")), "<none>");
}

} // namespace
