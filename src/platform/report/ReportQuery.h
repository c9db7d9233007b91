#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

class DatabaseTable;
class OdbcConnection;
class ParameterField;
struct ReportDefinition;

// The SQL of a report's query, made by the engine from the report's fields, joins, conditions
// and sort over its tables: every identifier quoted with the driver's quote, every parameter
// value a bound marker.
struct ReportQuery
{
    QString sql;
    QList<QVariant> values;         // one per "?" in sql, in order
    DatabaseTable* table = nullptr; // the table whose connection runs the query
    // On a connection that cuts texts at a NUL character (OdbcConnection::cutsTextsAtNul), one
    // column follows the selected ones when any is a text column (wholeTexts): null for a row
    // without a NUL in those, else a part for each of them, separated by ",": the text's UTF-8
    // bytes in hexadecimal when it holds a NUL, else empty.
    QList<qsizetype> wholeTexts;

    // extraColumns ("Table.Column") are selected after the report's fields, for the formulas
    // that read columns the report does not show. columnTypes, when given, are the types the
    // selected columns are read in: on a connection that rounds REAL values (see
    // OdbcConnection::roundsReals) a Number column is selected as the exact text of each REAL,
    // and on one that cuts texts at a NUL the Text columns' whole texts follow (wholeTexts).
    // Throws ReportError (BadQuery, MissingValue).
    static ReportQuery build(const ReportDefinition& definition, const QList<DatabaseTable*>& tables,
                             const QList<ParameterField*>& parameters, OdbcConnection* connection,
                             const QStringList& extraColumns = {},
                             const QList<QMetaType::Type>& columnTypes = {});
};
