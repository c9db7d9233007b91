/*
 * Checks frmFormat, the dialog for export options: the Excel and Crystal choices and the text
 * export's characters per inch and lines per page, all kept in the shared schedule. A store helper
 * seeds the four fields as text. Each test opens the dialog, types and clicks through the
 * fixture's helpers, and then reads the store, the collected messages and the schedule file.
 * Further tests check that both numbers are validated before any value is stored, that the saved
 * CPI changes the width of a real text export, and that a Save which cannot write the file keeps
 * the dialog open.
 */
#include "ScheduledJobs.h"
#include "DialogFixture.h"

#include "engine/JobDispatch.h"
#include "platform/report/OdbcPool.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "ui/main/frmFormat.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

constexpr int kLineEditMargin = 2; // a line edit keeps this much free on each side of its text

// Adds only a helper that seeds the four format fields.
class ExportFormatTest : public DialogTest
{
protected:
    // The numbers are stored as text, so tests can seed any string, valid or not.
    static void store(const QString& excel, const QString& crystal, const QString& cpi, const QString& page)
    {
        clsSchedule& s = qxShared::Schedule();
        s.setExcelFormat(excel);
        s.setCrystalFormat(crystal);
        s.setTextFormatCPI(cpi);
        s.setTextFormatPage(page);
    }
};

