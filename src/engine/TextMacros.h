#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Report;

// Macros in the subjects and texts of the mails a run sends: "%c" (the collection being run),
// "{$subject.txt}" (the first line of Subject.txt in the program folder) and "{?Name}" (the
// current values of the open report's parameter Name).
namespace basQuilvex7 {

// Expands the macros against the report of the run in progress; with no report open the text
// comes back unchanged.
QString ExpandTextMacros(const QString& text);
QString ExpandTextMacros(const QString& text, Report* report);

// Subject.txt larger than this is not read (a run-log record names the size and the limit): only
// its first line is used.
inline constexpr qint64 kMaxSubjectFileBytes = qint64(1) << 20;

// The first line of Subject.txt when the text is exactly "{$subject.txt}" (any letter case);
// otherwise, or when the file is missing, empty or cannot be read (a run-log record says so),
// the text unchanged.
QString ReadSubjectFile(const QString& text);

} // namespace basQuilvex7

namespace TextMacros {

struct Parameter
{
    QString name;
    QList<QVariant> currentValues;
};

// The expansion with the open report's parameters given as a list.
QString expand(const QString& text, const QString& collectionName, const QList<Parameter>& parameters);

// A current value as the user's regional settings write it; a number with the shortest digits
// that read back as the same number in those settings.
QString valueText(const QVariant& value);

} // namespace TextMacros
