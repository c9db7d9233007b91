// What the job editor's save writes into its job for each destination, and what it leaves.
#include "engine/JobFieldMap.h"

#include "store/ScheduleJob.h"

#include "TestSupport.h"

#include <map>
#include <set>

namespace {

using S = clsSchedule;

// Written into every field of a fresh job, so that any field a save touches reads differently
// afterwards.
const QString kStored = QStringLiteral("stored");

// Every field of the editor with a value of its own.
JobFieldMap::Fields editorFields(const QString& destination)
{
    // Each field gets a distinct value, so the stored job shows exactly which fields a save wrote.
    // The booleans are all true and copies is 4; kWritten lists the texts these become.
    JobFieldMap::Fields f;
    f.name = QStringLiteral("new name");
    f.file = QStringLiteral("Reports/new.rpt");
    f.schedule = QStringLiteral("Y");
    f.nextRun = QStringLiteral("20-Dec-2026 07:05");
    f.description = QStringLiteral("new description");
    f.freqTimes = QStringLiteral("3");
    f.frequency = QStringLiteral("Day(s)");
    f.destination = destination;
    f.location = QStringLiteral("Output/new.pdf");
    f.outputFormat = QStringLiteral("Acrobat File");
    f.noRecords = QStringLiteral("Notify recipient");
    f.notifyTo = QStringLiteral("notify@x");
    f.notifyMsg = QStringLiteral("notify text");
    f.errorTo = QStringLiteral("error@x");
    f.errorMsg = QStringLiteral("error text");
    f.printer = QStringLiteral("<printers.lst>");
    f.copies = 4;
    f.orientation = QStringLiteral("Landscape");
    f.email = QStringLiteral("to@x");
    f.cc = QStringLiteral("cc@x");
    f.bcc = QStringLiteral("bcc@x");
    f.from = QStringLiteral("from@x");
    f.subject = QStringLiteral("subject");
    f.message = QStringLiteral("message\r\ntext");
    f.attachments = QStringLiteral("mail.txt");
    f.definitionFile = QStringLiteral("Reports/new-mr.txt");
    f.multiRunAttachments = QStringLiteral("multi.txt");
    f.lineSuccessTo = QStringLiteral("line-ok@x");
    f.lineSuccessMsg = QStringLiteral("line ok");
    f.lineErrorTo = QStringLiteral("line-error@x");
    f.lineErrorMsg = QStringLiteral("line error");
    f.attached = true;
    f.onePage = true;
    f.retainData = true;
    f.dateStamp = true;
    return f;
}

// What editorFields() makes of each field when it is written.
const std::map<int, QString> kWritten = {
    {S::kName, "new name"},
    {S::kFile, "Reports/new.rpt"},
    {S::kSchedule, "Y"},
    {S::kNextRun, "20-Dec-2026 07:05"},
    {S::kReportDescription, "new description"},
    {S::kFreqTimes, "3"},
    {S::kFrequency, "Day(s)"},
    {S::kLocation, "Output/new.pdf"},
    {S::kOutputFormat, "Acrobat File"},
    {S::kNoRecords, "Notify recipient"},
    {S::kNotifyTo, "notify@x"},
    {S::kNotifyMsg, "notify text"},
    {S::kErrorTo, "error@x"},
    {S::kErrorMsg, "error text"},
    {S::kPrinter, "<printers.lst>"},
    {S::kPrinterCopies, "4"},
    {S::kPrinterOrient, "Landscape"},
    {S::kEmail, "to@x"},
    {S::kRptToCC, "cc@x"},
    {S::kRptToBCC, "bcc@x"},
    {S::kRptFrom, "from@x"},
    {S::kRptSubject, "subject"},
    {S::kRptMessage, "message\r\ntext"},
    {S::kPrompt, "Reports/new-mr.txt"},
    {S::kMultiRunLineSuccessTo, "line-ok@x"},
    {S::kMultiRunLineSuccessMsg, "line ok"},
    {S::kMultiRunLineErrorTo, "line-error@x"},
    {S::kMultiRunLineErrorMsg, "line error"},
    {S::kEMailAttach, "Attached"},
    {S::kHTMLPages, "One Page"},
    {S::kRetainData, "Yes"},
    {S::kDateStamp, "Y"},
};

class JobFieldMapTest : public ProgramFolderTest
{
protected:
    // A job whose every field says "stored".
    QString storedJob()
    {
        // AddNew makes the row current and gives it an id. The loop leaves that id in place so
        // that Find can still locate the job.
        m_store.AddNew();
        const QString id = m_store.ReportID();
        for (int f = 0; f < S::kJobFieldCount; ++f)
            if (f != S::kReportID)
                m_store.setRowField(m_store.Position(), f, kStored);
        return id;
    }
    QString field(const QString& id, int f)
    {
        // Find moves the store's position to the job and rowField reads at that position, so the
        // call order matters.
        m_store.Find(id);
        return m_store.rowField(m_store.Position(), f);
    }

