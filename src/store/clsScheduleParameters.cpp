/*
 * Keeps three fixed-size tables of the schedule: collection rows, which pair a column-0 id with a
 * column-1 report id looked up in the job rows; parameter rows, one per report id and name; and
 * the default mail domains. Collections and parameters each have a current row, set by
 * NewCollectionItem or CollectionPosition and by ParmAddNew or ParmLocate, and read or written
 * through currentCollection and currentParm. Those two accessors throw on a row outside the table.
 * A removed parameter only loses its report id and joins a freed set. nextFreeParmRow hands such
 * rows out again before the parameter table grows.
 */
#include "store/clsSchedule.h"

#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"

// The job record set's collection rows, parameter rows and default mail domains.

namespace {
// What a collection row shows when its report id is no job's.
const QString kMissingReport = QStringLiteral("Missing");
const QString kLostReport = QStringLiteral("Lost Report");
} // namespace

// ---- Collections --------------------------------------------------------------------------------

void clsSchedule::NewCollectionItem()
{
    // A full table throws before anything changes; otherwise the slot after the last row is reset,
    // made current and counted.
    if (m_collectionCount >= kMaxCollections)
        throw QxError::outOfRange();
    m_collections[m_collectionCount] = CollectionRow();
    m_collectionRow = m_collectionCount;
    ++m_collectionCount;
}

// A row outside the used range is ignored without an error.
void clsSchedule::CollectionDeleteRow(int32_t row)
{
    if (row < 0 || row >= m_collectionCount)
        return;
    // Later rows move down one place, so with three rows, deleting row 0 moves rows 1 and 2 to 0
    // and 1.
    for (int32_t i = row; i < m_collectionCount - 1; ++i)
        m_collections[i] = m_collections[i + 1];
    --m_collectionCount;
    // The vacated last slot is reset so no stale copy of the old last row stays behind the count.
    m_collections[m_collectionCount] = CollectionRow();
}

void clsSchedule::CollectionSwap(int32_t rowA, int32_t rowB)
{
    // Bounds are checked against the table size, not the used count.
    if (rowA < 0 || rowA >= kMaxCollections || rowB < 0 || rowB >= kMaxCollections)
        throw QxError::outOfRange();
    // Only column 1, the report id, is exchanged; each row keeps its column-0 id.
    std::swap(m_collections[rowA][1], m_collections[rowB][1]);
}

void clsSchedule::CollectionPosition(int32_t row)
{
    // The position is not checked here; a row outside the table throws only when currentCollection
    // is used.
    m_collectionRow = NumberText::toInt16(row);
}

clsSchedule::CollectionRow& clsSchedule::currentCollection()
{
    if (m_collectionRow < 0 || m_collectionRow >= kMaxCollections)
        throw QxError::outOfRange();
    return m_collections[m_collectionRow];
}

const clsSchedule::CollectionRow& clsSchedule::currentCollection() const
{
    if (m_collectionRow < 0 || m_collectionRow >= kMaxCollections)
        throw QxError::outOfRange();
    return m_collections[m_collectionRow];
}

QString clsSchedule::CollectionID() const
{
    return currentCollection()[0];
}
void clsSchedule::setCollectionID(const QString& v)
{
    currentCollection()[0] = v;
}
QString clsSchedule::CollectionItem() const
{
    return currentCollection()[1];
}
void clsSchedule::setCollectionItem(const QString& v)
{
    currentCollection()[1] = v;
}

QString clsSchedule::CollectionReport() const
{
    // Column 1 is taken as a report id and looked up among the jobs; a negative index means no job
    // has it.
    const int16_t row = FindReportIndex(currentCollection()[1]);
    return row < 0 ? kMissingReport : m_jobs[row][kName];
}

QString clsSchedule::CollectionFile() const
{
    const int16_t row = FindReportIndex(currentCollection()[1]);
    return row < 0 ? kLostReport : m_jobs[row][kFile];
}

