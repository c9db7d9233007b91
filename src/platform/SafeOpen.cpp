#include "platform/SafeOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <deque>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeOpen {

namespace {

// As the system's own limit on links met in one lookup.
constexpr int kMaxLinks = 40;

QString systemError(const QString& path, int error)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

QString joined(const QString& folder, const QByteArray& name)
{
    const QString part = QFile::decodeName(name);
    if (folder.isEmpty())
        return part;
    return folder.endsWith(u'/') ? folder + part : folder + u'/' + part;
}

void pushParts(std::deque<QByteArray>& parts, const QByteArray& path)
{
    const QList<QByteArray> split = path.split('/');
    for (auto it = split.crbegin(); it != split.crend(); ++it) {
        if (!it->isEmpty() && *it != ".")
            parts.push_front(*it);
    }
}

Descriptor openStart(bool absolute, QString* shown, QString* error)
{
    *shown = absolute ? QStringLiteral("/") : QString();
    const int fd = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        *error = systemError(absolute ? QStringLiteral("/") : QDir::currentPath(), errno);
    return Descriptor(fd);
}

// Walks path part by part: from "/" when it is absolute, else from the folder open as from (the
// current folder when from is -1; fromName names it in messages). With wantPlace, the last part
// is not entered: *place gets its folder and its name (a link there that refusedLink() lets
// through is followed on). Otherwise the whole path must be a folder, left in *place->folder.
// *absent tells that a part on the way is not there.
bool walk(const QString& path, bool wantPlace, Place* place, QString* error, int from = -1,
          const QString& fromName = QString(), bool* absent = nullptr)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty()) {
        *error = QStringLiteral("No file name given");
        return false;
    }
    QString shown;
    Descriptor folder;
    if (from >= 0 && !encoded.startsWith('/')) {
        shown = fromName;
        folder = Descriptor(::openat(from, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid())
            *error = systemError(fromName, errno);
    } else {
        folder = openStart(encoded.startsWith('/'), &shown, error);
    }
    if (!folder.valid())
        return false;
    std::deque<QByteArray> parts;
    pushParts(parts, encoded);
    int links = 0;
    while (!parts.empty()) {
        const QByteArray name = parts.front();
        parts.pop_front();
        const QString here = joined(shown, name);
        const bool last = parts.empty();
        Descriptor part(::openat(folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!part.valid()) {
            if (errno == ENOENT && last && wantPlace && name != "..") {
                place->folder = std::move(folder);
                place->name = name;
                return true;
            }
            if (absent)
                *absent = errno == ENOENT;
            *error = systemError(here, errno);
            return false;
        }
        struct stat info = {};
        if (::fstat(part.get(), &info) != 0) {
            *error = systemError(here, errno);
            return false;
        }
        if (S_ISLNK(info.st_mode)) {
            if (const QString refused = refusedLink(folder.get(), info.st_uid, here); !refused.isEmpty()) {
                *error = refused;
                return false;
            }
            if (++links > kMaxLinks) {
                *error = systemError(path, ELOOP);
                return false;
            }
            // Read from the link that was checked, not from its name again.
            QByteArray target(PATH_MAX, '\0');
            const ssize_t size = ::readlinkat(part.get(), "", target.data(), size_t(target.size()));
            if (size <= 0 || size >= target.size()) {
                *error = systemError(here, size < 0 ? errno : ENAMETOOLONG);
                return false;
            }
            target.truncate(size);
            if (target.startsWith('/')) {
                folder = openStart(true, &shown, error);
                if (!folder.valid())
                    return false;
            }
            pushParts(parts, target);
            if (parts.empty() && wantPlace) {
                *error = systemError(here, EISDIR);
                return false;
            }
            continue;
        }
        if (last && wantPlace) {
            if (S_ISDIR(info.st_mode)) {
                *error = systemError(here, EISDIR);
                return false;
            }
            place->folder = std::move(folder);
            place->name = name;
            return true;
        }
        if (!S_ISDIR(info.st_mode)) {
            *error = systemError(here, ENOTDIR);
            return false;
        }
        folder = std::move(part);
        shown = here;
    }
    if (wantPlace) {
        *error = systemError(path, EISDIR);
        return false;
    }
    place->folder = std::move(folder);
    return true;
}

QString userName(uid_t uid)
{
    // getpwuid's answer lasts until its next call.
    const passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QChar(u'0'));
}

