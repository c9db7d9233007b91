#pragma once

#include <QString>
#include <QVariant>

// How the paged and word-processor outputs (PDF, printing, RTF) write one value of a report: the
// texts of every other output (dates yyyy-MM-dd, numbers without grouping), empty for null.
namespace ExportText {
QString cellText(const QVariant& value);
// Columns of these types are set flush right, and their values are written bare in delimited text.
bool isNumeric(QMetaType::Type type);
} // namespace ExportText
