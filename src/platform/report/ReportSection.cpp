/*
 * Holds a section's owned report objects and finds them by 1-based position.
 */
#include "platform/report/ReportSection.h"

#include "core/QxError.h"

ReportObject& ReportSection::reportObject(int position)
{
    if (position < 1 || position > int(m_objects.size()))
        throw QxError::outOfRange();
    return *m_objects.at(size_t(position - 1));
}
