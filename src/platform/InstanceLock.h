#pragma once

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

private:
    int m_fd = -1;
};
