#include "platform/report/FileSet.h"

#include "platform/SaveFile.h"
#include "platform/report/ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include <vector>

namespace {

constexpr int kMarkTries = 16;
// A mark is a number of 64 bits in base 36, written with all its 13 digits; marks of 11 and 12
// digits are those of earlier versions, which wrote no leading zeros (shorter ones are too rare to
// be worth taking a file of the user's for one).
constexpr qsizetype kMarkDigits = 13;
constexpr size_t kShortestMark = 11;

QByteArray newMark()
{
    return '.' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36).rightJustified(kMarkDigits, '0');
}

bool isMark(std::string_view text)
{
    if (text.size() < kShortestMark || text.size() > size_t(kMarkDigits))
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

} // namespace

FileSet::FileSet(std::function<QString(int)> fileName) : m_fileName(std::move(fileName)) {}

FileSet::~FileSet()
{
    m_current = SafeOpen::Descriptor();
    if (!m_folder.valid())
        return;
    for (int n = m_placed + 1; n <= m_count; ++n) {
        const Spot temporary = temporaryOf(n);
        ::unlinkat(temporary.folder, temporary.name.constData(), 0);
    }
}

QByteArray FileSet::nameOf(int number) const
{
    return QFile::encodeName(QFileInfo(m_fileName(number)).fileName());
}

FileSet::Spot FileSet::spotOf(int number) const
{
    const auto linked = m_linked.find(number);
    if (linked != m_linked.end())
        return {linked->second.folder.get(), linked->second.name};
    return {m_folder.get(), nameOf(number)};
}

FileSet::Spot FileSet::temporaryOf(int number) const
{
    Spot spot = spotOf(number);
    spot.name += m_mark;
    return spot;
}

