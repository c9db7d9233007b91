// When things happen: a job's next run after it ran, the earliest next run of the schedule, the
// overdue count of the Advance command, the next scheduled backup and the timed start and stop.

#include "store/clsSchedule.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/QxDate.h"
#include "core/NumberText.h"
#include "store/DynDates.h"
#include "store/RunLogFile.h"

#include <exception>
#include <limits>

namespace {

constexpr qint64 kSecondsPerMinute = 60;
constexpr qint64 kSecondsPerHour = 3600;
constexpr qint64 kSecondsPerDay = 86400;
constexpr int kDaysPerWeek = 7;
constexpr int kDaysAhead = 365;             // "no next run" limit of NextReportRun, StopTimedt
constexpr int kFirstCalendarRunYear = 1990; // custom calendar results before it mean "no date"
constexpr int kNeverBackupDays = 30;

const QString kOnHold = QStringLiteral("N");

// One frequency word or code: how its next run is found.
enum class Rule { Repeat, LastDayOfMonth, BusinessDay, BusinessHour, BusinessMonth, CustomCalendar, Off };

struct FrequencyRule
{
    Rule rule = Rule::Off;
    qint64 unitSeconds = 0; // per repeat, for second-based steps
    bool months = false;    // calendar-month steps
    bool weeks = false;     // 7 × n must fit 16 bits
};

FrequencyRule ruleOf(const QString& frequency)
{
    if (frequency == u"H" || frequency == u"Hour(s)")
        return {Rule::Repeat, kSecondsPerHour};
    if (frequency == u"Minute(s)")
        return {Rule::Repeat, kSecondsPerMinute};
    if (frequency == u"D" || frequency == u"Day(s)")
        return {Rule::Repeat, kSecondsPerDay};
    if (frequency == u"W" || frequency == u"Week(s)")
        return {Rule::Repeat, kSecondsPerDay * kDaysPerWeek, false, true};
    if (frequency == u"M" || frequency == u"Month(s)")
        return {Rule::Repeat, 0, true};
    if (frequency == u"L" || frequency == u"Last day of month")
        return {Rule::LastDayOfMonth};
    if (frequency == u"B" || frequency == u"Business Day" || frequency == u"Business day")
        return {Rule::BusinessDay};
    if (frequency == u"Business Hour")
        return {Rule::BusinessHour};
    if (frequency == u"Business Month")
        return {Rule::BusinessMonth};
    if (frequency == u"Custom Calendar")
        return {Rule::CustomCalendar};
    return {Rule::Off}; // "Once" and every word not known here
}

// The first t + k × step (k >= 1 when t is not after asOf) that is after asOf.
QxDate stepPast(const QxDate& t, qint64 step, const QxDate& asOf)
{
    if (t > asOf)
        return t;
    qint64 behind = asOf.totalSeconds() - t.totalSeconds();
    return t.addSeconds((behind / step + 1) * step);
}

// Calendar-month steps, each from the previous result, so a day clamped to a short month stays
// clamped. Each step moves at least 28 days forward, so the loop ends.
QxDate monthsPast(QxDate t, int months, const QxDate& asOf)
{
    while (t <= asOf) {
        QxDate next = t.addMonths(months);
        if (next <= t || next.year() > QxDates::kLastFourDigitYear)
            return next;
        t = next;
    }
    return t;
}

// The days between backups of a frequency other than "Monthly".
qint64 backupStepDays(const QString& frequency)
{
    if (frequency == u"Daily")
        return 1;
    if (frequency == u"Weekly")
        return kDaysPerWeek;
    return kNeverBackupDays; // "Never", and any word the dialog does not offer
}

// The earliest of next - k × step (k >= 0) that is still after now.
QxDate stepsBack(const QxDate& next, qint64 step, const QxDate& now)
{
    if (next <= now)
        return next;
    const qint64 ahead = next.totalSeconds() - now.totalSeconds();
    return next.addSeconds(-((ahead - 1) / step) * step);
}

// The same by calendar months; each step back is at least 28 days, so the loop ends.
QxDate monthsBack(const QxDate& next, int months, const QxDate& now)
{
    QxDate back = next;
    for (QxDate earlier = back.addMonths(-months); earlier > now && earlier < back;
         earlier = back.addMonths(-months))
        back = earlier;
    return back;
}

// A moment as a next run is stored: to the minute, its seconds dropped.
QxDate toMinute(const QxDate& t)
{
    return t.addSeconds(-t.second());
}

// The last second of the moment's minute: a calendar item after it is stored after the moment.
QxDate endOfMinute(const QxDate& t)
{
    return toMinute(t).addSeconds(kSecondsPerMinute - 1);
}

bool parseDate(const QString& text, QxDate* date)
{
    return !text.isEmpty() && DateText::parse(text, date);
}

// A job put on hold for a reason the user would not expect is recorded in the run log. The hold
// stands even when the record cannot be written.
void logHold(const QString& reportId, const QString& name, const QString& reason)
{
    const QxDate now = qxNow();
    try {
        RunLogFile::Append(reportId, now, now, QString(), name + QStringLiteral(": ") + reason, 0);
    } catch (const std::exception&) {
    }
}

} // namespace

