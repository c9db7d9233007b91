#pragma once

#include "core/QxDate.h"

#include <QString>

#include <cstdint>
#include <memory>

class clsSendMail;
class clsSMTP;

// What the store, the run engine and the mail code use of the main window. The window implements
// it; before it registers (and in tests, unless a test registers a window of its own) calls reach
// a window that changes nothing.
// Nothing here includes a widget header, so core code reaches the window through this class only.
class MainWindowLink
{
public:
    static constexpr int32_t kProcessingColour = 255; // red: the row's job is running
    static constexpr int32_t kIdleColour = 0xFFFFFF;  // white

    virtual ~MainWindowLink() = default;

    // Refills the schedule grid from the whole schedule (header row, then one row per job) and,
    // when the schedule holds a job, sets NextEvent to the schedule's earliest next run.
    virtual void ViewTable() = 0;
    // Paints columns 1..last of a grid row; the grid's current row becomes that row and its
    // current column the last column.
    virtual void SetSchedule(int32_t colour, int16_t row) = 0;
    // Makes the job of that grid row current, rewrites the row's cells, then sets NextEvent.
    virtual void RefreshRow(int16_t row) = 0;
    // Sets the caption and the enabling of Start Schedule / Stop Schedule from the schedule.
    virtual void DisplayCaption() = 0;

    // The earliest next run as last computed by ViewTable or RefreshRow; the zero date until the
    // grid is first filled with jobs.
    virtual QxDate NextEvent() const = 0;
    // When the heartbeat next rewrites the live-status page.
    virtual QxDate NextWebUpdate() const = 0;
    virtual void setNextWebUpdate(const QxDate& when) = 0;

    // The window caption, set by DisplayCaption and by the heartbeat while a job runs.
    virtual void setCaption(const QString& caption) = 0;

    // The schedule grid fgView: row 0 is the header, column 0 holds each job's report id.
    virtual int32_t gridRows() const = 0;
    virtual int32_t gridRow() const = 0;
    virtual void setGridRow(int32_t row) = 0;
    virtual int32_t gridCol() const = 0;
    virtual void setGridCol(int32_t col) = 0;
    virtual QString gridText(int32_t row, int32_t col) const = 0;

    // Keeps the window's SMTP client (replaced for every mail job; its events reach the window's
    // handlers) and the mail-job reader of the current Mail inbox file alive with the window.
    virtual void setPoSendMail(std::shared_ptr<clsSendMail> client) = 0;
    virtual void setMailJobReader(std::shared_ptr<clsSMTP> reader) = 0;
};

namespace qxShared {
// The main window as the core sees it: the one set by the window, else one that changes nothing.
MainWindowLink& mainWindow();
// The window registers itself when it loads (nullptr: none again). Not owned.
void setMainWindow(MainWindowLink* window);
} // namespace qxShared
