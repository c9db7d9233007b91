#include "platform/SettingsStore.h"

#include <QDir>
#include <QSettings>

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
    QSettings settings(filePath(application), QSettings::IniFormat);
    settings.setValue(settingsKey(section, key), value);
}

void remove(const QString& application, const QString& section, const QString& key)
{
    QSettings settings(filePath(application), QSettings::IniFormat);
    settings.remove(settingsKey(section, key));
}

bool contains(const QString& application, const QString& section, const QString& key)
{
    QSettings settings(filePath(application), QSettings::IniFormat);
    return settings.contains(settingsKey(section, key));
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