void clsSchedule::SaveNextTime(const QxDate& asOf)
{
    moveNextRun(asOf, NextRunFrom::RunNow);
}

void clsSchedule::moveNextRun(const QxDate& asOf, NextRunFrom from)
{
    const QxDate ranAt = qxNow();
    const QString freqTimes = FreqTimes(); // out of range without a current job
    const QString frequency = Frequency();
    auto switchOff = [this]() {
        setSchedule(kOnHold);
        setNextRun(QString());
    };
    auto holdWithReason = [&](const QString& reason) {
        switchOff();
        logHold(ReportID(), Name(), reason);
    };

    const double count = NumberText::roundHalfEven(NumberText::leadingNumber(freqTimes));
    if (count < std::numeric_limits<int16_t>::min() || count > std::numeric_limits<int16_t>::max()) {
        holdWithReason(
            QStringLiteral("Job put on hold: the repeat count \"%1\" is too large").arg(freqTimes));
        return;
    }
    const int n = int(count);
    if (n == 0) {
        switchOff();
        return;
    }
    QxDate t;
    if (!parseDate(NextRun(), &t))
        return;

    const FrequencyRule rule = ruleOf(frequency);
    QxDate reference = asOf; // the moment the new next run must be after
    switch (rule.rule) {
    case Rule::Repeat:
        if (n < 0) {
            holdWithReason(QStringLiteral("Job put on hold: the repeat count \"%1\" never passes %2")
                               .arg(freqTimes, DateText::formatDateTime(asOf)));
            return;
        }
        if (rule.weeks && n * kDaysPerWeek > std::numeric_limits<int16_t>::max()) {
            holdWithReason(
                QStringLiteral("Job put on hold: the repeat count \"%1\" is too large").arg(freqTimes));
            return;
        }
        t = rule.months ? monthsPast(t, n, asOf) : stepPast(t, rule.unitSeconds * n, asOf);
        break;
    case Rule::LastDayOfMonth: {
        const QxDate today = (from == NextRunFrom::RunNow ? ranAt : asOf).dateOnly();
        const QxDate monthStart = QxDate::fromParts(today.year(), today.month(), 1);
        const QxDate atTime = monthStart.addMonths(1).addDays(-1).addHours(t.hour()).addMinutes(t.minute());
        // A run now takes next month's end; the first run after a point is the point's own
        // month end while that is still ahead of it.
        if (from == NextRunFrom::RunNow || atTime <= asOf)
            t = monthStart.addMonths(2).addDays(-1).addHours(t.hour()).addMinutes(t.minute());
        else
            t = atTime;
        break;
    }
    case Rule::BusinessDay: {
        // A run now takes a day from the next midnight on; the first run after a point may be
        // on the point's own day, while its time is still ahead of the point.
        const QxDate start = from == NextRunFrom::RunNow ? asOf : asOf.dateOnly();
        QxDate next = DynDates::NextBusinessDay(*this, t, start);
        // A run at midnight picked exactly at midnight would get the same day again.
        if (next <= asOf)
            next = DynDates::NextBusinessDay(*this, t, next.addSeconds(1));
        t = next;
        break;
    }
    case Rule::BusinessHour: {
        DynDates::Calendar calendar = DynDates::Calendar::of(*this);
        if (from == NextRunFrom::RunNow) {
            reference = ranAt;
            t = DynDates::NextBusinessHour(calendar, t, ranAt);
        } else {
            t = DynDates::FirstBusinessHourAfter(calendar, t, asOf);
        }
        calendar.storeChanges(*this);
        break;
    }
    case Rule::BusinessMonth: {
        DynDates::Calendar calendar = DynDates::Calendar::of(*this);
        t = from == NextRunFrom::RunNow ? DynDates::NextBusinessMonth(calendar, t)
                                        : DynDates::FirstBusinessMonthAfter(calendar, t, asOf);
        calendar.storeChanges(*this);
        break;
    }
    case Rule::CustomCalendar: {
        QString file = CustomCalendarFile();
        // An item in the moment's own minute would be stored at that minute, already due.
        t = DynDates::NextCustomCalendarDate(file, endOfMinute(asOf));
        setCustomCalendarFile(file);
        if (t.year() < kFirstCalendarRunYear) {
            switchOff(); // no calendar file, or nothing usable in it
            return;
        }
        break;
    }
    case Rule::Off:
        switchOff();
        return;
    }

    // Whatever the settings, a job is never left due again at once: the next run as it is
    // stored, to the minute, is after the moment it was worked out from.
    t = toMinute(t);
    if (t <= reference || t.year() > QxDates::kLastFourDigitYear) {
        holdWithReason(QStringLiteral("Job put on hold: its %1 next run %2 is not after %3")
                           .arg(frequency, DateText::formatDateTime(t), DateText::formatDateTime(reference)));
        return;
    }
    setNextRun(DateText::formatDateTime(t));
}

