/*
 * Logs a report's database tables on from the shared connection store, and hides secrets in
 * connection strings. ForEachTable walks the report and its nested subreports, and LogonReport,
 * AddMissingConnections and MissingConnectionCount each do their work through it. For each table,
 * logonTable reads server, database and user from its properties, applies the table map, takes the
 * stored user and password, writes them back, tests the connection and records it in a LogonList.
 * maskConnectionString first masks the user-info of addresses, then each secret entry's value, and
 * rescans its own result to decide whether it can be sure.
 */
#include "engine/Connect9.h"

#include "engine/RunContext.h"
#include "engine/SecretNames.h"
#include "engine/TableMaps.h"
#include "platform/MessageService.h"
#include "platform/report/ConnectionProperty.h"
#include "platform/report/DatabaseTable.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportObject.h"
#include "platform/report/ReportSection.h"
#include "engine/RunLogRecords.h"
#include "store/clsConnect.h"
#include "store/clsSchedule.h"
#include "store/SharedStores.h"

#include <QRegularExpression>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Stands in for every masked value; the closing check of maskConnectionString looks for it right
// after each secret name.
const QString kMask = QStringLiteral("********");

// Every property named here receives the same server in logonTable, and in readTableLogon the last
// one read wins.
const QStringList kServerProperties = {QStringLiteral("DSN"), QStringLiteral("Server"),
                                       QStringLiteral("PreQEServerName"), QStringLiteral("Data Source")};
const QStringList kDatabaseProperties = {QStringLiteral("Database"), QStringLiteral("PreQEDatabaseName"),
                                         QStringLiteral("Initial Catalog")};

bool findStored(clsConnect& store, const QString& dll, const QString& server, const QString& database,
                const QString& user)
{
    // With UserOption "No" the user takes no part in the lookup; otherwise FindExt matches it too.
    // Callers read the found row's User() or Password() after a true result.
    if (store.UserOption() == QLatin1String("No"))
        return store.Find(dll, server, database);
    return store.FindExt(dll, server, database, user);
}

// What a table's connection properties name for its logon, before the table map.
struct TableLogon
{
    QString server;
    QString database;
    QString user;
};

TableLogon readTableLogon(DatabaseTable& table)
{
    TableLogon logon;
    // Properties are read in order, so a later one of the same kind overrides an earlier one: a
    // DSN of A followed by a Connection String holding Server=B gives B. A connection string
    // overrides only with values that are not empty.
    for (int i = 1; i <= table.connectionPropertyCount(); ++i) {
        const ConnectionProperty& property = table.connectionProperty(i);
        const QString name = property.name();
        if (kServerProperties.contains(name)) {
            logon.server = property.value();
        } else if (kDatabaseProperties.contains(name)) {
            logon.database = property.value();
        } else if (name == QLatin1String("User ID") || name == QLatin1String("UserId")) {
            logon.user = property.value();
        } else if (name == QLatin1String("Connection String")) {
            const QString connection = property.value();
            const QString fromServer = Connect9::GetConnectValue(connection, QStringLiteral("Server="));
            if (!fromServer.isEmpty())
                logon.server = fromServer;
            const QString fromDatabase = Connect9::GetConnectValue(connection, QStringLiteral("Database="));
            if (!fromDatabase.isEmpty())
                logon.database = fromDatabase;
        }
    }
    return logon;
}

// Logs on one table; false when its connection test fails.
bool logonTable(DatabaseTable& table, const QString& reportId, LogonList& logons)
{
    const TableLogon read = readTableLogon(table);
    QString server = read.server;
    QString database = read.database;
    QString user = read.user;
    bool passwordSet = false;
    for (int i = 1; i <= table.connectionPropertyCount(); ++i) {
        ConnectionProperty& property = table.connectionProperty(i);
        if (property.name() == QLatin1String("UseDSNProperties"))
            property.setValue(QStringLiteral("False"));
    }

    // The table map may rename server and database, so the store lookup below uses the mapped
    // names.
    qxShared::ApplyTableMaps(table, reportId, server, database);

    const QString dll = table.dllName();
    // A stored user replaces the table's own, and the password is then looked up under that user.
    const QString storedUser = Connect9::FindConnectionUser(dll, server, database, user);
    if (!storedUser.isEmpty())
        user = storedUser;
    // For a connection the store lacks, this adds a row and saves the store, and the password
    // comes back empty.
    const QString password = Connect9::GetStoredPassword(dll, server, database, user, logons);

    for (int i = 1; i <= table.connectionPropertyCount(); ++i) {
        ConnectionProperty& property = table.connectionProperty(i);
        const QString name = property.name();
        if (kServerProperties.contains(name)) {
            property.setValue(server);
        } else if (kDatabaseProperties.contains(name)) {
            property.setValue(database);
        } else if (name == QLatin1String("User ID")) {
            // Written only when it differs from the user found above.
            if (property.value() != user)
                property.setValue(user);
        } else if (name == QLatin1String("Password")) {
            property.setValue(password);
            passwordSet = true;
        }
    }
    // Every table connects on its own, so each one without a password property gets one.
    if (!password.isEmpty() && !passwordSet)
        table.addConnectionProperty(QStringLiteral("Password"), password);

    // Only a connected table is recorded, under the names the table reports after the writes
    // above.
    const bool connected = table.testConnectivity();
    if (connected)
        logons.add(dll, table.serverName(), table.databaseName());
    return connected;
}

} // namespace

