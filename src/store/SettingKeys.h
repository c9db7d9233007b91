#pragma once

// The per-user settings more than one window reads or writes, each named once. Every key lives in
// the "System" section of the program's settings (DTReg::GetAppSetting / SaveAppSetting).
namespace SettingKeys {

inline constexpr auto kSystem = "System";

// The report last opened in the viewer (View Report Now, the connection editor's Insert New Entry).
inline constexpr auto kLastReport = "Report";
// Where each file picker last started.
inline constexpr auto kLoadReport = "Load Report";           // Insert Item into Schedule
inline constexpr auto kLoadFolder = "Load Folder";           // Insert Report Folder into Schedule
inline constexpr auto kLoadMulti = "Load Multi";             // the multi-run editor's Open
inline constexpr auto kLoadOutput = "Load Output";           // the job editor's output browse
inline constexpr auto kConnectDatabase = "Connect Database"; // the connection editor's file
// The report viewer's output settings (File > Settings > Output).
inline constexpr auto kReportScreen = "Report Screen";
inline constexpr auto kReportOutput = "Report Output";
inline constexpr auto kReportZoom = "Report Zoom";
inline constexpr auto kPrinter = "Printer";
// The about box's System Info program.
inline constexpr auto kSystemInfo = "SystemInfo";

} // namespace SettingKeys
