#include "platform/report/XlsExport.h"

XlsOptions XlsOptions::forExcelFormat(const QString& excelFormat)
{
    XlsOptions o;
    if (excelFormat == QLatin1String("Excel 8.0 Extended"))
        o.formatType = 30;
    else if (excelFormat == QLatin1String("Excel 7.0"))
        o.formatType = 27;
    else if (excelFormat == QLatin1String("Excel 7.0 Extended"))
        o.formatType = 28;
    o.extended = o.formatType == 28 || o.formatType == 30;
    return o;
}

XlsOptions XlsOptions::forExcelData()
{
    XlsOptions o;
    o.formatType = 38;
    o.extended = true;
    return o;
}

namespace XlsExport {

bool write(const ReportTable& table, const QString& path, const XlsOptions& options, QString* error)
{
    Q_UNUSED(table);
    Q_UNUSED(path);
    Q_UNUSED(options);
    if (error)
        *error = QStringLiteral("not yet");
    return false;
}

} // namespace XlsExport
