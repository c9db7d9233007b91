#include "engine/LogonList.h"

#include "platform/report/ReportApplication.h"

#include <exception>

void LogonList::add(const QString& dll, const QString& server, const QString& database)
{
    const Entry entry{dll, server, database};
    if (!m_entries.contains(entry))
        m_entries.append(entry);
}

void LogonList::logOffAll(ReportApplication& application)
{
    for (const Entry& entry : m_entries) {
        try {
            application.logOffServer(entry.dll, entry.server, entry.database);
        } catch (const std::exception&) {
            // A server that cannot be logged off is left; the next one still is.
        }
    }
    m_entries.clear();
}
