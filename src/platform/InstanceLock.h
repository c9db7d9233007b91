#pragma once

#include <QByteArray>
#include <QString>

// One running program per program folder: an exclusive lock on a folder of its own in the program
// folder (kFolderName), held for the life of the object. The folder is the program user's alone
// (mode 0700, made so when the user's own folder was left open): no other user can open it, so no
// other user can take its lock and keep the program from starting. No file in it can be deleted to take the
// lock away; the operating system releases it when the process ends, however it ends, and started programs do
// not inherit it.
class InstanceLock
{
public:
    static constexpr const char* kFolderName = "Lock";

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the lock or already held it. False when another process
    // holds it (*problem empty), or when the lock folder cannot be made, opened, made private or is
    // another user's: *problem then names it, why, and the mend. The program never runs unlocked.
    bool tryLock(const QString& folder, QString* problem = nullptr);
    bool isLocked() const { return m_fd >= 0; }
    void unlock();

    enum class Recheck {
        Held,        // the locked folder is still the one at the lock folder's path (or no lock is held)
        Relocked,    // it was moved or replaced: the folder now at the path is locked instead
        HeldByOther, // it was replaced and another process holds the new folder
        Lost,        // it was moved away and nothing at the path can be locked
    };
    // Whether the folder this lock holds is still the one at the lock folder's path in the program
    // folder: a program folder or lock folder put in its place would let a second instance start.
    // The lock folder now there is locked instead when it can be.
    Recheck recheck();

    // The lock this process took first and still holds, or nullptr.
    static InstanceLock* held();

private:
    // Makes (when it is not there), opens, makes private and locks the lock folder; the
    // descriptor, -1 with *problem when it cannot be made, opened or made private or is another
    // user's, -2 when another process holds it.
    int lockFolder(QString* problem) const;

    int m_fd = -1;
    QString m_folder; // the program folder
};
