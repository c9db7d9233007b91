#include "platform/report/RtfExport.h"

namespace RtfExport {

bool write(const ReportTable& table, const QString& path, QString* error)
{
    Q_UNUSED(table);
    Q_UNUSED(path);
    if (error)
        *error = QStringLiteral("not yet");
    return false;
}

} // namespace RtfExport
