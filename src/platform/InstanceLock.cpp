#include "platform/InstanceLock.h"

#include "platform/SafeOpen.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCannotOpen = -1;
constexpr int kHeldByOther = -2;

InstanceLock* g_held = nullptr;

} // namespace

InstanceLock::~InstanceLock()
{
    unlock();
}

int InstanceLock::lockFolder() const
{
    QString error;
    const SafeOpen::Descriptor home = SafeOpen::openFolder(m_folder, &error);
    if (!home.valid())
        return kCannotOpen;
    if (::mkdirat(home.get(), kFolderName, S_IRWXU) != 0 && errno != EEXIST)
        return kCannotOpen;
    SafeOpen::Descriptor lock(
        ::openat(home.get(), kFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Another user's folder by the name, or one others may open, may be held by another user.
    struct stat info = {};
    if (!lock.valid() || ::fstat(lock.get(), &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return kCannotOpen;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return kHeldByOther;
    return lock.release();
}

bool InstanceLock::tryLock(const QString& folder)
{
    if (m_fd >= 0)
        return true;
    m_folder = folder;
    const int fd = lockFolder();
    // A folder the program cannot lock cannot be spoilt by a second instance either: start
    // without a lock rather than claim another instance is running.
    if (fd == kCannotOpen)
        return true;
    if (fd == kHeldByOther)
        return false;
    m_fd = fd;
    if (!g_held)
        g_held = this;
    return true;
}

InstanceLock::Recheck InstanceLock::recheck()
{
    if (m_fd < 0)
        return Recheck::Held;
    struct stat locked = {};
    struct stat current = {};
    const QByteArray path = QFile::encodeName(m_folder) + '/' + kFolderName;
    if (::fstat(m_fd, &locked) == 0 && ::lstat(path.constData(), &current) == 0 &&
        locked.st_dev == current.st_dev && locked.st_ino == current.st_ino)
        return Recheck::Held;
    const int fd = lockFolder();
    if (fd == kHeldByOther)
        return Recheck::HeldByOther;
    if (fd == kCannotOpen)
        return Recheck::Lost;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = fd;
    return Recheck::Relocked;
}

InstanceLock* InstanceLock::held()
{
    return g_held;
}

void InstanceLock::unlock()
{
    if (g_held == this)
        g_held = nullptr;
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
