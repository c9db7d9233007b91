#pragma once

// The per-user settings more than one place reads or writes, each named once, with the sections
// they live in (DTReg::GetAppSetting / SaveAppSetting).
namespace SettingKeys {

inline constexpr auto kSystem = "System";
inline constexpr auto kSmtp = "SMTP";
inline constexpr auto kViewer = "Viewer";
inline constexpr auto kHelp = "Help";

// [SMTP]: the support mailbox the Help menu's mails and the help-message dialog send to.
inline constexpr auto kSupportMailbox = "SupportMailbox";
inline constexpr auto kNoSupportMailboxText =
    "No support mailbox address is set (setting SupportMailbox in section SMTP), so nothing can be sent.";
// [Viewer]: the report viewer's window state (0 normal, 1 minimised, 2 maximised), which the
// settings dialog sets and the viewer reads.
inline constexpr auto kViewerWindowState = "WindowState";
// [Help]: the address the Help menus' Knowledgebase opens.
inline constexpr auto kKnowledgebase = "Knowledgebase";

// [System]:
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
