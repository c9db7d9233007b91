#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

// The program's per-user settings (application "QuilvexMANAGER", one section per window or
// dialog) and the values shared with the maker's other programs (application "Applications").
// Empty text is stored as one blank and every read trims blanks. Every write that cannot reach
// the settings file throws QxError::fileSave (SettingsStore).
namespace DTReg {

inline constexpr const char* kProgramKey = "Software\\Dornwick Technologies\\QuilvexMANAGER\\";
inline constexpr const char* kSharedKey = "Software\\Dornwick Technologies\\Applications";

// The general pair, on a key path below "Software\Dornwick Technologies\" (first part the
// application, the rest the section). A missing key gives the trimmed default; a missing value
// under an existing key gives empty text.
QString RegReadString(const QString& keyPath, const QString& valueName, const QString& defaultValue);
void RegWriteString(const QString& keyPath, const QString& valueName, const QString& text);

// Under the program's key: the trimmed stored text, the trimmed default when missing or blank.
QString GetAppSetting(const QString& section, const QString& key, const QString& defaultValue);
void SaveAppSetting(const QString& section, const QString& key, const QString& text);
// Numbers are stored as " 120" / "-5"; read leniently and rounded halves to even.
void SaveAppSettingNumber(const QString& section, const QString& key, int32_t value);
// Several numbers of one section (key, value) in one save of the settings file.
void SaveAppSettingNumbers(const QString& section, const QList<std::pair<QString, int32_t>>& values);
int32_t GetAppSettingNumber(const QString& section, const QString& key, int32_t defaultValue);
// The same, where only lowest to highest is a value the reader can use: anything else gives the
// default.
int32_t GetAppSettingNumber(const QString& section, const QString& key, int32_t defaultValue, int32_t lowest,
                            int32_t highest);

// Under the shared applications key.
void SaveSharedAppValue(const QString& valueName, const QString& text);
QString GetSharedAppValue(const QString& valueName);

} // namespace DTReg
