/*
 * Connects tests to the PostgreSQL server named by the QX_PG_* variables. The constructor reads
 * them, run opens an ODBC connection and executes each statement in order, and reportTable writes
 * the report element that points a report at that server.
 */
#include "PostgresTestServer.h"

#include "TestSupport.h"
#include "platform/report/OdbcConnection.h"

#include <QList>
#include <QVariant>

PostgresTestServer::PostgresTestServer()
    : host(testEnv("QX_PG_HOST")), port(testEnv("QX_PG_PORT")), user(testEnv("QX_PG_USER")),
      password(testEnv("QX_PG_PASSWORD")), database(testEnv("QX_PG_DATABASE")),
      driver(testEnv("QX_PG_DRIVER"))
{
    // An empty driver value falls back to the PostgreSQL Unicode driver name.
    if (driver.isEmpty())
        driver = QStringLiteral("PostgreSQL Unicode");
}

QList<QList<QVariant>> statementRows(OdbcConnection& connection, const QString& sql,
                                     const QList<QVariant>& parameters, const QList<QMetaType::Type>& types)
{
    QList<QList<QVariant>> rows;
    // A fetch count of -1 asks for every row.
    connection.execute(sql, parameters, types)->fetch(-1, &rows);
    return rows;
}

bool PostgresTestServer::run(const QStringList& statements, QString* error) const
{
    OdbcConnection setup;
    // Only the password is wrapped in braces, the ODBC quoting for a value that may hold
    // semicolons.
    if (!setup.open(QStringLiteral("Driver={%1};Server=%2;Port=%3;Database=%4;UID=%5;PWD={%6}")
                        .arg(driver, host, port, database, user, password),
                    error))
        return false;
    // Results are dropped; false is returned only when the connection does not open.
    for (const QString& statement : statements)
        statementRows(setup, statement);
    return true;
}

QString PostgresTestServer::reportTable(const QString& name, const QString& location,
                                        const QString& reportUser) const
{
    // The element names the user but carries no password; driver and port go in the connection
    // string, and host and database in properties of their own.
    return QStringLiteral("  <Table name=\"%1\" dll=\"pgodbc\" location=\"%2\">\n"
                          "    <Property name=\"Connection String\">Driver=%3;Port=%4</Property>\n"
                          "    <Property name=\"Server\">%5</Property>\n"
                          "    <Property name=\"Database\">%6</Property>\n"
                          "    <Property name=\"User ID\">%7</Property>\n"
                          "  </Table>\n")
        .arg(name, location, driver, port, host, database, reportUser);
}
