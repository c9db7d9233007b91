/*
 * Writes a report table as XML through a QXmlStreamWriter whose device appends to the export's
 * piece file. A table is written in three parts: the head (the table element with its title and
 * Columns, and the start of Rows), the rows, and the tail (the end of Rows, the subreports, the
 * end of the table). The stream sends the head in begin, the rows batch by batch in write, and the
 * tail in finish, so the calls must come in that order. Subreports are written whole and
 * recursively through writeTable.
 */
#include "platform/report/XmlExport.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

#include <QXmlStreamWriter>

namespace {

void writeHead(QXmlStreamWriter& xml, const ReportTable& table, const QString& tag)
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
    // This ends Columns. Rows is left open for writeRows, and writeTail later closes Rows and then
    // the table element.
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Rows"));
}

void writeRows(QXmlStreamWriter& xml, const ReportTable& table, const QList<QVariantList>& rows,
               qsizetype first, qsizetype count)
{
    for (qsizetype r = first; r < first + count; ++r) {
        const QVariantList& row = rows.at(r);
        xml.writeStartElement(QStringLiteral("Row"));
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            // A row shorter than the columns gets an invalid value for each missing field. That
            // value is written as null="Yes" like a null one, so every Row has exactly one Field
            // per column.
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
}

// Declared ahead because writeTail and writeTable call each other for nested subreports.
void writeTable(QXmlStreamWriter& xml, const ReportTable& table, const QString& tag);

// What follows the rows: the end of the rows, the subreports, the end of the table.
void writeTail(QXmlStreamWriter& xml, const ReportTable& table)
{
    xml.writeEndElement();
    for (const ReportTable& subreport : table.subreports)
        writeTable(xml, subreport, QStringLiteral("Subreport"));
    xml.writeEndElement();
}

void writeTable(QXmlStreamWriter& xml, const ReportTable& table, const QString& tag)
{
    writeHead(xml, table, tag);
    writeRows(xml, table, table.rows, 0, table.rows.size());
    writeTail(xml, table);
}

// The writer's output, into the pieces of the file.
class PieceDevice final : public QIODevice
{
public:
    explicit PieceDevice(ReportExport::PieceFile& file) : m_file(file) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // Bytes only gather in the piece buffer. The stream's flushIfFull calls write them out
        // once a piece is full.
        m_file.buffer().append(data, size_t(size));
        return size;
    }

private:
    ReportExport::PieceFile& m_file;
};

class XmlStream final : public ReportExport::RowStream
{
public:
    explicit XmlStream(const QString& path) : m_file(path), m_device(m_file), m_xml(&m_device)
    {
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(2);
    }

    void begin(const ReportTable& table) override
    {
        m_xml.writeStartDocument();
        writeHead(m_xml, table, QStringLiteral("Report"));
        m_file.flushIfFull();
    }
    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        constexpr qsizetype kRowsAtOnce = 256; // a few rows' text at a time
        // Rows go to the writer in batches of 256 so the buffer is checked for a full piece often.
        // For example, 600 rows give batches of 256, 256 and 88.
        for (qsizetype first = 0; first < rows.size(); first += kRowsAtOnce) {
            writeRows(m_xml, table, rows, first, std::min(kRowsAtOnce, rows.size() - first));
            m_file.flushIfFull();
        }
    }
    void finish(const ReportTable& table) override
    {
        writeTail(m_xml, table);
        m_xml.writeEndDocument();
        m_file.commit();
    }

private:
    // The members are built in declaration order and each one uses the one before it (device on
    // file, writer on device), so this order must stay.
    ReportExport::PieceFile m_file;
    PieceDevice m_device;
    QXmlStreamWriter m_xml;
};

} // namespace

namespace XmlExport {

std::unique_ptr<ReportExport::RowStream> open(const QString& path)
{
    return std::make_unique<XmlStream>(path);
}

} // namespace XmlExport
