/*
 * Reads a date plus the texts of an hour box and a minute box into a QxDate through
 * SettingValues::moment. When that refuses them, it warns the user and moves focus to the box at
 * fault.
 */
#include "ui/main/MomentBoxes.h"

#include "core/NumberText.h"
#include "platform/MessageService.h"
#include "store/SettingValues.h"

#include <QComboBox>

namespace MomentBoxes {

bool readMoment(const QDate& day, QComboBox* hour, QComboBox* minute, const QString& title, QxDate* when)
{
    if (SettingValues::moment(day, hour->currentText(), minute->currentText(), when))
        return true;
    // The hour is tested first. A bad hour gets the message even when the minute is also bad, and
    // otherwise the minute is taken as the fault.
    const bool hourOk = NumberText::wholeNumberIn(hour->currentText(), 0, 23).has_value();
    Messages::show(title,
                   hourOk ? QStringLiteral("The minute must be a whole number from 0 to 59")
                          : QStringLiteral("The hour must be a whole number from 0 to 23"),
                   MessageService::Warning);
    (hourOk ? minute : hour)->setFocus();
    return false;
}

} // namespace MomentBoxes
