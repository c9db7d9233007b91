// The report viewer and its triggered alert list, driven through their controls.
#include "ScheduledJobs.h"
#include "Controls.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "engine/Connect9.h"
#include "engine/LogonList.h"
#include "engine/ParameterValueText.h"
#include "engine/ReportParameters.h"
#include "platform/report/ExportText.h"
#include "platform/report/OdbcPool.h"
#include "platform/SettingsStore.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/editors/ReportView.h"
#include "ui/editors/ViewerGeometry.h"
#include "ui/editors/frmAlert10.h"
#include "ui/editors/frmCrystal.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QSettings>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Counted on sample/Data/sample.db: the report's default regions North and South.
const int kNorthSouth = 35;
// Of the 35 North and South rows, those whose amount is above 2000; the Large order alert's View
// narrows the report to these.
const int kNorthSouthAbove2000 = 8;
// Counted on sample/Data/sample.db for "Customers and their large orders".
const int kCustomers = 12;
// Of the 12 customers, those in region North.
const int kNorthCustomers = 3;
// Rows of the report's single subreport, shown whatever narrows the customers.
const int kLargeOrders = 44;

// The page number the view's page label shows ("Page 2 of 3"), 0 when it shows none.
int shownPage(const ReportView* view)
{
    // "Page 2 of 3" splits into words, and the word after "Page" is taken. Any other label,
    // including an empty one, gives 0.
    const QStringList words = child<QLabel>(view, "lblPage")->text().split(u' ');
    return words.size() >= 2 && words[0] == QLatin1String("Page") ? words[1].toInt() : 0;
}

// The viewer's report view, as found in the window.
ReportView* viewOf(const QObject* viewer)
{
    return child<ReportView>(viewer, QStringLiteral("CRView"));
}

// The alert lists on the screen.
QList<frmAlert10*> alertLists()
{
    QList<frmAlert10*> lists;
    // Only visible windows count, so an alert list that is closed but not yet deleted is not
    // counted.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* list = qobject_cast<frmAlert10*>(w); list && list->isVisible())
            lists << list;
    }
    return lists;
}

// The one alert list on the screen; null (and the test fails) when there is not exactly one.
frmAlert10* theAlertList()
{
    // Fails the test when there are zero lists or two, but still returns null so the caller can
    // stop with ASSERT_NE.
    const QList<frmAlert10*> lists = alertLists();
    EXPECT_EQ(lists.size(), 1);
    return lists.size() == 1 ? lists.first() : nullptr;
}

// Deletes the windows that closed.
void settle()
{
    // Windows closed with deferred deletion are removed by DeferredDelete, and processEvents then
    // runs whatever their destruction queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class ViewerTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Redirects the settings home into the test folder, so viewer settings are written and
        // read there and restored in TearDown.
        m_configHome.set(folder() + QStringLiteral("/config"));
        copySample(QStringLiteral("Reports"));
        copySample(QStringLiteral("Data"));
        emptySchedule(qxShared::Schedule());
        OdbcPool::closeAll();
    }
    void TearDown() override
    {
        // Viewers and alert lists left open would reach the next test as top-level widgets, so
        // they are closed and deleted before the pool closes.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmCrystal*>(w) || qobject_cast<frmAlert10*>(w))
                w->close();
        }
        settle();
        OdbcPool::closeAll();
        m_configHome.restore();
        ProgramFolderTest::TearDown();
    }

    // A report of the program folder with one text replaced.
    void editReport(const QString& name, const QString& before, const QString& after)
    {
        // ASSERT inside a void helper only returns from the helper, but it still marks the test
        // failed when the text to replace is missing.
        QString text = QString::fromUtf8(readFile("Reports/" + name));
        ASSERT_TRUE(text.contains(before));
        writeText("Reports/" + name, text.replace(before, after).toUtf8());
    }
    ConfigHome m_configHome;
};

} // namespace

