/*
 * Holds the job editor's list contents and the rules that map stored codes onto them, check typed
 * numbers and build the stored next run. A lookup tries an exact match, then a code's first
 * letter, then a default. An unknown stored value comes back as extra text and is not lost.
 * refusal runs the save checks in a fixed order and returns the first message that applies.
 */
#include "engine/JobFieldRules.h"

#include "core/NumberText.h"
#include "store/CommonFile.h"

namespace JobFieldRules {

namespace {
const QString kDiskFileItem = QStringLiteral("Disk File");
const QString kRptExtension = QStringLiteral("rpt");
const QString kXmlExtension = QStringLiteral("xml");

// Item i is the text of i, from "0" to count - 1. A count of 0 or less gives an empty list.
QStringList numberItems(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(QString::number(i));
    return items;
}
} // namespace

QStringList destinationItems()
{
    // destinationIndex matches stored codes against these initials D, E, P and M, so their order
    // and first letters matter.
    return {kDiskFileItem, QStringLiteral("Email"), QStringLiteral("Printer"), QStringLiteral("MultiRun")};
}

QStringList frequencyItems()
{
    return {QLatin1String(kOnce),
            QStringLiteral("Day(s)"),
            QStringLiteral("Week(s)"),
            QStringLiteral("Month(s)"),
            QStringLiteral("Business Day"),
            QStringLiteral("Business Hour"),
            QStringLiteral("Business Month"),
            QStringLiteral("Last day of month"),
            QStringLiteral("Hour(s)"),
            QStringLiteral("Minute(s)"),
            QStringLiteral("Custom Calendar")};
}

QStringList noRecordsItems()
{
    return {QStringLiteral("Send Empty Report"), QStringLiteral("No report is sent"),
            QStringLiteral("Notify recipient"), QStringLiteral("Notify administrator")};
}

QStringList formatItems()
{
    return {QStringLiteral("Crystal Report"),
            QStringLiteral("Excel Worksheet"),
            QStringLiteral("Excel Data"),
            QStringLiteral("Acrobat File"),
            QStringLiteral("Rich Text"),
            QStringLiteral("HTML Document"),
            QStringLiteral("DHTML Document"),
            QStringLiteral("XML Document"),
            QStringLiteral("CSV File"),
            QStringLiteral("MS Word doc"),
            QStringLiteral("Text File"),
            QStringLiteral("Paginated Text"),
            QStringLiteral("Record Format"),
            QStringLiteral("Tab Separated Text"),
            QStringLiteral("Tab Separated Values")};
}

QStringList orientationItems()
{
    return {QStringLiteral("[Default]"), QStringLiteral("Portrait"), QStringLiteral("Landscape")};
}

QStringList hourItems()
{
    return numberItems(kHours);
}

QStringList minuteItems()
{
    return numberItems(kMinutes);
}

QStringList printerItems(const QStringList& installed)
{
    return installed.isEmpty() ? QStringList{QLatin1String(kNoPrinter)} : installed;
}

int exactItem(const QStringList& items, const QString& value)
{
    return int(items.indexOf(value));
}

Choice frequencyChoice(const QStringList& items, const QString& stored)
{
    Choice choice;
    choice.index = exactItem(items, stored);
    // A one-letter code takes the first item starting with that letter, letter case included. "M"
    // gives "Month(s)" at index 3, ahead of "Minute(s)" at 9, and "B" gives "Business Day" at 4.
    if (choice.index < 0 && stored.size() == 1) {
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].startsWith(stored.at(0))) {
                choice.index = i;
                break;
            }
        }
    }
    if (choice.index < 0 && stored.isEmpty())
        choice.index = exactItem(items, QLatin1String(kOnce));
    if (choice.index < 0)
        choice.extra = stored;
    return choice;
}

Choice keptChoice(const QStringList& items, const QString& stored, int emptyIndex)
{
    Choice choice;
    choice.index = exactItem(items, stored);
    if (choice.index >= 0)
        return choice;
    // An empty stored value takes emptyIndex as given, or -1 with no extra when the list is empty.
    if (stored.isEmpty())
        choice.index = items.isEmpty() ? -1 : emptyIndex;
    else
        choice.extra = stored;
    return choice;
}

int destinationIndex(const QStringList& items, const QString& code)
{
    // Only the code's first character counts, so "E" and "Email" both select index 1 of
    // destinationItems. An empty or unmatched code gives "Disk File", or -1 if the list lacks it.
    if (!code.isEmpty()) {
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].startsWith(code.at(0)))
                return i;
        }
    }
    return exactItem(items, kDiskFileItem);
}

bool copiesValue(const QString& text, int16_t* copies)
{
    // With these bounds an accepted number lies from 1 to 32767, the top of int16_t's range, so
    // the cast below keeps its value.
    const std::optional<int64_t> number = NumberText::wholeNumberIn(text, kLowestCopies, kHighestCopies);
    if (!number)
        return false;
    *copies = static_cast<int16_t>(*number);
    return true;
}

bool repeatCountValid(const QString& text)
{
    return NumberText::wholeNumberIn(text, kLowestRepeat, kHighestRepeat).has_value();
}

QString composeNextRun(const QxDate& day, int hour, int minute)
{
    // Hour and minute are zero-padded to two digits, so hour 9 and minute 5 end the text in "
    // 09:05".
    return CommonFile::FormatDateText(day) + u' ' +
           QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString refusal(const SaveInput& input)
{
    // The checks run in this order and only the first failing one's message is returned, so a
    // missing job hides every other problem.
    if (!input.jobExists)
        return QStringLiteral("Schedule item %1 no longer exists").arg(input.reportId);
    // The blank-destination checks apply only to files whose extension is rpt in any letter case,
    // such as "Sales.RPT". Other files save with an empty output file or address.
    if (CommonFile::GetFileExtension(input.reportFile).toLower() == kRptExtension) {
        if (input.outputFile.isEmpty() && input.destination == u"D")
            return QStringLiteral("Disk file destination is blank");
        if (input.mailAddress.isEmpty() && input.destination == u"E")
            return QStringLiteral("Email Address is blank");
    }
    // Skipped when the frequency is "Once" or when neither the count nor the frequency was
    // changed.
    if (input.repeatCountEdited && input.frequency != QLatin1String(kOnce) &&
        !repeatCountValid(input.repeatCount))
        return QStringLiteral("Then every must be a whole number from %1 to %2")
            .arg(kLowestRepeat)
            .arg(kHighestRepeat);
    int16_t copies = 0;
    if (input.copiesEdited && (input.destination == u"P" || input.destination == u"M") &&
        !copiesValue(input.copies, &copies))
        return QStringLiteral("Copies must be a whole number from %1 to %2")
            .arg(kLowestCopies)
            .arg(kHighestCopies);
    return QString();
}

QString savedName(const QString& typedName, const QString& reportFile)
{
    // A typed name, or a file with a non-empty title, keeps the typed name as it is, empty or not.
    if (!typedName.isEmpty() || !CommonFile::GetFileTitle(reportFile).isEmpty())
        return typedName;
    // Only the exact text "COLLECTION" gets the collection name, and an xml file in any letter
    // case gets the command file name. Any other file keeps the empty typed name.
    if (reportFile == QLatin1String(kCollectionFile))
        return QLatin1String(kCollectionName);
    if (CommonFile::GetFileExtension(reportFile).toLower() == kXmlExtension)
        return QLatin1String(kCommandFileName);
    return typedName;
}

} // namespace JobFieldRules