TEST_F(ExportFormatTest, LoadShowsTheStoredOptions)
{
    struct Case
    {
        const char* excel;
        const char* crystal;
        const char* excelShown;
        const char* crystalShown;
    };
    // An empty stored option shows the first list entry, yet saving unchanged writes the empty
    // text back. Unknown versions and case variants are shown as stored without becoming entries:
    // the Excel box keeps 2.
    const Case cases[] = {
        {"Excel", "Crystal Reports", "Excel", "Crystal Reports"},
        {"Excel Data", "", "Excel Data", "Crystal Reports"},
        {"", "", "Excel", "Crystal Reports"},
        // Versions the lists do not know are shown as they are and kept.
        {"Excel 8.0 Extended", "Crystal Reports 7.0", "Excel 8.0 Extended", "Crystal Reports 7.0"},
        {"excel data", "crystal reports", "excel data", "crystal reports"},
        {"Excel 97-2003 Workbook", "Crystal Reports 9.0 Developer Edition", "Excel 97-2003 Workbook",
         "Crystal Reports 9.0 Developer Edition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.excel);
        store(QString::fromLatin1(c.excel), QString::fromLatin1(c.crystal), QStringLiteral("12"),
              QStringLiteral("60"));
        frmFormat w;
        EXPECT_EQ(text(w, "cmbExcel"), QString::fromLatin1(c.excelShown));
        EXPECT_EQ(text(w, "cmbCrystal"), QString::fromLatin1(c.crystalShown));
        EXPECT_EQ(child<QComboBox>(w, "cmbExcel")->count(), 2);
        EXPECT_EQ(text(w, "txtCPI"), QStringLiteral("12"));
        EXPECT_EQ(text(w, "txtPage"), QStringLiteral("60"));
        // Each shows whole, however much longer than the entries.
        w.show();
        for (const char* name : {"cmbExcel", "cmbCrystal"}) {
            const QLineEdit* edit = child<QComboBox>(w, name)->lineEdit();
            // The text width must fit inside the field's contents less the margin on both sides,
            // so a long stored option is not cut off.
            EXPECT_GE(edit->contentsRect().width() - 2 * kLineEditMargin,
                      edit->fontMetrics().horizontalAdvance(edit->text()))
                << name;
        }
        // Saving unchanged keeps every option as it was stored, an empty one too.
        click(w, "cmdSave");
        const clsSchedule& s = qxShared::Schedule();
        EXPECT_EQ(s.ExcelFormat(), QString::fromLatin1(c.excel));
        EXPECT_EQ(s.CrystalFormat(), QString::fromLatin1(c.crystal));
    }
}

TEST_F(ExportFormatTest, SaveChecksBothNumbersBeforeStoringAny)
{
    struct Case
    {
        const char* cpi;
        const char* page;
        const char* message; // empty: accepted
    };
    // Empty values pass. Both ends of each range pass: 8 and 16 for CPI, 0 and 200 for lines.
    // Spaces around a number pass and are stored with them. Decimals, exponents and trailing
    // letters fail as not whole; a number too big for the range fails on range. CPI is checked
    // first, so two bad values give only the CPI message.
    const Case cases[] = {
        {"", "", ""},
        {"8", "0", ""},
        {"16", "200", ""},
        {"12", " 66 ", ""},
        {"12.5", "66", "CPI value error: Text CPI must be a whole number"},
        {"7", "60", "CPI range error: Text CPI must be between 8 and 16"},
        {"17", "60", "CPI range error: Text CPI must be between 8 and 16"},
        {"16.6", "60", "CPI value error: Text CPI must be a whole number"},
        {"1.2e1", "60", "CPI value error: Text CPI must be a whole number"},
        {"99999999999", "60", "CPI range error: Text CPI must be between 8 and 16"},
        {"twelve", "60", "CPI value error: Text CPI must be a whole number"},
        {"12cpi", "60", "CPI value error: Text CPI must be a whole number"},
        {"12", "-1", "Page range error: Text Lines per Page must be between 0 and 200"},
        {"12", "201", "Page range error: Text Lines per Page must be between 0 and 200"},
        {"12", "66.5", "Page value error: Text lines per page must be a whole number"},
        {"12", "many", "Page value error: Text lines per page must be a whole number"},
        {"letters", "many", "CPI value error: Text CPI must be a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cpi) + " / " + c.page);
        store(QStringLiteral("Excel"), QStringLiteral("Crystal Reports"), QStringLiteral("10"),
              QStringLiteral("50"));
        // Removed so the file's existence afterwards shows whether this Save wrote it.
        QFile::remove(pathOf(QStringLiteral("Quilvex.XML")));
        frmFormat w;
        w.show();
        // The Excel change must also be held back when a number is refused.
        type(w, "cmbExcel", QStringLiteral("Excel Data"));
        type(w, "txtCPI", QString::fromLatin1(c.cpi));
        type(w, "txtPage", QString::fromLatin1(c.page));
        click(w, "cmdSave");
        const clsSchedule& s = qxShared::Schedule();
        if (*c.message) {
            EXPECT_EQ(takeMessages(), QStringList{QString::fromLatin1(c.message)});
            EXPECT_EQ(m_messages.shown.size(), 0);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(s.TextFormatCPI(), QStringLiteral("10"));
            EXPECT_EQ(s.TextFormatPage(), QStringLiteral("50"));
            EXPECT_EQ(s.ExcelFormat(), QStringLiteral("Excel"));
            EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
        } else {
            EXPECT_TRUE(takeMessages().isEmpty());
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(s.TextFormatCPI(), QString::fromLatin1(c.cpi)); // as typed
            EXPECT_EQ(s.TextFormatPage(), QString::fromLatin1(c.page));
            EXPECT_EQ(s.ExcelFormat(), QStringLiteral("Excel Data"));
            EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
        }
    }
}

// The characters per inch saved in the dialog set the width of the next text export.
TEST_F(ExportFormatTest, TheSavedCharactersPerInchWidenTheNextTextExport)
{
    // Sample reports and data are copied into the fixture folder, and Out takes the exports.
    copySample(QStringLiteral("Reports"));
    copySample(QStringLiteral("Data"));
    QDir(folder()).mkpath(QStringLiteral("Out"));
    // Pooled connections and stored connection and map data are dropped, so the job reads
    // Connect.XML from the fixture folder.
    OdbcPool::closeAll();
    clsConnect& connections = qxShared::Connect();
    connections.Clear();
    connections.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
    qxShared::Map().Clear();

    clsSchedule& s = qxShared::Schedule();
    s.AddNew();
    const QString id = s.ReportID();
    s.setName(QStringLiteral("Orders"));
    // The sample report with columns wider than a line at 8 characters per inch.
    QByteArray wideReport = readFile(QStringLiteral("Reports/OrdersByStatus.rpt"));
    // Both column widths are raised to 45 so a line overruns its width at 8 characters per inch.
    wideReport.replace(" width=\"7\"", " width=\"45\"").replace(" width=\"10\"", " width=\"45\"");
    writeText(QStringLiteral("Reports/Wide.rpt"), wideReport);
    s.setFile(pathOf(QStringLiteral("Reports/Wide.rpt")));
    currentJob(s).setDest(QStringLiteral("D"));
    currentJob(s).setOutputFormat(QStringLiteral("Text File"));

    // Saves the given CPI through the dialog, runs the job into a file named for it, and returns
    // the longest trimmed line. The job log must name that file, showing the run reached output.
    auto widest = [&](const char* cpi) {
        frmFormat w;
        type(w, "txtCPI", QString::fromLatin1(cpi));
        // Lines per page is emptied, which Save accepts.
        type(w, "txtPage", QString());
        click(w, "cmdSave");
        EXPECT_TRUE(takeMessages().isEmpty());
        const QString out = pathOf(QStringLiteral("Out/orders-%1.txt").arg(QLatin1String(cpi)));
        s.Find(id);
        currentJob(s).setLocation(out);
        basQuilvex7::RunScheduleItem(id);
        QFile file(out);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(out);
        qsizetype width = 0;
        for (const QByteArray& line : file.readAll().split('\n'))
            width = std::max(width, line.trimmed().size());
        EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("QuilvexLog.XML"))).contains(out));
        return width;
    };
    const qsizetype narrow = widest("8");
    const qsizetype wide = widest("16");
    EXPECT_GT(narrow, 0);
    // At 16 characters per inch the same report must produce longer lines than at 8.
    EXPECT_GT(wide, narrow);

    frmFormat w;
    // The pool and connections are released so later tests start without them.
    OdbcPool::closeAll();
    connections.Clear();
}

} // namespace

namespace {

// A settings dialog whose save cannot write the schedule file: one message naming the file and
// the reason, the dialog stays open with what the user entered, and a later Save writes it.
TEST_F(ExportFormatTest, ASaveThatCannotWriteSaysSoAndKeepsTheDialog)
{
    store(QStringLiteral("Excel"), QStringLiteral("Crystal Reports"), QStringLiteral("12"),
          QStringLiteral("60"));
    // A folder with the schedule file's name makes writing it fail.
    QDir(folder()).mkdir(QStringLiteral("Quilvex.XML"));
    frmFormat w;
    w.show();
    type(w, "txtCPI", QStringLiteral("10"));
    click(w, "cmdSave");

    const QStringList messages = takeMessages();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(
        messages.first().startsWith(QStringLiteral("Not Saved: Cannot save ") + pathOf("Quilvex.XML")))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("held in memory only")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(text(w, "txtCPI"), QStringLiteral("10"));

    // With the folder gone, the same dialog's second Save writes the value still typed and closes.
    QDir(folder()).rmdir(QStringLiteral("Quilvex.XML"));
    click(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<Text-FormatCPI>10</Text-FormatCPI>"));
}

} // namespace
