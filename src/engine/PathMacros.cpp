#include "engine/PathMacros.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/RunContext.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// Code letter and the date pattern it stands for; an empty pattern marks the collection name.
struct PathCode
{
    QChar letter;
    const char* pattern;
    bool previousMonth = false;
};

const PathCode kCodes[] = {
    {u'a', "MMMM"},         {u'b', "MMM"},    {u'c', ""},     {u'd', "dd-MMM-yyyy"},    {u'e', "dd"},
    {u'f', "ddd"},          {u'h', "HH"},     {u'm', "MM"},   {u'n', "yyyyMMddHHmmss"}, {u'p', "yyyyMM"},
    {u'q', "yyyyMM", true}, {u's', "HHmmss"}, {u't', "HHmm"}, {u'u', "dd_MMM_yyyy"},    {u'y', "yyyyMMdd"},
    {u'z', "yyyy"},
};

QString codeValue(const PathCode& code, const QxDate& now, const QString& collectionName)
{
    if (*code.pattern == '\0')
        return collectionName;
    QxDate when = code.previousMonth ? now.addMonths(-1) : now;
    // Month and day names follow the user's language, as the rest of the desktop does.
    return QLocale().toString(when.toQDateTime(), QString::fromLatin1(code.pattern));
}

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

int nextSeparator(const QString& text, int from)
{
    for (int i = from; i < text.size(); ++i)
        if (isSeparator(text[i]))
            return i;
    return -1;
}

QStringList splitAtSeparators(const QString& text)
{
    QStringList pieces;
    QString piece;
    for (QChar c : text) {
        if (isSeparator(c)) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.append(piece);
    return pieces;
}

} // namespace

namespace PathMacros {

QString expandCodes(const QString& path, const QxDate& now, const QString& collectionName)
{
    if (!path.contains(u'%'))
        return path;
    QString result = path;
    // Lower-case codes first, then upper-case, as the table lists them; text put in by one code
    // is open to the codes after it.
    for (bool upper : {false, true}) {
        for (const PathCode& code : kCodes) {
            QString token = QStringLiteral("%") + (upper ? code.letter.toUpper() : code.letter);
            if (result.contains(token))
                result.replace(token, codeValue(code, now, collectionName));
        }
    }
    return result;
}

QStringList foldersOf(const QString& path)
{
    QString base;
    QStringList components;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // Server and share are never made: the base runs up to the separator after the share.
        int s1 = nextSeparator(path, 2);
        int s2 = s1 < 0 ? -1 : nextSeparator(path, s1 + 1);
        if (s2 < 0)
            return {};
        base = QStringLiteral("//") + path.mid(2, s2 - 2).replace(u'\\', u'/');
        components = splitAtSeparators(path.mid(s2));
    } else {
        components = splitAtSeparators(path);
        base = components.value(0);
    }
    QStringList folders;
    for (int i = 1; i < components.size() - 1; ++i) {
        base += u'/' + components[i];
        folders.append(base);
    }
    return folders;
}

} // namespace PathMacros

namespace basQuilvex7 {

QString ExpandPathMacros(const QString& path)
{
    QString result = PathMacros::expandCodes(path, qxNow(), CollectionName);
    MakeFolderPath(result);
    return result;
}

void MakeFolderPath(const QString& path)
{
    // A path of the program folder is found as every other path of a job is: relative to the
    // program folder, either separator, existing folders in any letter case. The folders made
    // go on from an existing folder's own spelling ("output" lands in "Output").
    const bool network = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    const QString located = network ? path : ProgramFolder::locate(path);
    for (const QString& folder : PathMacros::foldersOf(located)) {
        if (QFileInfo::exists(folder))
            continue;
        // Made in its parent as opened part by part: never through another user's link.
        QString reason;
        if (!SafeOpen::makeFolder(folder, &reason))
            throw QxError(kPathAccessError, QStringLiteral("Path/File access error: ") + reason);
    }
}

} // namespace basQuilvex7
