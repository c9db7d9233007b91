/*
 * Builds the fixed choice lists and value checks the settings dialogs use, and turns a chosen
 * holiday-list path into the form the schedule stores. The number lists are built as integers and
 * turned into their decimal texts through numbers().
 */
#include "store/SettingValues.h"

#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "core/NumberText.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace SettingValues {

namespace {

QStringList numbers(const QList<int>& values)
{
    QStringList texts;
    for (int v : values)
        texts << QString::number(v);
    return texts;
}

// canonicalFilePath is empty for a path that does not exist, so the absolute path stands in;
// cleanPath then drops "." and ".." parts so two spellings of one folder compare equal.
QString canonicalFolder(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

} // namespace

QStringList businessWeeks()
{
    return {QStringLiteral("Monday-Friday"), QStringLiteral("Monday-Saturday")};
}

QStringList businessMonths()
{
    return {QStringLiteral("First Day"), QStringLiteral("Last Day")};
}

QStringList hourEntries()
{
    QList<int> hours;
    for (int h = 0; h < 24; ++h)
        hours << h;
    return numbers(hours);
}

QStringList quarterEntries()
{
    return numbers({0, 15, 30, 45});
}

QStringList minuteEntries()
{
    QList<int> minutes;
    for (int m = 0; m < 60; ++m)
        minutes << m;
    return numbers(minutes);
}

// On any failure *when is left untouched; for hour "7" and minute "30" the result is the day plus
// 7 hours and 30 minutes.
bool moment(const QDate& day, const QString& hour, const QString& minute, QxDate* when)
{
    const std::optional<int64_t> h = NumberText::wholeNumberIn(hour, 0, 23);
    const std::optional<int64_t> m = NumberText::wholeNumberIn(minute, 0, 59);
    if (!day.isValid() || !h || !m)
        return false;
    *when = QxDate::fromQDate(day).addHours(*h).addMinutes(*m);
    return true;
}

QStringList intervalEntries()
{
    QList<int> minutes;
    for (int m = 5; m <= 60; m += 5)
        minutes << m;
    minutes << 90 << 120 << 180 << 240 << 360;
    return numbers(minutes);
}

bool isBusinessMonth(const QString& text)
{
    if (businessMonths().contains(text))
        return true;
    return NumberText::wholeNumberIn(text, 1, kHighestBusinessMonth).has_value();
}

QString holidayListName(const QString& chosenPath)
{
    const QString path = ProgramFolder::toSlashes(chosenPath);
    const QString folder = canonicalFolder(QFileInfo(path).absolutePath());
    // Both folders are resolved the same way and compared case-insensitively, so a file in the
    // program folder written with a different letter case still yields only its file name; any
    // other file keeps the path as toSlashes returned it.
    if (folder.compare(canonicalFolder(ProgramFolder::path()), Qt::CaseInsensitive) == 0)
        return CommonFile::GetFileName(path);
    return path;
}

} // namespace SettingValues
