#include "platform/SaveFile.h"

#include "core/QxError.h"

SaveFile::SaveFile(const QString& path) : m_file(path) {}

SaveFile::~SaveFile()
{
    cancel();
}

bool SaveFile::open()
{
    m_failed = false;
    m_error.clear();
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    m_failed = true;
    m_error = m_file.errorString();
    return false;
}

bool SaveFile::write(const QByteArray& bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool SaveFile::write(const char* data, qint64 size)
{
    if (m_failed)
        return false;
    if (!m_file.isOpen() || m_file.write(data, size) != size) {
        m_failed = true;
        m_error = m_file.errorString();
    }
    return !m_failed;
}

bool SaveFile::commit()
{
    if (!m_file.isOpen()) {
        if (!m_failed) {
            m_failed = true;
            m_error = QStringLiteral("the file was not open");
        }
        return false;
    }
    // The last buffered bytes go out here, where a full disk is still seen; commit() would
    // drop that failure and rename the short file into place.
    if (!m_failed && !m_file.flush()) {
        m_failed = true;
        m_error = m_file.errorString();
    }
    // A writer given device() may have failed without going through write().
    if (!m_failed && m_file.error() != QFileDevice::NoError) {
        m_failed = true;
        m_error = m_file.errorString();
    }
    if (m_failed) {
        m_file.cancelWriting();
        m_file.commit(); // with writing cancelled, this only removes the temporary file
        return false;
    }
    if (!m_file.commit()) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void SaveFile::cancel()
{
    if (!m_file.isOpen())
        return;
    m_file.cancelWriting();
    m_file.commit();
}

QString SaveFile::errorString() const
{
    return m_error.isEmpty() ? m_file.errorString() : m_error;
}

namespace SaveFiles {

QString write(const QString& path, const QByteArray& bytes)
{
    SaveFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return QString();
    return file.errorString();
}

void writeOrThrow(const QString& path, const QByteArray& bytes)
{
    const QString reason = write(path, bytes);
    if (!reason.isEmpty())
        throw QxError::fileSave(path, reason);
}

} // namespace SaveFiles
