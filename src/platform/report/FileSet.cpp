#include "platform/report/FileSet.h"

#include "platform/report/ReportError.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kNameTries = 16;

// A new file beside path, named after it, made for this set alone (never one already there);
// with the old file's permissions when it has one, as a save keeps them.
std::unique_ptr<QFile> makeTemporary(const QString& path)
{
    std::unique_ptr<QFile> file;
    for (int i = 0; i < kNameTries; ++i) {
        const QString name = path + u'.' + QString::number(QRandomGenerator::global()->generate(), 36);
        file = std::make_unique<QFile>(name);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QFileInfo old(path);
            if (old.isFile())
                file->setPermissions(old.permissions());
            return file;
        }
        if (!QFileInfo::exists(name))
            break; // not a name taken: the folder refuses it
    }
    return file;
}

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

} // namespace

FileSet::FileSet() = default;

FileSet::~FileSet()
{
    m_current.reset();
    for (const QString& temporary : std::as_const(m_temporaries))
        if (!temporary.isEmpty())
            QFile::remove(temporary);
}

void FileSet::add(const QString& path)
{
    closeCurrent();
    if (m_folder.isEmpty())
        m_folder = QFileInfo(path).absolutePath();
    m_current = makeTemporary(path);
    if (!m_current->isOpen())
        fail(path, m_current->errorString());
    m_targets.append(path);
    m_temporaries.append(m_current->fileName());
}

void FileSet::write(const char* data, qint64 size)
{
    if (!m_current || m_current->write(data, size) != size)
        fail(m_targets.value(m_targets.size() - 1), m_current ? m_current->errorString() : QString());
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
        fail(m_targets.last(), why);
    m_current.reset();
}

void FileSet::commit(const std::function<QString(int)>& stale)
{
    closeCurrent();
    if (m_targets.isEmpty())
        return;
    const Folder folder(m_folder);
    if (folder.fd() < 0)
        fail(m_folder, qt_error_string(errno));
    // One sync of the file system for every file of the set: each file's bytes are on disk
    // before any of them takes a name of the old set.
    if (::syncfs(folder.fd()) != 0)
        fail(m_targets.first(), qt_error_string(errno));
    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        if (::rename(QFile::encodeName(m_temporaries.at(i)).constData(),
                     QFile::encodeName(m_targets.at(i)).constData()) != 0)
            fail(m_targets.at(i), qt_error_string(errno));
        m_temporaries[i].clear();
    }
    for (int n = 1;; ++n) {
        const QString old = stale(n);
        if (old.isEmpty() || ::unlink(QFile::encodeName(old).constData()) != 0)
            break;
    }
    // The new names and the removals, durable with one sync of the folder.
    if (::fsync(folder.fd()) != 0)
        fail(m_folder, qt_error_string(errno));
}

void FileSet::fail(const QString& file, const QString& why)
{
    throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(file, why));
}
