#include "store/clsSchedule.h"

#include "core/Clock.h"
#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"

#include <QSet>

#include <limits>

namespace {

const QString kCollectionFile = QStringLiteral("COLLECTION");

// The number a report id stands for when the next free id is worked out. Ids are nearly always
// plain digits, which are read directly; anything else goes through the leading-number rule.
double idNumber(const QString& id)
{
    constexpr int kPlainDigitsMax = 9; // fits 32 bits whatever the digits
    if (!id.isEmpty() && id.size() <= kPlainDigitsMax) {
        int value = 0;
        bool plain = true;
        for (QChar c : id) {
            if (c < u'0' || c > u'9') {
                plain = false;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (plain)
            return value;
    }
    return NumberText::roundHalfEven(NumberText::leadingNumber(id));
}

int16_t leadingInt16(const QString& text)
{
    return NumberText::toInt16(NumberText::leadingNumber(text));
}

} // namespace

struct clsSchedule::LoadState
{
};

clsSchedule::clsSchedule()
    : clsSchedule(std::vector<JobRow>(kMaxJobs), std::vector<ParmRow>(kMaxParameters),
                  std::vector<CollectionRow>(kMaxCollections))
{
}

clsSchedule::clsSchedule(std::vector<JobRow>&& jobs, std::vector<ParmRow>&& parms,
                         std::vector<CollectionRow>&& collections)
    : m_jobs(std::move(jobs)), m_parms(std::move(parms)), m_collections(std::move(collections)),
      m_BackupDate(qxNow().addDays(-1)), m_BackupFrequency(QStringLiteral("Daily"))
{
}

clsSchedule::~clsSchedule() = default;

// ---- Jobs ---------------------------------------------------------------------------------------

void clsSchedule::Clear()
{
    for (int16_t row = 0; row < m_count; ++row)
        m_jobs[row] = JobRow();
    for (int16_t row = 0; row < m_collectionCount; ++row)
        m_collections[row] = CollectionRow();
    m_count = 0;
    jobsChanged();
    m_position = -1;
    m_collectionCount = 0;
    m_collectionRow = -1;
}

void clsSchedule::Reset()
{
    // The rows in use, and the current row, which a field line may have filled beyond them.
    const auto emptyRows = [](auto& rows, int16_t inUse, int16_t current) {
        const int end = std::min(int(rows.size()), std::max(int(inUse), current + 1));
        for (int row = 0; row < end; ++row)
            rows[row] = {};
    };
    emptyRows(m_jobs, m_count, m_position);
    emptyRows(m_parms, m_parmCount, m_parmRow);
    emptyRows(m_collections, m_collectionCount, m_collectionRow);
    *this = clsSchedule(std::move(m_jobs), std::move(m_parms), std::move(m_collections));
}

int32_t clsSchedule::NextReportID() const
{
    if (m_count == 0)
        return 1;
    double highest = 0;
    for (int16_t row = 0; row < m_count; ++row) {
        const double id = idNumber(m_jobs[row][kReportID]);
        // An id from a merged file that no 32-bit number holds cannot take part.
        if (id > std::numeric_limits<int32_t>::max() || id < std::numeric_limits<int32_t>::min())
            continue;
        highest = std::max(highest, id);
    }
    return NumberText::toInt32(highest + 1);
}

void clsSchedule::AddNew()
{
    if (m_count >= kMaxJobs)
        throw QxError::outOfRange();
    // The id is worked out with the new, still empty row counted; an empty id counts as 0.
    const QString id = QString::number(NextReportID());
    m_jobs[m_count] = JobRow();
    m_jobs[m_count][kReportID] = id;
    m_position = m_count;
    ++m_count;
    jobsChanged();
}

void clsSchedule::Duplicate()
{
    if (!hasCurrent() || m_count >= kMaxJobs)
        throw QxError::outOfRange();
    const QString id = QString::number(NextReportID());
    JobRow copy = m_jobs[m_position];
    copy[kReportID] = id;
    m_jobs[m_count] = copy;
    m_position = m_count;
    ++m_count;
    jobsChanged();
}

void clsSchedule::Delete(const QString& reportId)
{
    const int16_t row = FindReportIndex(reportId);
    if (row < 0)
        return;
    for (int16_t i = row; i < m_count - 1; ++i)
        m_jobs[i] = m_jobs[i + 1];
    --m_count;
    m_jobs[m_count] = JobRow();
    jobsChanged();
    ParmRemove(reportId);
}

void clsSchedule::Find(const QString& reportId)
{
    m_bEOF = true;
    m_Found = false;
    const int16_t row = FindReportIndex(reportId);
    m_position = row;
    if (row >= 0) {
        m_bEOF = false;
        m_Found = true;
    }
}

bool clsSchedule::Confirm(const QString& reportId) const
{
    return FindReportIndex(reportId) >= 0;
}

void clsSchedule::setPosition(int32_t row)
{
    if (row >= 0 && row < m_count) {
        m_position = static_cast<int16_t>(row);
        m_bEOF = false;
    } else {
        m_position = -1;
        m_bEOF = true;
    }
}

int16_t clsSchedule::FindReportIndex(const QString& reportId) const
{
    for (int16_t row = 0; row < m_count; ++row) {
        if (m_jobs[row][kReportID] == reportId)
            return row;
    }
    return -1;
}

// ---- Display order ------------------------------------------------------------------------------

void clsSchedule::LoadSortIndexArray(const QString& reportIdsJoinedByBar)
{
    m_sortIndex = reportIdsJoinedByBar.isEmpty() ? QStringList() : reportIdsJoinedByBar.split(u'|');
}

int16_t clsSchedule::FindSortIndex(const QString& reportId) const
{
    return static_cast<int16_t>(m_sortIndex.indexOf(reportId));
}

void clsSchedule::MoveFirst()
{
    // A list of one entry leaves the position alone, as the job editor expects.
    if (m_sortIndex.size() >= 2)
        Find(m_sortIndex.first());
}

void clsSchedule::MoveLast()
{
    if (m_sortIndex.size() >= 2)
        Find(m_sortIndex.last());
}

void clsSchedule::MoveNext(const QString& reportId)
{
    const int index = FindSortIndex(reportId);
    if (index >= 0 && index < m_sortIndex.size() - 1)
        Find(m_sortIndex[index + 1]);
}

void clsSchedule::MovePrior(const QString& reportId)
{
    const int index = FindSortIndex(reportId);
    if (index >= 1)
        Find(m_sortIndex[index - 1]);
}

// ---- Field access -------------------------------------------------------------------------------

QString clsSchedule::rowField(int32_t row, int32_t fieldNo) const
{
    if (row < 0 || row >= kMaxJobs || fieldNo < 0 || fieldNo >= kJobFieldCount)
        throw QxError::outOfRange();
    return m_jobs[row][fieldNo];
}

void clsSchedule::setRowField(int32_t row, int32_t fieldNo, const QString& value)
{
    if (row < 0 || row >= kMaxJobs || fieldNo < 0 || fieldNo >= kJobFieldCount)
        throw QxError::outOfRange();
    m_jobs[row][fieldNo] = value;
    jobsChanged();
}

const QString& clsSchedule::field(JobField f) const
{
    if (!hasCurrent())
        throw QxError::outOfRange();
    return m_jobs[m_position][f];
}

void clsSchedule::setField(JobField f, const QString& value)
{
    if (!hasCurrent())
        throw QxError::outOfRange();
    m_jobs[m_position][f] = value;
    jobsChanged();
}

void clsSchedule::setFieldIfCurrent(JobField f, const QString& value)
{
    if (hasCurrent()) {
        m_jobs[m_position][f] = value;
        jobsChanged();
    }
}

QString clsSchedule::ReportID() const
{
    return hasCurrent() ? m_jobs[m_position][kReportID] : QString();
}
void clsSchedule::setReportID(const QString& v)
{
    setField(kReportID, v);
}

QString clsSchedule::Name() const
{
    return hasCurrent() ? nameAt(m_position) : QString();
}

QString clsSchedule::nameAt(int16_t row) const
{
    const JobRow& job = m_jobs[row];
    return job[kName].isEmpty() ? CommonFile::GetFileTitle(job[kFile]) : job[kName];
}
void clsSchedule::setName(const QString& v)
{
    setField(kName, v);
}

QString clsSchedule::File() const
{
    return hasCurrent() ? m_jobs[m_position][kFile] : QString();
}
void clsSchedule::setFile(const QString& v)
{
    setField(kFile, v);
}

QString clsSchedule::Schedule() const
{
    return field(kSchedule);
}
void clsSchedule::setSchedule(const QString& v)
{
    setField(kSchedule, v);
}
QString clsSchedule::Frequency() const
{
    return field(kFrequency);
}
void clsSchedule::setFrequency(const QString& v)
{
    setField(kFrequency, v);
}
QString clsSchedule::FreqTimes() const
{
    return field(kFreqTimes);
}
void clsSchedule::setFreqTimes(const QString& v)
{
    setField(kFreqTimes, v);
}

QString clsSchedule::Dest()
{
    if (field(kDest).isEmpty())
        setField(kDest, QStringLiteral("D"));
    return field(kDest);
}
void clsSchedule::setDest(const QString& v)
{
    setField(kDest, v);
}

QString clsSchedule::DestName() const
{
    field(kDest); // outOfRange without a current job
    return destNameAt(m_position);
}

QString clsSchedule::destNameAt(int16_t row) const
{
    const JobRow& job = m_jobs[row];
    const QString& dest = job[kDest];
    if (job[kFile] == kCollectionFile)
        return QString();
    if (dest == u"E")
        return job[kEmail];
    if (dest == u"M")
        return QStringLiteral("MultiRun");
    if (dest == u"D")
        return job[kLocation];
    if (dest == u"P")
        return job[kPrinter];
    return QString();
}

QString clsSchedule::DestDesc() const
{
    field(kDest); // outOfRange without a current job
    return destDescAt(m_position);
}

QString clsSchedule::destDescAt(int16_t row) const
{
    const QString& dest = m_jobs[row][kDest];
    if (dest == u"E")
        return QStringLiteral("EMail");
    if (dest == u"M")
        return QStringLiteral("MultiRun");
    if (dest == u"D" || dest.isEmpty())
        return QStringLiteral("Disk");
    if (dest == u"P")
        return QStringLiteral("Printer");
    return QStringLiteral("Unknown");
}

QString clsSchedule::Location() const
{
    const QString location = field(kLocation); // outOfRange without a current job
    return location.isEmpty() ? DefaultLocation(m_position) : location;
}
void clsSchedule::setLocation(const QString& v)
{
    setField(kLocation, v);
}

QString clsSchedule::DefaultLocation() const
{
    return hasCurrent() ? DefaultLocation(m_position) : QString();
}

QString clsSchedule::DefaultLocation(int16_t row) const
{
    const QString& file = m_jobs[row][kFile];
    // Start-up sets xmlDir; before that the program folder itself stands in.
    const QString folder = m_xmlDir.isEmpty() ? ProgramFolder::path() : m_xmlDir;
    // The folder as start-up makes it.
    return folder + QStringLiteral("/Output/") + CommonFile::GetFileTitle(file) + u'.' +
           CommonFile::GetFileExtension(file);
}

QString clsSchedule::OutputFormat() const
{
    return field(kOutputFormat);
}
void clsSchedule::setOutputFormat(const QString& v)
{
    setField(kOutputFormat, v);
}
QString clsSchedule::Prompt() const
{
    return field(kPrompt);
}
void clsSchedule::setPrompt(const QString& v)
{
    setField(kPrompt, v);
}
QString clsSchedule::Printer() const
{
    return field(kPrinter);
}
void clsSchedule::setPrinter(const QString& v)
{
    setField(kPrinter, v);
}
QString clsSchedule::Email() const
{
    return field(kEmail);
}
void clsSchedule::setEmail(const QString& v)
{
    setField(kEmail, v);
}
QString clsSchedule::Group() const
{
    return field(kGroup);
}
QString clsSchedule::NextRun() const
{
    return field(kNextRun);
}
void clsSchedule::setNextRun(const QString& v)
{
    setField(kNextRun, v);
}

int16_t clsSchedule::PrinterCopies() const
{
    const int16_t copies = leadingInt16(field(kPrinterCopies));
    return copies < 1 ? int16_t(1) : copies;
}
void clsSchedule::setPrinterCopies(int16_t v)
{
    setField(kPrinterCopies, v == 0 ? QString() : QString::number(v));
}

QString clsSchedule::NoRecords() const
{
    return field(kNoRecords);
}
void clsSchedule::setNoRecords(const QString& v)
{
    setField(kNoRecords, v);
}
QString clsSchedule::EMailAttach() const
{
    return field(kEMailAttach);
}
void clsSchedule::setEMailAttach(const QString& v)
{
    setField(kEMailAttach, v);
}
QString clsSchedule::HTMLPages() const
{
    return field(kHTMLPages);
}
void clsSchedule::setHTMLPages(const QString& v)
{
    setField(kHTMLPages, v);
}
QString clsSchedule::PrinterOrient() const
{
    return field(kPrinterOrient);
}
void clsSchedule::setPrinterOrient(const QString& v)
{
    setField(kPrinterOrient, v);
}
QString clsSchedule::DateStamp() const
{
    return field(kDateStamp);
}
void clsSchedule::setDateStamp(const QString& v)
{
    setField(kDateStamp, v);
}
QString clsSchedule::LastRun() const
{
    return field(kLastRun);
}
void clsSchedule::setLastRun(const QString& v)
{
    setFieldIfCurrent(kLastRun, v);
}
QString clsSchedule::CustomCalendarFile() const
{
    return field(kCustomCalendarFile);
}
void clsSchedule::setCustomCalendarFile(const QString& v)
{
    setFieldIfCurrent(kCustomCalendarFile, v);
}
int16_t clsSchedule::PageCount() const
{
    return leadingInt16(field(kPageCount));
}
void clsSchedule::setPageCount(int16_t v)
{
    setFieldIfCurrent(kPageCount, QString::number(v));
}
QString clsSchedule::RptToCC() const
{
    return field(kRptToCC);
}
void clsSchedule::setRptToCC(const QString& v)
{
    setFieldIfCurrent(kRptToCC, v);
}
QString clsSchedule::RptToBCC() const
{
    return field(kRptToBCC);
}
void clsSchedule::setRptToBCC(const QString& v)
{
    setField(kRptToBCC, v);
}
QString clsSchedule::RptSubject() const
{
    return field(kRptSubject);
}
void clsSchedule::setRptSubject(const QString& v)
{
    setField(kRptSubject, v);
}
QString clsSchedule::RptMessage() const
{
    return field(kRptMessage);
}
void clsSchedule::setRptMessage(const QString& v)
{
    setField(kRptMessage, v);
}
QString clsSchedule::RptFrom() const
{
    return field(kRptFrom);
}
void clsSchedule::setRptFrom(const QString& v)
{
    setField(kRptFrom, v);
}
QString clsSchedule::NotifyTo() const
{
    return field(kNotifyTo);
}
void clsSchedule::setNotifyTo(const QString& v)
{
    setField(kNotifyTo, v);
}
QString clsSchedule::NotifyMsg() const
{
    return field(kNotifyMsg);
}
void clsSchedule::setNotifyMsg(const QString& v)
{
    setField(kNotifyMsg, v);
}
QString clsSchedule::ErrorTo() const
{
    return field(kErrorTo);
}
void clsSchedule::setErrorTo(const QString& v)
{
    setField(kErrorTo, v);
}
QString clsSchedule::ErrorMsg() const
{
    return field(kErrorMsg);
}
void clsSchedule::setErrorMsg(const QString& v)
{
    setField(kErrorMsg, v);
}
QString clsSchedule::ReportDescription() const
{
    return field(kReportDescription);
}
void clsSchedule::setReportDescription(const QString& v)
{
    setField(kReportDescription, v);
}
QString clsSchedule::RetainData() const
{
    return field(kRetainData);
}
void clsSchedule::setRetainData(const QString& v)
{
    setField(kRetainData, v);
}
QString clsSchedule::CollectionName() const
{
    return field(kCollectionName);
}
void clsSchedule::setCollectionName(const QString& v)
{
    setField(kCollectionName, v);
}
QString clsSchedule::MultiRunLineSuccessTo() const
{
    return field(kMultiRunLineSuccessTo);
}
void clsSchedule::setMultiRunLineSuccessTo(const QString& v)
{
    setField(kMultiRunLineSuccessTo, v);
}
QString clsSchedule::MultiRunLineSuccessMsg() const
{
    return field(kMultiRunLineSuccessMsg);
}
void clsSchedule::setMultiRunLineSuccessMsg(const QString& v)
{
    setField(kMultiRunLineSuccessMsg, v);
}
QString clsSchedule::MultiRunLineErrorTo() const
{
    return field(kMultiRunLineErrorTo);
}
void clsSchedule::setMultiRunLineErrorTo(const QString& v)
{
    setField(kMultiRunLineErrorTo, v);
}
QString clsSchedule::MultiRunLineErrorMsg() const
{
    return field(kMultiRunLineErrorMsg);
}
void clsSchedule::setMultiRunLineErrorMsg(const QString& v)
{
    setField(kMultiRunLineErrorMsg, v);
}
QString clsSchedule::MailAttach() const
{
    return field(kMailAttach);
}
void clsSchedule::setMailAttach(const QString& v)
{
    setField(kMailAttach, v);
}
