#pragma once

#include "core/QxError.h"

#include <QString>

#include <cstdint>
#include <vector>

// The row tables of the record-set stores: rows of text fields (a std::array per row), the
// first `count` of them in use and one of them current.
namespace RecordRows {

// Takes the row after the ones in use, growing the table when it is full, empties it and makes
// it current. A row taken again after Clear or Delete must not keep old values.
template <typename Row> void append(std::vector<Row>& rows, int16_t& count, int16_t& position)
{
    if (count >= int(rows.size()))
        rows.resize(count + 1);
    position = count;
    ++count;
    rows[position].fill(QString());
}

// The field of the current row; QxError::outOfRange() when no row of the table is current.
template <typename Row> QString& field(std::vector<Row>& rows, int16_t position, int column)
{
    if (position < 0 || position >= int(rows.size()))
        throw QxError::outOfRange();
    return rows[position][column];
}

template <typename Row> const QString& field(const std::vector<Row>& rows, int16_t position, int column)
{
    if (position < 0 || position >= int(rows.size()))
        throw QxError::outOfRange();
    return rows[position][column];
}

} // namespace RecordRows
