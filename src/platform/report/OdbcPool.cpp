/*
 * Keeps one OdbcConnection per connection string in a function-static map, and tags each entry
 * with its driver name, server and database. connection reuses an entry only while its connection
 * is open, and otherwise opens a fresh one before storing it. logOff erases every entry whose
 * three tags all match, which destroys those connections. closeAll empties the map, and openCount
 * reports its size.
 */
#include "platform/report/OdbcPool.h"

#include "platform/report/OdbcConnection.h"
#include "platform/report/ReportError.h"

#include <map>
#include <memory>

namespace {

struct PooledConnection
{
    QString dllName;
    QString server;
    QString database;
    std::unique_ptr<OdbcConnection> connection;
};

// One thread uses the engine, so the pool needs no lock.
std::map<QString, PooledConnection>& pool()
{
    static std::map<QString, PooledConnection> connections;
    return connections;
}

} // namespace

namespace OdbcPool {

OdbcConnection& connection(const QString& connectionString, const QString& target, const QString& dllName,
                           const QString& server, const QString& database)
{
    auto& connections = pool();
    auto found = connections.find(connectionString);
    // A key whose connection has closed falls through to reconnect. If the fresh open throws, the
    // old closed entry stays in the map.
    if (found != connections.end() && found->second.connection->isOpen())
        return *found->second.connection;
    auto fresh = std::make_unique<OdbcConnection>();
    QString error;
    if (!fresh->open(connectionString, &error)) {
        const QString failed =
            target.isEmpty() ? QStringLiteral("Logon failed") : QStringLiteral("Logon failed for ") + target;
        throw ReportError(ReportError::LogonFailed, failed + QStringLiteral(". Details: ") + error);
    }
    // operator[] reuses the key's entry or inserts an empty one. Moving fresh in destroys any
    // closed connection held there before.
    PooledConnection& entry = connections[connectionString];
    entry.dllName = dllName;
    entry.server = server;
    entry.database = database;
    entry.connection = std::move(fresh);
    return *entry.connection;
}

void logOff(const QString& dllName, const QString& server, const QString& database)
{
    auto& connections = pool();
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->second.dllName == dllName && it->second.server == server && it->second.database == database)
            it = connections.erase(it);
        else
            ++it;
    }
}

void closeAll()
{
    pool().clear();
}

int openCount()
{
    return int(pool().size());
}

} // namespace OdbcPool
