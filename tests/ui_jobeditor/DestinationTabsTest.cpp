// The destination tabs and option frames, the collections grid, the first-run preview, the file
// dialogs and the commands that open other windows.
#include "JobEditorFixture.h"
#include "UserInput.h"
#include "platform/Printers.h"
#include "platform/Shell.h"

#include <QCheckBox>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using S = clsSchedule;

// Collects, in tab order, the texts of the tabs whose isTabVisible is true. Hidden tabs are left
// out, so the result is what a destination shows, however many tabs the widget holds.
QStringList visibleTabs(QTabWidget* tabs)
{
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->isTabVisible(i))
            names.append(tabs->tabText(i));
    }
    return names;
}

} // namespace

// One editor is opened once and its destination is switched through the four items in turn. The
// multi-run check at the end therefore depends on MultiRun being the last case.
TEST_F(JobEditorTest, EachDestinationShowsItsTabsAndFrames)
{
    struct Case
    {
        const char* item;
        QStringList tabs;
        QString front;
        bool optionFrames;
    };
    const Case cases[] = {
        {"Email", {"Email", "Message", "Options", "Notify"}, "Email", true},
        {"Disk File", {"Disk", "Options", "Notify"}, "Disk", false},
        {"Printer", {"Printer", "Options", "Notify"}, "Printer", false},
        {"MultiRun", {"Multirun", "Options", "Notify", "Each Run"}, "Multirun", true},
    };
    // The job also carries an e-mail address, so switching to Email finds one already stored.
    const QString id = addJob(scheduledSalesDiskJob(salesReport(), QStringLiteral("17-Dec-2026 06:15"),
                                                    {{S::kEmail, QStringLiteral("sales@example.com")}}));
    frmSchedule& w = frmSchedule::open(id);
    w.resize(760, 640);
    auto* tabs = child<QTabWidget>(w, "tbOutput");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        pick(w, "cmbDest", QLatin1String(c.item));
        EXPECT_EQ(visibleTabs(tabs), c.tabs);
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), c.front);
        // isVisibleTo on the Options page asks whether frEmail would show if that page were shown.
        // The answer does not depend on which tab is in front, so it tests the frame's own
        // visibility for each destination.
        EXPECT_EQ(child<QGroupBox>(w, "frEmail")->isVisibleTo(tabs->widget(frmSchedule::TabOptions)),
                  c.optionFrames);
    }
    // The multi-run tab proposed the definition file beside the report.
    EXPECT_EQ(child<QLineEdit>(w, "txtMRFile")->text(), folder() + QStringLiteral("/Reports/Sales-mr.txt"));
}