void clsSchedule::CollectionSetReport()
{
    const int16_t row = FindReportIndex(currentCollection()[1]);
    // A job already marked "Y" keeps that mark; an unknown report id changes nothing.
    if (row >= 0 && m_jobs[row][kSchedule] != u"Y")
        m_jobs[row][kSchedule] = QStringLiteral("C"); // not a next run: the active count stays
}

QString clsSchedule::CollectionNextRun(const QString& reportId) const
{
    const int16_t row = FindReportIndex(reportId);
    // An unknown report id gives an empty string rather than an error.
    return row < 0 ? QString() : m_jobs[row][kNextRun];
}

QString clsSchedule::CollectionDescription(const QString& reportId) const
{
    const int16_t row = FindReportIndex(reportId);
    return row < 0 ? QString() : m_jobs[row][kName];
}

// ---- Parameters ---------------------------------------------------------------------------------

namespace {
// Column indexes within a parameter row.
enum ParmField {
    kParmReportID = 0,
    kParmName,
    kParmValueType,
    kParmValue,
    kParmSpare,
    kParmPrompt,
    kParmMulti
};
}

// A row whose report id was emptied (its job or parameter removed) is taken again before the
// table grows, so editing parameters over a long session does not fill the table.
int16_t clsSchedule::nextFreeParmRow()
{
    while (!m_parmFreed.empty()) {
        // The first freed row is taken out of the set whether or not it is still free, so stale
        // entries are dropped as they are met.
        const int16_t row = *m_parmFreed.begin();
        m_parmFreed.erase(m_parmFreed.begin());
        // A freed row given a report id again since is no longer free.
        if (row < m_parmCount && m_parms[row][kParmReportID].isEmpty())
            return row;
    }
    // The returned row is not counted here; callers grow m_parmCount when they get back the row
    // just past the end.
    if (m_parmCount >= kMaxParameters)
        throw QxError::outOfRange();
    return m_parmCount;
}

int32_t clsSchedule::freedParmRows() const
{
    int32_t rows = 0;
    for (const int16_t row : m_parmFreed) {
        // Uses the same test as nextFreeParmRow, so capacity checks agree with what it will
        // actually hand out.
        if (row < m_parmCount && m_parms[row][kParmReportID].isEmpty())
            ++rows;
    }
    return rows;
}

void clsSchedule::ParmAddNew()
{
    const int16_t row = nextFreeParmRow();
    m_parms[row] = ParmRow();
    // A reused row leaves the count as it is; only a row just past the end grows it.
    if (row == m_parmCount)
        ++m_parmCount;
    m_parmRow = row;
}

void clsSchedule::ParmLocate(int32_t row)
{
    // Like CollectionPosition, the row is checked only when currentParm is used.
    m_parmRow = NumberText::toInt16(row);
}

clsSchedule::ParmRow& clsSchedule::currentParm()
{
    if (m_parmRow < 0 || m_parmRow >= kMaxParameters)
        throw QxError::outOfRange();
    return m_parms[m_parmRow];
}

const clsSchedule::ParmRow& clsSchedule::currentParm() const
{
    if (m_parmRow < 0 || m_parmRow >= kMaxParameters)
        throw QxError::outOfRange();
    return m_parms[m_parmRow];
}

QString clsSchedule::ParmReportID() const
{
    return currentParm()[kParmReportID];
}
QString clsSchedule::ParmName() const
{
    return currentParm()[kParmName];
}
QString clsSchedule::ParmValue() const
{
    return currentParm()[kParmValue];
}
void clsSchedule::ParmRemove(const QString& reportId)
{
    // Matching rows stay in the table with their other fields; only the report id is cleared, so
    // they count as free.
    for (int16_t row = m_parmCount - 1; row >= 0; --row) {
        if (m_parms[row][kParmReportID] == reportId) {
            m_parms[row][kParmReportID].clear();
            m_parmFreed.insert(row);
        }
    }
}

