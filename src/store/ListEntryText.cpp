/*
 * Reads a list cell's text into the start values of the date pickers, and writes picker values
 * back as entry text, both through DateText.
 */
#include "store/ListEntryText.h"

#include "core/DateText.h"

namespace ListEntryText {

PickerStart pickerStart(const QString& cellText, const QxDate& now)
{
    PickerStart start;
    QxDate date;
    if (!DateText::parse(cellText, &date)) {
        start.date = now;
        return start;
    }
    start.isDate = true;
    start.date = date;
    // Without a colon, the parsed time is ignored and hour and minute stay 0.
    if (cellText.contains(u':')) {
        start.hour = date.hour();
        start.minute = date.minute();
    }
    return start;
}

QString dateEntry(const QxDate& date)
{
    return DateText::format(date);
}

QString dateTimeEntry(const QxDate& date, int hour, int minute)
{
    // Hour and minute are padded to two digits: hour 7 and minute 5 give "07:05".
    return DateText::format(date) + u' ' +
           QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

} // namespace ListEntryText
