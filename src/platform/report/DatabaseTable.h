#pragma once

#include "platform/report/ConnectionProperty.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

class OdbcConnection;

// A database table of a report: its name in the report, the driver (DLL) name that stored logons
// are matched by, its location (the table's name in the database, possibly qualified as
// "schema.table"), and the connection properties from which the ODBC connection is made.
class DatabaseTable
{
public:
    // reportFolder resolves relative database file names of file-based drivers (SQLite).
    DatabaseTable(const QString& name, const QString& dllName, const QString& location,
                  const QList<QPair<QString, QString>>& properties, const QString& reportFolder);
    ~DatabaseTable();

    QString name() const { return m_name; }
    QString dllName() const { return m_dllName; }
    QString location() const { return m_location; }
    void setLocation(const QString& location) { m_location = location; }

    // Properties in the report's order, from position 1.
    int connectionPropertyCount() const { return int(m_properties.size()); }
    ConnectionProperty& connectionProperty(int position);            // throws the out-of-range error
    ConnectionProperty* findConnectionProperty(const QString& name); // exact name; nullptr if none
    QString connectionPropertyValue(const QString& name) const;      // empty if none
    void addConnectionProperty(const QString& name, const QString& value);

    // Connects with the current properties (through the shared connection pool); false when the
    // database refuses or cannot be reached.
    bool testConnectivity();

    // The ODBC connection string made from the properties: "Connection String" first, then the
    // named properties, each value in braces. Holds the password: never log it.
    QString connectionString() const;
    // The names a log-off finds this table's connections by.
    QString serverName() const;
    QString databaseName() const;

    // The pooled connection of this table; throws ReportError (LogonFailed) when it cannot connect.
    OdbcConnection& connection();

private:
    QString m_name;
    QString m_dllName;
    QString m_location;
    QString m_reportFolder;
    std::vector<std::unique_ptr<ConnectionProperty>> m_properties;
};
