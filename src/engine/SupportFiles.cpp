/*
 * Lists the program folder's XML files and writes redacted copies of them into another folder.
 * Each named file is read, passed through SupportRedaction::redactFile and saved under the same
 * name. The loop stops at the first file that cannot be read, redacted or written, and the
 * returned Copies says which file failed, how, and which copies were already written.
 */
#include "engine/SupportFiles.h"

#include "engine/SupportRedaction.h"
#include "platform/DataFile.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace SupportFiles {

QStringList xmlFiles(const QString& folder)
{
    // With Unsorted, the names come in the file system's own order.
    return QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Unsorted);
}

Copies writeRedactedCopies(const QString& folder, const QStringList& names, const QString& into)
{
    Copies copies;
    for (const QString& name : names) {
        // The name is set before each step, so a failure reports the file it happened on; it is
        // cleared at the end, so a success carries an empty name.
        copies.name = name;
        // Only the program's own files are sent, never one another user linked or put there.
        QByteArray bytes;
        if (!DataFile::read(folder + u'/' + name, &bytes, &copies.reason)) {
            copies.failure = Copies::Failure::Unreadable;
            return copies;
        }
        // No value means the content does not fit a known program file exactly, so the whole batch
        // is refused rather than sent partly masked.
        const std::optional<QByteArray> redacted = SupportRedaction::redactFile(bytes);
        if (!redacted) {
            copies.failure = Copies::Failure::Refused;
            return copies;
        }
        const QString path = into + u'/' + name;
        const QString why = SaveFiles::write(path, *redacted);
        if (!why.isEmpty()) {
            copies.failure = Copies::Failure::Unwritable;
            copies.reason = why;
            return copies;
        }
        // A path is appended only after its copy is saved, so on failure paths lists the copies
        // that were written before it.
        copies.paths.append(path);
    }
    copies.name.clear();
    return copies;
}

} // namespace SupportFiles
