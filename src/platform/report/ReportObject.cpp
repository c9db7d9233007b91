/*
 * Holds one object of a report section; a subreport object builds a Report over its shared
 * definition on the first openSubreport call, with the owner's application, file path and owner,
 * and keeps it.
 */
#include "platform/report/ReportObject.h"

#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportError.h"

ReportObject::ReportObject(const QString& name, int kind, std::shared_ptr<const ReportDefinition> subreport,
                           Report* owner)
    : m_name(name), m_kind(kind), m_definition(std::move(subreport)), m_owner(owner)
{
}

ReportObject::~ReportObject() = default;

Report* ReportObject::openSubreport()
{
    // A kind other than 5, or a kind-5 object without a definition, throws NotASubreport.
    if (m_kind != SubreportObject || !m_definition)
        throw ReportError(ReportError::NotASubreport,
                          QStringLiteral("Report object %1 is not a subreport").arg(m_name));
    if (!m_opened)
        m_opened.reset(new Report(m_owner->application(), m_definition, m_owner->filePath(), m_owner));
    return m_opened.get();
}
