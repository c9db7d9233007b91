#pragma once

#include <QString>

class clsSchedule;

// The process-wide record sets. Each is created on first use and lives until the process ends;
// every subsystem reads and changes it through its members. Other stores add their accessors to
// this namespace in their own files.
namespace qxShared {
clsSchedule& Schedule();

// The schedule file of the program folder, the one name every save and load of it uses.
inline constexpr auto kScheduleFileName = "Quilvex.XML";
// The other data files of the program folder, one name each.
inline constexpr auto kLogFileName = "QuilvexLog.XML";
inline constexpr auto kConnectFileName = "Connect.XML";
inline constexpr auto kTableMapFileName = "TableMap.XML";
inline constexpr auto kLayoutFileName = "Form.XML";           // the main window's layout
inline constexpr auto kMultiLayoutFileName = "MultiForm.XML"; // the multi-run editor's layout
QString scheduleFile();
// Saves the shared schedule to its file: the one way the program saves the schedule. A file
// that cannot be written throws QxError::fileSave naming it and the system's reason; the store
// keeps every change, and the next save that can write writes them all.
void SaveSchedule();
} // namespace qxShared