// Each case opens a new job whose stored destination, format and attachment choice decide the
// Options page. For example, e-mail in the body as PDF shows the HTML frame but hides the date
// stamp and leaves Attach unchosen, while a disk file as CSV hides the HTML frame.
TEST_F(JobEditorTest, OptionsFollowTheDestinationFormatAndAttachmentChoice)
{
    struct Case
    {
        const char* name;
        QString dest, format, attach;
        bool html, dateStamp, attachChosen;
    };
    const Case cases[] = {
        {"e-mail attachment as HTML", "E", "HTML Document", "Attached", true, true, true},
        {"e-mail in the body as PDF", "E", "Acrobat File", "In Body", true, false, false},
        {"disk file as DHTML", "D", "DHTML Document", "", true, false, true},
        {"disk file as CSV", "D", "CSV File", "", false, false, true},
        {"multi-run in the body", "M", "CSV File", "In Body", true, true, false},
        {"printer with no choice stored", "P", "CSV File", "", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addJob({{S::kFile, salesReport()},
                                   {S::kDest, c.dest},
                                   {S::kOutputFormat, c.format},
                                   {S::kEMailAttach, c.attach},
                                   {S::kLocation, "Output/x.csv"},
                                   {S::kEmail, "a@example.com"},
                                   {S::kPrinter, "<p.lst>"},
                                   {S::kDateStamp, "Y"}});
        frmSchedule& w = frmSchedule::open(id);
        QWidget* options = child<QTabWidget>(w, "tbOutput")->widget(frmSchedule::TabOptions);
        EXPECT_EQ(child<QGroupBox>(w, "frHTML")->isVisibleTo(options), c.html);
        EXPECT_EQ(child<QCheckBox>(w, "chkDateStamp")->isVisibleTo(options), c.dateStamp);
        EXPECT_EQ(child<QRadioButton>(w, "optAttach")->isChecked(), c.attachChosen);
        // The editor is closed before the next case opens its own job.
        w.close();
    }
}

// The output name's extension follows the format picked. A dot inside a folder name is not an
// extension: "Out.2024/Sales" gets ".rtf" appended, giving "Out.2024/Sales.rtf", and the backslash
// path behaves the same. An empty name stays empty.
TEST_F(JobEditorTest, ChangingTheFormatChangesTheOutputFilesExtension)
{
    struct Case
    {
        QString before, format, after;
    };
    const Case cases[] = {
        {"Output/sales.pdf", "Excel Worksheet", "Output/sales.xls"},
        {"Out.2024/Sales", "Rich Text", "Out.2024/Sales.rtf"},
        {"C:\\Out.2024\\Sales", "Tab Separated Values", "C:\\Out.2024\\Sales.txt"},
        {"", "CSV File", ""},
        {"report.pdf", "HTML Document", "report.html"},
    };
    const QString id =
        addJob({{S::kFile, salesReport()}, {S::kDest, "D"}, {S::kOutputFormat, "Acrobat File"}});
    frmSchedule& w = frmSchedule::open(id);
    auto* output = child<QLineEdit>(w, "txtOutput");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        // Every case first goes back to Acrobat File, so each starts from the same format and the
        // pick of c.format is a change of selection.
        pick(w, "cmbFormat", QStringLiteral("Acrobat File"));
        UserInput::typeInto(output, c.before);
        pick(w, "cmbFormat", c.format);
        EXPECT_EQ(output->text(), c.after);
    }
}

// An empty output file shows, greyed, the file the run writes: its format's extension, named in
// the program folder; it follows the format chosen and is not saved.
TEST_F(JobEditorTest, TheDefaultOutputFileShowsTheFormatsExtension)
{
    const QString id = addJob({{S::kFile, salesReport()}, {S::kDest, "D"}, {S::kOutputFormat, "CSV File"}});
    frmSchedule& w = frmSchedule::open(id);
    auto* output = child<QLineEdit>(w, "txtOutput");
    EXPECT_EQ(output->text(), QString());
    // The placeholder is built from the Output folder, the report's base name Sales and the
    // extension of the stored CSV format. The text itself stays empty, so nothing of it is stored.
    EXPECT_EQ(output->placeholderText(), QStringLiteral("Output/Sales.csv"));
    pick(w, "cmbFormat", QStringLiteral("Acrobat File"));
    EXPECT_EQ(output->placeholderText(), QStringLiteral("Output/Sales.pdf"));
    EXPECT_EQ(output->text(), QString());
}

