#pragma once

#include <QByteArray>
#include <QString>

// One running program per program folder: an exclusive lock on the folder itself, held for the
// life of the object. No file in the folder can be deleted to take it away; the operating system
// releases it when the process ends, however it ends, and started programs do not inherit it.
class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the folder's lock; true when this process now holds it,
    // already held it, or cannot open the folder at all (isLocked() then stays false).
    bool tryLock(const QString& folder);
    bool isLocked() const { return m_fd >= 0; }
    void unlock();

    enum class Recheck {
        Held,        // the locked folder is still the one at the folder's path (or no lock is held)
        Relocked,    // it was moved or replaced: the folder now at the path is locked instead
        HeldByOther, // it was replaced and another process holds the new folder
        Lost,        // it was moved away and nothing at the path can be locked
    };
    // Whether the folder this lock holds is still the one at the program folder's path: a folder
    // put in its place would let a second instance start. The folder now there is locked instead
    // when it can be.
    Recheck recheck();

    // The lock this process took first and still holds, or nullptr.
    static InstanceLock* held();

private:
    // Opens and locks the folder; the descriptor, -1 when it cannot be opened, -2 when another
    // process holds it.
    int lockFolder() const;

    int m_fd = -1;
    QByteArray m_path;
};