void clsSchedule::ParmUpdate(const QString& reportId, const QString& name, const QString& valueType,
                             const QString& value, const QString& prompt)
{
    for (int16_t row = 0; row < m_parmCount; ++row) {
        ParmRow& parm = m_parms[row];
        // Only the first row matching both report id and name is changed; the spare and multi
        // fields keep their values.
        if (parm[kParmReportID] == reportId && parm[kParmName] == name) {
            parm[kParmValueType] = valueType;
            parm[kParmValue] = value;
            parm[kParmPrompt] = prompt;
            return;
        }
    }
    // With no match, a new row is added with the spare and multi fields left empty; a full table
    // throws here.
    const int16_t row = nextFreeParmRow();
    ParmRow parm;
    parm[kParmReportID] = reportId;
    parm[kParmName] = name;
    parm[kParmValueType] = valueType;
    parm[kParmValue] = value;
    parm[kParmPrompt] = prompt;
    m_parms[row] = parm;
    if (row == m_parmCount)
        ++m_parmCount;
}

bool clsSchedule::ParmUpdateFits(const QString& reportId, const QStringList& names) const
{
    // A set, so a name listed twice is counted once.
    QSet<QString> added;
    for (const QString& name : names) {
        bool held = false;
        for (int16_t row = 0; row < m_parmCount && !held; ++row)
            held = m_parms[row][kParmReportID] == reportId && m_parms[row][kParmName] == name;
        if (!held)
            added.insert(name);
    }
    // The capacity is the unused tail plus the freed rows still empty. With the table full and two
    // such rows, up to two new names fit.
    return added.size() <= kMaxParameters - m_parmCount + freedParmRows();
}

void clsSchedule::ParmDuplicate(const QString& sourceId, const QString& targetId)
{
    // An empty source id names emptied rows, which are nobody's parameters.
    if (sourceId.isEmpty())
        return;
    // The source rows are taken first, so copies placed in reused rows are never copied again.
    std::vector<ParmRow> sources;
    // Counted before any copy is placed, since each copy can use up a freed row.
    const int32_t freeRows = kMaxParameters - m_parmCount + freedParmRows();
    for (int16_t row = 0; row < m_parmCount; ++row) {
        if (m_parms[row][kParmReportID] == sourceId)
            sources.push_back(m_parms[row]);
    }
    // All copies or none: a job never ends up with part of another's parameters.
    if (int32_t(sources.size()) > freeRows)
        throw QxError::outOfRange();
    for (ParmRow copy : sources) {
        const int16_t row = nextFreeParmRow();
        copy[kParmReportID] = targetId;
        m_parms[row] = copy;
        if (row == m_parmCount)
            ++m_parmCount;
    }
}

// Only source values that are not empty are copied, and only onto target rows that already have
// the same name; no rows are added. If the source has a name twice, the later row's value wins.
void clsSchedule::SetCollectionParm(const QString& sourceId, const QString& targetId)
{
    for (int16_t i = 0; i < m_parmCount; ++i) {
        const ParmRow& source = m_parms[i];
        if (source[kParmReportID] != sourceId || source[kParmValue].isEmpty())
            continue;
        for (int16_t j = 0; j < m_parmCount; ++j) {
            ParmRow& target = m_parms[j];
            if (target[kParmReportID] == targetId && target[kParmName] == source[kParmName])
                target[kParmValue] = source[kParmValue];
        }
    }
}

// ---- Default domains ----------------------------------------------------------------------------

QString clsSchedule::Domain(int32_t number) const
{
    // The index must lie within the kDomainCount slots, or it throws.
    if (number < 0 || number >= kDomainCount)
        throw QxError::outOfRange();
    return m_domains[number];
}

void clsSchedule::SaveDomain(int32_t number, const QString& domain)
{
    if (number < 0 || number >= kDomainCount)
        throw QxError::outOfRange();
    m_domains[number] = domain;
}
