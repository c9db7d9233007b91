/*
 * Implements the job table of the schedule store: adding, copying, deleting and finding jobs by
 * report id, walking them in the display order held in m_sortIndex, and reading or writing fields
 * of the current row or of any row. Jobs fill rows 0..m_count-1 of m_jobs, and m_position names
 * the current row; -1 or any value outside that range means no current job. Every change to a job
 * row calls jobsChanged so the kept active count is counted again. Find sets both the position and
 * Found, and the Move members go through it, so LoadSortIndexArray must run first for them to move
 * at all.
 */
#include "store/clsSchedule.h"

#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"

#include <algorithm>
#include <limits>

namespace {

const QString kCollectionFile = QStringLiteral("COLLECTION");

// The number a report id stands for when the next free id is worked out. Ids are nearly always
// plain digits, which are read directly; anything else goes through the leading-number rule.
double idNumber(const QString& id)
{
    // Nine decimal digits reach at most 999,999,999, below the int maximum, so the accumulation
    // below cannot overflow.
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
    // Ids that are empty, longer than nine characters or hold any non-digit fall through to here.
    return NumberText::roundHalfEven(NumberText::leadingNumber(id));
}

} // namespace

// ---- Jobs ---------------------------------------------------------------------------------------

int32_t clsSchedule::NextReportID() const
{
    // With no jobs the first id is 1, whatever ids earlier jobs used.
    if (m_count == 0)
        return 1;
    // Starting at 0 keeps the result at least 1 even when every id counts as 0 or less.
    double highest = 0;
    for (int16_t row = 0; row < m_count; ++row) {
        const double id = idNumber(m_jobs[row][kReportID]);
        // An id from a merged file that no 32-bit number holds cannot take part.
        if (id > std::numeric_limits<int32_t>::max() || id < std::numeric_limits<int32_t>::min())
            continue;
        highest = std::max(highest, id);
    }
    // Example: jobs with ids "3" and "12" give highest 12 and a next id of 13.
    return NumberText::toInt32(highest + 1);
}

void clsSchedule::AddNew()
{
    // The check comes before any change, so a full table throws with the store untouched.
    if (m_count >= kMaxJobs)
        throw QxError::outOfRange();
    // The id is worked out with the new, still empty row counted; an empty id counts as 0.
    const QString id = QString::number(NextReportID());
    // The row is reset first so no field of an earlier job stays in it.
    m_jobs[m_count] = JobRow();
    m_jobs[m_count][kReportID] = id;
    // The position is taken before the count grows, so it equals the index of the new row.
    m_position = m_count;
    ++m_count;
    jobsChanged();
}

void clsSchedule::Duplicate()
{
    // A copy needs a current job as its source as well as a free row.
    if (!hasCurrent() || m_count >= kMaxJobs)
        throw QxError::outOfRange();
    const QString id = QString::number(NextReportID());
    // The whole row is copied before anything is written at m_count, so every field but the id
    // carries over.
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
    // Later rows shift down one place to keep rows 0..m_count-1 packed; m_position is not
    // adjusted, so afterwards it may name another job or none.
    for (int16_t i = row; i < m_count - 1; ++i)
        m_jobs[i] = m_jobs[i + 1];
    --m_count;
    m_jobs[m_count] = JobRow();
    jobsChanged();
    // The job's parameter rows go with it; an id not found returns earlier and touches neither
    // table.
    ParmRemove(reportId);
}

void clsSchedule::Find(const QString& reportId)
{
    const int16_t row = FindReportIndex(reportId);
    // A missing id sets the position to -1, leaving no job current.
    m_position = row;
    m_Found = row >= 0;
}

bool clsSchedule::Confirm(const QString& reportId) const
{
    return FindReportIndex(reportId) >= 0;
}

void clsSchedule::setPosition(int32_t row)
{
    // The range is tested on the 32-bit value before the cast, so a large row cannot wrap into
    // range.
    m_position = row >= 0 && row < m_count ? static_cast<int16_t>(row) : int16_t(-1);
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
    // An empty text gives an empty list rather than the single empty entry split would return.
    m_sortIndex = reportIdsJoinedByBar.isEmpty() ? QStringList() : reportIdsJoinedByBar.split(u'|');
}

int16_t clsSchedule::FindSortIndex(const QString& reportId) const
{
    // indexOf gives -1 for an id not in the list, which the Move members treat as nothing to do.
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
    // The last entry has no next one: with three ids, index 2 stops here.
    if (index >= 0 && index < m_sortIndex.size() - 1)
        Find(m_sortIndex[index + 1]);
}

void clsSchedule::MovePrior(const QString& reportId)
{
    const int index = FindSortIndex(reportId);
    // Index 0 has no prior entry and -1 is not in the list; both leave the position alone.
    if (index >= 1)
        Find(m_sortIndex[index - 1]);
}

// ---- Field access -------------------------------------------------------------------------------

QString clsSchedule::rowField(int32_t row, int32_t fieldNo) const
{
    // Rows are checked against kMaxJobs, not m_count, so rows past the last job can be read and
    // written too.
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
    // Without a current job the value is dropped silently instead of throwing.
    if (hasCurrent()) {
        m_jobs[m_position][f] = value;
        jobsChanged();
    }
}

QString clsSchedule::ReportID() const
{
    return hasCurrent() ? m_jobs[m_position][kReportID] : QString();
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

QString clsSchedule::DestName() const
{
    // Called only for its range check; the value itself is discarded.
    field(kDest); // outOfRange without a current job
    return destNameAt(m_position);
}

QString clsSchedule::destNameAt(int16_t row) const
{
    const JobRow& job = m_jobs[row];
    const QString& dest = job[kDest];
    // A collection job, whose file is the COLLECTION marker, has no destination name whatever Dest
    // holds.
    if (job[kFile] == kCollectionFile)
        return QString();
    // Dest codes E, M, D and P pick the mail list, a fixed text, the location or the printer; any
    // other code gives an empty text.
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

QString clsSchedule::DefaultLocation(int16_t row) const
{
    const QString& file = m_jobs[row][kFile];
    // Start-up sets xmlDir; before that the program folder itself stands in.
    const QString folder = m_xmlDir.isEmpty() ? ProgramFolder::path() : m_xmlDir;
    // The folder as start-up makes it.
    return folder + QStringLiteral("/Output/") + CommonFile::GetFileTitle(file) + u'.' +
           CommonFile::GetFileExtension(file);
}

QString clsSchedule::NextRun() const
{
    return field(kNextRun);
}
void clsSchedule::setNextRun(const QString& v)
{
    setField(kNextRun, v);
}

void clsSchedule::setPrinterCopies(int16_t v)
{
    setField(kPrinterCopies, v == 0 ? QString() : QString::number(v));
}

void clsSchedule::setNoRecords(const QString& v)
{
    setField(kNoRecords, v);
}
QString clsSchedule::LastRun() const
{
    return field(kLastRun);
}
QString clsSchedule::CustomCalendarFile() const
{
    return field(kCustomCalendarFile);
}
void clsSchedule::setCustomCalendarFile(const QString& v)
{
    setFieldIfCurrent(kCustomCalendarFile, v);
}
