#include "platform/report/XmlExport.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

#include <QXmlStreamWriter>

namespace {

void writeTable(QXmlStreamWriter& xml, const ReportTable& table, const QString& tag)
{
    xml.writeStartElement(tag);
    xml.writeAttribute(QStringLiteral("title"), ReportValue::xmlSafe(table.title));
    xml.writeStartElement(QStringLiteral("Columns"));
    for (const ReportColumn& column : table.columns) {
        xml.writeEmptyElement(QStringLiteral("Column"));
        xml.writeAttribute(QStringLiteral("name"), column.name);
        xml.writeAttribute(QStringLiteral("heading"), column.heading);
        xml.writeAttribute(QStringLiteral("type"), ReportValue::typeName(column.type));
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Rows"));
    for (const QVariantList& row : table.rows) {
        xml.writeStartElement(QStringLiteral("Row"));
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const QVariant value = c < row.size() ? row.at(c) : QVariant();
            xml.writeStartElement(QStringLiteral("Field"));
            xml.writeAttribute(QStringLiteral("name"), table.columns.at(c).name);
            if (!value.isValid() || value.isNull())
                xml.writeAttribute(QStringLiteral("null"), QStringLiteral("Yes"));
            else
                ReportValue::writeXmlValue(xml, ReportValue::toText(value));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    for (const ReportTable& subreport : table.subreports)
        writeTable(xml, subreport, QStringLiteral("Subreport"));
    xml.writeEndElement();
}

} // namespace

namespace XmlExport {

QByteArray document(const ReportTable& table)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    writeTable(xml, table, QStringLiteral("Report"));
    xml.writeEndDocument();
    return out;
}

bool write(const ReportTable& table, const QString& path, QString* error)
{
    return ReportExport::saveFile(path, document(table), error);
}

} // namespace XmlExport
