#pragma once

#include "core/QxError.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

// The row tables of the record-set stores: rows of text fields (a std::array per row), the
// first `count` of them in use and one of them current.
namespace RecordRows {

// Takes the row after the ones in use, empties it and makes it current. A row taken again after
// Clear or Delete must not keep old values. A table already holding kLimit rows takes none:
// QxError::outOfRange(), with no row current, so no later field write lands on a row in use.
template <int kLimit, typename Row, typename Count>
void append(std::vector<Row>& rows, Count& count, Count& position)
{
    static_assert(kLimit > 0 && kLimit <= std::numeric_limits<Count>::max(),
                  "the row counter must count every row the table can hold");
    if (count >= kLimit) {
        position = -1;
        throw QxError::outOfRange();
    }
    if (count >= Count(rows.size()))
        rows.resize(std::size_t(count) + 1);
    position = count;
    ++count;
    rows[position].fill(QString());
}

// The field of the current row; QxError::outOfRange() when no row of the table is current.
template <typename Row> QString& field(std::vector<Row>& rows, int position, int column)
{
    if (position < 0 || position >= int(rows.size()))
        throw QxError::outOfRange();
    return rows[position][column];
}

template <typename Row> const QString& field(const std::vector<Row>& rows, int position, int column)
{
    if (position < 0 || position >= int(rows.size()))
        throw QxError::outOfRange();
    return rows[position][column];
}

} // namespace RecordRows