QxDate clsSchedule::NextReportRun()
{
    const QxDate limit = qxToday().addDays(kDaysAhead);
    QxDate earliest = limit;
    bool seen = false;
    for (int16_t row = 0; row < m_count; ++row) {
        QxDate next;
        if (!parseDate(rowField(row, kNextRun), &next))
            continue;
        seen = true;
        if (next < earliest) { // an equal later row does not replace an earlier one
            earliest = next;
            setNextReportRunID(row);
        }
    }
    return seen ? earliest : qxToday().addDays(1);
}

int16_t clsSchedule::ActiveCount() const
{
    if (m_activeCount >= 0)
        return m_activeCount;
    int16_t active = 0;
    for (int16_t row = 0; row < m_count; ++row) {
        QxDate next;
        if (parseDate(rowField(row, kNextRun), &next))
            ++active;
    }
    m_activeCount = active;
    return active;
}

int16_t clsSchedule::AdvanceSchedule(const QxDate& asOf, bool advance, QStringList* notMoved)
{
    // Each job moves to its first run after the point by its own rule, whether the point lies
    // behind or ahead of the clock.
    int16_t overdue = 0;
    for (int16_t row = 0; row < m_count; ++row) {
        QxDate next;
        if (!parseDate(rowField(row, kNextRun), &next) || !(next < asOf))
            continue;
        if (!advance) {
            ++overdue;
            continue;
        }
        setPosition(row);
        moveNextRun(asOf, NextRunFrom::Point);
        QxDate moved;
        if (parseDate(NextRun(), &moved) && moved > asOf)
            ++overdue;
        else if (notMoved)
            notMoved->append(Name());
    }
    return overdue;
}

QStringList clsSchedule::BringBackNextRuns(const QxDate& now)
{
    QStringList moved;
    for (int16_t row = 0; row < m_count; ++row) {
        QxDate next;
        if (!parseDate(rowField(row, kNextRun), &next) || next <= now)
            continue;
        const FrequencyRule rule = ruleOf(rowField(row, kFrequency));
        const double count = NumberText::roundHalfEven(NumberText::leadingNumber(rowField(row, kFreqTimes)));
        // Only the plain repeats have a step of their own; a count out of its range is left to
        // the next run, which puts such a job on hold.
        if (rule.rule != Rule::Repeat || count < 1 || count > std::numeric_limits<int16_t>::max())
            continue;
        const int n = int(count);
        const QxDate back =
            rule.months ? monthsBack(next, n, now) : stepsBack(next, rule.unitSeconds * n, now);
        if (back == next)
            continue;
        setRowField(row, kNextRun, DateText::formatDateTime(back));
        const QString name = rowField(row, kName).isEmpty() ? rowField(row, kReportID) : rowField(row, kName);
        moved << QStringLiteral("%1: %2 -> %3")
                     .arg(name, DateText::formatDateTime(next), DateText::formatDateTime(back));
    }
    return moved;
}

QString clsSchedule::BringBackBackup(const QxDate& now)
{
    const QxDate next = BackupDate();
    const QString frequency = BackupFrequency();
    const QxDate back = frequency == u"Monthly"
                            ? monthsBack(next, 1, now)
                            : stepsBack(next, backupStepDays(frequency) * kSecondsPerDay, now);
    if (back == next)
        return QString();
    setBackupDate(back);
    return DateText::formatDateTime(next) + QStringLiteral(" -> ") + DateText::formatDateTime(back);
}

std::optional<QxDate> clsSchedule::LatestLastRun() const
{
    std::optional<QxDate> latest;
    for (int16_t row = 0; row < m_count; ++row) {
        QxDate last;
        if (parseDate(rowField(row, kLastRun), &last) && (!latest || *latest < last))
            latest = last;
    }
    return latest;
}

void clsSchedule::SetNextBackup()
{
    const QxDate now = qxNow();
    QxDate date = BackupDate();
    if (date > now)
        return;
    const QString frequency = BackupFrequency();
    if (frequency == u"Monthly") {
        date = monthsPast(date, 1, now);
        if (date <= now) // beyond the calendar: fall back to a plain day step
            date = stepPast(BackupDate(), kSecondsPerDay, now);
    } else {
        date = stepPast(date, backupStepDays(frequency) * kSecondsPerDay, now);
    }
    setBackupDate(date);
}

QxDate clsSchedule::StartTimedt() const
{
    QxDate start;
    if (parseDate(StartTime(), &start))
        return start;
    return qxNow().addDays(-1);
}

QxDate clsSchedule::StopTimedt() const
{
    QxDate stop;
    if (parseDate(StopTime(), &stop))
        return stop;
    return qxNow().addDays(kDaysAhead);
}