// The label under the schedule previews the chosen frequency. Weekly and daily show the weekday of
// the day picked: 17 December 2026 is a Thursday and 20 December a Sunday. Business Day shows the
// resolved date and time.
TEST_F(JobEditorTest, ThePreviewTellsWhereTheFrequencyPutsTheRun)
{
    // Monday 14 December 2026, 09:00. Christmas Day falls on a Friday.
    writeText(QStringLiteral("holiday.lst"), "25-Dec-2026\r\n");
    // The business-day cases need both a holiday list and a Monday-Friday week, set once for all
    // cases.
    schedule().setHolList(QStringLiteral("holiday.lst"));
    schedule().setBusinessWeek(QStringLiteral("Monday-Friday"));
    // The calendar file exists, so the custom-calendar case with a file has something real to
    // name.
    writeText(QStringLiteral("Calendars/Quarter.lst"), "31-Dec-2026 08:00\r\n");
    struct Case
    {
        const char* name;
        QString frequency;
        QDate day;
        int hour, minute;
        QString calendar;
        QString preview;
    };
    // Worked business days: 25 December is a holiday and a Friday, Saturday and Sunday fall
    // outside the week, so the run lands on Monday 28 December. A day before the clock's Monday 14
    // December, such as 1 December, moves to Tuesday 15 December and keeps its 07:30.
    const Case cases[] = {
        {"weekly: the weekday", "Week(s)", QDate(2026, 12, 17), 6, 15, "", "Thursday"},
        {"daily on a Sunday", "Day(s)", QDate(2026, 12, 20), 6, 15, "", "Sunday"},
        {"business day on a holiday goes past the weekend", "Business Day", QDate(2026, 12, 25), 10, 0, "",
         "28-Dec-2026 10:00"},
        {"business day on a working day", "Business Day", QDate(2026, 12, 24), 10, 0, "",
         "24-Dec-2026 10:00"},
        {"business day in the past starts tomorrow", "Business Day", QDate(2026, 12, 1), 7, 30, "",
         "15-Dec-2026 07:30"},
        {"custom calendar with its file", "Custom Calendar", QDate(2026, 12, 17), 6, 15,
         "Calendars/Quarter.lst", "Quarter.lst"},
        {"custom calendar without a file", "Custom Calendar", QDate(2026, 12, 17), 6, 15, "",
         "No Filename specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addJob({{S::kFile, salesReport()},
                                   {S::kDest, "D"},
                                   {S::kLocation, "Output/x.pdf"},
                                   {S::kSchedule, "Y"},
                                   {S::kFrequency, "Once"},
                                   {S::kCustomCalendarFile, c.calendar}});
        frmSchedule& w = frmSchedule::open(id);
        UserInput::typeDate(child<QDateEdit>(w, "dtDay"), c.day);
        pick(w, "cmbHour", QString::number(c.hour));
        pick(w, "cmbMin", QString::number(c.minute));
        // The frequency is picked after the day, hour and minute, so the preview read next is
        // computed from all of them. Each job starts as "Once", so this pick is a change.
        pick(w, "cmbWhen", c.frequency);
        EXPECT_EQ(child<QLabel>(w, "lDayMessage")->text(), c.preview);
        w.close();
    }
}

// Edit Calendar with no calendar file stored shows a message and opens nothing. Select File stores
// the chosen path in the job at once, and after that Edit Calendar opens that path.
TEST_F(JobEditorTest, SelectFileSetsTheJobsCalendarAndEditCalendarNeedsOne)
{
    const QString id = addJob({{S::kFile, salesReport()},
                               {S::kDest, "D"},
                               {S::kFrequency, "Custom Calendar"},
                               {S::kSchedule, "Y"},
                               {S::kNextRun, "17-Dec-2026 06:15"}});
    QStringList opened;
    frmSchedule::Links links;
    // Only the calendar-list link is set, and it records each file it is asked to open instead of
    // opening a window.
    links.openCalendarList = [&opened](const QString& file) { opened.append(file); };
    frmSchedule::setLinks(links);
    frmSchedule& w = frmSchedule::open(id);
    trigger(w, "mnuCalEdit");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Edit Calendar"));
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("Please select a calendar file for this report"));
    EXPECT_TRUE(opened.isEmpty());

    QList<CommonDialog::Request> requests;
    // The stub stands in for the file dialog: it records each request and answers with a path that
    // has a space in its name.
    CommonDialog::setAnswer([&requests, this](const CommonDialog::Request& r) {
        requests.append(r);
        return folder() + QStringLiteral("/Run days.lst");
    });
    trigger(w, "mnuCalSelect");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].filter, QStringLiteral("List Files (*.lst)|*.lst|All Files|*.*"));
    EXPECT_EQ(requests[0].initDir, folder());
    // The field is read from the store without Apply, so picking the file writes it to the job
    // straight away.
    EXPECT_EQ(field(id, S::kCustomCalendarFile), folder() + QStringLiteral("/Run days.lst"));
    // The label shows only the file name, not the whole path.
    EXPECT_EQ(child<QLabel>(w, "lDayMessage")->text(), QStringLiteral("Run days.lst"));
    trigger(w, "mnuCalEdit");
    EXPECT_EQ(opened, QStringList{folder() + QStringLiteral("/Run days.lst")});
}

