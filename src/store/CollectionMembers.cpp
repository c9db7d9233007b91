/*
 * Implements the collection commands over clsSchedule's collection table, which has one current
 * row set by CollectionPosition. Every read here moves that current row, so callers cannot rely on
 * where it is afterwards. rows scans the whole table for the collection id. remove and move turn a
 * step into a table row and check the member id there before changing anything.
 */
#include "store/CollectionMembers.h"

#include "store/ScheduleJob.h"
#include "store/clsSchedule.h"

namespace CollectionMembers {

QString create(clsSchedule& schedule)
{
    // When the schedule is full, an empty id comes back and no job is added.
    if (schedule.Count() >= clsSchedule::kMaxJobs)
        return QString();
    schedule.AddNew();
    ScheduleJob job(schedule, schedule.ReportID());
    job.setName(QStringLiteral("New Collection"));
    job.setFile(kCollectionFile);
    job.setSchedule(QStringLiteral("N"));
    job.setFreqTimes(QStringLiteral("1"));
    job.setFrequency(QStringLiteral("W"));
    job.setNoRecords(QLatin1String(clsSchedule::kSendEmptyReport));
    return job.ReportID();
}

QList<int> rows(clsSchedule& schedule, const QString& collectionId)
{
    QList<int> result;
    for (int i = 0; i < schedule.CollectionCount(); ++i) {
        schedule.CollectionPosition(i);
        if (schedule.CollectionID() == collectionId)
            result.append(i);
    }
    return result;
}

QList<Member> members(clsSchedule& schedule, const QString& collectionId)
{
    QList<Member> result;
    for (int row : rows(schedule, collectionId)) {
        schedule.CollectionPosition(row);
        // Filled in Member's field order: the row, then the item as the report id, then the report
        // and file texts.
        result.append(
            {row, schedule.CollectionItem(), schedule.CollectionReport(), schedule.CollectionFile()});
    }
    return result;
}

namespace {
// The table row of the member at that step when it still names memberId, else -1.
int memberRow(clsSchedule& schedule, const QList<int>& memberRows, int step, const QString& memberId)
{
    if (step < 0 || step >= memberRows.size())
        return -1;
    schedule.CollectionPosition(memberRows.at(step));
    return schedule.CollectionItem() == memberId ? memberRows.at(step) : -1;
}
} // namespace

bool remove(clsSchedule& schedule, const QString& collectionId, int step, const QString& memberId)
{
    const int row = memberRow(schedule, rows(schedule, collectionId), step, memberId);
    if (row < 0)
        return false;
    schedule.CollectionDeleteRow(row);
    return true;
}

bool move(clsSchedule& schedule, const QString& collectionId, int step, int by, const QString& memberId)
{
    const QList<int> memberRows = rows(schedule, collectionId);
    // With three members, step 2 and by +1 give 3, which is past the end, and step 0 and by -1
    // give -1. Both return false before the member is even checked.
    const int other = step + by;
    if (other < 0 || other >= memberRows.size())
        return false;
    const int row = memberRow(schedule, memberRows, step, memberId);
    if (row < 0)
        return false;
    schedule.CollectionSwap(row, memberRows.at(other));
    return true;
}

bool hasRoomFor(const clsSchedule& schedule, int count)
{
    // If the maximum were 12, a table of 10 rows could take 2 more members but not 3.
    return schedule.CollectionCount() + count <= clsSchedule::kMaxCollections;
}

bool add(clsSchedule& schedule, const QString& collectionId, const QStringList& memberIds)
{
    // Room is checked for the whole list first, so an add never stops halfway through.
    if (!hasRoomFor(schedule, int(memberIds.size())))
        return false;
    for (const QString& id : memberIds) {
        schedule.NewCollectionItem();
        schedule.setCollectionID(collectionId);
        schedule.setCollectionItem(id);
        schedule.CollectionSetReport();
    }
    return true;
}

bool matchesView(const QString& view, const QString& file, const QString& runState)
{
    // Collection entries are left out before any view is looked at, even for "All".
    if (file == kCollectionFile)
        return false;
    if (view.isEmpty() || view == u"All")
        return true;
    if (view == u"Scheduled")
        return runState == u"Y";
    if (view == u"Unscheduled")
        return runState != u"Y";
    // Run state "C" marks a collected job. "Unscheduled" includes such jobs too, since it only
    // excludes "Y".
    if (view == u"Collected")
        return runState == u"C";
    return false;
}

QString addQuestion(int count)
{
    return QStringLiteral("Confirm you wish to load ") + QString::number(count) +
           QStringLiteral("\nreports into this collection");
}

} // namespace CollectionMembers