// The name the folder open as fd has now, for a message; fallback when the system cannot tell.
QString currentName(int fd, const QString& fallback)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray target(PATH_MAX, '\0');
    const ssize_t size = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (size <= 0 || size >= target.size())
        return fallback;
    target.truncate(size);
    return QFile::decodeName(target);
}

// Why another user could put something of their own in place of what is in this folder (what
// fstat gave on it): it is another user's, or group or others may write there while it is not
// sticky (a sticky folder, as /tmp, lets no one rename or delete what is not theirs).
QString openFolderReason(const QString& path, const struct stat& info)
{
    if (!trustedOwner(info.st_uid))
        return QStringLiteral("%1 belongs to another user (%2), not to the program's user (%3) or root: the "
                              "program uses nothing in it or below it. Mend it with: chown %3 %1")
            .arg(path, userName(info.st_uid), userName(::geteuid()));
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return QStringLiteral("%1 is writable by group or others and not sticky (mode %2): the program uses "
                              "nothing in it or below it. Mend it with: chmod go-w %1")
            .arg(path, modeText(info.st_mode));
    return QString();
}

// Why the folder open as folder (with itself) or one above it, up to "/", is not one only the
// program's user and root can change (openFolderReason), as sshd's strict modes check the folders
// above its files; empty when none is. Each folder is reached from the one below it by "..", so
// what is checked is the folder the descriptor is, whatever path led there.
QString foldersProblem(int folder, const QString& name, bool withItself)
{
    QString shown = name;
    Descriptor current(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid())
        return systemError(shown, errno);
    struct stat info = {};
    if (::fstat(current.get(), &info) != 0)
        return systemError(shown, errno);
    for (bool itself = true;; itself = false) {
        if (!itself || withItself) {
            // Named only when refused: the name is for the message.
            if (!openFolderReason(shown, info).isEmpty())
                return openFolderReason(currentName(current.get(), shown), info);
        }
        Descriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above = {};
        if (!parent.valid() || ::fstat(parent.get(), &above) != 0)
            return systemError(shown + QStringLiteral("/.."), errno);
        if (above.st_dev == info.st_dev && above.st_ino == info.st_ino)
            return QString(); // "/": its own parent
        current = std::move(parent);
        info = above;
        shown = QDir::cleanPath(shown + QStringLiteral("/.."));
    }
}

} // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Descriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool trustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

QString refusedLink(int folder, uid_t linkOwner, const QString& path)
{
    if (!trustedOwner(linkOwner))
        return QStringLiteral("%1 is a symbolic link of another user").arg(path);
    struct stat holder = {};
    if (::fstat(folder, &holder) != 0)
        return systemError(path, errno);
    const bool shared = !trustedOwner(holder.st_uid) || (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!shared || ((holder.st_mode & S_ISVTX) != 0 && holder.st_uid == linkOwner))
        return QString();
    return QStringLiteral("%1 is a symbolic link in a folder other users can write").arg(path);
}

