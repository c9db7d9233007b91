#pragma once

#include "platform/report/Report.h"
#include "platform/report/ReportTable.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

struct ReportDefinition;

// What a report file holds, as read from and written to it (docs/report-format.md).
struct ReportTableDefinition
{
    QString name;
    QString dllName;
    QString location;
    QList<QPair<QString, QString>> properties; // name, value; never a password
};

struct ReportFieldDefinition
{
    QString name;                                  // column name of the output
    QString heading;                               // text above the column; the name when empty
    QString source;                                // "Table.Column", the table by its name in the report
    QMetaType::Type type = QMetaType::UnknownType; // taken from the database when not given
    int width = 12;
};

struct ReportJoinDefinition
{
    QString table; // joined table, by its name in the report
    QString left;  // "Table.Column" already in the query
    QString right; // "Table.Column" of the joined table
};

// A condition of the query: a field compared with a parameter's value(s).
struct ReportConditionDefinition
{
    QString field;     // "Table.Column"
    QString op;        // "=", "<>", "<", "<=", ">", ">=", "in"
    QString parameter; // parameter name
};

struct ReportSortDefinition
{
    QString field;
    bool descending = false;
};

struct ReportParameterDefinition
{
    QString name;
    int valueType = 12;
    bool multipleValues = false;
    QString prompt;
    QStringList defaults; // value texts: numbers with ".", dates yyyy-MM-dd, True/False
};

struct ReportObjectDefinition
{
    QString name;
    int kind = 2;
    std::shared_ptr<ReportDefinition> subreport; // kind 5 only
};

struct ReportSectionDefinition
{
    QString name;
    QList<ReportObjectDefinition> objects;
};

struct ReportDefinition
{
    static constexpr int kCurrentVersion = 2;
    static constexpr int kOlderVersion = 1;

    int version = kCurrentVersion;
    QString title;
    int orientation = Report::DefaultOrientation;
    int rowsPerPage = 40;
    QList<ReportTableDefinition> tables;
    QList<ReportParameterDefinition> parameters;
    QList<ReportFieldDefinition> fields;
    QString fromTable; // first table of the query; the first table when empty
    QList<ReportJoinDefinition> joins;
    QList<ReportConditionDefinition> conditions;
    QList<ReportSortDefinition> sort;
    QString selectionFormula;
    QList<ReportAlert> alerts;
    QList<ReportSectionDefinition> sections;
    bool hasSavedData = false;
    QList<QVariantList> savedRows;
};
