#include "platform/report/FileSet.h"

#include "platform/report/ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int kMarkTries = 16;
constexpr mode_t kNewFileMode = 0666; // less the umask, as any new file

QString newMark()
{
    return u'.' + QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

FileSet::FileSet(std::function<QString(int)> fileName) : m_fileName(std::move(fileName)) {}

FileSet::~FileSet()
{
    m_current = SafeOpen::Descriptor();
    if (!m_folder.valid())
        return;
    for (int n = m_placed + 1; n <= m_count; ++n)
        ::unlinkat(m_folder.get(), temporaryOf(n).constData(), 0);
}

QByteArray FileSet::nameOf(int number) const
{
    return QFile::encodeName(QFileInfo(m_fileName(number)).fileName());
}

QByteArray FileSet::temporaryOf(int number) const
{
    return nameOf(number) + m_mark;
}

void FileSet::add()
{
    closeCurrent();
    const QString target = m_fileName(m_count + 1);
    if (!m_folder.valid()) {
        // Every file of the set lives in this one folder, opened once and never through another
        // user's link; each file is then made, traded and removed by its name in it.
        QString error;
        m_folderPath = QFileInfo(target).absolutePath();
        m_folder = SafeOpen::openFolder(m_folderPath, &error);
        if (!m_folder.valid())
            throw ReportError(ReportError::ExportFailed,
                              QStringLiteral("Cannot write %1: %2").arg(target, error));
    }
    // A file made for this set alone, never one already there; the first file picks the set's
    // mark.
    const QByteArray name = QFile::encodeName(QFileInfo(target).fileName());
    int fd = -1;
    for (int i = 0; i < (m_count == 0 ? kMarkTries : 1) && fd < 0; ++i) {
        if (m_count == 0)
            m_mark = QFile::encodeName(newMark());
        fd = ::openat(m_folder.get(), (name + m_mark).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        fail(target, qt_error_string(errno));
    ++m_count;
    m_current = SafeOpen::Descriptor(fd);
    m_buffer.clear();
    // The old file's permissions, as a save keeps them. Another user's link by the file's name
    // is refused, as every writer refuses it, though the trade would only replace the link.
    struct stat old;
    const bool found = ::fstatat(m_folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    m_wasNew.push_back(!found && errno == ENOENT);
    if (found) {
        if (S_ISLNK(old.st_mode) && !SafeOpen::trustedOwner(old.st_uid))
            fail(target, QStringLiteral("%1 is a symbolic link of another user").arg(target));
        if (S_ISREG(old.st_mode))
            ::fchmod(fd, old.st_mode & 07777);
    }
}

void FileSet::write(const char* data, qint64 size)
{
    if (!m_current.valid())
        fail(m_fileName(m_count), QStringLiteral("no file is open"));
    m_buffer.append(data, size_t(size));
    flushIfFull();
}

void FileSet::flush()
{
    const char* at = m_buffer.data();
    size_t left = m_buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(m_current.get(), at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(m_fileName(m_count), qt_error_string(written < 0 ? errno : ENOSPC));
        at += written;
        left -= size_t(written);
    }
    m_buffer.clear();
}

void FileSet::closeCurrent()
{
    if (!m_current.valid())
        return;
    // The last buffered bytes go out here, where a full disk is still seen.
    flush();
    if (::close(m_current.release()) != 0 && errno != EINTR)
        fail(m_fileName(m_count), qt_error_string(errno));
}

void FileSet::commit()
{
    closeCurrent();
    if (m_count == 0)
        return;
    const int folder = m_folder.get();
    // One sync of the file system for every file of the set: each file's bytes are on disk
    // before any of them takes a name of the old set.
    if (::syncfs(folder) != 0)
        fail(m_fileName(1), qt_error_string(errno));
    // Each file takes its place by trading names with the old file, which then waits under the
    // temporary name: when one cannot take its place, those before it trade back and the old set
    // stays whole. Where the file system cannot trade names, the old file is replaced outright.
    // A name is traded, never followed: a link there is replaced like a file.
    std::vector<Placed> placed;
    placed.reserve(size_t(m_count));
    for (int n = 1; n <= m_count; ++n) {
        const QByteArray to = nameOf(n);
        const QByteArray from = to + m_mark;
        int error = 0;
        // A name no file had when the file was made: taken in one step unless one came since.
        if (m_wasNew[size_t(n - 1)] &&
            ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0) {
            placed.push_back(Placed::New);
            continue;
        }
        if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_EXCHANGE) == 0) {
            struct stat old;
            if (::fstatat(folder, from.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(old.st_mode)) {
                placed.push_back(Placed::Traded);
                continue;
            }
            // A folder by the file's name is no old file of the set: it keeps its name.
            ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_EXCHANGE);
            error = EISDIR;
        } else if (const int refused = errno; refused == ENOENT || refused == EINVAL || refused == ENOSYS) {
            // No old file, or no trading on this file system.
            if (::renameat(folder, from.constData(), folder, to.constData()) == 0) {
                placed.push_back(refused == ENOENT ? Placed::New : Placed::Replaced);
                continue;
            }
            error = errno;
        } else {
            error = refused;
        }
        putBack(placed);
        fail(m_fileName(n), qt_error_string(error));
    }
    m_placed = m_count;
    // The old files, under the temporary names now.
    for (int n = 1; n <= m_count; ++n)
        if (placed[size_t(n - 1)] == Placed::Traded)
            ::unlinkat(folder, temporaryOf(n).constData(), 0);
    // The old set's files past the new set's last, until the first that is not there (or is a
    // folder, no file of a set). One that stays is a failure: it would read as part of the set.
    for (int n = m_count + 1;; ++n) {
        if (::unlinkat(folder, nameOf(n).constData(), 0) == 0)
            continue;
        if (errno != ENOENT && errno != EISDIR)
            fail(m_fileName(n), qt_error_string(errno));
        break;
    }
    // The new names and the removals, durable with one sync of the folder.
    if (::fsync(folder) != 0)
        fail(m_folderPath, qt_error_string(errno));
}

void FileSet::putBack(const std::vector<Placed>& placed) const
{
    const int folder = m_folder.get();
    for (int n = int(placed.size()); n >= 1; --n) {
        const QByteArray temporary = temporaryOf(n);
        const QByteArray target = nameOf(n);
        if (placed[size_t(n - 1)] == Placed::Traded)
            ::renameat2(folder, temporary.constData(), folder, target.constData(), RENAME_EXCHANGE);
        else if (placed[size_t(n - 1)] == Placed::New)
            ::renameat(folder, target.constData(), folder, temporary.constData());
    }
}

void FileSet::fail(const QString& file, const QString& why)
{
    throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(file, why));
}
