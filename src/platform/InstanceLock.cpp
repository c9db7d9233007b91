/*
 * Keeps one process per program folder by taking a non-blocking exclusive flock on a folder made
 * inside it. tryLock stores the program folder and calls lockFolder, which makes, opens and checks
 * the lock folder through a descriptor of the program folder. lockFolder returns either the locked
 * descriptor or one of two negative codes. recheck compares the held descriptor with what now
 * stands at the lock folder's path, and runs lockFolder again when they differ. g_held remembers
 * the first object that locked, and unlock and the destructor clear it.
 */
#include "platform/InstanceLock.h"

#include "platform/SafeOpen.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both codes are negative, so they can never be mistaken for a descriptor that lockFolder returns.
constexpr int kCannotOpen = -1;
constexpr int kHeldByOther = -2;

// Set only by the first successful tryLock while it is null, and cleared only by unlock on that
// same object.
InstanceLock* g_held = nullptr;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString ownerName(uid_t uid)
{
    // getpwuid's answer lasts until its next call.
    const passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

} // namespace

InstanceLock::~InstanceLock()
{
    unlock();
}

int InstanceLock::lockFolder(QString* problem) const
{
    // This path is used only in messages; the calls below work relative to the home descriptor.
    const QString path = m_folder + u'/' + QLatin1String(kFolderName);
    const SafeOpen::Descriptor home = SafeOpen::openFolder(m_folder, problem);
    if (!home.valid())
        return kCannotOpen;
    // EEXIST is accepted so an existing folder is reused; the openat below then checks what
    // actually stands there.
    if (::mkdirat(home.get(), kFolderName, S_IRWXU) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("The lock folder %1 cannot be made: %2.").arg(path, systemText(errno));
        return kCannotOpen;
    }
    SafeOpen::Descriptor lock(
        ::openat(home.get(), kFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.valid()) {
        const int error = errno;
        // O_NOFOLLOW makes a link at the name fail with ELOOP, and a plain file fails with
        // ENOTDIR.
        if (error == ELOOP || error == ENOTDIR)
            *problem = QStringLiteral("%1 is not a folder (a link or a file stands there): remove it "
                                      "(rm %1) and start again; the program makes its lock folder itself.")
                           .arg(path);
        else
            *problem = QStringLiteral("The lock folder %1 cannot be opened: %2. Remove it (rm -r %1, as "
                                      "root or its owner) and start again; the program makes its lock "
                                      "folder itself.")
                           .arg(path, systemText(error));
        return kCannotOpen;
    }
    struct stat info = {};
    // The owner and mode checks use the opened descriptor, so they apply to the folder that will
    // be locked, not to a later one at the name.
    if (::fstat(lock.get(), &info) != 0) {
        *problem = QStringLiteral("The lock folder %1 cannot be read: %2.").arg(path, systemText(errno));
        return kCannotOpen;
    }
    // Another user's folder by the name may be held by that user at any time.
    if (info.st_uid != ::geteuid()) {
        *problem = QStringLiteral("The lock folder %1 belongs to another user (%2), so it cannot keep a "
                                  "second instance out. Remove it (rm -r %1, as root or its owner) and start "
                                  "again; the program makes its own.")
                       .arg(path, ownerName(info.st_uid));
        return kCannotOpen;
    }
    // The program user's own folder that others may open (left so by a copy or a chmod -R) is
    // made the user's alone again, so that no other user can take its lock.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(lock.get(), S_IRWXU) != 0) {
        *problem = QStringLiteral("The lock folder %1 is open to other users (mode %2) and cannot be made "
                                  "private: %3. Mend it with: chmod 700 %1")
                       .arg(path, QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QChar(u'0')),
                            systemText(errno));
        return kCannotOpen;
    }
    // Any failure of the non-blocking flock is reported as held by another process.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return kHeldByOther;
    // release hands the descriptor to the caller; otherwise the Descriptor destructor would close
    // it and drop the lock.
    return lock.release();
}

bool InstanceLock::tryLock(const QString& folder, QString* problem)
{
    QString reason;
    if (problem)
        problem->clear();
    // An object that is already locked returns true without looking at the new folder, and keeps
    // its first one.
    if (m_fd >= 0)
        return true;
    // This must be set before lockFolder, which builds its path from m_folder.
    m_folder = folder;
    const int fd = lockFolder(&reason);
    if (fd == kCannotOpen) {
        // Never run without the lock: two instances would run every job twice.
        if (problem)
            *problem = reason;
        return false;
    }
    // A lock held by another process returns false with *problem left empty.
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
    // lstat does not follow links, so a link put at the path has its own inode and never matches.
    const QByteArray path = QFile::encodeName(m_folder) + '/' + kFolderName;
    if (::fstat(m_fd, &locked) == 0 && ::lstat(path.constData(), &current) == 0 &&
        locked.st_dev == current.st_dev && locked.st_ino == current.st_ino)
        return Recheck::Held;
    QString problem;
    const int fd = lockFolder(&problem);
    if (fd == kHeldByOther)
        return Recheck::HeldByOther;
    // On HeldByOther or Lost, m_fd is kept, so the old lock stays held. It is released only after
    // the new one is taken.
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
    // g_held is cleared even when no descriptor is open; a second unlock does nothing more.
    if (g_held == this)
        g_held = nullptr;
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
