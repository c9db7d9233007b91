/*
 * Edits the shared schedule and table-map stores (qxShared) for the main window's job commands.
 * addJob and duplicate check for room before they add anything, and addFolder removes its own rows
 * when the store fills part way through, so a failed command leaves no partial job behind.
 * removeJobs clears every row that refers to a deleted id, across the schedule, its collections
 * and the table map, and it reports only whether the map changed. Nothing is saved here.
 */
#include "engine/ScheduleEdits.h"

#include "engine/ExportFormats.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "core/QxError.h"
#include "store/SharedStores.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"

namespace {

const QString kInactive = QStringLiteral("N");
const QString kWeekly = QStringLiteral("W");
const QString kOnce = QStringLiteral("1");

// A new job starts inactive ("N") with frequency "W" and times "1", plus the empty-report rule.
void setNewJobDefaults(clsSchedule& schedule)
{
    schedule.setSchedule(kInactive);
    schedule.setFreqTimes(kOnce);
    schedule.setFrequency(kWeekly);
    // What the job editor shows for a new job is what its run does.
    schedule.setNoRecords(QLatin1String(clsSchedule::kSendEmptyReport));
}

} // namespace

bool ScheduleEdits::hasRoomFor(int jobs)
{
    // For example, with 10 jobs stored, hasRoomFor(1) asks whether 11 still fits within kMaxJobs.
    return qxShared::Schedule().Count() + jobs <= clsSchedule::kMaxJobs;
}

QString ScheduleEdits::jobNameFor(const QString& path)
{
    const QString title = CommonFile::GetFileTitle(path);
    // The extension is compared in lower case, so "RPT" and "rpt" both count as reports.
    if (CommonFile::GetFileExtension(path).toLower() != QLatin1String("rpt"))
        return title + QStringLiteral(" (Application)");
    // The report title is read from the path as ProgramFolder::locate resolves it.
    const QString reportTitle = basQuilvex7::GetReportTitle(ProgramFolder::locate(path));
    return reportTitle.isEmpty() ? title : reportTitle;
}

QString ScheduleEdits::addJob(const QString& name, const QString& file)
{
    if (!hasRoomFor(1))
        return QString();
    clsSchedule& schedule = qxShared::Schedule();
    schedule.AddNew();
    schedule.setName(name);
    schedule.setFile(file);
    setNewJobDefaults(schedule);
    return schedule.ReportID();
}

bool ScheduleEdits::addFolder(const QString& pathInFolder)
{
    clsSchedule& schedule = qxShared::Schedule();
    // The count taken before the call marks where the folder's new rows begin, both for the undo
    // and for the defaults below.
    const int16_t before = schedule.Count();
    try {
        schedule.AddFolder2Schedule(pathInFolder);
    } catch (const QxError&) {
        // The store filled up part way: take back what was added, so nothing half-done is saved.
        QStringList added;
        // The ids are gathered before anything is deleted, because deleting while walking by row
        // would shift the rows still to visit.
        for (int16_t row = before; row < schedule.Count(); ++row)
            added.append(schedule.rowField(row, clsSchedule::kReportID));
        for (const QString& id : added)
            schedule.Delete(id);
        return false;
    }
    // Only the rows added by this call get the empty-report rule; rows that were already there are
    // left as they were.
    for (int16_t row = before; row < schedule.Count(); ++row)
        schedule.setRowField(row, clsSchedule::kNoRecords, QLatin1String(clsSchedule::kSendEmptyReport));
    return true;
}

QString ScheduleEdits::duplicate(const QString& reportId)
{
    clsSchedule& schedule = qxShared::Schedule();
    // Confirm refuses an id that is no longer in the store.
    if (!hasRoomFor(1) || !schedule.Confirm(reportId))
        return QString();
    // Find makes the source job current so that Duplicate copies it; ReportID is then read from
    // the copy.
    schedule.Find(reportId);
    schedule.Duplicate();
    const QString newId = schedule.ReportID();
    try {
        schedule.ParmDuplicate(reportId, newId);
    } catch (const QxError&) {
        // No room for its parameter rows: a copy without them would run differently.
        schedule.Delete(newId);
        return QString();
    }
    // Makes the copy current again after its parameter rows have been copied.
    schedule.Find(newId);
    return newId;
}

bool ScheduleEdits::removeJobs(const QStringList& reportIds)
{
    clsSchedule& schedule = qxShared::Schedule();
    clsMap& map = qxShared::Map();
    bool mapChanged = false;
    for (const QString& id : reportIds) {
        // Empty ids are skipped, so a blank selection deletes nothing.
        if (id.isEmpty())
            continue;
        schedule.Delete(id);
        // The rows are walked from last to first so that deleting one does not move the rows still
        // to be checked. A row is deleted when the id is either its collection or its member.
        for (int32_t row = schedule.CollectionCount() - 1; row >= 0; --row) {
            schedule.CollectionPosition(row);
            if (schedule.CollectionID() == id || schedule.CollectionItem() == id)
                schedule.CollectionDeleteRow(row);
        }
        // The table map is walked backwards in the same way, and every row with this report id is
        // deleted.
        for (int16_t row = map.Count() - 1; row >= 0; --row) {
            map.Locate(row);
            if (map.ReportID() == id) {
                map.Delete();
                mapChanged = true;
            }
        }
    }
    // Only the map's change is reported, because the caller saves the map itself.
    return mapChanged;
}
