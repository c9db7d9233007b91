#pragma once

#include "platform/SafeOpen.h"

#include <QDataStream>
#include <QList>
#include <QString>
#include <QVariant>

// The rows of a report kept in a scratch file rather than in memory, for a reader that shows a
// few of them at a time (the report viewer): appended a share at a time as they are read, read
// back by their place. Only the file offset of every kIndexStep-th row is held.
class ReportRowSpool
{
public:
    ReportRowSpool();
    ~ReportRowSpool();
    ReportRowSpool(const ReportRowSpool&) = delete;
    ReportRowSpool& operator=(const ReportRowSpool&) = delete;

    // Forgets every row; the file, emptied, takes the next ones.
    void clear();
    // Adds the rows at the end; false with error() when the file cannot be made or written.
    bool append(const QList<QVariantList>& rows);
    qsizetype rowCount() const { return m_rows; }
    // Up to count rows from row `first` (from 0) into *rows; false with error() when they cannot be
    // read back.
    bool read(qsizetype first, qsizetype count, QList<QVariantList>* rows);
    QString error() const { return m_error; }

private:
    static constexpr qsizetype kIndexStep = 64;
    bool fail(const QString& what);

    SafeOpen::ScratchFile m_file;
    QDataStream m_stream;
    QList<qint64> m_index; // the offset of rows 0, kIndexStep, 2 * kIndexStep, ...
    qint64 m_end = 0;      // where the next row goes
    qsizetype m_rows = 0;
    QString m_error;
};