TEST_F(ViewerTest, ViewsAReportListsItsTriggeredAlertAndNarrowsByIt)
{
    // A relative, backslashed, other-case path as a job would name it.
    QPointer<frmCrystal> viewer = frmCrystal::open(QStringLiteral("reports\\ordersbyregion.RPT"));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->ViewerError.isEmpty());
    EXPECT_EQ(viewer->windowTitle(), "Orders by region");
    ReportView* view = viewOf(viewer);
    EXPECT_EQ(view->progress(), PrintingStatus::Completed);
    EXPECT_EQ(view->recordCount(), kNorthSouth);
    EXPECT_EQ(view->pageCount(), 2);
    EXPECT_EQ(child<QLabel>(view, "lblPage")->text(), "Page 1 of 2");
    UserInput::clickButton(view, "cmdNextPage");
    EXPECT_EQ(shownPage(view), 2);
    // On the last page the Next button is disabled.
    EXPECT_FALSE(child<QToolButton>(view, "cmdNextPage")->isEnabled());
    UserInput::clickButton(view, "cmdFirstPage");
    EXPECT_EQ(shownPage(view), 1);
    EXPECT_FALSE(child<QLabel>(view, "lblNoRecords")->isVisible());

    frmAlert10* list = theAlertList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Alert Triggered in Orders by region");
    // The list records which viewer's report it belongs to in ParentForm.
    EXPECT_EQ(list->ParentForm, "Orders by region");
    auto* alerts = child<QComboBox>(list, "cmbAlert");
    ASSERT_EQ(alerts->count(), 1);
    EXPECT_EQ(alerts->currentText(), "Large order");
    EXPECT_EQ(child<QLabel>(list, "lAlert")->text(), "Select Alert");

    viewer->resize(1000, 700);
    // Size and zoom are changed before View so that the narrowing is seen to keep working after
    // the view has been altered.
    view->setZoom(75);

    UserInput::clickButton(list, "cmdView");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->windowTitle(), "Orders by region (Alert= Large order)");
    EXPECT_EQ(view->recordCount(), kNorthSouthAbove2000);

    // View again keeps the same narrowing.
    UserInput::clickButton(list, "cmdView");
    EXPECT_EQ(view->recordCount(), kNorthSouthAbove2000);

    // Closing the list clears the narrowing: the caption loses its alert part and the full record
    // count returns.
    UserInput::clickButton(list, "cmdClose");
    settle();
    EXPECT_TRUE(alertLists().isEmpty());
    EXPECT_EQ(viewer->windowTitle(), "Orders by region");
    EXPECT_EQ(view->recordCount(), kNorthSouth);
    // Nothing in the whole sequence showed a message box.
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

// What the viewer draws, page by page as the user turns them: each page of the canvas is drawn
// into a PDF page and read back as text lines.
QStringList viewedLines(ReportView* view, const QString& path)
{
    auto* canvas = view->findChild<QWidget*>(QStringLiteral("pgCanvas"));
    // Starts from page 1 so the loop's page count matches what the label shows.
    UserInput::clickButton(view, "cmdFirstPage");
    {
        // The writer and painter live in this block, so the PDF is finished and closed before
        // pdftotext reads it.
        QPdfWriter writer(path);
        // The PDF uses the canvas's DPI, so one canvas pixel is one PDF pixel. The page size in
        // points is pixels × 72 / DPI; for example, 960 pixels at 96 DPI make 720 points.
        writer.setResolution(canvas->logicalDpiX());
        writer.setPageMargins(QMarginsF());
        writer.setPageSize(QPageSize(canvas->size() * 72.0 / canvas->logicalDpiX(), QPageSize::Point));
        QPainter painter(&writer);
        for (int page = 1; page <= view->pageCount(); ++page) {
            if (page > 1) {
                UserInput::clickButton(view, "cmdNextPage");
                writer.newPage();
            }
            EXPECT_EQ(shownPage(view), page);
            canvas->render(&painter);
        }
    }
    QProcess text;
    // -layout keeps cells that sit on one line on one text line, which linesShowing depends on.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits up to 60 seconds; the output read afterwards is whatever pdftotext wrote.
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput()).split(u'\n');
}