TEST_F(JobEditorTest, BrowsingFollowsTheFormatAndAddsAttachments)
{
    // Each button is clicked on the page that shows it: the Disk page, then the Email page.
    const QString id = addJob({{S::kFile, salesReport()},
                               {S::kDest, "D"},
                               {S::kOutputFormat, "CSV File"},
                               {S::kLocation, "Output/x.csv"},
                               {S::kMailAttach, ""}});
    frmSchedule& w = frmSchedule::open(id);
    QList<CommonDialog::Request> requests;
    QString answer = QStringLiteral("/data/first.txt");
    // answer is captured by reference, so changing it later changes what the next browse receives.
    CommonDialog::setAnswer([&](const CommonDialog::Request& r) {
        requests.append(r);
        return answer;
    });
    click(w, "cmdBrowse");
    ASSERT_EQ(requests.size(), 1);
    // The output browse asks in Save mode, filters by the current format, and starts in the folder
    // of the stored location: "Output/x.csv" gives folder()/Output.
    EXPECT_EQ(requests[0].mode, CommonDialog::Mode::Save) << "a new output file name is taken";
    EXPECT_EQ(requests[0].filter, QStringLiteral("CSV File (*.csv)|*.csv|All Files (*.*)|*.*|"));
    EXPECT_EQ(requests[0].initDir, folder() + QStringLiteral("/Output"));
    EXPECT_EQ(child<QLineEdit>(w, "txtOutput")->text(), answer);

    pick(w, "cmbDest", QStringLiteral("Email"));
    auto* attach = child<QPlainTextEdit>(w, "txtAttachFiles");
    click(w, "cmdBrowseAttach");
    EXPECT_EQ(attach->toPlainText(), QStringLiteral("/data/first.txt"));
    answer = QStringLiteral("/data/second.txt");
    click(w, "cmdBrowseAttach");
    // A second attachment is appended after a ";" instead of replacing the first.
    EXPECT_EQ(attach->toPlainText(), QStringLiteral("/data/first.txt;/data/second.txt"));
    EXPECT_EQ(requests.last().filter, QStringLiteral("Attach File (*.*)|*.*"));

    // Cancel changes nothing.
    answer.clear();
    click(w, "cmdBrowseAttach");
    pick(w, "cmbDest", QStringLiteral("Disk File"));
    click(w, "cmdBrowse");
    EXPECT_EQ(attach->toPlainText(), QStringLiteral("/data/first.txt;/data/second.txt"));
    EXPECT_EQ(child<QLineEdit>(w, "txtOutput")->text(), QStringLiteral("/data/first.txt"));
}

