#pragma once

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
template <class Window>
class SingleWindow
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

// Restores a window's remembered place and size from the per-user settings section (keys
// "Left", "Top", "Width", "Height" in twips, as every window size the program keeps); nothing happens when none was stored or the
// stored place is off every screen.
void restoreGeometry(QWidget& window, const QString& section);
// Remembers the window's place and size under the section.
void saveGeometry(const QWidget& window, const QString& section);

// Makes the job with that report id the schedule's current job. False (and no current job
// change) when the job is gone: a window keeps the id of its job, never a row, because ticks
// and runs move the current job while the window is open or a message box waits.
bool selectJob(const QString& reportId);

// True while a job run (with its mails) is in progress; commands that change or delete jobs
// wait for it to end.
bool jobRunInProgress();

// The question asked when a command must wait for a job run to end.
void tellRunInProgress(const QString& title);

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