// How many of the lines show the row's cells in order, blanks between them.
int linesShowing(const QStringList& lines, const QVariantList& row)
{
    QStringList cells;
    for (const QVariant& value : row)
        cells << QRegularExpression::escape(ExportText::cellText(value));
    // For cells A and B the pattern is (^|\s)A\s+B(\s|$). Each cell text is escaped and must stand
    // between blanks or line ends, so "20" does not match inside "200".
    const QRegularExpression shown(QStringLiteral("(^|\\s)") + cells.join(QStringLiteral("\\s+")) +
                                   QStringLiteral("(\\s|$)"));
    int count = 0;
    for (const QString& line : lines)
        count += shown.match(line).hasMatch();
    return count;
}

// The rows of a report as the engine reads them, opened and logged on the way the viewer does.
QList<QVariantList> engineRows(const QString& path, ReportTable* whole = nullptr)
{
    ReportApplication engine;
    // The report is opened the way the viewer opens it, so the rows compared with the viewer's
    // pages come from the same report setup.
    std::unique_ptr<Report> report = engine.openChosenReport(path);
    LogonList logons;
    // An empty logon string and an empty list of logons. An empty returned error means the logon
    // worked; any other text fails the test.
    EXPECT_EQ(Connect9::LogonReport(*report, QString(), logons), QString());
    report->readRecords();
    // Copies the whole table, subreports included, for callers that need more than the main rows.
    if (whole)
        *whole = report->data();
    return report->data().rows;
}

TEST_F(ViewerTest, AnAlertNarrowsTheReportsOwnSelectionAndABadOneIsRefused)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // Gives the report a selection formula for North and an extra alert, Never, placed before
    // Large order, whose condition no row meets.
    editReport("OrdersByRegion.rpt", "  <Alert name=\"Large order\"",
               "  <SelectionFormula>{Customers.Region} = \"North\"</SelectionFormula>\n"
               "  <Alert name=\"Never\" condition=\"{Orders.Amount} &lt; 0\">none</Alert>\n"
               "  <Alert name=\"Large order\"");
    QPointer<frmCrystal> viewer = frmCrystal::open(pathOf("Reports/OrdersByRegion.rpt"));
    ASSERT_TRUE(viewer);
    // Only the alert that counted records is listed.
    frmAlert10* list = theAlertList();
    ASSERT_NE(list, nullptr);
    auto* alerts = child<QComboBox>(list, "cmbAlert");
    ASSERT_EQ(alerts->count(), 1);
    EXPECT_EQ(alerts->itemText(0), "Large order");
    ReportView* view = viewOf(viewer);
    const int north = view->recordCount();
    EXPECT_GT(north, 0);
    // The report's own North selection already keeps fewer than the 35 North and South rows.
    EXPECT_LT(north, kNorthSouth);

    UserInput::clickButton(list, "cmdView");
    const int narrowed = view->recordCount();
    EXPECT_GT(narrowed, 0);
    EXPECT_LT(narrowed, north);
    // The pages show exactly the report's own (North) rows above 2000.
    const QStringList lines = viewedLines(view, pathOf(QStringLiteral("viewer-alert.pdf")));
    int large = 0;
    // Column 3 holds the region and column 4 the amount. A row above 2000 must appear on the pages
    // exactly once, and any other row not at all.
    for (const QVariantList& row : engineRows(pathOf(QStringLiteral("Reports/OrdersByRegion.rpt")))) {
        ASSERT_EQ(row.at(3).toString(), "North");
        const bool shown = row.at(4).toDouble() > 2000;
        large += shown;
        EXPECT_EQ(linesShowing(lines, row), shown ? 1 : 0) << row.at(0).toString().toStdString();
    }
    EXPECT_EQ(large, narrowed);

    // A condition the engine refuses: the message, and nothing else changes.
    viewer->SetAlertSelection("{Orders.Amount} >", "Broken");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown.at(0).title, "Database Connections");
    EXPECT_EQ(m_messages.shown.at(0).text, "Error displaying alert\r\nInvalid Group Selection Formula");
    // The title, status and count all stay as the earlier View left them.
    EXPECT_EQ(viewer->windowTitle(), "Orders by region (Alert= Large order)");
    EXPECT_EQ(view->progress(), PrintingStatus::Completed);
    EXPECT_EQ(view->recordCount(), narrowed);
}

