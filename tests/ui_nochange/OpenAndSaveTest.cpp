// Opening a window and saving it without an edit changes no file: each window of the table is
// opened on a schedule holding empty fields, long values, unknown codes and out-of-range numbers,
// saved with its own Save button, and every file of the program folder compared byte for byte.
#include "ScheduledJobs.h"
#include "DialogFixture.h"

#include "platform/ProgramFolder.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "ui/main/frmBackup.h"
#include "ui/main/frmBusinessCal.h"
#include "ui/main/frmDates.h"
#include "ui/main/frmDomain.h"
#include "ui/main/frmFormat.h"
#include "ui/main/frmLogSetting.h"
#include "ui/main/frmPList.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSchedule.h"
#include "ui/main/frmSetTimer.h"
#include "ui/main/frmSettings.h"
#include "ui/main/frmTableMap.h"
#include "ui/editors/frmConnect.h"
#include "ui/editors/frmList.h"
#include "ui/editors/frmMulti.h"
#include "ui/editors/frmPack.h"
#include "ui/CommonDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>

#include <functional>
#include <tuple>

namespace {

using S = clsSchedule;

// Fields written on every save of a window, whatever was stored: they may differ after an
// open-and-save, and only they.
const QStringList kWrittenOnEverySave = {
    QStringLiteral("SMTPPassword"),    // scrambled anew on every save of the schedule file
    QStringLiteral("ConnectPassword"), // scrambled anew on every save of the connection file
};
// Files a window writes on every save whatever was edited; no run reads them.
const QStringList kFilesWrittenOnEverySave = {
    QStringLiteral("MultiForm.XML"), // the multi-run editor's place, size and column widths
};

struct Window
{
    const char* name;
    std::function<QWidget*(const QMap<QString, QString>& jobs)> open;
    const char* save;
};

class OpenAndSaveTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        QDir(folder()).mkpath(QStringLiteral("Reports"));
        copyData(QStringLiteral("ui_params/Params.rpt"), QStringLiteral("Reports/Params.rpt"));
        CommonDialog::setAnswer({});
        frmSchedule::setLinks({});
        m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
        buildSchedule();
    }

    void TearDown() override
    {
        if (frmSchedule* w = frmSchedule::current())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DialogTest::TearDown();
    }

    // Program-wide values no list offers, and one job per destination with empty, long and
    // unknown values.
    void buildSchedule()
    {
        clsSchedule& s = qxShared::Schedule();
        s.setWeekStart(0);
        s.setMonthLen(7);
        s.setYearStart(QxDate());
        s.setPeriod1(QxDate());
        s.setAdjToday(0);
        s.setBusinessWeek(QString());
        s.setBusinessMonth(QStringLiteral("Whenever"));
        s.setBusinessStartHr(25);
        s.setBusinessStartMin(10);
        s.setBusinessEndHr(-1);
        s.setBusinessEndMin(99);
        s.setBusinessSchedule(400);
        s.setHolList(QString());
        s.setExcelFormat(QString());
        s.setCrystalFormat(QStringLiteral("Quantum"));
        s.setTextFormatCPI(QStringLiteral("40"));
        s.setTextFormatPage(QStringLiteral("many"));
        s.setStartTime(QStringLiteral("soon"));
        s.setStopTime(QStringLiteral("31-Feb-2026 25:61"));
        // Backups: no frequency, a next backup before the date picker's first day, a purge count
        // below the box's range.
        s.setBackupFrequency(QString());
        s.setBackupDate(QxDate::fromParts(1700, 1, 1, 8, 30));
        s.setBackupPurge(-5);
        DTReg::SaveAppSetting(QStringLiteral("Viewer"), QStringLiteral("WindowState"), QStringLiteral("7"));
        DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report Zoom"),
                              QStringLiteral("huge"));
        DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report Output"),
                              QStringLiteral("Paper"));
        DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Printer"),
                              QStringLiteral("NoSuchPrinter"));

        // A run log with settings no box offers, as the program loads it at start.
        clsLog& log = qxShared::Log();
        log.setVDeleteLog(-5);
        log.setSCheckRetain(QStringLiteral("Q"));
        log.setWebLogSetting(QStringLiteral("Fortnight"));
        log.setDtDeleteLog(QxDate::fromParts(2099, 1, 1));
        log.AddNew();
        log.setReportID(QStringLiteral("1"));
        log.setLogDate(QxDate::fromParts(2026, 12, 1, 8, 0));
        log.setLogText(QStringLiteral("Successful"));
        log.Save();
        log.Clear();
        log.Load(pathOf(QStringLiteral("QuilvexLog.XML")));

        const QString longList = longAddresses();
        QMap<QString, int> rows;
        for (const char* dest : {"D", "E", "P", "M", "X"}) {
            s.AddNew();
            const int row = s.Position();
            const QString id = s.ReportID();
            m_jobs.insert(QString::fromLatin1(dest), id);
            const std::pair<int, QString> fields[] = {
                {S::kName, QStringLiteral("Job ") + QLatin1String(dest)},
                {S::kFile, QStringLiteral("Reports/Params.rpt")},
                {S::kDest, QString::fromLatin1(dest)},
                {S::kSchedule, QStringLiteral("Y")},
                {S::kNextRun, QStringLiteral("20-Dec-2026 08:15")},
                {S::kFrequency, QStringLiteral("Fortnightly")},
                {S::kFreqTimes, QStringLiteral("abc")},
                {S::kOutputFormat, QStringLiteral("Quantum Format")},
                {S::kPrinterOrient, QStringLiteral("Sideways")},
                {S::kEmail, longList},
                {S::kRptToCC, longList},
                {S::kPrompt, QStringLiteral("Reports/Params-mr.txt")},
                {S::kRetainData, QStringLiteral("No")}, // the e-mail and HTML options stay empty
                {S::kPrinterCopies, QStringLiteral("abc")},
                {S::kNoRecords, QStringLiteral("Whatever")},
                {S::kLastRun, QStringLiteral("not yet")},
                {S::kPageCount, QStringLiteral("-4")},
                {S::kRptSubject, longList},
                {S::kCustomCalendarFile, QStringLiteral("Missing.cal")},
            };
            for (const auto& [field, value] : fields)
                s.setRowField(row, field, value);
            rows.insert(QString::fromLatin1(dest), row);
        }
        // Job values no box offers: an unknown and an empty run state, a next run that is no date,
        // empty and negative repeat counts, copy counts of 0 and past a number's range.
        for (const auto& [dest, field, value] :
             {std::tuple{"X", S::kSchedule, QStringLiteral("Q")},
              std::tuple{"X", S::kNextRun, QStringLiteral("someday")},
              std::tuple{"X", S::kFrequency, QString()}, std::tuple{"X", S::kFreqTimes, QString()},
              std::tuple{"X", S::kOutputFormat, QString()},
              std::tuple{"X", S::kPrinterCopies, QStringLiteral("99999")},
              std::tuple{"E", S::kSchedule, QString()}, std::tuple{"E", S::kNextRun, QString()},
              std::tuple{"E", S::kFrequency, QStringLiteral("Daily")},
              std::tuple{"E", S::kFreqTimes, QStringLiteral("-3")},
              std::tuple{"E", S::kPrinterCopies, QStringLiteral("0")},
              std::tuple{"E", S::kPrinterOrient, QString()}})
            s.setRowField(rows.value(QLatin1String(dest)), field, value);
        // A collection of a listed job and one that is gone.
        s.AddNew();
        m_jobs.insert(QStringLiteral("collection"), s.ReportID());
        s.setName(longList);
        s.setFile(QStringLiteral("COLLECTION"));
        s.setSchedule(QStringLiteral("N"));
        for (const QString& member :
             {m_jobs.value(QStringLiteral("D")), QStringLiteral("99"), QStringLiteral("abc")}) {
            s.NewCollectionItem();
            s.setCollectionID(m_jobs.value(QStringLiteral("collection")));
            s.setCollectionItem(member);
        }

        // Mail settings no save would accept as typed, and one long domain among empty ones.
        s.setSSMTPServer(QString());
        s.setSSMTPFrom(QString());
        s.setSMTPPort(0);
        s.setSMTPDelay(-3);
        s.setSMTPAuthentication(QStringLiteral("yes"));
        s.setSMTPPassword(QStringLiteral("secret"));
        s.setTestMessageTo(longList);
        s.SaveDomain(3, longList);
        // Parameter values no editor offers, and a parameter the report no longer has.
        for (const auto& [name, type, value] :
             {std::tuple{"MinAmount", "7", QStringLiteral("abc")},
              std::tuple{"From", "10", QStringLiteral("someday")},
              std::tuple{"Stamp", "16", QStringLiteral("32-Dec-2026 10:00")},
              std::tuple{"Flag", "9", QStringLiteral("Maybe")},
              std::tuple{"Opening", "11", QStringLiteral("25:99")}, std::tuple{"Region", "12", longList},
              std::tuple{"Gone", "99", QStringLiteral("x")}})
            s.ParmUpdate(m_jobs.value(QStringLiteral("D")), QLatin1String(name), QLatin1String(type), value,
                         QString());
        s.Save(pathOf(QStringLiteral("Quilvex.xml")));

        // Table maps: an empty row, one that names no table to replace, one with a long name.
        clsMap& map = qxShared::Map();
        map.Clear();
        for (const auto& [report, original, replacement] :
             {std::tuple{QString(), QString(), QString()},
              std::tuple{QString(), QString(), QStringLiteral("sales_2026")},
              std::tuple{m_jobs.value(QStringLiteral("D")), longList, QStringLiteral("x")},
              std::tuple{QStringLiteral("77"), QStringLiteral("gone"), QStringLiteral("y")}}) {
            map.AddNew();
            map.setReportID(report);
            map.setOriginalTable(original);
            map.setNewTable(replacement);
        }
        map.Save();

        // A connection with empty fields, a long database and an unknown driver.
        clsConnect& connections = qxShared::Connect();
        connections.Clear();
        connections.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        connections.AddNew();
        connections.setServer(QStringLiteral("NoSuchSource"));
        connections.setDatabase(longList);
        connections.setDLL(QStringLiteral("NoSuchDriver"));
        connections.AddNew(); // and one with nothing in it
        connections.Save();

        // A hand-written multi-run definition (an indented line, a blank after the last quote)
        // and a list of weekday entries, an empty line and a long entry.
        writeText(QStringLiteral("Reports/Params-mr.txt"),
                  "  \"{?Region}\",\"North\",\"D\",\"CSV File\",\"a.csv\",\"\" \r\n//note\r\n"
                  "\"{?Region}\",\"South\",\"Z\",\"Odd Format\",\"\",\"\"\r\n");
        writeText(QStringLiteral("Odd.lst"), "monday 09:00\r\n\r\n" + longList.toUtf8() + "\r\n");
    }

    static QString longAddresses()
    {
        QStringList addresses;
        for (int i = 0; addresses.join(u';').size() < 45000; ++i)
            addresses << QStringLiteral("reader%1@example.com").arg(i);
        return addresses.join(u';');
    }

    // Every file of the program folder with its bytes; the elements a window writes on every
    // save are masked.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> all;
        QDirIterator it(folder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (kFilesWrittenOnEverySave.contains(it.fileName()))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QByteArray bytes = file.readAll();
            for (const QString& tag : kWrittenOnEverySave) {
                const QRegularExpression element(QStringLiteral("<%1>[^<]*</%1>").arg(tag));
                bytes = QString::fromUtf8(bytes).replace(element, tag).toUtf8();
            }
            all.insert(QDir(folder()).relativeFilePath(path), bytes);
        }
        return all;
    }

    static void save(QWidget& w, const char* name)
    {
        // The window's Save button, or its File menu's Save.
        if (w.findChild<QPushButton*>(QLatin1String(name)))
            UserInput::clickButton(w, name);
        else if (w.findChild<QAction*>(QLatin1String(name)))
            UserInput::trigger(w, name);
        else
            ADD_FAILURE() << "no " << name;
    }

    static void expectSameFiles(const QMap<QString, QByteArray>& before,
                                const QMap<QString, QByteArray>& after)
    {
        EXPECT_EQ(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QByteArray now = after.value(it.key());
            if (now == it.value())
                continue;
            // Name the first difference, not 45,000 characters.
            int at = 0;
            while (at < now.size() && at < it.value().size() && now[at] == it.value()[at])
                ++at;
            ADD_FAILURE() << qPrintable(it.key()) << " changed at byte " << at << ": was \""
                          << it.value().mid(qMax(0, at - 60), 120).toStdString() << "\", now \""
                          << now.mid(qMax(0, at - 60), 120).toStdString() << '"';
        }
    }

    // Each window is saved without an edit; one that stays open is saved a second time.
    template <size_t N> void checkWindows(const Window (&windows)[N])
    {
        for (const Window& window : windows) {
            SCOPED_TRACE(window.name);
            const QMap<QString, QByteArray> before = files();
            QPointer<QWidget> w = window.open(m_jobs);
            ASSERT_NE(w, nullptr);
            save(*w, window.save);
            EXPECT_TRUE(takeMessages().isEmpty());
            expectSameFiles(before, files());
            if (w && w->isVisible()) {
                SCOPED_TRACE("saved again");
                save(*w, window.save);
                EXPECT_TRUE(takeMessages().isEmpty());
                expectSameFiles(before, files());
            }
            if (w)
                w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QMap<QString, QString> m_jobs;
};

// The shipped sample's jobs as they are stored (empty e-mail attachment, HTML pages and date
// stamp, retain data "No"), each applied in the job editor without an edit.
TEST_F(OpenAndSaveTest, TheSamplesJobsAppliedWithoutAnEditChangeNoFile)
{
    QFile::remove(pathOf(QStringLiteral("Quilvex.xml")));
    copySample(QString());
    clsSchedule& s = qxShared::Schedule();
    emptySchedule(s);
    for (int16_t row = 0; row < s.ParmCount(); ++row) {
        s.ParmLocate(row);
        if (!s.ParmReportID().isEmpty())
            s.ParmRemove(s.ParmReportID());
    }
    s.Load(pathOf(QStringLiteral("Quilvex.XML")));
    ASSERT_GT(s.Count(), 0);
    QStringList ids;
    for (int16_t row = 0; row < s.Count(); ++row)
        ids << s.rowField(row, S::kReportID);
    // The file as this program writes it (its header names the program).
    qxShared::SaveSchedule();
    const QByteArray sample = readFile(QStringLiteral("Quilvex.XML"));
    ASSERT_TRUE(sample.contains("<RetainData>No</RetainData>"));
    ASSERT_TRUE(sample.contains("<EMailAttach></EMailAttach>"));
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        const QMap<QString, QByteArray> before = files();
        QPointer<QWidget> w = &frmSchedule::open(id);
        save(*w, "cmdApply");
        EXPECT_TRUE(takeMessages().isEmpty());
        expectSameFiles(before, files());
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OpenAndSaveTest, EveryWindowSavedWithoutAnEditChangesNoFile)
{
    const auto editor = [](const char* dest) {
        return [dest](const QMap<QString, QString>& jobs) -> QWidget* {
            return &frmSchedule::open(jobs.value(QString::fromLatin1(dest)));
        };
    };
    const Window windows[] = {
        {"job editor, disk file", editor("D"), "cmdApply"},
        {"job editor, e-mail", editor("E"), "cmdApply"},
        {"job editor, printer", editor("P"), "cmdApply"},
        {"job editor, multi-run", editor("M"), "cmdApply"},
        {"parameters",
         [](const QMap<QString, QString>& jobs) -> QWidget* {
             return &frmPList::openJob(jobs.value(QStringLiteral("D")));
         },
         "cmdSave"},
        {"dynamic dates", [](const QMap<QString, QString>&) -> QWidget* { return &frmDates::openDialog(); },
         "cmdSave"},
        {"business calendar",
         [](const QMap<QString, QString>&) -> QWidget* { return &frmBusinessCal::showWindow(); }, "cmdSave"},
        {"backup", [](const QMap<QString, QString>&) -> QWidget* { return &frmBackup::showWindow(); },
         "cmdSave"},
        {"log settings",
         [](const QMap<QString, QString>&) -> QWidget* { return &frmLogSetting::showWindow(); }, "cmdSave"},
        {"export formats", [](const QMap<QString, QString>&) -> QWidget* { return &frmFormat::showWindow(); },
         "cmdSave"},
        {"output settings",
         [](const QMap<QString, QString>&) -> QWidget* { return &frmSettings::showWindow(); }, "cmdSave"},
        {"timer", [](const QMap<QString, QString>&) -> QWidget* { return &frmSetTimer::showWindow(); },
         "cmdSave"},
        {"job editor, unknown destination", editor("X"), "cmdApply"},
        {"table mapping",
         [](const QMap<QString, QString>& jobs) -> QWidget* {
             return &frmTableMap::showWindow(jobs.value(QStringLiteral("D")),
                                             QStringLiteral("Reports/Params.rpt"));
         },
         "mnuSave"},
        {"multi-run editor",
         [](const QMap<QString, QString>& jobs) -> QWidget* {
             return &frmMulti::openJob(jobs.value(QStringLiteral("M")));
         },
         "cmdSave"},
        {"list editor",
         [](const QMap<QString, QString>&) -> QWidget* {
             QString name = QStringLiteral("Odd.lst");
             return &frmList::openListFile(name, QStringLiteral("Date"));
         },
         "mnuSave"},
        {"collection editor",
         [](const QMap<QString, QString>& jobs) -> QWidget* {
             return &frmPack::openCollection(jobs.value(QStringLiteral("collection")));
         },
         "mnuSaveCollection"},
        {"connection editor",
         [](const QMap<QString, QString>&) -> QWidget* { return frmConnect::open(nullptr, true); },
         "mnuSave"},
        {"SMTP settings",
         [](const QMap<QString, QString>&) -> QWidget* {
             auto* w = new frmSMTP;
             w->show();
             return w;
         },
         "cmdSave"},
        {"domain shortcuts",
         [](const QMap<QString, QString>&) -> QWidget* {
             auto* w = new frmDomain;
             w->show();
             return w;
         },
         "cmdSave"},
    };
    checkWindows(windows);
}

} // namespace
