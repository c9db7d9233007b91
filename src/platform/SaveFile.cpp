#include "platform/SaveFile.h"

#include "core/QxError.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tries at fresh temporary names before giving up (each one taken already by another file).
constexpr int kNameAttempts = 16;
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The process's file mask, read without setting it: umask() would change it for a moment, under
// the feet of any other thread making a file then.
mode_t fileMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto& [permission, bit] : bits) {
        if (permissions.testFlag(permission))
            mode |= bit;
    }
    return mode;
}

} // namespace

SaveFile::SaveFile(const QString& path) : m_path(path) {}

SaveFile::~SaveFile()
{
    cancel();
}

bool SaveFile::open()
{
    cancel();
    m_failed = false;
    m_error.clear();
    QString reason;
    if (!SafeOpen::openPlace(m_path, &m_place, &reason)) {
        fail(reason);
        return false;
    }
    const int folder = m_place.folder.get();
    struct stat existing = {};
    const bool found = ::fstatat(folder, m_place.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (found) {
        if (::faccessat(folder, m_place.name.constData(), W_OK, AT_EACCESS) != 0) {
            fail(QStringLiteral("Existing file %1 is not writable").arg(m_path));
            return false;
        }
    }
    m_mode = SaveFiles::keptMode(found ? &existing : nullptr, SaveFiles::newFileMode());
    // Owner-only until it takes the target's place: nobody opens it half written.
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        m_temporaryName =
            m_place.name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd = ::openat(folder, m_temporaryName.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_temporaryName.clear();
        fail(QStringLiteral("%1: %2").arg(m_path, systemError(errno)));
        return false;
    }
    m_writebackFrom = 0;
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(m_file.errorString());
        dropTemporary();
        return false;
    }
    return true;
}

void SaveFile::setPermissions(QFileDevice::Permissions permissions)
{
    m_mode = modeOf(permissions);
}

bool SaveFile::write(const QByteArray& bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool SaveFile::write(const char* data, qint64 size)
{
    if (m_failed)
        return false;
    if (!m_file.isOpen() || m_file.write(data, size) != size)
        fail(m_file.errorString());
    else
        startWriteback();
    return !m_failed;
}

void SaveFile::startWriteback()
{
    // Every megabyte written starts going to the disk at once, while the next ones are made, so
    // commit()'s sync waits only for the last of them. Only a start: whether the bytes reached
    // the disk is still commit()'s sync to tell.
    const qint64 written = m_file.pos();
    if (written - m_writebackFrom < kWritebackBytes)
        return;
    if (!m_file.flush()) {
        fail(m_file.errorString());
        return;
    }
    ::sync_file_range(m_file.handle(), m_writebackFrom, written - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = written;
}

bool SaveFile::commit()
{
    if (!m_file.isOpen()) {
        if (!m_failed)
            fail(QStringLiteral("the file was not open"));
        return false;
    }
    // The last buffered bytes go out here, where a full disk is still seen.
    if (!m_failed && !m_file.flush())
        fail(m_file.errorString());
    // A writer given device() may have failed without going through write().
    if (!m_failed && m_file.error() != QFileDevice::NoError)
        fail(m_file.errorString());
    if (!m_failed && ::fchmod(m_file.handle(), m_mode) != 0)
        fail(systemError(errno));
    if (m_failed) {
        dropTemporary();
        return false;
    }
    // The bytes on the disk before the name moves: a disk that fills only now (space taken when
    // the bytes go out) fails here, and the old file stays. A file system that cannot sync at all
    // still keeps them.
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        fail(QStringLiteral("%1: %2").arg(m_path, systemError(errno)));
        dropTemporary();
        return false;
    }
    m_file.close();
    const int folder = m_place.folder.get();
    if (::renameat(folder, m_temporaryName.constData(), folder, m_place.name.constData()) != 0) {
        fail(QStringLiteral("%1: %2").arg(m_path, systemError(errno)));
        dropTemporary();
        return false;
    }
    m_temporaryName.clear();
    m_place = SafeOpen::Place();
    return true;
}

void SaveFile::cancel()
{
    dropTemporary();
}

void SaveFile::fail(const QString& reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = reason;
}

void SaveFile::dropTemporary()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temporaryName.isEmpty() && m_place.folder.valid())
        ::unlinkat(m_place.folder.get(), m_temporaryName.constData(), 0);
    m_temporaryName.clear();
}

QString SaveFile::errorString() const
{
    return m_error.isEmpty() ? m_file.errorString() : m_error;
}

namespace SaveFiles {

mode_t newFileMode()
{
    return kNewFileMode & ~fileMask();
}

mode_t keptMode(const struct stat* old, mode_t fresh)
{
    if (old && S_ISREG(old->st_mode) && old->st_uid == ::geteuid())
        return old->st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    return fresh;
}

QString write(const QString& path, const QByteArray& bytes)
{
    SaveFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return QString();
    return file.errorString();
}

QString copy(const QString& from, const QString& path)
{
    constexpr qint64 kPieceBytes = 1 << 16;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(from, source.errorString());
    SaveFile file(path);
    if (!file.open())
        return file.errorString();
    while (!source.atEnd()) {
        const QByteArray piece = source.read(kPieceBytes);
        if (piece.isEmpty())
            return QStringLiteral("Cannot read %1: %2").arg(from, source.errorString());
        file.write(piece);
    }
    return file.commit() ? QString() : file.errorString();
}

void writeOrThrow(const QString& path, const QByteArray& bytes)
{
    const QString reason = write(path, bytes);
    if (!reason.isEmpty())
        throw QxError::fileSave(path, reason);
}

} // namespace SaveFiles
