#pragma once

#include "core/QxDate.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Small stateless helpers every subsystem calls. In every path helper both "/" and "\" separate
// folders, and a "." counts as the start of an extension only after the last separator.
namespace CommonFile {

// The text after the last "." of the file's own name; empty when it has none.
QString GetFileExtension(const QString& fileName);
// The name with its extension replaced, or added when it has none; unchanged for an empty
// extension, empty for an empty name.
QString ChangeFileExtension(const QString& fileName, const QString& newExtension);
// The file's own name before its last "."; empty when the file's name has no ".".
QString GetFileTitle(const QString& fileName);
// The text after the last separator; the whole path when it has none.
QString GetFileName(const QString& path);
// The text before the last separator; the whole path when it has none.
QString GetFolderName(const QString& path);

QString GetComputerNameText();

// Index of the first entry equal to the text; -1 for an empty list; the default when absent.
int16_t FindListItem(const QStringList& items, const QString& text, int16_t defaultIndex);

// A text file ReadTextFile reads (a page or text a mail takes in) larger than this is not read.
inline constexpr qint64 kMaxTextFileBytes = qint64(16) << 20;
// The file's lines joined by CR LF (UTF-8); empty when the name is empty or the file is missing.
// *error (when given) says why a file that is there was not read: it cannot be, or it is larger
// than kMaxTextFileBytes.
QString ReadTextFile(const QString& fileName, QString* error = nullptr);

QString ReplaceIfSet(const QString& text, const QString& searchText, const QString& replacement);
QString StripQuotes(const QString& text);

QString FormatDateText(const QxDate& date);     // 05-Mar-2007
QString FormatDateTimeText(const QxDate& date); // 05-Mar-2007 09:30

// True when the ODBC driver manager lists a data source of exactly this name.
bool OdbcDsnExists(const QString& dataSourceName);

} // namespace CommonFile
