#include "platform/InstanceLock.h"

#include <QFile>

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
    const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return kCannotOpen;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return kHeldByOther;
    }
    return fd;
}

bool InstanceLock::tryLock(const QString& folder)
{
    if (m_fd >= 0)
        return true;
    m_path = QFile::encodeName(folder);
    const int fd = lockFolder();
    // A folder the program cannot open cannot be spoilt by a second instance either: start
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
    if (::fstat(m_fd, &locked) == 0 && ::stat(m_path.constData(), &current) == 0 &&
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
