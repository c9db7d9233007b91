/*
 * Keeps the number and description; what() returns the description as UTF-8.
 */
#include "core/QxError.h"

QxError::QxError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
{
}
