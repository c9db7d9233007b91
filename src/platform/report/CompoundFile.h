#pragma once

#include <QByteArray>
#include <QString>

// An OLE2 compound document (version 3, 512-byte sectors) that holds one stream, as Excel 97-2003
// workbooks are stored. Streams shorter than the mini-stream cutoff are padded up to it, so the
// file needs no mini stream; readers stop at the stream's own end record.
namespace CompoundFile {
// The document in three parts, for a stream of known size copied in between from elsewhere:
// head(), the stream's bytes, then tail() (its padding, directory and sector tables).
QByteArray head(qint64 streamBytes);
QByteArray tail(const QString& streamName, qint64 streamBytes);
} // namespace CompoundFile
