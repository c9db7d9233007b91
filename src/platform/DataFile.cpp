/*
 * Opens and reads the program's data files only after SafeOpen has checked the program folder and
 * then the file. Every read goes through the open that returns a descriptor. That open checks the
 * folder first, then opens the file either by its own path or relative to the folder's descriptor.
 * The QFile overload wraps that descriptor. The read helpers build on it, and readAtMost keeps to
 * a byte limit while it reads.
 */
#include "platform/DataFile.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <unistd.h>

namespace DataFile {

QString folderProblem()
{
    return SafeOpen::ownFolderProblem(ProgramFolder::path());
}

// *missing is cleared first, so a failure on the folder never reports the file as missing.
SafeOpen::Descriptor open(const QString& path, QString* error, bool* missing)
{
    if (missing)
        *missing = false;
    // The folder checked is the folder read from: a file in it is opened relative to it.
    const QString home = ProgramFolder::path();
    const SafeOpen::Descriptor folder = SafeOpen::openOwnFolder(home, error);
    if (!folder.valid())
        return SafeOpen::Descriptor();
    // When the path is relative, or relativeName gives it back unchanged, the file is opened by
    // its own path and not through the folder's descriptor.
    const QString inside = ProgramFolder::relativeName(path);
    if (QDir::isRelativePath(path) || inside == path)
        return SafeOpen::openOwnFile(path, error, missing);
    return SafeOpen::openOwnFile(folder, home, inside, error, missing);
}

QString problem(const QString& path, bool* missing)
{
    QString error;
    open(path, &error, missing);
    return error;
}

bool open(QFile& file, const QString& path, QString* error, bool* missing)
{
    SafeOpen::Descriptor fd = open(path, error, missing);
    if (!fd.valid())
        return false;
    file.setObjectName(path);
    // AutoCloseHandle hands the descriptor to file, and release() then keeps the Descriptor from
    // closing it a second time. On failure the Descriptor still owns the descriptor and closes it.
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        return false;
    }
    fd.release();
    return true;
}

QString nameOf(const QFile& file)
{
    return file.objectName().isEmpty() ? file.fileName() : file.objectName();
}

bool read(const QString& path, QByteArray* bytes, QString* error, bool* missing)
{
    QFile file;
    if (!open(file, path, error, missing))
        return false;
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool read(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error, bool* missing)
{
    QFile file;
    return open(file, path, error, missing) && readAtMost(file, path, maxBytes, bytes, error);
}

// The size check turns away an oversized file at once, and the reads in pieces catch a file that
// grows. With maxBytes at 100000, a file reported at 90000 that grows to 130000 while it is read
// is refused once the bytes held pass 100000, so never more than one 64 KiB piece over the limit
// is held.
bool readAtMost(QFile& file, const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error)
{
    constexpr qint64 kPieceBytes = 1 << 16;
    bytes->clear();
    // The size said first; then what the reads give, for a file that grows while it is read.
    if (file.size() > maxBytes) {
        *error = tooLargeText(path, file.size(), maxBytes);
        return false;
    }
    bytes->reserve(file.size() + kPieceBytes);
    for (;;) {
        const qsizetype at = bytes->size();
        bytes->resize(at + kPieceBytes);
        const qint64 got = file.read(bytes->data() + at, kPieceBytes);
        // A failed read returns -1, so the buffer is cut back to what was really read before the
        // checks.
        bytes->resize(at + std::max<qint64>(got, 0));
        if (got < 0) {
            *error = path + QStringLiteral(": ") + file.errorString();
            bytes->clear();
            return false;
        }
        if (bytes->size() > maxBytes) {
            *error = tooLargeText(path, bytes->size(), maxBytes);
            bytes->clear();
            return false;
        }
        // A read of zero bytes marks the end of the file.
        if (got == 0)
            return true;
    }
}

QString tooLargeText(const QString& path, qint64 size, qint64 maxBytes)
{
    return QStringLiteral(
               "%1 holds %2 bytes or more, past the %3 bytes the program reads of such a file: it is "
               "not read")
        .arg(path)
        .arg(size)
        .arg(maxBytes);
}

} // namespace DataFile
