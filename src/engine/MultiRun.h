#pragma once

#include <QString>

#include <cstdint>

namespace basQuilvex7 {

// Runs the running job's report once per value line of the definition file, each line with its
// own parameter value (or every value, or a table rule), format and destinations; every output
// gets its own record and notice, and a summary record and notice close the run. A failing line
// is recorded, counted as an error, and the run goes on.
void ProcessMultiRun(const QString& definitionFile);

// The program folder's "Multirun/MR-" + five-digit number + "/" work folder of a mailed line,
// emptied of files (or made); ends with "/".
QString PrepareMultirunFolder(int16_t lineNumber);

} // namespace basQuilvex7

namespace MultiRun {

// The description of a value line in its records and notices: for "*ALL*" the value with "}" as
// "}=", otherwise parameter + " = " + value. The value of a parameter whose name names a secret
// (SecretNames::isSecret) shows as "********".
QString lineDescription(const QString& parameter, const QString& value);

// A line the run cannot take, as its record shows it: the trimmed line, with everything after a
// field that names a secret as "********" (a "*ALL*" field's own secret values too), for the
// line's fields are not known.
QString recordedLine(const QString& line);

// "MultiRun Completed (" + reports + " reports and  " + errors + " errors)".
QString summaryText(int reports, int errors);

} // namespace MultiRun
