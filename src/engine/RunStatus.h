#pragma once

#include <QString>

// Where a multi-run shows the value it is processing. The default shows nothing, so the engine
// runs without a display; the main window installs the status window.
class RunStatus
{
public:
    virtual ~RunStatus() = default;
    virtual void Message(const QString& text) { (void)text; }
    virtual void LoadCaption(const QString& caption) { (void)caption; }
    virtual void showStatus() {}
    virtual void closeStatus() {}

    // The installed status; a no-op one when none is installed.
    static RunStatus& current()
    {
        static RunStatus none;
        return installed() ? *installed() : none;
    }
    static void install(RunStatus* status) { installed() = status; }

private:
    static RunStatus*& installed()
    {
        static RunStatus* status = nullptr;
        return status;
    }
};
