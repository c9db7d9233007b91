/*
 * Keeps report rows in a scratch file, written and read through one QDataStream, and returns any
 * range of them by row number. append() writes rows at the end and records the file offset of
 * every kIndexStep-th row. read() seeks to the nearest recorded offset at or before the first row
 * asked for, then reads forward. m_end, m_rows and m_index must stay in step, and clear() resets
 * all of them together.
 */
#include "platform/report/ReportRowSpool.h"

#include <algorithm>

ReportRowSpool::ReportRowSpool() = default;

ReportRowSpool::~ReportRowSpool() = default;

void ReportRowSpool::clear()
{
    if (m_file.isOpen())
        m_file.resize(0); // the room on the disk goes back at once
    m_index.clear();
    m_end = 0;
    m_rows = 0;
    m_error.clear();
}

bool ReportRowSpool::fail(const QString& what)
{
    m_error = QStringLiteral("Cannot %1 the rows' scratch file: %2").arg(what, m_file.errorString());
    return false;
}

bool ReportRowSpool::append(const QList<QVariantList>& rows)
{
    if (!m_file.isOpen()) {
        if (!m_file.create())
            return fail(QStringLiteral("make"));
        m_stream.setDevice(&m_file);
    }
    // A read moved the file's place; the rows go on at the end of those written.
    if (m_file.pos() != m_end && !m_file.seek(m_end))
        return fail(QStringLiteral("write"));
    for (const QVariantList& row : rows) {
        // Rows 0, 64, 128, … each get an entry, so m_index[k] is the offset of row k * 64.
        if (m_rows % kIndexStep == 0)
            m_index.append(m_file.pos());
        m_stream << row;
        ++m_rows;
    }
    if (m_stream.status() != QDataStream::Ok) {
        // Without the reset, the stream would stay failed for every later read or write.
        m_stream.resetStatus();
        return fail(QStringLiteral("write"));
    }
    m_end = m_file.pos();
    return true;
}

bool ReportRowSpool::read(qsizetype first, qsizetype count, QList<QVariantList>* rows)
{
    rows->clear();
    first = std::max<qsizetype>(0, first);
    // Caps count at the rows left: with 100 rows, read(90, 20) returns 10 rows, and a first at or
    // past the end returns none.
    count = std::min(count, m_rows - first);
    if (count <= 0)
        return true;
    // The flush makes buffered writes readable. For row 130, reading starts at m_index[2], the
    // offset of row 128.
    if (!m_file.flush() || !m_file.seek(m_index.at(first / kIndexStep)))
        return fail(QStringLiteral("read"));
    QVariantList row;
    for (qsizetype r = first - first % kIndexStep; r < first; ++r)
        m_stream >> row; // the rows before `first` in its step
    rows->resize(count);
    for (QVariantList& each : *rows)
        m_stream >> each;
    if (m_stream.status() != QDataStream::Ok) {
        m_stream.resetStatus();
        rows->clear();
        return fail(QStringLiteral("read"));
    }
    return true;
}
