#pragma once

#include <QByteArray>
#include <QString>

// The two inbox folders other programs drop files into. "Remote" takes command files in the
// schedule-file format, merged into the running schedule; "Mail" takes mail job files, sent with
// the program's SMTP client. Each pass takes at most one "*.xml" file and none while a "*.lck"
// file is in the folder; every file taken is deleted (or, when it cannot be read or deleted, is no
// plain file of the program's user or is over kMaxFileBytes, moved aside with a ".bad" ending,
// unread) and recorded in the run log under "REMOTE" or "MAIL". A file taken while the schedule
// file cannot be written is moved to Backup/ instead, as is a Remote file that merged nothing
// (kNothingMergedNote), and a Remote file without its closing </Schedule> waits for its writer, to
// be set aside in Backup/ after a minute. A copy set aside never replaces an earlier one: it takes
// the next free name. Each inbox is the folder start-up made (device and inode): another folder
// found under its name later is refused.
namespace Inbox {

inline constexpr auto kRemoteFolder = "Remote";
inline constexpr auto kMailFolder = "Mail";
inline constexpr auto kRemoteLabel = "REMOTE";
inline constexpr auto kMailLabel = "MAIL";
inline constexpr auto kRecordPrefix = "Process Remote command file: ";
inline constexpr auto kAsideSuffix = ".bad";
inline constexpr auto kSmtpLogStart = "QuilvexMAIL processing inside QuilvexMANAGER";
inline constexpr auto kInvalidDocument = "Invalid XML document - cannot find QuilvexMAILDoc";
inline constexpr auto kValidDocument = "Valid XML document";

inline constexpr auto kNotOwnedNote = " (not owned by the program's user: not processed)";
inline constexpr auto kNotPlainNote = " (not a plain file: not processed)";
inline constexpr auto kNothingMergedNote =
    " (ERROR: no line holds an element the schedule reads, one element to a line; nothing merged)";
// An inbox file larger than this is set aside unread, so a large drop cannot fill the memory.
inline constexpr qint64 kMaxFileBytes = qint64(4) * 1024 * 1024;

// What is dropped into the inboxes can add jobs that run programs and mail files, so only the
// program's user may drop there. Makes the folder private (owner only) when it is not; the
// reason when it is not the program's user's own folder or cannot be made private, else empty.
QString makePrivate(const QString& folder);
// Why the folder is not fit to take files from now (a link, another user's, writable by others), or
// empty when it is private to the program's user or not there at all. Changes nothing: each pass
// asks, since the folder can be swapped while the program runs.
QString privateProblem(const QString& folder);
inline constexpr auto kRefusedPrefix = "ERROR: inbox not processed: ";

// The Remote pass, then the Mail pass, on the program folder's inboxes.
void ProcessInboxFolders();
void ProcessRemoteFolder(const QString& folder, const QString& label);
void ProcessMailFolder(const QString& folder, const QString& label);

// Takes one mail job file, as read by the pass, and sends its message through the main window's SMTP client.
// Returns the outcome as the run log tells it: "Message sent to ...", "Send Failed - ..." or the invalid
// document line.
QString SendMailDocument(const QString& path, const QByteArray& bytes);

} // namespace Inbox