TEST_F(ViewerTest, LoadFailuresShowTheirMessageAndLeaveAnEmptyViewer)
{
    // Damaged.rpt is cut off in the middle of a tag, so it cannot be parsed.
    writeText("Reports/Damaged.rpt", "<QuilvexReport version=\"2\"><Title>x</Tit");
    // Points OrdersByStatus at a database file that does not exist, so opening it fails at the
    // connection.
    editReport("OrdersByStatus.rpt", "../Data/sample.db", "../Data/missing.db");
    struct Case
    {
        const char* file;
        const char* title;
        const char* textStart;
        const char* caption;
    };
    const Case cases[] = {
        {"Reports/Nowhere.rpt", "Report Viewer", "Error: ", "Crystal Report"},
        {"Reports/Damaged.rpt", "Report Viewer", "Error: ", "Crystal Report"},
        {"Reports/OrdersByStatus.rpt", "DB Connection", "Cannot connect to ", "Orders by status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Messages from the previous case are cleared, so last() belongs to this case.
        m_messages.shown.clear();
        QPointer<frmCrystal> viewer = frmCrystal::open(QString::fromLatin1(c.file));
        ASSERT_TRUE(viewer);
        ASSERT_GE(m_messages.shown.size(), 1);
        const auto& box = m_messages.shown.last();
        EXPECT_EQ(box.title, c.title);
        EXPECT_TRUE(box.text.startsWith(QLatin1String(c.textStart))) << box.text.toStdString();
        EXPECT_FALSE(viewer->ViewerError.isEmpty());
        // The box's text ends with the viewer's stored error, so both show the same failure.
        EXPECT_TRUE(box.text.endsWith(viewer->ViewerError));
        EXPECT_EQ(viewer->windowTitle(), c.caption);
        // A failed load leaves the view NotStarted and opens no alert list.
        EXPECT_EQ(viewOf(viewer)->progress(), PrintingStatus::NotStarted);
        EXPECT_TRUE(alertLists().isEmpty());
        viewer->close();
        settle();
        // close deletes the window, so after settle the QPointer is null.
        EXPECT_FALSE(viewer);
    }
}

TEST_F(ViewerTest, AReportWithoutRecordsShowsTheNoRecordsState)
{
    // The default parameter value Returned matches no orders.
    editReport(QStringLiteral("OrdersByStatus.rpt"), QStringLiteral("<Default>Open</Default>"),
               QStringLiteral("<Default>Returned</Default>"));
    // Built and driven by hand rather than by open, calling LoadTCReport then ViewReport.
    auto* viewer = new frmCrystal();
    viewer->show();
    viewer->LoadTCReport(QStringLiteral("Reports/OrdersByStatus.rpt"));
    viewer->ViewReport();
    ReportView* view = viewOf(viewer);
    EXPECT_EQ(view->progress(), PrintingStatus::Completed);
    EXPECT_TRUE(view->hasNoRecords());
    EXPECT_TRUE(child<QLabel>(view, "lblNoRecords")->isVisible());
    // A report with no records still has one page, on which the no-records label is shown.
    EXPECT_EQ(view->pageCount(), 1);
    EXPECT_TRUE(alertLists().isEmpty());
}

TEST_F(ViewerTest, TwoViewersOfOneReportEachDriveTheirOwnList)
{
    QPointer<frmCrystal> first = frmCrystal::open(QStringLiteral("Reports/OrdersByRegion.rpt"));
    ASSERT_TRUE(first);
    QPointer<frmAlert10> firstList = theAlertList();
    QPointer<frmCrystal> second = frmCrystal::open(QStringLiteral("Reports/OrdersByRegion.rpt"));
    ASSERT_TRUE(second);
    QList<frmAlert10*> lists = alertLists();
    ASSERT_EQ(lists.size(), 2);
    // The list that was open before the second viewer is removed, so the one that remains belongs
    // to the second viewer.
    lists.removeOne(firstList.data());
    ASSERT_EQ(lists.size(), 1);
    QPointer<frmAlert10> secondList = lists.first();
    ASSERT_TRUE(firstList && secondList);
    EXPECT_EQ(firstList->windowTitle(), secondList->windowTitle());

    UserInput::clickButton(secondList, "cmdView");
    EXPECT_EQ(viewOf(second)->recordCount(), kNorthSouthAbove2000);
    // The second list's View narrows only the second viewer.
    EXPECT_EQ(viewOf(first)->recordCount(), kNorthSouth);
    EXPECT_EQ(first->windowTitle(), "Orders by region");

    // Closing the first viewer closes its own list only, and reads nothing more.
    first->close();
    settle();
    EXPECT_FALSE(first);
    // The first viewer's list is deleted with it, while the second list and its narrowing remain.
    EXPECT_FALSE(firstList);
    ASSERT_TRUE(secondList);
    EXPECT_EQ(viewOf(second)->recordCount(), kNorthSouthAbove2000);
    UserInput::clickButton(secondList, "cmdClose");
    settle();
    EXPECT_EQ(viewOf(second)->recordCount(), kNorthSouth);
}

TEST_F(ViewerTest, AViewerClosedWhileItReadsIsNeverTouchedAgain)
{
    // The timer fires at the first pass of the event loop, so the close lands while open is still
    // processing events for the report it reads.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* viewer = qobject_cast<frmCrystal*>(w))
                viewer->close();
        }
    });
    QPointer<frmCrystal> viewer = frmCrystal::open(QStringLiteral("Reports/OrdersByRegion.rpt"));
    settle();
    EXPECT_FALSE(viewer);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<frmAlert10*>(w), nullptr);
}

