#include "store/ListFile.h"

#include "platform/ProgramFolder.h"

#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>

namespace ListFile {

namespace {
constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';
constexpr QChar kByteOrderMark = QChar(0xFEFF);

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
} // namespace

bool isRelativeName(const QString& name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    const QString path = ProgramFolder::toSlashes(name);
    return !path.isEmpty() && !path.startsWith(u'/') && !drive.match(path).hasMatch();
}

QString completeName(const QString& name)
{
    if (isRelativeName(name))
        return ProgramFolder::file(name);
    return name.isEmpty() ? name : ProgramFolder::resolve(ProgramFolder::toSlashes(name));
}

bool readLines(const QString& path, QStringList* lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(kByteOrderMark))
        text.remove(0, 1);
    lines->clear();
    if (text.isEmpty())
        return true;
    QStringList parts = text.split(u'\n');
    if (parts.last().isEmpty())
        parts.removeLast(); // the line end of the last entry
    for (QString& part : parts) {
        if (part.endsWith(u'\r'))
            part.chop(1);
    }
    *lines = parts;
    return true;
}

QString unquoted(const QString& line)
{
    if (line.size() >= 2 && line.startsWith(kQuote) && line.endsWith(kQuote))
        return line.mid(1, line.size() - 2);
    return line;
}

bool readEntries(const QString& path, QStringList* entries, bool skipBlank)
{
    QStringList lines;
    if (!readLines(path, &lines))
        return false;
    entries->clear();
    for (const QString& line : lines) {
        if (skipBlank && line.trimmed().isEmpty())
            continue;
        entries->append(unquoted(line));
    }
    return true;
}

QStringList splitItems(const QString& line)
{
    QStringList items;
    const int size = line.size();
    int pos = 0;
    while (pos < size) {
        while (pos < size && isBlank(line[pos]))
            ++pos;
        QString item;
        if (pos < size && line[pos] == kQuote) {
            int close = line.indexOf(kQuote, pos + 1);
            if (close < 0)
                close = size; // an unclosed quote runs to the line end
            item = line.mid(pos + 1, close - pos - 1);
            // Anything between the closing quote and the next comma is not part of the item.
            int comma = line.indexOf(kComma, close);
            pos = comma < 0 ? size : comma + 1;
        } else {
            int comma = line.indexOf(kComma, pos);
            int end = comma < 0 ? size : comma;
            item = line.mid(pos, end - pos);
            while (!item.isEmpty() && isBlank(item.back()))
                item.chop(1);
            pos = comma < 0 ? size : comma + 1;
        }
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

QStringList readItems(const QString& path)
{
    QStringList lines;
    QStringList items;
    if (!readLines(path, &lines))
        return items;
    for (const QString& line : lines) {
        items += splitItems(line);
    }
    return items;
}

bool writeEntries(const QString& path, const QStringList& entries, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray text;
    for (const QString& entry : entries) {
        text += entry.toUtf8();
        text += "\r\n";
    }
    if (file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace ListFile
