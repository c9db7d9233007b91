#pragma once

#include "store/ScheduleJob.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// What every window of the program repeats, kept in one place.

// Windows are modeless and have one instance each, created on first use; opening a window that
// is already open brings it to the front with its state. Usage:
//   frmLog& w = SingleWindow<frmLog>::show();
template <class Window> class SingleWindow
{
public:
    // The open instance, or nullptr.
    static Window* current() { return s_window.data(); }

    // Creates the window when it is not open, shows it and brings it to the front.
    static Window& show(const std::function<Window*()>& make = [] { return new Window(); })
    {
        if (s_window && !s_window->isVisible()) {
            // Closed but not yet deleted (its deletion waits for the event loop): finish it
            // now, so the new window is not deleted under the user.
            QCoreApplication::removePostedEvents(s_window.data(), QEvent::DeferredDelete);
            delete s_window.data();
        }
        if (!s_window) {
            s_window = make();
            s_window->setAttribute(Qt::WA_DeleteOnClose);
        }
        s_window->show();
        s_window->raise();
        s_window->activateWindow();
        return *s_window;
    }

private:
    static inline QPointer<Window> s_window;
};

namespace WindowSupport {

// The job with that report id, to read and write it without moving the schedule's current job
// (exists() says whether it is still there): a window keeps the id of its job, never a row, and
// a run in a pumped wait keeps using its own job whatever the window does.
ScheduleJob job(const QString& reportId);

// Rewrites the main grid's row of that job from the schedule, so a saved edit shows at once.
void showSavedJob(const QString& reportId);

// True while a job run (with its mails) is in progress; commands that change or delete jobs
// wait for it to end.
bool jobRunInProgress();

// The question asked when a command must wait for a job run to end.
void tellRunInProgress(const QString& title);

// Title of the message a save that could not write shows.
inline constexpr auto kNotSavedTitle = "Not Saved";

// Runs a save the user asked for (a store's Save). A file that cannot be written shows one
// message, titled "Not Saved", naming the file and the system's reason and then what memory
// holds (by default: the change is held in memory only); returns false, and the caller keeps
// its window open with the user's edits. True when the file was written.
bool save(QWidget* window, const std::function<void()>& saveStore, const QString& consequence = QString());
// The shared schedule saved to its file (qxShared::SaveSchedule), as save() does.
bool saveSchedule(QWidget* window);
// Runs writes of per-user settings (window places, remembered choices, Output Settings). A
// settings file that cannot be written shows the "Not Saved" message as save() does, once for
// each reason until a settings write succeeds again, since the same writes repeat on every
// resize or close. Returns whether everything was written.
bool saveSettings(const std::function<void()>& write);
// The SMTP log saved to its file (qxShared::SaveSmtpLog), as save() does.
bool saveSmtpLog();

// Saves a window's layout file (place, size, column widths), which the program writes on its
// own, on every resize for the main window. A layout file that cannot be written is said once,
// as save() says it; further failures of the same file only go to the program's error output,
// until a save of that file succeeds again. True when the file was written.
bool saveLayout(QWidget* window, const QString& file, const std::function<void()>& saveStore,
                const QString& consequence);

// Lifts the length limit of every single-line text box of the window (Qt cuts at 32,767
// characters), so a box shows and saves back a stored value of any length. Call it once the
// window's boxes exist.
void allowLongValues(QWidget& window);

} // namespace WindowSupport

// Watches a window across a wait that pumps events (a mail send, a print, a view): the window
// may be closed and deleted inside the wait, after which it must not be touched.
//   WindowGuard guard(this);
//   client.Send();            // pumps events
//   if (!guard.alive()) return;
class WindowGuard
{
public:
    explicit WindowGuard(QWidget* window) : m_window(window) {}
    bool alive() const { return !m_window.isNull() && m_window->isVisible(); }

private:
    QPointer<QWidget> m_window;
};
