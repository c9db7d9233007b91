// Date expressions ("month.end.ty+1") on calendars of every kind.
#include "FuzzSupport.h"

#include "store/DynDates.h"
#include "core/QxError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    DynDates::Calendar calendar;
    // The first byte chooses the calendar's week start and month length.
    calendar.weekStart = 1 + data[0] % 7;
    calendar.monthLen = int(data[0] >> 3) % 3 - 1;
    calendar.period1 = QxDate::fromParts(2026, 1, 31);
    calendar.yearStart = QxDate::fromParts(2026, 1, 1);
    const QString expression = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    const QxDate base = QxDate::fromParts(2026, 12, 14, 9, 30);
    try {
        (void)DynDates::EvalDateExpression(calendar, base, expression);
        (void)DynDates::DateExpressionText(calendar, base, expression);
        (void)DynDates::ResolveWeekdayNames(expression, base);
    } catch (const QxError&) {
    }
    return 0;
}
