#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Every file this program writes goes through here: the bytes go to a temporary file beside the
// target, which takes the target's place only once all of them are on disk. A save that fails on
// the way leaves the old file as it was.
//
// QSaveFile::commit() alone is not enough: it ignores a failure of its own last buffered write
// (a full disk) and then renames the short file into place, reporting success. commit() here
// flushes and checks first.
class SaveFile
{
public:
    explicit SaveFile(const QString& path);
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile(); // an uncommitted file is dropped, the old one kept

    // Makes the temporary file; false with errorString() when it cannot be made.
    bool open();
    // For writers that take a device (the PDF writer); check commit() afterwards.
    QIODevice& device() { return m_file; }
    void setPermissions(QFileDevice::Permissions permissions) { m_file.setPermissions(permissions); }
    // False once any write has failed; the failure stays until commit() reports it.
    bool write(const QByteArray& bytes);
    bool write(const char* data, qint64 size);
    // Flushes, checks every write, then puts the file in place. False with errorString() when
    // any byte did not reach the disk; the temporary file is then removed and the old file kept.
    bool commit();
    // Drops the temporary file; the old file stays.
    void cancel();

    QString fileName() const { return m_file.fileName(); }
    QString errorString() const;

private:
    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
};

namespace SaveFiles {

// A whole file written through SaveFile: empty text when it is in place, else the system's
// reason (the old file is then unchanged).
QString write(const QString& path, const QByteArray& bytes);
// The same for a store's save: a failure throws QxError::fileSave naming the file and the reason.
void writeOrThrow(const QString& path, const QByteArray& bytes);

} // namespace SaveFiles
