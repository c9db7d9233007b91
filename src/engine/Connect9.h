#pragma once

#include "engine/LogonList.h"

#include <QString>

#include <functional>

class DatabaseTable;
class Report;
class clsConnect;

// Database logon of a report's tables and subreports from the stored connections.
namespace Connect9 {

// The failure text of the last logon: empty when every table connected, else
// "Cannot connect to " and the table's name.
extern QString LogonError;

// The logon list of the run in progress; outside every run, the list that windows share.
LogonList& CurrentLogonList();

// Visits every table of the report and of its subreports (subreports within subreports too), in
// the engine's order: the report's own tables, then each subreport's in section and object order.
// `inSubreport` says whether the table belongs to a subreport. Stops at the first table `visit`
// gives false for, and returns false then.
bool ForEachTable(Report& report, const std::function<bool(DatabaseTable& table, bool inSubreport)>& visit);

// What Test Connection found in a report.
enum class NewConnections { None, Added, StoreFull };
// Adds to the store every connection a table of the report or of its subreports names that it
// lacks: driver, server, database and user, without a password; the store is not saved. When the
// store fills up (StoreFull), or reading a subreport throws (the exception passes on), the rows
// added go again, so the store is as it was.
NewConnections AddMissingConnections(Report& report, clsConnect& store);

// Logs on every table of the report and of its subreports, in the engine's order: gathers each
// table's server, database and user from its connection properties, applies the table map of
// the report id, looks the connection up in the stored logons, writes the result back and tests
// the connection. A connection the store lacks is added to it with an empty password. Stops at
// the first table that cannot connect; a subreport's failure is also shown in a "DB Connection"
// message box. Every logon goes into the given list. Returns LogonError.
QString LogonReport(Report& report, const QString& reportId, LogonList& logons);
QString LogonReport(Report& report, const QString& reportId); // into CurrentLogonList()

// How many rows logging the report on would add to the stored connections: the connections of
// its tables and subreports that the store does not hold, each counted once. Logs nothing on.
int MissingConnectionCount(Report& report, const QString& reportId);

// The stored user of the matching stored logon, else an empty text.
QString FindConnectionUser(const QString& dll, const QString& server, const QString& database,
                           const QString& user);
// The stored password of the matching stored logon (recorded in the list), else an empty text
// after the connection has been added to the store and the store saved.
QString GetStoredPassword(const QString& dll, const QString& server, const QString& database,
                          const QString& user, LogonList& logons);

// Logs off every logon of the current list; failures are ignored.
void LogoffServers();
void ClearLogonList();

// The value of a key such as "Server=" in a connection string: found without regard to case,
// up to the next ";" or the end; empty when the key is not there.
QString GetConnectValue(const QString& connection, const QString& key);

// A connection string with the value of every entry whose name names a secret
// (SecretNames::isSecret) masked, and the user-info of every address ("postgresql://user:pw@host")
// masked whole; a value in braces may hold ";" and "}}" for "}", one in quotes ";" and its quote
// doubled; a key may be quoted ("\"PWD\"="). *certain (when given) becomes false when the text may
// still hold a password value: a braced or quoted value never closed, or a secret key where no
// entry starts.
QString maskConnectionString(const QString& text, bool* certain = nullptr);

// The report's tables and their connection properties as text, every password masked.
QString ListConnectionProperties(Report& report);

} // namespace Connect9

namespace basQuilvex7 {

// A table rule of a multi-run line, old text "=" new text: in each table location of the run's
// report, the first occurrence of the old text, found without regard to case, becomes the new
// text. An empty rule or one without "=" does nothing.
void ApplyTableMap(Report& report, const QString& rule);

} // namespace basQuilvex7
