#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

class OdbcConnection;

// Runs one statement on an open connection, its parameters bound as values and the columns given
// a type read as that type, and gives every row it returns (none for a statement without a
// result). Throws ReportError (ReadFailed) with the driver's diagnostics.
QList<QList<QVariant>> statementRows(OdbcConnection& connection, const QString& sql,
                                     const QList<QVariant>& parameters = {},
                                     const QList<QMetaType::Type>& types = {});

// The PostgreSQL test server the test scripts start, as the QX_PG_* variables name it.
struct PostgresTestServer
{
    PostgresTestServer(); // reads the variables; host stays empty when no server was started

    // Runs the statements in turn on the server; false, with the driver's message in *error,
    // when no connection opens.
    bool run(const QStringList& statements, QString* error) const;
    // A report's "<Table>" element reading the server's table `location` as that user.
    QString reportTable(const QString& name, const QString& location, const QString& reportUser) const;

    QString host;
    QString port;
    QString user;
    QString password;
    QString database;
    QString driver; // "PostgreSQL Unicode" unless QX_PG_DRIVER names another
};
