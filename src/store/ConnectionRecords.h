#pragma once

#include <QString>

// How the connection editor shows and checks a stored logon.
namespace ConnectionRecords {

inline const QString kRecordKeyPrefix = QStringLiteral("xmlConnect");
constexpr int kServerShown = 20;   // longer servers are cut to this and "..."
constexpr int kDatabaseShown = 10; // longer databases are left out of a node's text

// A record's node in the tree: "server (database)", "server", "database" or "(blank)".
QString nodeText(const QString& server, const QString& database);
// A driver's node: the driver text's file title ("pgodbc" for "/usr/lib/pgodbc.so"), the text
// itself when it has no extension, "(no driver)" for an empty one.
QString driverText(const QString& driver);
// "xmlConnect3" for record 3; recordOfKey gives -1 for any other key.
QString recordKey(int record);
int recordOfKey(const QString& key);

// A driver text holding "odbc" (lower case) names an ODBC data source in its server field.
bool namesOdbcSource(const QString& driver);
// The warning when that data source is not configured on this machine.
QString missingSourceWarning(const QString& server);
// The message when the store holds the most logons it can and a new one was asked for.
QString storeFullMessage();

} // namespace ConnectionRecords
