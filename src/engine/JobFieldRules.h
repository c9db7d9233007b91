#pragma once

#include "core/QxDate.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The job editor's value rules: the items of its lists, how a stored field selects one, how a
// typed text becomes a stored value, and the checks a save makes. No widgets here, so each rule
// is pinned by a test of its own.
namespace JobFieldRules {

inline constexpr int kHours = 24;
inline constexpr int kMinutes = 60;
inline constexpr int kLowestRepeat = 1;
inline constexpr int kHighestRepeat = 32767;
inline constexpr int kLowestCopies = 1;
inline constexpr int kHighestCopies = 32767;

inline constexpr auto kOnce = "Once";
inline constexpr auto kNoPrinter = "No Printer";
inline constexpr auto kCollectionFile = "COLLECTION";
inline constexpr auto kCollectionName = "Report Collection";
inline constexpr auto kCommandFileName = "Quilvex Global Command file";
inline constexpr auto kInBody = "In Body";
inline constexpr auto kAttached = "Attached";
inline constexpr auto kOnePage = "One Page";
inline constexpr auto kSeparatePages = "Separate Pages";

QStringList destinationItems();                         // "Disk File", "Email", "Printer", "MultiRun"
QStringList frequencyItems();                           // "Once", "Day(s)", ... "Custom Calendar"
QStringList noRecordsItems();                           // "Send Empty Report", ...
QStringList formatItems();                              // the fifteen export format names
QStringList orientationItems();                         // "[Default]", "Portrait", "Landscape"
QStringList hourItems();                                // "0" .. "23"
QStringList minuteItems();                              // "0" .. "59"
QStringList printerItems(const QStringList& installed); // "No Printer" when none is installed

// What a stored value selects in a list: an index of the list's own items, or -1 with the stored
// text to show as an extra item (a value the list does not know is kept, never replaced).
struct Choice
{
    int index = -1;
    QString extra; // shown and selected as an appended item when index is -1 and it is not empty
};

// The first item equal to the value (letter case included); -1 when none.
int exactItem(const QStringList& items, const QString& value);

// Frequency: the equal item, or for a one-letter code the first item that begins with it ("W"
// "Week(s)", "M" "Month(s)"). An empty value selects "Once"; any other unmatched value is kept.
Choice frequencyChoice(const QStringList& items, const QString& stored);

// A list whose empty value selects a default item; any other unmatched value is kept.
Choice keptChoice(const QStringList& items, const QString& stored, int emptyIndex);

// Destination: the first item whose first character equals the code; "Disk File" when none.
int destinationIndex(const QStringList& items, const QString& code);

// Copies: a whole number from 1 to 32767 and nothing else ("3 copies", "2.5" and the empty text
// are refused, not cut or rounded); false, leaving *copies alone, otherwise.
bool copiesValue(const QString& text, int16_t* copies);

// The repeat count: a whole number from 1 to 32767.
bool repeatCountValid(const QString& text);

// The stored next run composed of the editor's date, hour and minute: "05-Mar-2007 09:30".
QString composeNextRun(const QxDate& day, int hour, int minute);

// What the editor's fields say for a save; the checks need nothing more.
struct SaveInput
{
    bool jobExists = true;
    QString reportId;
    QString reportFile;
    QString destination; // the code in force
    QString outputFile;
    QString mailAddress;
    QString frequency;
    QString repeatCount;
    QString copies;
    // Whether the user changed what each check reads: a stored value the user did not touch is
    // kept as it is and never blocks the save.
    bool repeatCountEdited = true; // the repeat count or the frequency
    bool copiesEdited = true;      // the copies or the destination
};

// The message that refuses the save, or an empty text when it may go ahead. Every check runs
// before anything is written.
QString refusal(const SaveInput& input);
inline constexpr auto kRefusalTitle = "Not Saved";

// The name a save stores: the typed name, or when that and the file's title are both empty the
// default name of a collection or a QuilvexGLOBAL command file.
QString savedName(const QString& typedName, const QString& reportFile);

} // namespace JobFieldRules
