#include "platform/report/FileSet.h"

#include "platform/report/ReportError.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int kMarkTries = 16;

// The folder opened for syncing: its file system, and then the names it holds.
class Folder
{
public:
    explicit Folder(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QString newMark()
{
    return u'.' + QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

FileSet::FileSet(std::function<QString(int)> fileName) : m_fileName(std::move(fileName)) {}

FileSet::~FileSet()
{
    m_current.reset();
    for (int n = m_placed + 1; n <= m_count; ++n)
        QFile::remove(temporaryOf(n));
}

QString FileSet::temporaryOf(int number) const
{
    return m_fileName(number) + m_mark;
}

void FileSet::add()
{
    closeCurrent();
    const QString target = m_fileName(m_count + 1);
    // A file made for this set alone, never one already there; the first file picks the
    // set's mark.
    auto file = std::make_unique<QFile>();
    for (int i = 0; i < (m_count == 0 ? kMarkTries : 1); ++i) {
        if (m_count == 0)
            m_mark = newMark();
        file->setFileName(target + m_mark);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly) || !QFileInfo::exists(file->fileName()))
            break;
    }
    if (!file->isOpen())
        fail(target, file->errorString());
    // The old file's permissions, as a save keeps them.
    const QFileInfo old(target);
    if (old.isFile())
        file->setPermissions(old.permissions());
    ++m_count;
    m_current = std::move(file);
}

void FileSet::write(const char* data, qint64 size)
{
    if (!m_current || m_current->write(data, size) != size)
        fail(m_fileName(m_count), m_current ? m_current->errorString() : QString());
}

void FileSet::closeCurrent()
{
    if (!m_current)
        return;
    // The last buffered bytes go out here, where a full disk is still seen.
    const bool flushed = m_current->flush();
    const QString why = m_current->errorString();
    m_current->close();
    if (!flushed || m_current->error() != QFileDevice::NoError)
        fail(m_fileName(m_count), why);
    m_current.reset();
}

void FileSet::commit()
{
    closeCurrent();
    if (m_count == 0)
        return;
    const QString folderPath = QFileInfo(m_fileName(1)).absolutePath();
    const Folder folder(folderPath);
    if (folder.fd() < 0)
        fail(folderPath, qt_error_string(errno));
    // One sync of the file system for every file of the set: each file's bytes are on disk
    // before any of them takes a name of the old set.
    if (::syncfs(folder.fd()) != 0)
        fail(m_fileName(1), qt_error_string(errno));
    // Each file takes its place by trading names with the old file, which then waits under the
    // temporary name: when one cannot take its place, those before it trade back and the old set
    // stays whole. Where the file system cannot trade names, the old file is replaced outright.
    std::vector<Placed> placed;
    placed.reserve(size_t(m_count));
    for (int n = 1; n <= m_count; ++n) {
        const QByteArray from = QFile::encodeName(temporaryOf(n));
        const QByteArray to = QFile::encodeName(m_fileName(n));
        int error = 0;
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            struct stat old;
            if (::lstat(from.constData(), &old) != 0 || !S_ISDIR(old.st_mode)) {
                placed.push_back(Placed::Traded);
                continue;
            }
            // A folder by the file's name is no old file of the set: it keeps its name.
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
            error = EISDIR;
        } else if (const int refused = errno; refused == ENOENT || refused == EINVAL || refused == ENOSYS) {
            // No old file, or no trading on this file system.
            if (::rename(from.constData(), to.constData()) == 0) {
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
    for (int n = 1; n <= m_count; ++n)
        if (placed[size_t(n - 1)] == Placed::Traded)
            ::unlink(QFile::encodeName(temporaryOf(n)).constData());
    // The old set's files past the new set's last, until the first that is not there (or is a
    // folder, no file of a set). One that stays is a failure: it would read as part of the set.
    for (int n = m_count + 1;; ++n) {
        const QString old = m_fileName(n);
        if (::unlink(QFile::encodeName(old).constData()) == 0)
            continue;
        if (errno != ENOENT && errno != EISDIR)
            fail(old, qt_error_string(errno));
        break;
    }
    // The new names and the removals, durable with one sync of the folder.
    if (::fsync(folder.fd()) != 0)
        fail(folderPath, qt_error_string(errno));
}

void FileSet::putBack(const std::vector<Placed>& placed) const
{
    for (int n = int(placed.size()); n >= 1; --n) {
        const QByteArray temporary = QFile::encodeName(temporaryOf(n));
        const QByteArray target = QFile::encodeName(m_fileName(n));
        if (placed[size_t(n - 1)] == Placed::Traded)
            ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
        else if (placed[size_t(n - 1)] == Placed::New)
            ::rename(target.constData(), temporary.constData());
    }
}

void FileSet::fail(const QString& file, const QString& why)
{
    throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(file, why));
}
