#include "FuzzSupport.h"

#include "core/Clock.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace Fuzz {

namespace {

constexpr int kFixedYear = 2026;

// Readers that look at the date (a date expression, a record's age) do the same on every run,
// so a run of fixed inputs takes the same paths each time. Every target uses this file, so the
// clock is set before its first input.
const bool g_clockFixed = [] {
    static FixedClock clock(QxDate::fromParts(kFixedYear, 1, 15, 9, 0));
    Clock::setInstance(&clock);
    return true;
}();

} // namespace

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString folder()
{
    // In memory where the system has a folder there: a reader copies an input it could not read
    // whole to Backup/, and on a disk those writes, not the reading, would set the pace.
    static const QString memory = QStringLiteral("/dev/shm");
    static QTemporaryDir dir(QFileInfo(memory).isWritable()
                                 ? memory + QStringLiteral("/quilvex-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/quilvex-fuzz-XXXXXX"));
    static const bool ready = [] {
        ProgramFolder::setPath(dir.path());
        return true;
    }();
    Q_UNUSED(ready);
    return dir.path();
}

QString writeInput(const uint8_t* data, size_t size, const QString& name)
{
    const QString path = folder() + u'/' + name;
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

} // namespace Fuzz