namespace {

// Where a value that starts at `start` with a brace or a quote ends (after its closing mark), or
// -1 when it is never closed. A braced value takes "}}" for "}", a quoted one its quote doubled.
qsizetype enclosedValueEnd(const QString& text, qsizetype start)
{
    // A brace closes with "}", a quote with the same quote. In "{a}}b};x" from 0, the "}" at 2 is
    // doubled, so the search goes on from 4. The "}" at 5 is followed by ";", so 6 comes back.
    const QChar open = text.at(start);
    const QChar close = open == u'{' ? QChar(u'}') : open;
    qsizetype at = start + 1;
    for (;;) {
        at = text.indexOf(close, at);
        if (at < 0)
            return -1;
        if (at + 1 >= text.size() || text.at(at + 1) != close)
            return at + 1;
        at += 2;
    }
}

// Up to the next ";" that ends no character reference ("&amp;" of an XML file), or the end.
qsizetype plainValueEnd(const QString& text, qsizetype from)
{
    // Matches a numeric or named character reference such as "&#59;" or "&amp;".
    static const QRegularExpression reference(QStringLiteral("&(?:#[0-9]+|#x[0-9a-fA-F]+|[A-Za-z]+);"));
    for (;;) {
        const qsizetype semicolon = text.indexOf(u';', from);
        if (semicolon < 0)
            return text.size();
        const QRegularExpressionMatch ref = reference.match(text, from);
        // A reference ending exactly at this semicolon keeps the value going: in "a&amp;b;c" from
        // 0, the ";" at 5 is skipped and 7 is returned.
        if (ref.hasMatch() && ref.capturedStart() < semicolon && ref.capturedEnd() == semicolon + 1) {
            from = semicolon + 1;
            continue;
        }
        return semicolon;
    }
}

// The user-info of every address such as "postgresql://user:pw@host/db" masked whole: up to the
// last "@" before the address's path, so a password holding "@" goes too.
QString maskUserInfo(const QString& text)
{
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://([^/?#\\s\"'<>]*)@"));
    QString masked;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between matches unchanged, then puts the mask in place of the user-info.
        masked += QStringView(text).mid(from, match.capturedStart(1) - from);
        masked += kMask;
        from = match.capturedEnd(1);
    }
    masked += QStringView(text).mid(from);
    return masked;
}

} // namespace

QString Connect9::maskConnectionString(const QString& text, bool* certain)
{
    // An entry: its name, in quotes or not, then "=".
    static const QRegularExpression key(QStringLiteral("(?:^|;)\\s*[\"']?([^=;\"']*?)[\"']?\\s*=\\s*"));
    // Any name before a "=", wherever it stands.
    static const QRegularExpression anyKey(QStringLiteral("(\\w[\\w.\\- ]*)[\"']?\\s*=\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    bool sure = true;
    // Entries are searched in the text whose address user-info is already masked, so a password
    // inside an address is gone before the entry pass.
    const QString source = maskUserInfo(text);
    QString masked;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = key.globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() < from || !SecretNames::isSecret(match.captured(1)))
            continue; // inside a value already masked, or no secret
        // Keeps the text through the key and its "=", so "Pwd={a;b};Uid=u" becomes
        // "Pwd=********;Uid=u" when Pwd is a secret name.
        masked += QStringView(source).mid(from, match.capturedEnd() - from);
        const qsizetype start = match.capturedEnd();
        qsizetype end = start;
        if (start < source.size() &&
            (source.at(start) == u'{' || source.at(start) == u'\'' || source.at(start) == u'"')) {
            // A braced or quoted value goes whole, ";" and all.
            end = enclosedValueEnd(source, start);
            // An unclosed brace or quote masks the rest of the text and leaves the result
            // uncertain.
            if (end < 0) {
                sure = false;
                end = source.size();
            }
        } else {
            end = plainValueEnd(source, start);
        }
        masked += kMask;
        from = end;
    }
    masked += QStringView(source).mid(from);
    // Every secret key left must be one masked above.
    QRegularExpressionMatchIterator left = anyKey.globalMatch(masked);
    // A secret name anywhere in the result, even inside another value, must be followed at once by
    // the mask and then by ";" or the end. Any other case makes the result uncertain, and the scan
    // stops at the first such case.
    while (sure && left.hasNext()) {
        const QRegularExpressionMatch match = left.next();
        if (!SecretNames::isSecret(match.captured(1)))
            continue;
        const QStringView after = QStringView(masked).mid(match.capturedEnd());
        const QStringView rest = after.startsWith(kMask) ? after.mid(kMask.size()) : after;
        if (!after.startsWith(kMask) || !(rest.isEmpty() || rest.startsWith(u';')))
            sure = false;
    }
    if (certain)
        *certain = sure;
    return masked;
}