void FileSet::removeLeftovers()
{
    const int folder = m_folder.get();
    SafeOpen::Descriptor listed(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    DIR* dir = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (!dir)
        fail(m_folderPath, qt_error_string(errno));
    listed.release();
    // The names that end as a temporary file's, by the name before the mark.
    std::unordered_map<std::string, std::vector<std::string>> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        const size_t dot = name.rfind('.');
        if (dot != std::string_view::npos && dot > 0 && isMark(name.substr(dot + 1)))
            leftovers[std::string(name.substr(0, dot))].emplace_back(name);
    }
    ::closedir(dir);
    // The set's files by number, while a file or a leftover of the number is there: a run ends
    // its files in turn, so an unended one left them under numbers from the first on. Only the
    // program user's own plain files go, each removed by its name in the set's folder.
    for (int n = 1; !leftovers.empty(); ++n) {
        const QByteArray name = nameOf(n);
        const auto found = leftovers.find(name.toStdString());
        struct stat info = {};
        if (found == leftovers.end()) {
            if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                break;
            continue;
        }
        for (const std::string& temporary : found->second) {
            if (::fstatat(folder, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
                ::unlinkat(folder, temporary.c_str(), 0);
        }
        leftovers.erase(found);
    }
}

void FileSet::add()
{
    closeCurrent();
    const int number = m_count + 1;
    const QString target = m_fileName(number);
    if (!m_folder.valid()) {
        // Every file of the set lives in this one folder, opened once and never through another
        // user's link; each file is then made, traded and removed by its name in it.
        QString error;
        m_folderPath = QFileInfo(target).absolutePath();
        m_folder = SafeOpen::openFolder(m_folderPath, &error);
        if (!m_folder.valid())
            throw ReportError(ReportError::ExportFailed,
                              QStringLiteral("Cannot write %1: %2").arg(target, error));
        m_newMode = SaveFiles::newFileMode();
        removeLeftovers();
    }
    int folder = m_folder.get();
    QByteArray name = QFile::encodeName(QFileInfo(target).fileName());
    struct stat old = {};
    bool found = ::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    int missing = found ? 0 : errno;
    if (found && S_ISLNK(old.st_mode)) {
        // A link by the file's name is followed where a save would follow it, and the file then
        // written beside the link's target; anywhere else it is refused, as every writer refuses it.
        SafeOpen::Place place;
        QString error;
        if (!SafeOpen::openPlace(m_folderPath + u'/' + QFile::decodeName(name), &place, &error))
            fail(target, error);
        folder = place.folder.get();
        name = place.name;
        m_linked.emplace(number, std::move(place));
        found = ::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        missing = found ? 0 : errno;
    }
    // A file made for this set alone, never one already there, and the program user's alone
    // until it is placed; the first file picks the set's mark.
    int fd = -1;
    for (int i = 0; i < (m_count == 0 ? kMarkTries : 1) && fd < 0; ++i) {
        if (m_count == 0)
            m_mark = newMark();
        fd = ::openat(folder, (name + m_mark).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        m_linked.erase(number);
        fail(target, qt_error_string(error));
    }
    ++m_count;
    m_current = SafeOpen::Descriptor(fd);
    m_buffer.clear();
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        fail(target, qt_error_string(errno));
    m_inodes.push_back(made.st_ino);
    m_wasNew.push_back(!found && missing == ENOENT);
    // The old file's permissions, as a save keeps them.
    m_modes.push_back(SaveFiles::keptMode(found ? &old : nullptr, m_newMode));
}

void FileSet::write(const char* data, qint64 size)
{
    if (!m_current.valid())
        fail(m_fileName(m_count), QStringLiteral("no file is open"));
    m_buffer.append(data, size_t(size));
    flushIfFull();
}

void FileSet::flush()
{
    const char* at = m_buffer.data();
    size_t left = m_buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(m_current.get(), at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(m_fileName(m_count), qt_error_string(written < 0 ? errno : ENOSPC));
        at += written;
        left -= size_t(written);
    }
    m_buffer.clear();
}

void FileSet::closeCurrent()
{
    if (!m_current.valid())
        return;
    // The last buffered bytes go out here, where a full disk is still seen.
    flush();
    if (::close(m_current.release()) != 0 && errno != EINTR)
        fail(m_fileName(m_count), qt_error_string(errno));
}

void FileSet::commit()
{
    closeCurrent();
    if (m_count == 0)
        return;
    const int folder = m_folder.get();
    givePermissions();
    // One sync of the file system for every file of the set: each file's bytes are on disk
    // before any of them takes a name of the old set.
    if (::syncfs(folder) != 0)
        fail(m_fileName(1), qt_error_string(errno));
    // Each file takes its place by trading names with the old file, which then waits under the
    // temporary name: when one cannot take its place, those before it trade back and the old set
    // stays whole. Where the file system cannot trade names, the old file is replaced outright.
    // A name is traded, never followed: a link that came there since the file was made is
    // replaced like a file.
    std::vector<Placed> placed;
    placed.reserve(size_t(m_count));
    for (int n = 1; n <= m_count; ++n) {
        const Spot spot = spotOf(n);
        const int at = spot.folder;
        const QByteArray& to = spot.name;
        const QByteArray from = to + m_mark;
        int error = 0;
        // A name no file had when the file was made: taken in one step unless one came since.
        if (m_wasNew[size_t(n - 1)] &&
            ::renameat2(at, from.constData(), at, to.constData(), RENAME_NOREPLACE) == 0) {
            placed.push_back(Placed::New);
            continue;
        }
        if (::renameat2(at, from.constData(), at, to.constData(), RENAME_EXCHANGE) == 0) {
            struct stat old;
            if (::fstatat(at, from.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(old.st_mode)) {
                placed.push_back(Placed::Traded);
                continue;
            }
            // A folder by the file's name is no old file of the set: it keeps its name.
            ::renameat2(at, from.constData(), at, to.constData(), RENAME_EXCHANGE);
            error = EISDIR;
        } else if (const int refused = errno; refused == ENOENT || refused == EINVAL || refused == ENOSYS) {
            // No old file, or no trading on this file system.
            if (::renameat(at, from.constData(), at, to.constData()) == 0) {
                placed.push_back(refused == ENOENT ? Placed::New : Placed::Replaced);
                continue;
            }
            error = errno;
        } else {
            error = refused;
        }
        putBack(placed);
        fail(m_fileName(n), qt_error_string(error));
    }
    m_placed = m_count;
    // The old files, under the temporary names now.
    for (int n = 1; n <= m_count; ++n) {
        if (placed[size_t(n - 1)] == Placed::Traded) {
            const Spot temporary = temporaryOf(n);
            ::unlinkat(temporary.folder, temporary.name.constData(), 0);
        }
    }
    // The old set's files past the new set's last, until the first that is not there (or is a
    // folder, no file of a set). One that stays is a failure: it would read as part of the set.
    for (int n = m_count + 1;; ++n) {
        if (::unlinkat(folder, nameOf(n).constData(), 0) == 0)
            continue;
        if (errno != ENOENT && errno != EISDIR)
            fail(m_fileName(n), qt_error_string(errno));
        break;
    }
    // The new names and the removals, durable with one sync of the folder (and one of each
    // folder a followed link led to).
    if (::fsync(folder) != 0)
        fail(m_folderPath, qt_error_string(errno));
    for (const auto& [number, place] : m_linked) {
        const SafeOpen::Descriptor there(
            ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!there.valid() || ::fsync(there.get()) != 0)
            fail(m_fileName(number), qt_error_string(errno));
    }
}

void FileSet::givePermissions()
{
    // Each file opened again by its temporary name; another file put there meanwhile (by a user
    // who may change the set's folder) is neither opened up nor placed.
    for (int n = 1; n <= m_count; ++n) {
        const Spot temporary = temporaryOf(n);
        const SafeOpen::Descriptor file(::openat(temporary.folder, temporary.name.constData(),
                                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info = {};
        if (!file.valid() || ::fstat(file.get(), &info) != 0)
            fail(m_fileName(n), qt_error_string(errno));
        if (!S_ISREG(info.st_mode) || info.st_ino != m_inodes[size_t(n - 1)])
            fail(m_fileName(n), QStringLiteral("its temporary file was replaced by another"));
        if (::fchmod(file.get(), m_modes[size_t(n - 1)]) != 0)
            fail(m_fileName(n), qt_error_string(errno));
        // The set's one sync reaches only its own folder's file system.
        if (m_linked.count(n) != 0 && ::fsync(file.get()) != 0)
            fail(m_fileName(n), qt_error_string(errno));
    }
}

void FileSet::putBack(const std::vector<Placed>& placed) const
{
    for (int n = int(placed.size()); n >= 1; --n) {
        const Spot target = spotOf(n);
        const int at = target.folder;
        const QByteArray temporary = target.name + m_mark;
        if (placed[size_t(n - 1)] == Placed::Traded)
            ::renameat2(at, temporary.constData(), at, target.name.constData(), RENAME_EXCHANGE);
        else if (placed[size_t(n - 1)] == Placed::New)
            ::renameat(at, target.name.constData(), at, temporary.constData());
    }
}

void FileSet::fail(const QString& file, const QString& why)
{
    throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(file, why));
}