Descriptor openFolder(const QString& path, QString* error)
{
    Place place;
    if (!walk(path, false, &place, error))
        return Descriptor();
    // The walk holds a path descriptor; a folder to list needs one opened for reading.
    Descriptor folder(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        *error = systemError(path, errno);
    return folder;
}

bool openPlace(const QString& path, Place* place, QString* error)
{
    return walk(path, true, place, error);
}

bool makeFolder(const QString& path, QString* error)
{
    QString notThere;
    if (openFolder(path, &notThere).valid())
        return true;
    Place place;
    if (!openPlace(path, &place, error))
        return false;
    if (::mkdirat(place.folder.get(), place.name.constData(), S_IRWXU | S_IRWXG | S_IRWXO) == 0)
        return true;
    if (errno != EEXIST) {
        *error = systemError(path, errno);
        return false;
    }
    // Made meanwhile, or something else stands there: only a folder will do.
    return openFolder(path, error).valid();
}

bool makeFolders(const QString& path, QString* error)
{
    const QString clean = QDir::cleanPath(path);
    qsizetype at = clean.startsWith(u'/') ? 1 : 0;
    while (at >= 0) {
        const qsizetype next = clean.indexOf(u'/', at);
        const QString folder = next < 0 ? clean : clean.left(next);
        if (!folder.isEmpty() && folder != QStringLiteral("..") && !folder.endsWith(QStringLiteral("/..")) &&
            !makeFolder(folder, error))
            return false;
        at = next < 0 ? -1 : next + 1;
    }
    return true;
}

bool clearFolder(const QString& path, QString* error)
{
    Descriptor folder = openFolder(path, error);
    if (!folder.valid()) {
        if (!makeFolders(path, error))
            return false;
        folder = openFolder(path, error);
        return folder.valid();
    }
    // The listing closes a descriptor of its own when it ends; until it has taken it, it is ours.
    Descriptor listed(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    DIR* dir = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (!dir) {
        *error = systemError(path, errno);
        return false;
    }
    listed.release();
    bool cleared = true;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info = {};
        if (::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
            continue;
        if (::unlinkat(folder.get(), entry->d_name, 0) != 0 && errno != ENOENT) {
            *error = systemError(joined(path, entry->d_name), errno);
            cleared = false;
        }
    }
    ::closedir(dir);
    return cleared;
}

QString notOwnReason(const QString& path, const struct stat& info)
{
    if (!trustedOwner(info.st_uid)) {
        const QString self = userName(::geteuid());
        return QStringLiteral("%1 belongs to another user (%2), not to the program's user (%3) or root: the "
                              "program does not use it. Put the program's own in its place (owned by %3, "
                              "chmod go-w).")
            .arg(path, userName(info.st_uid), self);
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 is writable by group or others (mode %2): the program does not use it. "
                              "Mend it with: chmod go-w %1")
            .arg(path, modeText(info.st_mode));
    return QString();
}

Descriptor openOwnFolder(const QString& path, QString* error)
{
    Place place;
    if (!walk(path, false, &place, error))
        return Descriptor();
    struct stat info = {};
    if (::fstat(place.folder.get(), &info) != 0) {
        *error = systemError(path, errno);
        return Descriptor();
    }
    *error = notOwnReason(path, info);
    if (error->isEmpty())
        *error = foldersProblem(place.folder.get(), path, false);
    if (!error->isEmpty())
        return Descriptor();
    return std::move(place.folder);
}

QString ownFolderProblem(const QString& path)
{
    QString error;
    openOwnFolder(path, &error);
    return error;
}

Descriptor openOwnFile(const Descriptor& from, const QString& fromName, const QString& path, QString* error,
                       bool* missing)
{
    if (missing)
        *missing = false;
    const QString shown =
        QDir::isRelativePath(path) && from.valid() ? joined(fromName, QFile::encodeName(path)) : path;
    Place place;
    if (!walk(path, true, &place, error, from.get(), fromName, missing))
        return Descriptor();
    // Nothing is opened in a folder another user could have put there or fill.
    *error = foldersProblem(place.folder.get(), QFileInfo(shown).path(), true);
    if (!error->isEmpty())
        return Descriptor();
    // Non-blocking, so a FIFO planted at the name cannot hold the program at its open.
    Descriptor file(::openat(place.folder.get(), place.name.constData(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        const int failure = errno;
        if (missing)
            *missing = failure == ENOENT;
        *error = systemError(shown, failure);
        return Descriptor();
    }
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0) {
        *error = systemError(shown, errno);
        return Descriptor();
    }
    if (!S_ISREG(info.st_mode)) {
        *error = QStringLiteral("%1 is not a plain file").arg(shown);
        return Descriptor();
    }
    *error = notOwnReason(shown, info);
    if (!error->isEmpty())
        return Descriptor();
    // Reads of a plain file wait as usual.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

Descriptor openOwnFile(const QString& path, QString* error, bool* missing)
{
    return openOwnFile(Descriptor(), QString(), path, error, missing);
}

bool ScratchFile::create()
{
    QString error;
    const QString tempFolder = QDir::tempPath();
    const Descriptor folder = openFolder(tempFolder, &error);
    if (!folder.valid()) {
        setErrorString(error);
        return false;
    }
    int fd = ::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // A file system without unnamed files: a fresh name, taken away at once.
        const QByteArray name =
            ".quilvex-scratch-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd = ::openat(folder.get(), name.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
        if (fd >= 0)
            ::unlinkat(folder.get(), name.constData(), 0);
    }
    if (fd < 0) {
        setErrorString(systemError(tempFolder, errno));
        return false;
    }
    if (!QFile::open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace SafeOpen
