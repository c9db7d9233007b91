#pragma once

#include <QString>

#include <memory>

class Report;
struct ReportDefinition;

// A report object in a section. Objects of kind 5 are subreports: they open as reports of their
// own, with their own tables and parameters.
class ReportObject
{
public:
    enum Kind { FieldObject = 1, TextObject = 2, SubreportObject = 5 };

    ReportObject(const QString& name, int kind, std::shared_ptr<const ReportDefinition> subreport,
                 Report* owner);
    ~ReportObject();

    int kind() const { return m_kind; }

    // The subreport as a report object, owned by the report it belongs to: every call returns
    // the same object, so logons and values given to it are the ones its read uses. Throws
    // ReportError for an object that is no subreport.
    Report* openSubreport();

private:
    QString m_name;
    int m_kind;
    std::shared_ptr<const ReportDefinition> m_definition;
    Report* m_owner;
    std::unique_ptr<Report> m_opened;
};
