#include "platform/report/FileSet.h"

#include "platform/report/ReportError.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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
    for (int n = 1; n <= m_count; ++n) {
        if (::rename(QFile::encodeName(temporaryOf(n)).constData(),
                     QFile::encodeName(m_fileName(n)).constData()) != 0)
            fail(m_fileName(n), qt_error_string(errno));
        m_placed = n;
    }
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

void FileSet::fail(const QString& file, const QString& why)
{
    throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(file, why));
}
