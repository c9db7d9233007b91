#include "platform/report/ReportExport.h"

#include "platform/report/ReportError.h"

namespace ReportExport {

QString targetPath(const ExportOptions& options)
{
    switch (options.formatType) {
    case ExportOptions::Html:
    case ExportOptions::DHtml:
        if (!options.htmlFileName.isEmpty())
            return options.htmlFileName;
        break;
    case ExportOptions::Xml:
        if (!options.xmlFileName.isEmpty())
            return options.xmlFileName;
        break;
    default:
        break;
    }
    return options.diskFileName;
}

void write(const ReportTable& table, const ExportOptions& options)
{
    throw ReportError(ReportError::UnknownFormat,
                      QStringLiteral("Export format %1 is not supported").arg(options.formatType));
}

} // namespace ReportExport