    clsSchedule m_store;
};

// Runs a save for each destination code and checks all kJobFieldCount fields. The shared set is
// always written, each destination adds its own set, and every other field must still read
// kStored.
TEST_F(JobFieldMapTest, EachDestinationWritesItsOwnFieldsAndLeavesTheOthers)
{
    // Every destination writes these; a save never writes the job's id, group, selection formula,
    // last run, calendar, page count or collection name.
    const std::set<int> shared = {
        S::kName,     S::kFile,         S::kReportDescription, S::kFreqTimes,  S::kFrequency, S::kDest,
        S::kLocation, S::kOutputFormat, S::kNoRecords,         S::kNotifyTo,   S::kNotifyMsg, S::kErrorTo,
        S::kErrorMsg, S::kEMailAttach,  S::kHTMLPages,         S::kRetainData, S::kDateStamp};
    const std::set<int> printer = {S::kPrinter, S::kPrinterCopies, S::kPrinterOrient};
    const std::set<int> mail = {S::kEmail,      S::kRptToCC,    S::kRptToBCC,  S::kRptFrom,
                                S::kRptSubject, S::kRptMessage, S::kMailAttach};
    // Multi-run destinations write the printer fields as well as their own.
    std::set<int> multiRun = {S::kPrompt,
                              S::kMailAttach,
                              S::kMultiRunLineSuccessTo,
                              S::kMultiRunLineSuccessMsg,
                              S::kMultiRunLineErrorTo,
                              S::kMultiRunLineErrorMsg};
    multiRun.insert(printer.begin(), printer.end());
    struct Case
    {
        const char* destination;
        std::set<int> own;
        // kMailAttach is shared. The mail destination fills it from attachments, the multi-run
        // destination fills it from multiRunAttachments, and the other destinations leave it.
        QString attachments; // what the one attachments field gets
        bool locationCleared;
    };
    const Case cases[] =
        {
            {"D", {}, kStored, false},      {"E", mail, "mail.txt", false},
            {"P", printer, kStored, false}, {"M", multiRun, "multi.txt", false},
            {"X", {}, kStored, true}, // a code the editor does not know keeps no output file
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        // A fresh job for each case keeps one case's writes from showing in the next.
        const QString id = storedJob();
        ScheduleJob job(m_store, id);
        JobFieldMap::save(editorFields(QLatin1String(c.destination)), job);
        for (int f = 0; f < S::kJobFieldCount; ++f) {
            // The branches are tried in order, so the id, destination, attachments and
            // cleared-location rules win over the written sets.
            QString expected = kStored;
            if (f == S::kReportID)
                expected = id;
            else if (f == S::kDest)
                expected = QLatin1String(c.destination);
            else if (f == S::kMailAttach)
                expected = c.attachments;
            else if (f == S::kLocation && c.locationCleared)
                expected = QString();
            else if (shared.count(f) || c.own.count(f))
                expected = kWritten.at(f);
            EXPECT_EQ(field(id, f), expected) << "field " << f;
        }
    }
}

// Schedule and next run are written only when whenChanged is set. An empty name with file
// COLLECTION is saved as Report Collection, and an empty next run is written as empty. The false
// booleans become In Body, Separate Pages, an empty text and N.
TEST_F(JobFieldMapTest, TheRunStateOnlyWhenChangedAndTheDefaultName)
{
    const QString id = storedJob();
    ScheduleJob job(m_store, id);
    JobFieldMap::Fields fields = editorFields(QStringLiteral("D"));
    JobFieldMap::save(fields, job);
    EXPECT_EQ(field(id, S::kSchedule), kStored);
    EXPECT_EQ(field(id, S::kNextRun), kStored);

    fields.whenChanged = true;
    JobFieldMap::save(fields, job);
    EXPECT_EQ(field(id, S::kSchedule), "Y");
    EXPECT_EQ(field(id, S::kNextRun), "20-Dec-2026 07:05");

    fields.schedule = QStringLiteral("C");
    fields.nextRun.clear();
    fields.name.clear();
    fields.file = QStringLiteral("COLLECTION");
    fields.attached = fields.onePage = fields.retainData = fields.dateStamp = false;
    JobFieldMap::save(fields, job);
    EXPECT_EQ(field(id, S::kSchedule), "C");
    EXPECT_EQ(field(id, S::kNextRun), "");
    EXPECT_EQ(field(id, S::kName), "Report Collection");
    EXPECT_EQ(field(id, S::kEMailAttach), "In Body");
    EXPECT_EQ(field(id, S::kHTMLPages), "Separate Pages");
    EXPECT_EQ(field(id, S::kRetainData), "");
    EXPECT_EQ(field(id, S::kDateStamp), "N");
}

} // namespace
