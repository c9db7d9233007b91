#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class clsSchedule;

// The rules of report collections over the schedule's one collection table. A collection is
// found by its report id and its members are the table rows whose collection id equals it, in
// table order (the run order); a member is named by its step in that order and checked against
// the member's report id, so a change made meanwhile by another window never makes a command
// act on another collection's rows or on another member.
namespace CollectionMembers {

inline const QString kCollectionFile = QStringLiteral("COLLECTION");

// A new collection entry with the defaults every opener uses: "New Collection", inactive,
// weekly. Its report id; empty (nothing added) when the schedule is full.
QString create(clsSchedule& schedule);

// Table rows of the collection's members, in order.
QList<int> rows(clsSchedule& schedule, const QString& collectionId);

struct Member
{
    int tableRow;
    QString reportId; // the member job's report id
    QString name;     // "Missing" when no job has that id
    QString file;     // "Lost Report" when no job has that id
};
QList<Member> members(clsSchedule& schedule, const QString& collectionId);

// Removes the member at that step (0 = first) when it is still memberId; false otherwise.
bool remove(clsSchedule& schedule, const QString& collectionId, int step, const QString& memberId);
// Exchanges the member at that step with the one `by` steps away (-1 up, +1 down); the two
// table rows keep their places and collection, only their members change. False, with nothing
// changed, at either end or when the member at the step is no longer memberId.
bool move(clsSchedule& schedule, const QString& collectionId, int step, int by, const QString& memberId);

// Appends the jobs as members, in order, each marked as a collection member unless it is
// active. False, with nothing added, when the collection table has no room for all of them.
bool add(clsSchedule& schedule, const QString& collectionId, const QStringList& memberIds);
bool hasRoomFor(const clsSchedule& schedule, int count);

// Whether a job belongs in the picker's view: "All" or empty, "Scheduled", "Unscheduled",
// "Collected"; collections are never listed.
bool matchesView(const QString& view, const QString& file, const QString& runState);

// The picker's question: "Confirm you wish to load 3\nreports into this collection".
QString addQuestion(int count);

} // namespace CollectionMembers