TEST_F(ViewerTest, ParameterDateTextsReadAsTheScheduleDates)
{
    // A fixed clock, with no schedule day offset, so relative texts resolve to known dates.
    setNow(2026, 12, 14, 9, 0);
    qxShared::Schedule().setAdjToday(0);
    struct Case
    {
        const char* text;
        QxDate expected;
    };
    // The date readDate returns when it cannot read a text.
    const QxDate unreadable = QxDate::fromParts(1200, 1, 1);
    // Empty text means today, but blanks alone are unreadable. Today±n adds days, and Month.End.TY
    // is the last day of this month. Month 13 in Date() rolls over into January of the next year.
    // DateTime drops seconds and needs all six parts. A missing ")" and plain words are
    // unreadable, and surrounding blanks are ignored.
    const Case cases[] = {
        {"", QxDate::fromParts(2026, 12, 14)},
        {"   ", unreadable},
        {"Today", QxDate::fromParts(2026, 12, 14)},
        {"TODAY+3", QxDate::fromParts(2026, 12, 17)},
        {"today-14", QxDate::fromParts(2026, 11, 30)},
        {"Month.End.TY", QxDate::fromParts(2026, 12, 31)},
        {"Date(2026,03,05)", QxDate::fromParts(2026, 3, 5)},
        {"Date(2026,13,05)", QxDate::fromParts(2027, 1, 5)},
        {"Date(2026,03,05", unreadable},
        {"DateTime(2026,03,05,9,30,0)", QxDate::fromParts(2026, 3, 5, 9, 30)},
        {"DateTime(2026,03,05,9,30,59)", QxDate::fromParts(2026, 3, 5, 9, 30)},
        {"DateTime(2026,03,05,9,30)", unreadable},
        {"05-Mar-2026", QxDate::fromParts(2026, 3, 5)},
        {" 2026-03-05 ", QxDate::fromParts(2026, 3, 5)},
        {"North", unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParameterValueText::readDate(QString::fromLatin1(c.text),
                                               ReportParameters::scheduleDateContext()),
                  c.expected);
    }
}

