#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString g_override;
}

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
    QString env = qEnvironmentVariable("QUILVEX_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(toSlashes(env));
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setPath(const QString& folder)
{
    g_override = folder.isEmpty() ? QString() : QDir::cleanPath(toSlashes(folder));
}

QString resolve(const QString& given)
{
    QString p = toSlashes(given);
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    QStringList parts = p.split(u'/');
    QString current;
    int start = 0;
    if (p.startsWith(u'/')) {
        current = QStringLiteral("/");
        start = 1;
    }
    for (int i = start; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString candidate =
            current.isEmpty() ? part : (current.endsWith(u'/') ? current + part : current + u'/' + part);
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
