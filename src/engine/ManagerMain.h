#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class InstanceLock;
class MainWindowLink;

// Start-up: creates and fills the shared record sets from the program folder, publishes the
// program's location and inboxes under the shared applications key, refuses a second instance
// on the same folder, makes the work folders, warns when no printer is installed, shows the main
// window and asks for the mail settings when no mail server is stored yet.
namespace ManagerMain {

inline constexpr auto kAlreadyRunningTitle = "QuilvexMANAGER";
inline constexpr auto kAlreadyRunningText =
    "QuilvexMANAGER already running\r\nResume previous instance or wait 5 minutes and try again";

// The main window's size before its layout was ever stored, in twips.
inline constexpr int32_t kFirstLayoutWidth = 5370;
inline constexpr int32_t kFirstLayoutHeight = 2520;
inline constexpr auto kNotPrivateText =
    "QuilvexMANAGER does not start: an inbox folder is open to other users. ";

inline constexpr auto kFolderNotOwnText =
    "QuilvexMANAGER does not start: it reads and runs nothing from a program folder that is not its own. ";

inline constexpr auto kNoLockText =
    "QuilvexMANAGER does not start: without its lock a second instance could run every job again. ";

// FolderNotOwn: the program folder is another user's or open to group or others; shown, and nothing
// read or written.
// Unreadable: a data file exists but cannot be read; the error was shown and no file written.
// NotPrivate: an inbox folder could not be made the program's user's own; the reason was shown.
// NoLock: the lock folder cannot be made, opened or made private, or is another user's; the
// reason and the mend were shown.
// UnusableFolder: QUILVEX_HOME's name cannot be read; shown, and nothing read or written.
enum class Outcome { Started, AlreadyRunning, Unreadable, NotPrivate, UnusableFolder, FolderNotOwn, NoLock };

// What start-up needs from the window layer; a test passes headless stand-ins.
struct Hooks
{
    // Loads and shows the main window; the note its captions end with (empty unless start-up found
    // the clock set back).
    std::function<void(const QString& clockNote)> showMainForm;
    std::function<void()> showSmtpSettings; // the SMTP settings dialog, modeless
};

// The work folders made when missing, in this order.
QStringList workFolders();

// The whole start-up. AlreadyRunning or Unreadable: the reason was shown and nothing further
// was done; the caller ends the process. The lock is kept by the caller for the life of the process.
Outcome Main(const Hooks& hooks, InstanceLock& lock);

// The core of the main window's load: the status-page time, the previously-active question,
// the caption and the grid.
void LoadMainWindow(MainWindowLink& window);

} // namespace ManagerMain
