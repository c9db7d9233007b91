/*
 * Path helpers, list lookup, text file reading, string tidying, date formatting and an ODBC data
 * source check, each working only from its arguments and the system. The path helpers share
 * lastSeparator and extensionDot, so a dot inside a folder name is never taken for an extension.
 */
#include "store/CommonFile.h"

#include "core/DateText.h"
#include "platform/ProgramFolder.h"
#include "store/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <sql.h>
#include <sqlext.h>

namespace CommonFile {

namespace {

constexpr SQLSMALLINT kOdbcNameBufferSize = 1024;

qsizetype lastSeparator(const QString& path)
{
    // Takes the later of the two separators. A path with neither gives -1, which makes the file
    // name start at 0.
    return qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

// Position of the dot that starts the extension, -1 when the file's own name has none.
qsizetype extensionDot(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // For "a.b/c", the dot at 1 lies before the separator at 3, so there is no extension.
    return dot > lastSeparator(path) ? dot : -1;
}

} // namespace

QString GetFileExtension(const QString& fileName)
{
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString ChangeFileExtension(const QString& fileName, const QString& newExtension)
{
    if (newExtension.isEmpty())
        return fileName;
    if (fileName.isEmpty())
        return QString();
    const qsizetype dot = extensionDot(fileName);
    if (dot < 0)
        return fileName + u'.' + newExtension;
    // Keeps the dot and replaces the rest. "x.txt" with "csv" gives "x.csv", and "x" also gives
    // "x.csv" through the branch above.
    return fileName.left(dot + 1) + newExtension;
}

QString GetFileTitle(const QString& fileName)
{
    const qsizetype dot = extensionDot(fileName);
    if (dot < 0)
        return QString();
    const qsizetype start = lastSeparator(fileName) + 1;
    // "d/report.tab.xls" gives "report.tab", the text from after the separator up to the last dot.
    return fileName.mid(start, dot - start);
}

QString GetFileName(const QString& path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString GetFolderName(const QString& path)
{
    const qsizetype sep = lastSeparator(path);
    // "c:\a\b.txt" gives "c:\a".
    return sep < 0 ? path : path.left(sep);
}

QString GetComputerNameText()
{
    return QSysInfo::machineHostName();
}

int16_t FindListItem(const QStringList& items, const QString& text, int16_t defaultIndex)
{
    if (items.isEmpty())
        return -1;
    const qsizetype index = items.indexOf(text);
    return index < 0 ? defaultIndex : int16_t(index);
}

QString ReadTextFile(const QString& fileName, QString* error)
{
    if (error)
        error->clear();
    const QString path = ProgramFolder::locate(fileName);
    // The name is located first. A missing file gives an empty text with no error set.
    if (fileName.isEmpty() || !QFileInfo::exists(path))
        return QString();
    TextFile::Text text;
    if (!TextFile::read(path, kMaxTextFileBytes, &text, error))
        return QString();
    const QStringList lines = text.lines();
    return lines.join(QStringLiteral("\r\n"));
}

QString ReplaceIfSet(const QString& text, const QString& searchText, const QString& replacement)
{
    if (text.isEmpty())
        return QString();
    if (searchText.isEmpty())
        return text;
    QString result = text;
    result.replace(searchText, replacement);
    return result;
}

QString StripQuotes(const QString& text)
{
    // A lone quote is both the first and the last character, but no pair: it stays.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QString FormatDateText(const QxDate& date)
{
    return DateText::format(date);
}

QString FormatDateTimeText(const QxDate& date)
{
    return DateText::formatDateTime(date);
}

bool OdbcDsnExists(const QString& dataSourceName)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLCHAR name[kOdbcNameBufferSize];
    SQLCHAR description[kOdbcNameBufferSize];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // Only SQL_SUCCESS continues the scan. SQL_NO_DATA at the end, an error, or
    // SQL_SUCCESS_WITH_INFO (such as a truncated name) stops it.
    while (SQLDataSources(env, direction, name, kOdbcNameBufferSize, &nameLength, description,
                          kOdbcNameBufferSize, &descriptionLength) == SQL_SUCCESS) {
        direction = SQL_FETCH_NEXT;
        // The reported length is clamped to the buffer, because it can exceed what was stored when
        // a name was cut short.
        const int length = qBound(0, int(nameLength), kOdbcNameBufferSize - 1);
        if (QString::fromUtf8(reinterpret_cast<const char*>(name), length) == dataSourceName) {
            found = true;
            break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

} // namespace CommonFile
