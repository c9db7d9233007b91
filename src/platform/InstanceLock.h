#pragma once

#include <QByteArray>
#include <QString>

// One running program per program folder: an exclusive lock on a file in the folder, held for
// the life of the object. The operating system releases it when the process ends, however it
// ends, and started programs do not inherit it.
class InstanceLock
{
public:
    static constexpr auto kLockFileName = ".quilvexmanager.lock";

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the folder's lock; true when this process now holds it,
    // already held it, or cannot make a lock file there at all (isLocked() then stays false).
    bool tryLock(const QString& folder);
    bool isLocked() const { return m_fd >= 0; }
    void unlock();

    enum class Recheck {
        Held,        // the locked file is still the one in the folder (or no lock is held)
        Relocked,    // it was removed or replaced: the file now in the folder is locked instead
        HeldByOther, // it was replaced and another process holds the new file
        Lost,        // it was removed and no new lock file can be made
    };
    // Whether the file this lock holds is still the one in the folder: deleting it would let a
    // second instance start. A lock that is no longer the folder's is taken again when it can be.
    Recheck recheck();

    // The lock this process took first and still holds, or nullptr.
    static InstanceLock* held();

private:
    // Opens and locks the folder's lock file; the descriptor, -1 when it cannot be opened, -2
    // when another process holds it.
    int lockFile() const;

    int m_fd = -1;
    QByteArray m_path;
};
