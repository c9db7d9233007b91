#pragma once

#include "core/QxDate.h"

class QComboBox;
class QDate;
class QString;

// The hour and minute boxes of the settings dialogs.
namespace MomentBoxes {

// The day at the hour and minute of the two boxes; false, after telling the user and focusing
// the box to fix, when either is not a whole number in its range.
bool readMoment(const QDate& day, QComboBox* hour, QComboBox* minute, const QString& title, QxDate* when);

} // namespace MomentBoxes
