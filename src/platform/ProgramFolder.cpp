/*
 * path() takes the set override first, then QUILVEX_HOME, then the executable's folder, then the
 * current folder. resolve walks a path part by part. It keeps parts that exist and replaces each
 * missing part with an entry of its folder that differs only in letter case. file and locate build
 * on resolve. relativeName strips the program folder back off, and unusableName reports a variable
 * whose bytes do not round-trip.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString g_override;
constexpr auto kHomeVariable = "QUILVEX_HOME";

// The folder the variable names, as the file system spells it; a name that does not come back
// as the same bytes would name another folder.
QString homeFromEnvironment(bool* exact = nullptr)
{
    const QByteArray bytes = qgetenv(kHomeVariable);
    const QString name = QFile::decodeName(bytes);
    if (exact)
        *exact = QFile::encodeName(name) == bytes;
    return name;
}

} // namespace

namespace ProgramFolder {

QString toSlashes(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

QString path()
{
    if (!g_override.isEmpty())
        return g_override;
    const QString env = homeFromEnvironment();
    if (!env.isEmpty())
        return QDir::cleanPath(toSlashes(env));
    // Without an application object the executable's folder is not available, so the current
    // folder is used.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString unusableName()
{
    bool exact = true;
    homeFromEnvironment(&exact);
    if (exact)
        return QString();
    // The bytes that are no character are shown as such, so the folder can be found.
    QString shown;
    for (const char byte : qgetenv(kHomeVariable)) {
        const auto code = static_cast<unsigned char>(byte);
        // ASCII bytes are shown as they are and others in hex: byte 0xE9 is shown as "\xe9".
        shown += code < 0x80 ? QString(QChar(code)) : QStringLiteral("\\x%1").arg(code, 2, 16, QChar(u'0'));
    }
    return QStringLiteral("The program folder %1 (%2) has a name that is not text in this system's character "
                          "set; rename the folder or set %2 to another one.")
        .arg(shown, QLatin1String(kHomeVariable));
}

void setPath(const QString& folder)
{
    g_override = folder.isEmpty() ? QString() : QDir::cleanPath(toSlashes(folder));
}

QString resolve(const QString& given)
{
    QString p = toSlashes(given);
    // An empty path or one that already exists is returned without listing any folder.
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    QStringList parts = p.split(u'/');
    QString current;
    int start = 0;
    // For "/a", split gives "" and "a"; starting at index 1 skips the empty part and keeps the
    // root.
    if (p.startsWith(u'/')) {
        current = QStringLiteral("/");
        start = 1;
    }
    for (int i = start; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString candidate =
            current.isEmpty() ? part : (current.endsWith(u'/') ? current + part : current + u'/' + part);
        // Empty, "." and ".." parts, and parts that exist as spelled, are taken without a listing.
        if (part.isEmpty() || part == u'.' || part == QStringLiteral("..") || QFileInfo::exists(candidate)) {
            current = candidate;
            continue;
        }
        QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
        QString match;
        if (dir.exists()) {
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                // The first entry in listing order that matches without regard to case is taken.
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    break;
                }
            }
        }
        if (match.isEmpty()) {
            // Nothing further can exist: keep the rest as given.
            QStringList rest = parts.mid(i);
            QString tail = rest.join(u'/');
            return current.isEmpty() ? tail
                                     : (current.endsWith(u'/') ? current + tail : current + u'/' + tail);
        }
        current =
            current.isEmpty() ? match : (current.endsWith(u'/') ? current + match : current + u'/' + match);
    }
    return current;
}

QString file(const QString& relativeName)
{
    QString rel = toSlashes(relativeName);
    // Leading slashes are removed so that "\Web\livestat.htm" is taken under the program folder,
    // not from the root.
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    return resolve(path() + u'/' + rel);
}

QString locate(const QString& given)
{
    const QString p = toSlashes(given);
    if (p.isEmpty())
        return p;
    return QDir::isRelativePath(p) ? file(p) : resolve(p);
}

QString relativeName(const QString& path)
{
    const QString p = toSlashes(path);
    // A relative or empty path is returned exactly as given, with its backslashes unchanged.
    if (p.isEmpty() || QDir::isRelativePath(p))
        return path;
    const QString folder = QDir::cleanPath(ProgramFolder::path());
    const QString clean = QDir::cleanPath(p);
    // The program folder's own spelling: a path is under it when its parts match exactly.
    if (clean.size() > folder.size() + 1 && clean.startsWith(folder + u'/'))
        return clean.mid(folder.size() + 1);
    return path;
}

} // namespace ProgramFolder
