/*
 * Chooses the preview by frequency: the three business frequencies format the run that the
 * schedule's calendar steps give from the chosen date and time, a custom calendar shows the file
 * name, and any other frequency shows the chosen date's weekday name.
 */
#include "store/FirstRunPreview.h"

#include "core/Clock.h"
#include "store/CommonFile.h"
#include "store/DynDates.h"

#include <QLocale>

namespace FirstRunPreview {

QString text(const QString& frequency, const QxDate& day, int hour, int minute, const QString& calendarFile)
{
    const QxDate d = day.dateOnly();
    // 9:30 gives 34200 seconds.
    const qint64 timeOfDay = qint64(hour) * 3600 + qint64(minute) * 60;
    if (frequency == u"Business Day")
        return CommonFile::FormatDateTimeText(DynDates::NextBusinessDay(d, qxNow()).addSeconds(timeOfDay));
    if (frequency == u"Business Hour")
        return CommonFile::FormatDateTimeText(DynDates::NextBusinessHour(d.addSeconds(timeOfDay), qxNow()));
    if (frequency == u"Business Month")
        return CommonFile::FormatDateTimeText(DynDates::NextBusinessMonth(d).addSeconds(timeOfDay));
    if (frequency == u"Custom Calendar")
        return calendarFile.isEmpty() ? QLatin1String(kNoCalendarFile)
                                      : CommonFile::GetFileName(calendarFile);
    return QLocale().dayName(d.date().dayOfWeek(), QLocale::LongFormat);
}

} // namespace FirstRunPreview
