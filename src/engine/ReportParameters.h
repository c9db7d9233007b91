#pragma once

#include "engine/ParameterValueText.h"

#include <QString>
#include <QVariant>

class Report;

// The running job's stored parameter values given to a report, and the conversions of
// the values a multi-run line carries.
namespace basQuilvex7 {

// Gives every parameter row of the running job to the report, except
// the row the exclusion names ("{?" + name + "}") and every row for "*ALL*". A non-numeric
// value for a number field sets the schedule's ErrorReportMsg to
// "ERROR: Parameter must be numeric" and the other rows are still applied.
void ApplyReportParameters(Report& report, const QString& exclusion);

// The value a multi-run line gives a field of that type; an invalid QVariant for none.
QVariant ConvertParmValue(const QString& text, int valueType);

// The text after the first occurrence of the key, up to the next "{" or the end; empty when the
// line does not hold the key. Reads one assignment of a "*ALL*" line.
QString ParseParmAssignment(const QString& key, const QString& line);

} // namespace basQuilvex7

namespace ReportParameters {

// The date context of the schedule: today, its today adjustment and its date expressions.
ParameterValueText::DateContext scheduleDateContext();

// A field value as the report engine takes it (dates with a time as date-times).
QVariant toVariant(const ParameterValueText::FieldValue& value, int valueType);

} // namespace ReportParameters
