/*
 * Shared calendar test helpers: at() builds a QxDate from parts, at midnight by default, and
 * PrintTo shows failing dates as program text plus seconds.
 */
#pragma once

#include "TestSupport.h"
#include "core/DateText.h"
#include "core/QxDate.h"

#include <QString>

#include <ostream>

inline QxDate at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QxDate::fromParts(year, month, day, hour, minute, second);
}

// Failures print dates as the program writes them.
inline void PrintTo(const QxDate& date, std::ostream* os)
{
    *os << DateText::formatDateTime(date).toStdString() << ":" << date.second();
}
