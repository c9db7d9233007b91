#include "platform/SettingsStore.h"

#include "core/QxError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsStore {

namespace {

const QString kMakerFolder = QStringLiteral("Dornwick Technologies");

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// The key inside the file: "section/key", or the key alone in the general group.
QString settingsKey(const QString& section, const QString& key)
{
    return section.isEmpty() ? key : section + u'/' + key;
}

// The settings file as it was, under a second name (a hard link, which takes no room on the
// disk), until the new file is known to be whole.
class KeptFile
{
public:
    explicit KeptFile(const QString& path) : m_path(path), m_kept(path + QStringLiteral(".kept"))
    {
        QFile::remove(m_kept);
        m_keeping = ::link(QFile::encodeName(m_path).constData(), QFile::encodeName(m_kept).constData()) == 0;
    }
    ~KeptFile()
    {
        if (m_keeping)
            QFile::remove(m_kept);
    }
    // Puts the old file back in place of a short one.
    void restore()
    {
        if (m_keeping)
            m_keeping =
                ::rename(QFile::encodeName(m_kept).constData(), QFile::encodeName(m_path).constData()) != 0;
    }

private:
    QString m_path;
    QString m_kept;
    bool m_keeping = false;
};

// The system's reason why a file cannot be written beside the settings file.
QString whyUnwritable(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QTemporaryFile probe(path + QStringLiteral(".XXXXXX"));
    if (!probe.open() || probe.write(" ", 1) != 1 || !probe.flush())
        return probe.errorString();
    return QStringLiteral("the settings file could not be written");
}

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Sets the mode of the user's own file or folder at the path; a symbolic link is not followed.
void setOwnMode(const QString& path, int openFlags, mode_t mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), openFlags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid())
        ::fchmod(fd, mode);
    ::close(fd);
}

// The settings name programs the user runs: their folder is the user's alone, whatever the
// process umask. Missing folders are made that way; the settings folder is set so when it exists.
void makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        makePrivateFolder(QFileInfo(folder).absolutePath());
        if (::mkdir(path.constData(), kPrivateFolder) != 0 && errno != EEXIST)
            return; // the save says why
        // mkdir honours the umask only to take bits away; chmod makes the mode exact.
    } else if (QFileInfo(folder).fileName() != kMakerFolder) {
        return; // a folder above the settings folder that was there already keeps its mode
    }
    setOwnMode(folder, O_RDONLY | O_DIRECTORY, kPrivateFolder);
}

// Writes the settings out and throws QxError::fileSave when the file could not be written.
// QSettings tells only that it failed; the system's reason comes from trying the same write.
void syncOrThrow(QSettings& settings)
{
    const QString path = settings.fileName();
    makePrivateFolder(QFileInfo(path).absolutePath());
    KeptFile kept(path);
    settings.sync();
    // QSettings makes its file with the umask's mode; inside the private folder nobody else
    // reached it meanwhile.
    setOwnMode(path, O_RDONLY, kPrivateFile);
    if (settings.status() == QSettings::AccessError)
        throw QxError::fileSave(path, whyUnwritable(path));
    // QSettings puts its file in place even when its last write failed (a full disk), and a
    // file that holds a value is never empty: the old file goes back.
    if (QFileInfo(path).size() == 0 && !settings.allKeys().isEmpty()) {
        kept.restore();
        throw QxError::fileSave(path,
                                QStringLiteral("the file was written short (no space left on the device?)"));
    }
}

} // namespace

QString filePath(const QString& application)
{
    return configHome() + u'/' + kMakerFolder + u'/' + application + QStringLiteral(".ini");
}

QString get(const QString& application, const QString& section, const QString& key,
            const QString& defaultValue)
{
    QSettings settings(filePath(application), QSettings::IniFormat);
    const QVariant value = settings.value(settingsKey(section, key));
    return value.isValid() ? value.toString() : defaultValue;
}

void set(const QString& application, const QString& section, const QString& key, const QString& value)
{
    set(application, section, {{key, value}});
}

void set(const QString& application, const QString& section, const QList<std::pair<QString, QString>>& values)
{
    QSettings settings(filePath(application), QSettings::IniFormat);
    bool changed = false;
    for (const auto& [key, value] : values) {
        const QString name = settingsKey(section, key);
        // Only a stored text counts as the same value: a list ("a, b" unquoted) is written anew.
        const QVariant stored = settings.value(name);
        if (stored.typeId() == QMetaType::QString && stored.toString() == value)
            continue;
        settings.setValue(name, value);
        changed = true;
    }
    if (changed)
        syncOrThrow(settings);
}

bool sectionExists(const QString& application, const QString& section)
{
    QSettings settings(filePath(application), QSettings::IniFormat);
    if (section.isEmpty())
        return !settings.childKeys().isEmpty();
    settings.beginGroup(section);
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

} // namespace SettingsStore
