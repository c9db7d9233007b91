#pragma once

#include "platform/SafeOpen.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

// Every file this program writes goes through here: the bytes go to a temporary file beside the
// target, which takes the target's place only once all of them are on disk. A save that fails on
// the way leaves the old file as it was.
//
// The target's folder is opened once (SafeOpen: never through another user's link) and the
// temporary file is made and renamed relative to that descriptor, so a folder swapped for a link
// while the bytes are written changes nothing. commit() flushes and checks every write before the
// rename: a short file never takes the old one's place.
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
    // The new file's permissions; by default as SaveFiles::keptMode() gives them.
    void setPermissions(QFileDevice::Permissions permissions);
    // False once any write has failed; the failure stays until commit() reports it.
    bool write(const QByteArray& bytes);
    bool write(const char* data, qint64 size);
    // Flushes, checks every write, then puts the file in place. False with errorString() when
    // any byte did not reach the disk; the temporary file is then removed and the old file kept.
    bool commit();
    // Drops the temporary file; the old file stays.
    void cancel();

    QString errorString() const;

private:
    void fail(const QString& reason);
    void dropTemporary();
    void startWriteback();

    static constexpr qint64 kWritebackBytes = 1 << 20;

    QString m_path;
    QFile m_file;
    SafeOpen::Place m_place;
    QByteArray m_temporaryName;
    mode_t m_mode = 0;
    QString m_error;
    bool m_failed = false;
    qint64 m_writebackFrom = 0; // the first byte whose way to the disk has not been started
};

namespace SaveFiles {

// A new file's permissions: read and write for all, less the file mask.
mode_t newFileMode();
// The permissions a file written in place of old (nullptr when there is none) gets: the old
// file's when it is the program user's own, without the set-user, set-group and sticky bits;
// otherwise fresh (newFileMode()). Another user's file at the name passes on nothing: a mode it
// was given would open the new file to that user.
mode_t keptMode(const struct stat* old, mode_t fresh);

// A whole file written through SaveFile: empty text when it is in place, else the system's
// reason (the old file is then unchanged).
QString write(const QString& path, const QByteArray& bytes);
// The file at from copied to path through SaveFile, a piece at a time: empty text when the copy
// is in place, else the reason (the old file is then unchanged).
QString copy(const QString& from, const QString& path);
// The same for a store's save: a failure throws QxError::fileSave naming the file and the reason.
void writeOrThrow(const QString& path, const QByteArray& bytes);

} // namespace SaveFiles
