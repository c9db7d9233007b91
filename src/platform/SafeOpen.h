#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

// Every path the program writes to, or takes files from, is opened here, one part at a time,
// each relative to the descriptor of the folder before it and never through a link another user
// owns: such a link can be pointed anywhere, at any moment, by that user. Links of the program's
// user or root are followed, read from the descriptor of the link itself, so what was checked is
// what is used.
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

// The folder at path, opened as a directory (O_DIRECTORY). Invalid, with *error naming the path,
// when a part is missing, not a folder, or another user's link.
Descriptor openFolder(const QString& path, QString* error);

// Where the file at path is written: its folder, opened as openFolder() does, and its name there.
// A last part that is a link of the program's user or root leads on to the link's target; one of
// another user is refused. False with *error naming the path.
struct Place
{
    Descriptor folder;
    QByteArray name;
};
bool openPlace(const QString& path, Place* place, QString* error);

// Makes the folder at path when it is not there, in its parent opened as openPlace() does (the
// parent must be there). False with *error naming the path.
bool makeFolder(const QString& path, QString* error);

// Makes the folder at path and every folder on the way that is not there, each as makeFolder().
bool makeFolders(const QString& path, QString* error);

// Deletes the files (not the folders) in the folder at path, opened as openFolder() does, each
// deleted relative to it; the folder is made (makeFolders) when it is not there.
bool clearFolder(const QString& path, QString* error);

// The file at path, opened with flags (O_WRONLY | O_CREAT | O_APPEND, say) in its place, the
// last part never followed when it is a link. Invalid with *error naming the path.
Descriptor openFile(const QString& path, int flags, mode_t mode, QString* error);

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
