/*
 * Maps registry-style key paths onto SettingsStore application and section pairs, and layers the
 * program's settings, numeric settings and shared values on top. Reads pass through RegReadString,
 * which checks the section first and trims; writes store empty text as one blank. Numbers go out
 * as signed text and come back through NumberText, falling back to the default when unreadable or
 * out of range.
 */
#include "store/DTReg.h"

#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/SettingsStore.h"

namespace DTReg {

namespace {

const QString kMakerPrefix = QStringLiteral("Software\\Dornwick Technologies\\");

struct StoreKey
{
    QString application;
    QString section;
};

// "Software\Dornwick Technologies\QuilvexMANAGER\frmMain" -> QuilvexMANAGER / frmMain.
StoreKey storeKey(const QString& keyPath)
{
    // The prefix is dropped in any letter case and the first backslash splits application from
    // section: "A\B\C" gives A and "B\C", and a path with no backslash gives an empty section.
    QString rest = keyPath;
    if (rest.startsWith(kMakerPrefix, Qt::CaseInsensitive))
        rest = rest.mid(kMakerPrefix.size());
    const qsizetype sep = rest.indexOf(u'\\');
    if (sep < 0)
        return {rest, QString()};
    return {rest.left(sep), rest.mid(sep + 1)};
}

QString programKeyPath(const QString& section)
{
    return QString::fromLatin1(kProgramKey) + section;
}

} // namespace

QString RegReadString(const QString& keyPath, const QString& valueName, const QString& defaultValue)
{
    const StoreKey key = storeKey(keyPath);
    // Only the section's existence is checked: a missing value under an existing section comes
    // back as get's empty default, not as defaultValue.
    if (!SettingsStore::sectionExists(key.application, key.section))
        return defaultValue.trimmed();
    return SettingsStore::get(key.application, key.section, valueName, QString()).trimmed();
}

void RegWriteString(const QString& keyPath, const QString& valueName, const QString& text)
{
    const StoreKey key = storeKey(keyPath);
    // An empty write becomes one blank, which every read trims back to empty.
    SettingsStore::set(key.application, key.section, valueName, text.isEmpty() ? QStringLiteral(" ") : text);
}

QString GetAppSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString value = RegReadString(programKeyPath(section), key, QString());
    // Reading with an empty default makes a missing section and a stored blank both arrive empty,
    // so either gives the trimmed default.
    return value.isEmpty() ? defaultValue.trimmed() : value;
}

void SaveAppSetting(const QString& section, const QString& key, const QString& text)
{
    RegWriteString(programKeyPath(section), key, text);
}

void SaveAppSettingNumber(const QString& section, const QString& key, int32_t value)
{
    SaveAppSetting(section, key, NumberText::signedText(value));
}

void SaveAppSettingNumbers(const QString& section, const QList<std::pair<QString, int32_t>>& values)
{
    QList<std::pair<QString, QString>> texts;
    for (const auto& [key, value] : values)
        texts.append({key, NumberText::signedText(value)});
    const StoreKey key = storeKey(programKeyPath(section));
    SettingsStore::set(key.application, key.section, texts);
}

int32_t GetAppSettingNumber(const QString& section, const QString& key, int32_t defaultValue)
{
    const QString text = GetAppSetting(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    try {
        return NumberText::toInt32(NumberText::leadingNumber(text));
    } catch (const QxError&) {
        // A number too large for a setting was not written by this program.
        return defaultValue;
    }
}

int32_t GetAppSettingNumber(const QString& section, const QString& key, int32_t defaultValue, int32_t lowest,
                            int32_t highest)
{
    const int32_t value = GetAppSettingNumber(section, key, defaultValue);
    // Stored 500 with range 0..100 gives defaultValue, which itself is not checked against the
    // range.
    return value < lowest || value > highest ? defaultValue : value;
}

void SaveSharedAppValue(const QString& valueName, const QString& text)
{
    // kSharedKey has no backslash after the prefix, so this is application "Applications" with an
    // empty section.
    RegWriteString(QString::fromLatin1(kSharedKey), valueName, text);
}

QString GetSharedAppValue(const QString& valueName)
{
    return RegReadString(QString::fromLatin1(kSharedKey), valueName, QString());
}

} // namespace DTReg
