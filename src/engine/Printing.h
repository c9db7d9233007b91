#pragma once

#include <QString>

class Report;

// Printing a report on a named printer and waiting for the print to end.
namespace basQuilvex7 {

// Prints the report on the printer of that device name (the default
// printer without selecting one, another installed printer by its exact name) with the current
// job's orientation, and waits for the print. Returns false when the printer is not installed
// or no printer is: that failure has been recorded ("ERROR: Could not find printer=" + name,
// "ERROR: Could not print to " + name) and the caller records no success. Engine failures, and
// a print that does not end within the print time limit, are raised to the caller.
bool PrintReport(Report& report, const QString& deviceName, int copies);

// Polls the report's printing status, without pumping window messages, until the print is
// completed, failed or cancelled, then pauses three seconds. A failed or cancelled print, and a
// print that has not ended when the print time limit passes ("timed out"), raise a failure.
void WaitForPrint(Report& report);

} // namespace basQuilvex7

namespace Printing {

// The engine's orientation code of a PrinterOrient text: "Portrait" 1, "Landscape" 2, else 0.
int orientationCode(const QString& printerOrient);

// The print time limit: the setting "PrintTimeoutSeconds" of the "Printing" section.
inline constexpr int kDefaultTimeoutSeconds = 300;
int timeoutSeconds();

// The pause after a print and the poll interval. Test hook: tests shorten them through timing().
struct Timing
{
    int settleMs = 3000;
    int pollMs = 50;
};
Timing& timing();

} // namespace Printing
