#pragma once

#include "platform/report/Formula.h"
#include "platform/report/Report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct ReportFieldDefinition;

// What a read of a report does with each fetched row: keeps it only when the record selection
// formula holds, and counts for each alert the kept rows its condition holds for. The formulas
// may read columns the report does not show; the query fetches those after the report's own
// fields, and each kept row loses them again here.
class RecordSelection
{
public:
    // Reads the formulas. Throws ReportError (BadFormula) when the selection formula does not
    // read; an alert whose condition does not read or fit counts no records.
    RecordSelection(const QString& selectionFormula, const QList<ReportAlert>& alerts);

    // Throws ReportError (BadFormula) when the selection formula reads a column of a table the
    // report does not have; an alert that does so counts no records and fetches nothing.
    void checkTables(const std::function<bool(const QString& table)>& known);

    // The "Table.Column" sources the formulas read that none of the fields shows.
    QStringList extraColumns(const QList<ReportFieldDefinition>& fields) const;

    // Ties the formulas to the fetched columns: the fields, then the extra columns in order,
    // with the types of all of them, and to the report's parameters. Throws ReportError
    // (BadFormula) when the selection formula does not fit them, (MissingValue) when it reads a
    // parameter that has no values; an alert that fails so counts no records.
    void bind(const QList<ReportFieldDefinition>& fields, const QStringList& extraColumns,
              const QList<QMetaType::Type>& columnTypes,
              const std::function<const ParameterField*(const QString&)>& parameter);

    // True when the row is kept: it then counts for the alerts that hold and is cut back to the
    // report's own fields. The one place every fetched row passes.
    bool take(QVariantList& row);

    // The kept rows each alert's condition holds for, in the report's alert order.
    QList<int> alertCounts() const { return m_alertCounts; }

private:
    Formula m_selection;
    std::vector<Formula> m_alerts; // an empty formula for an alert that does not read or fit
    QList<bool> m_alertValid;
    QList<int> m_alertCounts;
    qsizetype m_fieldCount = 0;
};
