#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Every path the program writes to, or takes files from, is opened here, one part at a time,
// each relative to the descriptor of the folder before it and never through a link another user
// owns: such a link can be pointed anywhere, at any moment, by that user. Links of the program's
// user or root are followed where no other user can have put them (refusedLink()), read from the
// descriptor of the link itself, so what was checked is what is used.
namespace SafeOpen {

// A descriptor that is closed when it goes.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

// Whether a link owned by this user may be followed: the program's user's and root's only.
bool trustedOwner(uid_t owner);

// Why the link at path, owned by linkOwner, in the folder open as the descriptor folder, is not
// followed; empty when it is. The kernel's rule for links in shared folders, and no other user's
// link anywhere: a link of the program's user or root is followed where no other user can put a
// link in the folder (it is the program's user's or root's, and neither its group nor others may
// write there), or where the folder is sticky and the link's owner is the folder's owner. Anywhere
// else the link may have been moved there by another user, from wherever the program left it.
QString refusedLink(int folder, uid_t linkOwner, const QString& path);

// The folder at path, opened as a directory (O_DIRECTORY). Invalid, with *error naming the path,
// when a part is missing, not a folder, or a link refusedLink() refuses.
Descriptor openFolder(const QString& path, QString* error);

// Where the file at path is written: its folder, opened as openFolder() does, and its name there.
// A last part that is a link is followed as a link on the way is (refusedLink() tells which are):
// the place is then the link's target, and a link there is followed again. Any other link is
// refused. False with *error naming the path.
struct Place
{
    Descriptor folder;
    QByteArray name;
};
bool openPlace(const QString& path, Place* place, QString* error);

// Makes the folder at path when it is not there, in its parent opened as openPlace() does (the
// parent must be there). False with *error naming the path, also when what is there is no folder.
bool makeFolder(const QString& path, QString* error);

// Makes the folder at path and every folder on the way that is not there, each as makeFolder().
bool makeFolders(const QString& path, QString* error);

// Deletes the files (not the folders) in the folder at path, opened as openFolder() does, each
// deleted relative to it; the folder is made (makeFolders) when it is not there.
bool clearFolder(const QString& path, QString* error);

// Why a file or folder in this state (what fstat gave on it) is not the program's own, as the
// program folder and its data files must be, as sshd treats its files: one of another user than
// the program's user or root, or one group or others may write. The text names the path, its
// owner or mode and how to mend it; empty when it is the program's own.
QString notOwnReason(const QString& path, const struct stat& info);

// The folder at path, opened as openFolder() does, when it is the program's own (notOwnReason) and
// so is every folder above it up to "/", as sshd's strict modes check them: each the program's
// user's or root's, and not writable by group or others unless it is sticky (so /tmp passes). The
// folders above are the ones the descriptor's folder is in, each reached from the one below it.
// Invalid with *error the reason: the folder, its owner or mode and the mend.
Descriptor openOwnFolder(const QString& path, QString* error);

// The reason openOwnFolder() gives for the folder at path, or why it cannot be opened; empty
// when it is the program's own.
QString ownFolderProblem(const QString& path);

// A file the program reads or runs, opened for reading in its place as openPlace() finds it (never through
// another user's link, the last part never a link) and checked on what was opened: a plain file that is the
// program's own (notOwnReason), in a folder that, with every folder above it up to "/", only the program's
// user and root can change (as openOwnFolder() checks the folders above). Invalid with *error naming the file
// or folder and the mend; *missing tells that nothing is there at all (nor, it may be, a folder on the way).
Descriptor openOwnFile(const QString& path, QString* error, bool* missing = nullptr);
// The same for a path relative to the folder open as from (fromName names it); an absolute path
// is opened from "/".
Descriptor openOwnFile(const Descriptor& from, const QString& fromName, const QString& path, QString* error,
                       bool* missing = nullptr);

// A scratch file (a spool of pages, say): unnamed, in the temporary folder opened as openFolder()
// does, so no other user can reach it by a name; it is gone when it closes.
class ScratchFile : public QFile
{
public:
    // Makes it, open for reading and writing; false with errorString() when it cannot be made.
    // (Named apart from QFile::open(), which opens a file by its name and would hide it.)
    bool create();
};

} // namespace SafeOpen