// The output browse: a name typed without an extension gets the chosen filter's, so the job
// writes the PDF the user meant; a name with an extension keeps it. A file under the program
// folder is stored by its name there, any other by its whole path.
TEST_F(JobEditorTest, ABrowsedOutputNameGetsTheFormatsAndIsStoredRelative)
{
    // The Output folder is created before the real dialog is used, because the names typed into it
    // are expected to land there.
    QDir(folder()).mkpath(QStringLiteral("Output"));
    const QString id = addJob({{S::kFile, salesReport()},
                               {S::kDest, "D"},
                               {S::kOutputFormat, "Acrobat File"},
                               {S::kLocation, "Output/x.pdf"}});
    frmSchedule& w = frmSchedule::open(id);
    CommonDialog::setAnswer({}); // the real dialog
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    const QString elsewhere = QDir::tempPath() + QStringLiteral("/Elsewhere.pdf");
    // "RegionDaily" has no extension, so it takes ".pdf" from the Acrobat filter. "Weekly.PDF"
    // keeps its own extension in its own letter case. Both are shown relative to the program
    // folder.
    const Case cases[] = {{"RegionDaily", "Output/RegionDaily.pdf"}, {"Weekly.PDF", "Output/Weekly.PDF"}};
    for (const Case& c : cases) {
        {
            // The answer object lives only inside this block, so it covers exactly the one click
            // and is gone before the text is checked.
            UserInput::FileDialogAnswer answer(QString::fromLatin1(c.typed));
            QTest::mouseClick(child<QPushButton>(w, "cmdBrowse"), Qt::LeftButton);
        }
        EXPECT_EQ(child<QLineEdit>(w, "txtOutput")->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    click(w, "cmdSave");
    // Save stores the last browsed name in the same relative form that was shown.
    EXPECT_EQ(field(id, S::kLocation), QStringLiteral("Output/Weekly.PDF"));

    frmSchedule& again = frmSchedule::open(id);
    {
        UserInput::FileDialogAnswer answer(elsewhere);
        QTest::mouseClick(child<QPushButton>(again, "cmdBrowse"), Qt::LeftButton);
    }
    // A file outside the program folder is shown by its whole path.
    EXPECT_EQ(child<QLineEdit>(again, "txtOutput")->text(), elsewhere);
}

// member and lonely are both marked "C", but only member is linked to the "Month end" collection
// through a collection item. The editor of a collection member hides the When frame and lists, in
// its grid, the id, name and next run of each collection that holds it.
TEST_F(JobEditorTest, InACollectionListsTheCollectionsThatHoldTheJob)
{
    const QString member = addJob({{S::kFile, salesReport()}, {S::kDest, "D"}, {S::kSchedule, "C"}});
    const QString monthly = addJob({{S::kFile, "COLLECTION"},
                                    {S::kName, "Month end"},
                                    {S::kSchedule, "Y"},
                                    {S::kNextRun, "31-Dec-2026 18:00"}});
    const QString lonely = addJob({{S::kFile, salesReport()}, {S::kDest, "D"}, {S::kSchedule, "C"}});
    clsSchedule& s = schedule();
    s.NewCollectionItem();
    s.setCollectionID(monthly);
    s.setCollectionItem(member);

    frmSchedule& w = frmSchedule::open(member);
    auto* grid = child<QTableWidget>(w, "fgCollection");
    EXPECT_TRUE(grid->isVisibleTo(&w));
    EXPECT_FALSE(child<QGroupBox>(w, "frWhen")->isVisibleTo(&w));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Next Run"));
    EXPECT_EQ(grid->item(0, 0)->text(), monthly);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Month end"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("31-Dec-2026 18:00"));

    // A double-click opens the collection's own job.
    UserInput::doubleClickCell(grid, 0, 1);
    EXPECT_EQ(shownJob(w), monthly);
    EXPECT_FALSE(grid->isVisibleTo(&w));

    // open reuses the same editor window, which is why the grid pointer taken from w is still
    // valid. The lonely job belongs to no collection, so its grid is empty.
    frmSchedule::open(lonely);
    EXPECT_EQ(grid->rowCount(), 0);
    // Choosing the first run option leaves the collection: the grid hides and the When frame
    // returns.
    UserInput::clickButton(w, "optRun(1)");
    EXPECT_FALSE(grid->isVisibleTo(&w));
    EXPECT_TRUE(child<QGroupBox>(w, "frWhen")->isVisibleTo(&w));
}

// The four commands are off while no links are set. Once they are linked, they pass the editor's
// own job id even after the store's current record has been moved to another job, and the table
// map also gets the report file.
TEST_F(JobEditorTest, CommandsThatOpenOtherWindowsAreOffUntilLinkedAndUseTheEditorsJob)
{
    const QString id = addJob({{S::kFile, salesReport()}, {S::kDest, "M"}});
    const QString other = addJob({{S::kFile, "other.rpt"}});
    frmSchedule& w = frmSchedule::open(id);
    for (const char* name : {"mnuMultiRun", "mnuPList", "mnuTableMapping", "mnuCalEdit"})
        EXPECT_FALSE(child<QAction>(w, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QPushButton>(w, "cmdEditMulti")->isEnabled());

    QStringList calls;
    frmSchedule::setLinks({
        .openMultiRun = [&](const QString& job) { calls.append("multi " + job); },
        .openParameters = [&](const QString& job) { calls.append("parameters " + job); },
        .openTableMap = [&](const QString& job,
                            const QString& file) { calls.append("map " + job + " " + file); },
        .openCalendarList = [&](const QString& file) { calls.append("list " + file); },
    });
    schedule().Find(other); // the schedule's current job is another one
    click(w, "cmdEditMulti");
    trigger(w, "mnuPList");
    trigger(w, "mnuTableMapping");
    EXPECT_EQ(calls, (QStringList{"multi " + id, "parameters " + id, "map " + id + " " + salesReport()}));
}

TEST_F(JobEditorTest, HelpOpensTheHelpPageWhenItExists)
{
    const QString id = addJob({{S::kFile, salesReport()}, {S::kDest, "D"}});
    const QString marker = pathOf(QStringLiteral("opened.txt"));
    writeText(QStringLiteral("open.sh"), "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    QFile::setPermissions(pathOf(QStringLiteral("open.sh")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString previous = qxShared::shellOpenProgram();
    // The shell opener is replaced by a script that appends its argument to opened.txt beside
    // itself. The previous opener is kept so it can be put back.
    qxShared::setShellOpenProgram(pathOf(QStringLiteral("open.sh")));
    frmSchedule& w = frmSchedule::open(id);
    // Without the page nothing opens: the opener, called in order, writes only the later page.
    trigger(w, "mnuHelp");
    writeText(QStringLiteral("HELP/Schedule.HTM"), "<html></html>");
    trigger(w, "mnuHelp");
    // The opener runs as a separate process, so the test waits for the marker file instead of
    // reading it at once.
    waitUntil([&marker] { return QFile::exists(marker); }, 5000);
    qxShared::setShellOpenProgram(previous);
    const QList<QByteArray> lines = readFile(QStringLiteral("opened.txt")).trimmed().split('\n');
    // Exactly one line proves the first Help, given before the page existed, opened nothing. Had
    // it run, the file would hold two lines.
    ASSERT_EQ(lines.size(), 1) << readFile(QStringLiteral("opened.txt")).toStdString();
    EXPECT_TRUE(lines.first().endsWith("HELP/Schedule.HTM"));
}

TEST_F(JobEditorTest, ThePrinterListHoldsTheInstalledPrinters)
{
    QStringList installed;
    for (const PrinterInfo& printer : Printers::installed())
        installed.append(printer.deviceName);
    // With no printers installed, the list holds the single entry "No Printer".
    const QStringList expected = installed.isEmpty() ? QStringList{QStringLiteral("No Printer")} : installed;
    const QString empty = addJob({{S::kFile, salesReport()}, {S::kDest, "P"}, {S::kPrinter, ""}});
    const QString chosen =
        addJob({{S::kFile, salesReport()}, {S::kDest, "P"}, {S::kPrinter, expected.last()}});

    frmSchedule& w = frmSchedule::open(empty);
    auto* printers = child<QComboBox>(w, "cmbPrinter");
    QStringList items;
    for (int i = 0; i < printers->count(); ++i)
        items.append(printers->itemText(i));
    EXPECT_EQ(items, expected);
    // Apply on a job with no printer stored leaves the field empty even though the combo shows the
    // first printer.
    click(w, "cmdApply");
    // An empty printer shows the first one but stays empty: the job prints nowhere until the
    // user picks a printer.
    EXPECT_EQ(printers->currentText(), expected.first());
    EXPECT_EQ(field(empty, S::kPrinter), QString());

    frmSchedule::open(chosen);
    EXPECT_EQ(printers->currentText(), expected.last());
    // The count is unchanged, so reopening on a stored printer that is already in the list does
    // not add it again. The tooltip repeats the selected name.
    EXPECT_EQ(printers->count(), expected.size());
    EXPECT_EQ(printers->toolTip(), expected.last());
}

TEST_F(JobEditorTest, TheReportFileIsRedWhenItIsMissing)
{
    struct Case
    {
        QString file;
        bool missing;
    };
    // The file is looked up relative to the program folder, with "\" accepted and letter case
    // ignored. "COLLECTION" counts as present. An empty name counts as missing.
    const Case cases[] = {
        {salesReport(), false},
        {QStringLiteral("reports\\SALES.rpt"), false}, // relative, "\" and another letter case
        {QStringLiteral("COLLECTION"), false},
        {QStringLiteral("Reports/Gone.rpt"), true},
        {QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString id = addJob({{S::kFile, c.file}, {S::kDest, "D"}});
        frmSchedule& w = frmSchedule::open(id);
        auto* file = child<QLineEdit>(w, "txtReportFile");
        EXPECT_EQ(file->palette().color(QPalette::Base),
                  c.missing ? QColor(255, 0, 0) : QColor(255, 255, 255));
        // The tooltip is the stored text as written, not the resolved path.
        EXPECT_EQ(file->toolTip(), c.file);
        w.close();
    }
}

// The tab bar's arrow keys reach only the tabs the destination shows, and nothing on a hidden
// page takes a key: what is typed after them stores nothing of a hidden page.
TEST_F(JobEditorTest, TheTabBarsArrowsSkipHiddenTabsAndHiddenPagesStoreNothing)
{
    const QString id = addJob(scheduledSalesDiskJob(salesReport(), QStringLiteral("17-Dec-2026 06:15"),
                                                    {{S::kPrinterCopies, QStringLiteral("1")}}));
    frmSchedule& w = frmSchedule::open(id);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* tabs = child<QTabWidget>(w, "tbOutput");
    // From the Disk page's file name, Shift+Tab reaches the tab bar.
    UserInput::typeInto(child<QLineEdit>(w, "txtOutput"), QStringLiteral("Output/sales.pdf"));
    UserInput::pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), tabs->tabBar());
    QStringList reached;
    for (Qt::Key key :
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
        UserInput::pressKey(key);
        reached << tabs->tabText(tabs->currentIndex());
    }
    // From Disk, the Right key moves to Options and then Notify and stops at Notify without
    // wrapping. Left comes back the same way and stops at Disk. The Email, Message, Printer,
    // Multirun and Each Run tabs are never reached.
    EXPECT_EQ(reached, (QStringList{"Options", "Notify", "Notify", "Options", "Disk", "Disk"}));

    // Right from Disk, then on into the page: keys typed go to what the shown page holds.
    UserInput::pressKey(Qt::Key_Right);
    for (int i = 0; i < 3; ++i)
        UserInput::pressKey(Qt::Key_Tab);
    UserInput::typeText(QStringLiteral("9"));
    click(w, "cmdApply");
    EXPECT_EQ(field(id, S::kPrinterCopies), QStringLiteral("1"));
    EXPECT_EQ(field(id, S::kDest), QStringLiteral("D"));
}
