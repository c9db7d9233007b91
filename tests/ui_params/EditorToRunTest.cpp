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
#include <QLineEdit>
#include <QPushButton>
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
};

TEST_F(EditorToRunTest, TheNextRunUsesTheSavedValues)
{
    const QString id = QStringLiteral("1"); // FromDate, ToDate, Region (several values)
    {
        frmPList w;
        w.LoadTables(id);
        w.show();
        ASSERT_EQ(w.table().count(), 3);
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("fgPList"));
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
    const QString output = QString::fromUtf8(readFile(QStringLiteral("Output/OrdersByRegion.csv")));
    ASSERT_FALSE(output.isEmpty());
    static const QRegularExpression date(
        QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})|(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
    QStringList lines = output.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.takeFirst().contains(QLatin1String("Region"))); // the heading line
    int rows = 0;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        ++rows;
        EXPECT_TRUE(line.contains(QLatin1String("East")));
        EXPECT_FALSE(line.contains(QLatin1String("North")));
        const QRegularExpressionMatch m = date.match(line);
        ASSERT_TRUE(m.hasMatch());
        const QDate day = m.captured(1).isEmpty()
                              ? QDate(m.captured(6).toInt(), m.captured(4).toInt(), m.captured(5).toInt())
                              : QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        EXPECT_GE(day, QDate(2026, 2, 1));
        EXPECT_LE(day, QDate(2026, 2, 28));
    }
    EXPECT_GT(rows, 0) << output.toStdString();
}

} // namespace