TEST_F(ViewerTest, TheViewerRemembersStateAndSizeOneResizeAfterTheOther)
{
    ViewerGeometry geometry;
    geometry.load();
    // With nothing stored, the geometry loads as maximised with a default rectangle.
    EXPECT_EQ(geometry.state(), ViewerGeometry::Maximised);
    EXPECT_EQ(geometry.pixels(), QRect(56, 56, 614, 303));

    // Reads the five Viewer keys straight from the ini file in the redirected settings home and
    // joins them with commas; missing keys give empty parts.
    auto stored = [] {
        QSettings ini(QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
                          .filePath("Dornwick Technologies/QuilvexMANAGER.ini"),
                      QSettings::IniFormat);
        QStringList values;
        for (const char* key : {"WindowState", "Width", "Height", "Top", "Left"})
            values << ini.value(QStringLiteral("Viewer/") + QLatin1String(key)).toString().trimmed();
        return values.join(u',');
    };
    // A resize only remembers; the save stores.
    geometry.resized(ViewerGeometry::Normal, QRect(10, 20, 800, 600));
    EXPECT_EQ(stored(), ",,,,");
    geometry.save();
    // The first save after one resize stores only the state, 0 for Normal, and no size.
    EXPECT_EQ(stored(), "0,,,,");
    geometry.resized(ViewerGeometry::Normal, QRect(10, 20, 800, 600));
    geometry.save();
    // After a second resize the rectangle is stored: 15 per pixel, so width 800 gives 12000,
    // height 600 gives 9000, top 20 gives 300 and left 10 gives 150.
    EXPECT_EQ(stored(), "0,12000,9000,300,150");
    geometry.resized(ViewerGeometry::Minimised, QRect(0, 0, 10, 10));
    geometry.save();
    // A minimised resize leaves the stored state and size as they were.
    EXPECT_EQ(stored(), "0,12000,9000,300,150");

    ViewerGeometry again;
    again.load();
    EXPECT_EQ(again.state(), ViewerGeometry::Normal);
    EXPECT_EQ(again.pixels(), QRect(10, 20, 800, 600));
}

