#include "engine/SupportFiles.h"

#include "engine/SupportRedaction.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace SupportFiles {

QStringList xmlFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Unsorted);
}

Copies writeRedactedCopies(const QString& folder, const QStringList& names, const QString& into)
{
    Copies copies;
    for (const QString& name : names) {
        copies.name = name;
        QFile source(folder + u'/' + name);
        if (!source.open(QIODevice::ReadOnly)) {
            copies.failure = Copies::Failure::Unreadable;
            copies.reason = source.errorString();
            return copies;
        }
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError) {
            copies.failure = Copies::Failure::Unreadable;
            copies.reason = source.errorString();
            return copies;
        }
        const std::optional<QByteArray> redacted = SupportRedaction::redactFile(bytes);
        if (!redacted) {
            copies.failure = Copies::Failure::Refused;
            return copies;
        }
        const QString path = into + u'/' + name;
        const QString why = SaveFiles::write(path, *redacted);
        if (!why.isEmpty()) {
            copies.failure = Copies::Failure::Unwritable;
            copies.reason = why;
            return copies;
        }
        copies.paths.append(path);
    }
    copies.name.clear();
    return copies;
}

} // namespace SupportFiles
