#pragma once

#include "store/clsSchedule.h"

#include <QString>

#include <span>

// The two element tables of the schedule file: the job fields of each <Report> and the
// program-wide settings of <Current_Version>. A row gives an element's name, its place in the
// file and how its value is written and read back; clsScheduleFile.cpp reads and writes the file
// from them.
namespace ScheduleElements {

// When an element is written.
enum class Written {
    Always,
    WhenGiven,      // only when its text is not empty
    WithLastReport, // only when the store holds a last report (settings only)
};

// A job field's element.
struct JobElement
{
    const char* name;
    clsSchedule::JobField field;
    bool block;
    Written written = Written::Always;
};

// The job fields in the order and under the names the file keeps them.
std::span<const JobElement> jobElements();

// A settings element: its text as the store gives it and how a text read goes back into the
// store. A text that does not read as the setting's kind leaves the setting as it was, and so
// does a number no 16- or 32-bit value holds (the reader throws QxError).
struct SettingElement
{
    const char* name;
    QString (*write)(const clsSchedule&);
    void (*read)(clsSchedule&, const QString&); // none: written only
    Written written = Written::Always;
    bool block = false;
};

// The settings in the order and under the names the file keeps them.
std::span<const SettingElement> settingElements();

} // namespace ScheduleElements