// Opening and viewing write no setting: the place the window took is stored when it goes, and a
// viewer that takes the stored place again leaves the settings file as it was.
TEST_F(ViewerTest, TheViewerStoresItsPlaceWhenItGoesAndOnlyWhenItChanged)
{
    const QString ini = SettingsStore::filePath(QStringLiteral("QuilvexMANAGER"));
    QPointer<frmCrystal> viewer = frmCrystal::open(QStringLiteral("Reports/OrdersByRegion.rpt"));
    ASSERT_TRUE(viewer);
    settle();
    EXPECT_FALSE(QFile::exists(ini));
    viewer->close();
    settle();
    ASSERT_TRUE(QFile::exists(ini));
    // The file's time is set far back, so any later rewrite shows as a changed modification time.
    const QDateTime longAgo(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    // A second viewer takes the stored place, so closing it has nothing new to write.
    viewer = frmCrystal::open(QStringLiteral("Reports/OrdersByRegion.rpt"));
    ASSERT_TRUE(viewer);
    settle();
    viewer->close();
    settle();
    EXPECT_EQ(QFileInfo(ini).lastModified(), longAgo);
}

TEST_F(ViewerTest, AnUntitledReportIsCaptionedByItsFile)
{
    // An empty title makes the caption fall back to the report's file name.
    editReport("OrdersByRegion.rpt", "<Title>Orders by region</Title>", "<Title></Title>");
    auto* viewer = new frmCrystal();
    viewer->show();
    viewer->LoadTCReport(QStringLiteral("Reports/OrdersByRegion.rpt"));
    EXPECT_EQ(viewer->windowTitle(), "OrdersByRegion.rpt");
    viewer->ViewReport();
    EXPECT_EQ(viewOf(viewer)->recordCount(), kNorthSouth);
}

TEST_F(ViewerTest, TheSubreportsRowsAppearOnTheViewersPages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    QPointer<frmCrystal> viewer = frmCrystal::open(QStringLiteral("Reports/CustomerOrders.rpt"));
    ASSERT_TRUE(viewer);
    ReportView* view = viewOf(viewer);
    ASSERT_EQ(view->progress(), PrintingStatus::Completed);
    viewer->resize(1000, 700);
    // The customers and their orders as the exports show them, read by the engine from the report
    // the way the viewer opens it.
    ReportTable data;
    const QList<QVariantList> customers =
        engineRows(pathOf(QStringLiteral("Reports/CustomerOrders.rpt")), &data);
    ASSERT_EQ(customers.size(), kCustomers);
    ASSERT_EQ(data.subreports.size(), 1);
    // The subreport's 44 orders fill two pages of 40 rows: 40 on one page and 4 on the next.
    ASSERT_EQ(data.subreports.at(0).rows.size(), kLargeOrders);
    struct Case
    {
        const char* condition; // an alert's narrowing of the main report; empty: none
        int customers;
        int pages; // the customers' page, then the orders' two pages of 40 rows
    };
    // An empty condition clears the narrowing, so the last case checks that the first case's pages
    // come back after the North narrowing.
    const Case cases[] = {
        {"", kCustomers, 3},
        {"{Customers.Region} = \"North\"", kNorthCustomers, 3},
        {"", kCustomers, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        viewer->SetAlertSelection(QString::fromUtf8(c.condition), QStringLiteral("Region"));
        EXPECT_EQ(view->recordCount(), c.customers);
        // Narrowing does not change the page count: the orders subreport keeps its two pages and
        // the customers still fit on one.
        ASSERT_EQ(view->pageCount(), c.pages);
        const QStringList lines = viewedLines(view, pathOf(QStringLiteral("viewer-subreport.pdf")));
        EXPECT_EQ(lines.filter(QStringLiteral("Orders of 1,000 or more")).size(), 2); // on both its pages
        EXPECT_EQ(lines.filter(QStringLiteral("Customers and their large orders")).size(), 1);
        // Each page carries its "Page n of 3" label once.
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("Page \\d of %1").arg(c.pages))).size(),
                  c.pages);
        // Each customer the narrowing keeps shows once, the others not at all.
        int kept = 0;
        for (const QVariantList& row : customers) {
            // An empty condition's first character is 0, so every customer is shown; otherwise
            // only rows holding "North" are shown.
            const bool shown = c.condition[0] == 0 || row.contains(QVariant(QStringLiteral("North")));
            kept += shown;
            EXPECT_EQ(linesShowing(lines, row), shown ? 1 : 0) << row.at(1).toString().toStdString();
        }
        EXPECT_EQ(kept, c.customers);
        // The orders stay as the exports show them, whatever narrows the customers.
        for (const QVariantList& row : data.subreports.at(0).rows)
            EXPECT_EQ(linesShowing(lines, row), 1) << row.at(0).toString().toStdString();
    }
    // Starting on page 3 means each click in the tree loop below changes the page shown.
    view->showPage(3);

    // The page tree lists the report under its title and every page below it, the subreport's
    // too; a click on a page shows it.
    auto* tree = view->findChild<QTreeView*>(QStringLiteral("tvGroups"));
    ASSERT_TRUE(tree);
    const QAbstractItemModel* pages = tree->model();
    const QModelIndex title = pages->index(0, 0);
    // The title node has one child per page, three here, the subreport's pages included.
    ASSERT_EQ(pages->rowCount(title), 3);
    EXPECT_EQ(pages->index(2, 0, title).data().toString(), "Page 3");
    for (int page : {2, 1, 3}) {
        const QModelIndex row = pages->index(page - 1, 0, title);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
        EXPECT_EQ(shownPage(view), page);
    }
}

