/*
 * Builds the texts the connection list shows and the keys that tie its entries back to connection
 * records.
 */
#include "store/ConnectionRecords.h"

#include "store/CommonFile.h"
#include "store/clsConnect.h"

namespace ConnectionRecords {

QString nodeText(const QString& server, const QString& database)
{
    // A server longer than kServerShown keeps its first kServerShown characters plus "...". The
    // database is added in brackets only when it is neither empty nor longer than kDatabaseShown;
    // it stands alone when the server is blank.
    QString text = server.size() <= kServerShown ? server : server.left(kServerShown) + QStringLiteral("...");
    if (!database.isEmpty() && database.size() <= kDatabaseShown)
        text = text.isEmpty() ? database : text + QStringLiteral(" (") + database + u')';
    return text.isEmpty() ? QStringLiteral("(blank)") : text;
}

QString driverText(const QString& driver)
{
    if (driver.isEmpty())
        return QStringLiteral("(no driver)");
    // A driver text without an extension has no file title; it is shown as it is.
    const QString title = CommonFile::GetFileTitle(driver);
    return title.isEmpty() ? driver : title;
}

QString recordKey(int record)
{
    return kRecordKeyPrefix + QString::number(record);
}

int recordOfKey(const QString& key)
{
    if (!key.startsWith(kRecordKeyPrefix))
        return -1;
    bool ok = false;
    // recordKey(7) gives the prefix plus "7", and this turns it back into 7. A non-number or a
    // negative number after the prefix gives -1.
    const int record = key.mid(kRecordKeyPrefix.size()).toInt(&ok);
    return ok && record >= 0 ? record : -1;
}

bool namesOdbcSource(const QString& driver)
{
    return driver.contains(QStringLiteral("odbc"), Qt::CaseSensitive);
}

QString missingSourceWarning(const QString& server)
{
    return QStringLiteral("Warning: The ODBC connection '") + server + QStringLiteral("' ") +
           QStringLiteral("does not exist on the local machine");
}

QString storeFullMessage()
{
    return QStringLiteral("The connections hold the most logons they can (%1): no new connection was "
                          "added.")
        .arg(clsConnect::kMaxRows);
}

} // namespace ConnectionRecords