namespace Connect9 {

// Cleared at the start of each LogonReport and set at its first failing table.
QString LogonError;

LogonList& CurrentLogonList()
{
    // Used when no RunContext is current. It lives for the whole program, so logons made outside
    // runs stay in it until ClearLogonList.
    static LogonList outsideRuns;
    RunContext* run = RunContext::current();
    return run ? run->logons() : outsideRuns;
}

QString LogonReport(Report& report, const QString& reportId)
{
    return LogonReport(report, reportId, CurrentLogonList());
}

bool ForEachTable(Report& report, const std::function<bool(DatabaseTable& table, bool inSubreport)>& visit)
{
    // The lambda calls itself through the captured reference to walk, so a subreport's own
    // subreports are walked depth first, before the next object of the section. A false from any
    // level ends every level.
    const std::function<bool(Report&, bool)> walk = [&visit, &walk](Report& from, bool inSubreport) {
        for (int t = 1; t <= from.databaseTableCount(); ++t)
            if (!visit(from.databaseTable(t), inSubreport))
                return false;
        for (int s = 1; s <= from.sectionCount(); ++s) {
            ReportSection& section = from.section(s);
            for (int o = 1; o <= section.reportObjectCount(); ++o) {
                ReportObject& object = section.reportObject(o);
                if (object.kind() == ReportObject::SubreportObject && !walk(*object.openSubreport(), true))
                    return false;
            }
        }
        return true;
    };
    return walk(report, false);
}

NewConnections AddMissingConnections(Report& report, clsConnect& store)
{
    // Rows at or past storedRows are the ones this call added. removeAdded deletes them from the
    // last down, so with 3 stored and 2 added it deletes rows 4 then 3.
    const int16_t storedRows = store.Count();
    const auto removeAdded = [&store, storedRows] {
        for (int16_t row = store.Count() - 1; row >= storedRows; --row)
            store.Delete(row);
    };
    bool full = false;
    try {
        ForEachTable(report, [&store, &full](DatabaseTable& table, bool) {
            const QString driver = table.dllName();
            const QString server = table.serverName();
            const QString database = table.databaseName();
            // Looks up by driver, server and database only, whatever UserOption says, and without
            // the table map.
            if (store.Find(driver, server, database))
                return true;
            // A full store ends the walk, and every row this call added is removed below.
            if (store.Count() >= clsConnect::kMaxRows) {
                full = true;
                return false;
            }
            store.AddNew();
            store.setDLL(driver);
            store.setServer(server);
            store.setDatabase(database);
            store.setUser(table.connectionPropertyValue(QStringLiteral("User ID")));
            return true;
        });
    } catch (...) {
        // Undoes the rows added before the exception, then rethrows it.
        removeAdded();
        throw;
    }
    if (full) {
        removeAdded();
        return NewConnections::StoreFull;
    }
    return store.Count() > storedRows ? NewConnections::Added : NewConnections::None;
}

QString LogonReport(Report& report, const QString& reportId, LogonList& logons)
{
    LogonError.clear();
    // A subreport's logons join the main report's list, so all are logged off together.
    ForEachTable(report, [&reportId, &logons](DatabaseTable& table, bool inSubreport) {
        if (logonTable(table, reportId, logons))
            return true;
        LogonError = QStringLiteral("Cannot connect to ") + table.name();
        // LogonError is set again after the message box returns, so nothing that runs while the
        // box is shown can leave another text in it.
        if (inSubreport) {
            const QString error = LogonError;
            Messages::show(QStringLiteral("DB Connection"), error, MessageService::Warning);
            LogonError = error;
        }
        // False stops the walk, so the tables after the failing one are not logged on.
        return false;
    });
    return LogonError;
}

int MissingConnectionCount(Report& report, const QString& reportId)
{
    // Each connection a logon would add goes into a copy of the store, as the logon would add it:
    // the table map applied, looked up by the store's own rule, so a repeat counts once.
    clsConnect store = qxShared::Connect();
    const QList<TableMaps::Row> maps = TableMaps::sharedRows();
    int added = 0;
    ForEachTable(report, [&](DatabaseTable& table, bool) {
        TableLogon logon = readTableLogon(table);
        // The mapped location is discarded; only the mapped server and database count.
        QString location = table.location();
        TableMaps::apply(maps, reportId, location, logon.server, logon.database);
        const QString dll = table.dllName();
        // findStored follows UserOption here too, so whether the user counts toward a repeat
        // depends on that option.
        if (findStored(store, dll, logon.server, logon.database, logon.user))
            return true;
        ++added;
        // Past kMaxRows the copy takes no more rows, yet each further missing connection still
        // adds one to the count.
        if (store.Count() < clsConnect::kMaxRows) {
            store.AddNew();
            store.setDLL(dll);
            store.setServer(logon.server);
            store.setDatabase(logon.database);
            store.setUser(logon.user);
        }
        return true;
    });
    return added;
}

QString FindConnectionUser(const QString& dll, const QString& server, const QString& database,
                           const QString& user)
{
    clsConnect& store = qxShared::Connect();
    return findStored(store, dll, server, database, user) ? store.User() : QString();
}

QString GetStoredPassword(const QString& dll, const QString& server, const QString& database,
                          const QString& user, LogonList& logons)
{
    clsConnect& store = qxShared::Connect();
    if (findStored(store, dll, server, database, user)) {
        // Recorded in the list before any connection test.
        logons.add(dll, server, database);
        return store.Password();
    }
    // A full store takes no more logons: the table logs on without a stored password.
    if (store.Count() >= clsConnect::kMaxRows)
        return QString();
    store.AddNew();
    store.setDLL(dll);
    store.setServer(server);
    store.setDatabase(database);
    store.setUser(user);
    // An empty password is stored, so the next lookup finds this row and returns an empty password
    // as well.
    store.setPassword(QString());
    // The new row stays in memory for this run when the file cannot take it; the run log says so.
    basQuilvex7::SaveOrRecord(qxShared::Schedule().CurrentlyProcessing(), [&store] { store.Save(); });
    return QString();
}

void LogoffServers()
{
    ReportApplication* application = qxShared::CrystalApp();
    // Falls back to a ReportApplication that lives only for this call when no shared one exists.
    if (application) {
        CurrentLogonList().logOffAll(*application);
    } else {
        ReportApplication own;
        CurrentLogonList().logOffAll(own);
    }
}

void ClearLogonList()
{
    // Empties the current list without logging anything off.
    CurrentLogonList().clear();
}

QString GetConnectValue(const QString& connection, const QString& key)
{
    // Takes the first occurrence in any case. With the text "Server=db1;Database=x", the key
    // "server=" gives "db1", and "Database=" gives "x", the rest of the text.
    const qsizetype at = connection.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size();
    const qsizetype end = connection.indexOf(u';', start);
    return end < 0 ? connection.mid(start) : connection.mid(start, end - start);
}

QString ListConnectionProperties(Report& report)
{
    QString text = QStringLiteral("List of DB tables and connection properties") + kCrLf;
    // Only the report's own tables are listed, not those of its subreports.
    for (int t = 1; t <= report.databaseTableCount(); ++t) {
        DatabaseTable& table = report.databaseTable(t);
        text += kCrLf + QStringLiteral("New Database Table=") + table.name();
        for (int p = 1; p <= table.connectionPropertyCount(); ++p) {
            const ConnectionProperty& property = table.connectionProperty(p);
            text += kCrLf + QStringLiteral("New Property Name=") + property.name();
            text += kCrLf + QStringLiteral("Local Name=") + property.localName();
            text += kCrLf + QStringLiteral("Description=") + property.description();
            text += kCrLf;
            // A secret-named property never shows its value. Every other value is still masked,
            // since a value such as a connection string may hold a password.
            if (SecretNames::isSecret(property.name()))
                text += QStringLiteral("Value is write only");
            else
                text += QStringLiteral("Value=") + Connect9::maskConnectionString(property.value());
            text += kCrLf + QStringLiteral("Children=") + QString::number(property.childCount()) + kCrLf;
        }
    }
    return text;
}

} // namespace Connect9

namespace basQuilvex7 {

void ApplyTableMap(Report& report, const QString& rule)
{
    // Only the first "=" splits the rule, so the new text may itself hold "=".
    const qsizetype equals = rule.indexOf(u'=');
    if (rule.isEmpty() || equals < 0)
        return;
    const QString from = rule.left(equals).toLower();
    const QString to = rule.mid(equals + 1);
    for (int t = 1; t <= report.databaseTableCount(); ++t) {
        DatabaseTable& table = report.databaseTable(t);
        QString location = table.location();
        // Found in a lower-cased copy and replaced in the original at that position: with the rule
        // "OLD=New", "db.Old.tbl" becomes "db.New.tbl".
        const qsizetype at = location.toLower().indexOf(from);
        if (at < 0)
            continue;
        location.replace(at, from.size(), to);
        table.setLocation(location);
    }
}

} // namespace basQuilvex7