// A selection formula the engine cannot take shows the viewer's error, not "no records", and
// the program goes on.
TEST_F(ViewerTest, AFormulaTooDeepOrWithoutItsParametersValueShowsTheError)
{
    struct Case
    {
        QString formula;
        const char* status;
    };
    // The first two formulas open more than 100 parentheses before anything else, so reading stops
    // at the 101st "(" at position 101. The long chain of "not … < 0" joined with "and" has no
    // deep nesting, so it keeps all 35 rows.
    const Case cases[] = {
        {QString(50000, u'(') + QStringLiteral("{Orders.Amount} &gt; 0") + QString(50000, u')'),
         "The report could not be read: The formula nests more than 100 parentheses deep at position 101"},
        {QString(100000, u'('),
         "The report could not be read: The formula nests more than 100 parentheses deep at position 101"},
        {QStringLiteral("{Orders.Status} = {?Unset}"),
         "The report could not be read: No value given for parameter Unset"},
        {QStringList(20000, QStringLiteral("not {Orders.Amount} &lt; 0")).join(QStringLiteral(" and ")),
         "Records: 35"},
    };
    const QString original = QString::fromUtf8(readFile("Reports/OrdersByRegion.rpt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The report is restored before each edit, because editReport inserts before "  <Alert "
        // and would otherwise add a second formula.
        writeText("Reports/OrdersByRegion.rpt", original.toUtf8());
        editReport("OrdersByRegion.rpt", "  <Alert ",
                   "  <Parameter name=\"Unset\" type=\"12\" multiple=\"No\" prompt=\"none\"/>\n"
                   "  <SelectionFormula>" +
                       c.formula + "</SelectionFormula>\n  <Alert ");
        QPointer<frmCrystal> viewer = frmCrystal::open(QStringLiteral("Reports/OrdersByRegion.rpt"));
        ASSERT_TRUE(viewer);
        ReportView* view = viewOf(viewer);
        // Only the case whose status starts with "Records" is expected to complete.
        const bool fails = !QString::fromUtf8(c.status).startsWith(QStringLiteral("Records"));
        EXPECT_EQ(view->progress(), fails ? PrintingStatus::Failed : PrintingStatus::Completed);
        EXPECT_TRUE(child<QLabel>(view, "lblStatus")->text().startsWith(QString::fromUtf8(c.status)))
            << child<QLabel>(view, "lblStatus")->text().toStdString();
        // A failed read shows its error in the status label, not the no-records label.
        EXPECT_FALSE(child<QLabel>(view, "lblNoRecords")->isVisible());
        viewer->close();
        settle();
        EXPECT_FALSE(viewer);
    }
}

// The page keys move through the report as a reader expects: Page Down scrolls to the foot of
// the page, then turns to the next one; Page Up the other way; End and Ctrl+End go to the last
// page, Home and Ctrl+Home to the first.
TEST_F(ViewerTest, ThePageKeysMoveThroughThePages)
{
    QPointer<frmCrystal> viewer = frmCrystal::open(QStringLiteral("Reports/CustomerOrders.rpt"));
    ASSERT_TRUE(viewer);
    ReportView* view = viewOf(viewer);
    ASSERT_EQ(view->progress(), PrintingStatus::Completed);
    ASSERT_EQ(view->pageCount(), 3);
    // A normal window 500 pixels high is shorter than a page, so the page needs its vertical
    // scroll bar.
    viewer->showNormal();
    viewer->resize(1000, 500);
    QApplication::setActiveWindow(viewer);
    // Key presses go to the active window, so the test waits until the viewer is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    auto* scroll = child<QScrollArea>(view, "scrPage");
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page is taller than the view";

    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    // End and Home jump to the last and first page with or without Ctrl.
    const Case cases[] = {{Qt::Key_End, Qt::ControlModifier, 3},
                          {Qt::Key_Home, Qt::ControlModifier, 1},
                          {Qt::Key_End, Qt::NoModifier, 3},
                          {Qt::Key_Home, Qt::NoModifier, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        UserInput::pressKey(c.key, c.modifiers);
        EXPECT_EQ(shownPage(view), c.page);
    }

    // Page Down reaches the foot of page 1 before it turns to page 2, shown from its top.
    int presses = 0;
    // Capped at 20 presses, so a Page Down that never turns the page fails the test instead of
    // looping forever.
    while (shownPage(view) == 1 && presses < 20) {
        UserInput::pressKey(Qt::Key_PageDown);
        ++presses;
        if (shownPage(view) == 1) {
            EXPECT_GT(bar->value(), 0);
        }
    }
    // More than one press shows that Page Down scrolled within page 1 before turning to page 2.
    EXPECT_GT(presses, 1);
    EXPECT_EQ(shownPage(view), 2);
    EXPECT_EQ(bar->value(), 0);
    // Page Up from the top of page 2 shows the foot of page 1.
    UserInput::pressKey(Qt::Key_PageUp);
    EXPECT_EQ(shownPage(view), 1);
    // Page Up from the top of page 2 turns back to page 1 with its scroll bar at the bottom.
    EXPECT_EQ(bar->value(), bar->maximum());
}
