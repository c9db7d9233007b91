/*
 * Mounts a 512 KiB tmpfs over a folder and records success in m_mounted. fill() appends to a
 * filler file until writes fail, unfill() deletes that file, and the destructor detaches the
 * mount. fill() does nothing when the mount failed.
 */
#include "FullDisk.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
constexpr auto kMountOptions = "size=512k,mode=0777";
constexpr auto kFillerName = "/.filler";
constexpr int kChunkBytes = 4096;
} // namespace

FullDisk::FullDisk(const QString& folder) : m_folder(folder), m_filler(folder + QLatin1String(kFillerName))
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, kMountOptions) != 0) {
        ADD_FAILURE() << "cannot mount a small file system on " << path.constData() << ": "
                      << std::strerror(errno) << " (the full-disk cases run as root)";
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void FullDisk::fill()
{
    if (!m_mounted)
        return;
    const int fd = ::open(QFile::encodeName(m_filler).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // Whole blocks first, then single bytes into the last block that had room.
    const QByteArray chunk(kChunkBytes, 'x');
    // Writing 4096 bytes at a time stops at the first failing write; the one-byte loop then takes
    // any room smaller than a chunk.
    while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

void FullDisk::unfill()
{
    QFile::remove(m_filler);
}
