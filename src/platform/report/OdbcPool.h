#pragma once

#include <QString>

class OdbcConnection;

// The process-wide pool of database connections, keyed by connection string and remembered by
// driver (DLL) name, server and database so that a log-off closes the right ones.
namespace OdbcPool {

// The open connection for this connection string, connecting first when needed. Throws
// ReportError (LogonFailed) when the connection is refused; its text names the target ("database
// /data/sales.db") when one is given.
OdbcConnection& connection(const QString& connectionString, const QString& target, const QString& dllName,
                           const QString& server, const QString& database);
// Closes every pooled connection of that driver name, server and database.
void logOff(const QString& dllName, const QString& server, const QString& database);
// Test hook: closes every pooled connection, so each test starts with none open.
void closeAll();
// Test hook: how many connections the pool holds open, for tests that check a log-off closes them.
int openCount();

} // namespace OdbcPool
