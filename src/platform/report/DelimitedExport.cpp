#include "platform/report/DelimitedExport.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString quoted(const QString& text, const QString& delimiter)
{
    if (delimiter.isEmpty())
        return text;
    QString inner = text;
    inner.replace(delimiter, delimiter + delimiter);
    return delimiter + inner + delimiter;
}

QString field(const QVariant& value, const QString& textDelimiter)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const QString text = ReportValue::toText(value);
    return isNumeric(value) ? text : quoted(text, textDelimiter);
}

QString flattened(QString text)
{
    text.replace(u'\t', u' ');
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QByteArray delimited(const ReportTable& table, const QString& separator, const QString& textDelimiter,
                     bool flatten)
{
    QString out;
    QStringList headings;
    for (const ReportColumn& column : table.columns)
        headings << (flatten ? flattened(column.heading) : quoted(column.heading, textDelimiter));
    out += headings.join(separator) + kLineEnd;
    for (const QVariantList& row : table.rows) {
        QStringList fields;
        for (const QVariant& value : row)
            fields << (flatten ? flattened(ReportValue::toText(value)) : field(value, textDelimiter));
        out += fields.join(separator) + kLineEnd;
    }
    return out.toUtf8();
}

} // namespace

namespace DelimitedExport {

QByteArray csv(const ReportTable& table, const QString& fieldDelimiter, const QString& textDelimiter)
{
    return delimited(table, fieldDelimiter.isEmpty() ? QStringLiteral(",") : fieldDelimiter, textDelimiter,
                     false);
}

bool writeCsv(const ReportTable& table, const QString& path, const ExportOptions& options, QString* error)
{
    return ReportExport::saveFile(path, csv(table, options.charFieldDelimiter, options.charStringDelimiter),
                                  error);
}

bool writeTabValues(const ReportTable& table, const QString& path, QString* error)
{
    return ReportExport::saveFile(path, delimited(table, QStringLiteral("\t"), QStringLiteral("\""), false),
                                  error);
}

bool writeTabText(const ReportTable& table, const QString& path, QString* error)
{
    return ReportExport::saveFile(path, delimited(table, QStringLiteral("\t"), QString(), true), error);
}

} // namespace DelimitedExport
