#pragma once

#include <QList>
#include <QString>

#include <utility>

// Per-user settings: text values by application, section and key. Each application has its own
// INI file in "$XDG_CONFIG_HOME/Dornwick Technologies/" (~/.config when the variable is unset);
// sections are INI groups, an empty section the file's general group.
namespace SettingsStore {

// The stored text; the default when the value does not exist.
QString get(const QString& application, const QString& section, const QString& key,
            const QString& defaultValue = QString());
// Both write the INI file at once; a file that cannot be written throws QxError::fileSave naming
// it and the reason (the value is then not stored). A value equal to the stored text is no change
// and leaves the file untouched.
void set(const QString& application, const QString& section, const QString& key, const QString& value);
// The same for several values of one section (key, text), written in one save of the file.
void set(const QString& application, const QString& section,
         const QList<std::pair<QString, QString>>& values);
// True when the section holds at least one value.
bool sectionExists(const QString& application, const QString& section);

// The INI file of an application.
QString filePath(const QString& application);

} // namespace SettingsStore
