/*
 * Reads a report file's XML into a ReportDefinition and writes a definition back as XML, either
 * whole (serialize, write) or with its rows streamed through a RowStream. Reading runs read or
 * readChosen, then readAll (bytes capped at kMaxReportBytes), then parse, then Reader; Reader
 * walks the root element and each child it knows, skips the rest, and turns every failure into a
 * ReportError. Writing splits the document at the saved rows: writeReportStart emits everything
 * before them, writeSavedRow emits one row, and writeReport or ReportFileStream close the
 * elements. Subreports recurse through readReport and writeReport, and reading caps their depth at
 * kMaxSubreportNesting.
 */
#include "platform/report/ReportFile.h"

#include "platform/DataFile.h"
#include "platform/SaveFile.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportValue.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The root element's tag, checked at the document's start and looked for again inside each
// Subreport element to find its nested report.
const QString kRootTag = QStringLiteral("QuilvexReport");
// Written for a true flag ("multiple", "null"); isYes accepts it in any case.
const QString kYes = QStringLiteral("Yes");
// Subreports inside subreports: reading, opening and reading the rows of each level take stack,
// and a file may nest any number.
constexpr int kMaxSubreportNesting = 8;

// Portrait and Landscape get their names and every other value gets "Default", which
// orientationFromName reads back as DefaultOrientation.
QString orientationName(int orientation)
{
    switch (orientation) {
    case Report::Portrait:
        return QStringLiteral("Portrait");
    case Report::Landscape:
        return QStringLiteral("Landscape");
    default:
        return QStringLiteral("Default");
    }
}

// A value as saved data writes it: toText's form, except that a double always reads back as a
// double of the same bits. An infinity is a number beyond the largest double ("1e999", "-1e999"),
// as toText's "inf" would read back as a word; a whole double gets ".0" ("12.0", "-0.0"), as
// "12" would read back as a whole number and "-0" would lose its sign.
QString savedText(const QVariant& value)
{
    // Only doubles need the marks below; every other type keeps toText's form unchanged.
    if (value.typeId() != QMetaType::Double)
        return ReportValue::toText(value);
    const double number = value.toDouble();
    // Checked before toText, since an infinity's text is replaced whole rather than amended.
    if (std::isinf(number))
        return number < 0 ? QStringLiteral("-1e999") : QStringLiteral("1e999");
    QString text = ReportValue::toText(value);
    // NaN fails isfinite and keeps toText's text as it is; a text that already holds a point or an
    // exponent is left alone. Example: 12.0 gives "12" and then "12.0", while 0.5 stays "0.5".
    if (std::isfinite(number) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// Case and surrounding blanks are ignored, so " LANDSCAPE " gives Landscape; any other word,
// "Default" included, gives DefaultOrientation.
int orientationFromName(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    if (lower == QLatin1String("portrait"))
        return Report::Portrait;
    if (lower == QLatin1String("landscape"))
        return Report::Landscape;
    return Report::DefaultOrientation;
}

// "Yes", "yes", "TRUE" and "1" count as true; any other text, including the empty value of a
// missing attribute, is false.
bool isYes(const QStringView value)
{
    return value.compare(kYes, Qt::CaseInsensitive) == 0 || value == QLatin1String("1") ||
           value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void fail(const QXmlStreamReader& xml, const QString& what)
{
    throw ReportError(ReportError::BadReportFile,
                      QStringLiteral("Invalid report file: %1 (line %2)").arg(what).arg(xml.lineNumber()));
}

// Each read method starts at its element's start tag and returns after its end tag, so the
// caller's readNextStartElement loop goes on with the next sibling.
class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_xml(data) {}

    // Whatever comes before the first start element is passed over; only that first element is
    // read, and nothing after its end is looked at.
    std::shared_ptr<ReportDefinition> readDocument()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                if (m_xml.name() != kRootTag)
                    fail(m_xml, QStringLiteral("not a report"));
                auto report = readReport();
                return report;
            }
        }
        // Reached when no element starts at all: the reader's own error when it has one, else
        // "empty file".
        fail(m_xml, m_xml.hasError() ? m_xml.errorString() : QStringLiteral("empty file"));
    }

private:
    // At the report's start element; returns after its end element.
    std::shared_ptr<ReportDefinition> readReport()
    {
        auto report = std::make_shared<ReportDefinition>();
        // A missing or non-numeric version reads as 0, and 0 or a negative version becomes the
        // current one.
        report->version = m_xml.attributes().value(QLatin1String("version")).toInt();
        if (report->version <= 0)
            report->version = ReportDefinition::kCurrentVersion;
        // Children may come in any order; a repeated Title or Query "from" overwrites, while
        // tables, parameters, alerts, sections and query fields append in file order.
        while (m_xml.readNextStartElement()) {
            const QStringView tag = m_xml.name();
            if (tag == QLatin1String("Title"))
                report->title = m_xml.readElementText();
            else if (tag == QLatin1String("PaperOrientation"))
                report->orientation = orientationFromName(m_xml.readElementText());
            else if (tag == QLatin1String("RowsPerPage"))
                report->rowsPerPage = std::max(1, m_xml.readElementText().trimmed().toInt());
            else if (tag == QLatin1String("Table"))
                report->tables.append(readTable());
            else if (tag == QLatin1String("Parameter"))
                report->parameters.append(readParameter());
            else if (tag == QLatin1String("Query"))
                readQuery(*report);
            else if (tag == QLatin1String("SelectionFormula"))
                report->selectionFormula = m_xml.readElementText();
            else if (tag == QLatin1String("Alert"))
                report->alerts.append(readAlert());
            else if (tag == QLatin1String("Section"))
                report->sections.append(readSection());
            else if (tag == QLatin1String("SavedData"))
                readSavedData(*report);
            else
                m_xml.skipCurrentElement(); // later additions stay readable
        }
        // readNextStartElement stops both at the end element and on an error; this check tells the
        // two apart, so a truncated file fails instead of giving a partial report.
        if (m_xml.hasError())
            fail(m_xml, m_xml.errorString());
        return report;
    }

    ReportTableDefinition readTable()
    {
        ReportTableDefinition table;
        const auto attributes = m_xml.attributes();
        // Attributes are taken before the children are read, since reading moves the reader off
        // the start tag.
        table.name = attributes.value(QLatin1String("name")).toString();
        table.dllName = attributes.value(QLatin1String("dll")).toString();
        table.location = attributes.value(QLatin1String("location")).toString();
        // A table without a location is located by its name.
        if (table.location.isEmpty())
            table.location = table.name;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("Property")) {
                const QString name = m_xml.attributes().value(QLatin1String("name")).toString();
                // The text is read before the name is tested so that a Password element is
                // consumed too.
                const QString value = m_xml.readElementText();
                // A password never comes from a report file; the logon supplies it.
                if (name != QLatin1String("Password"))
                    table.properties.append({name, value});
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // A missing name reads as empty and fails here, after the table's children were consumed.
        if (table.name.isEmpty())
            fail(m_xml, QStringLiteral("a table without a name"));
        return table;
    }

    ReportParameterDefinition readParameter()
    {
        ReportParameterDefinition parameter;
        const auto attributes = m_xml.attributes();
        parameter.name = attributes.value(QLatin1String("name")).toString();
        parameter.valueType = attributes.value(QLatin1String("type")).toInt();
        // A missing, non-numeric or zero type becomes 12.
        if (parameter.valueType == 0)
            parameter.valueType = 12;
        parameter.multipleValues = isYes(attributes.value(QLatin1String("multiple")));
        parameter.prompt = attributes.value(QLatin1String("prompt")).toString();
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("Default"))
                parameter.defaults << m_xml.readElementText();
            else
                m_xml.skipCurrentElement();
        }
        if (parameter.name.isEmpty())
            fail(m_xml, QStringLiteral("a parameter without a name"));
        return parameter;
    }

    void readQuery(ReportDefinition& report)
    {
        // Empty when the attribute is missing; writeReportStart then leaves "from" out.
        report.fromTable = m_xml.attributes().value(QLatin1String("from")).toString();
        while (m_xml.readNextStartElement()) {
            const auto attributes = m_xml.attributes();
            const QStringView tag = m_xml.name();
            if (tag == QLatin1String("Field")) {
                ReportFieldDefinition field;
                field.name = attributes.value(QLatin1String("name")).toString();
                field.heading = attributes.value(QLatin1String("heading")).toString();
                field.source = attributes.value(QLatin1String("source")).toString();
                field.type = ReportValue::typeFromName(attributes.value(QLatin1String("type")).toString());
                const int width = attributes.value(QLatin1String("width")).toInt();
                // A width of 0 or less, or none, keeps the field's own width.
                if (width > 0)
                    field.width = width;
                if (field.name.isEmpty())
                    field.name = field.source.section(u'.', -1);
                report.fields.append(field);
            } else if (tag == QLatin1String("Join")) {
                report.joins.append({attributes.value(QLatin1String("table")).toString(),
                                     attributes.value(QLatin1String("left")).toString(),
                                     attributes.value(QLatin1String("right")).toString()});
            } else if (tag == QLatin1String("Condition")) {
                report.conditions.append({attributes.value(QLatin1String("field")).toString(),
                                          attributes.value(QLatin1String("op")).toString(),
                                          attributes.value(QLatin1String("parameter")).toString()});
            } else if (tag == QLatin1String("Sort")) {
                // Only "Descending", in any case, sorts descending; any other order, a missing one
                // included, is ascending.
                report.sort.append({attributes.value(QLatin1String("field")).toString(),
                                    attributes.value(QLatin1String("order"))
                                            .compare(QLatin1String("Descending"), Qt::CaseInsensitive) == 0});
            }
            m_xml.skipCurrentElement();
        }
    }

    ReportAlert readAlert()
    {
        ReportAlert alert;
        // The attributes are read before readElementText, which moves past the start tag.
        alert.name = m_xml.attributes().value(QLatin1String("name")).toString();
        alert.condition = m_xml.attributes().value(QLatin1String("condition")).toString();
        alert.message = m_xml.readElementText();
        return alert;
    }

    // Each child becomes an object: Subreport gives kind 5, Field gives 1, and any other tag gives
    // 2, which writing puts back as Text.
    ReportSectionDefinition readSection()
    {
        ReportSectionDefinition section;
        section.name = m_xml.attributes().value(QLatin1String("name")).toString();
        while (m_xml.readNextStartElement()) {
            ReportObjectDefinition object;
            object.name = m_xml.attributes().value(QLatin1String("name")).toString();
            if (m_xml.name() == QLatin1String("Subreport")) {
                object.kind = 5;
                // The depth rises before descending: the first Subreport makes it 1, and a ninth
                // nested one makes it 9, which is above 8 and fails.
                if (++m_subreportDepth > kMaxSubreportNesting)
                    fail(m_xml,
                         QStringLiteral("subreports nested more than %1 deep").arg(kMaxSubreportNesting));
                while (m_xml.readNextStartElement()) {
                    // Only the first root element inside a Subreport is read; any later one and
                    // every other child is skipped.
                    if (m_xml.name() == kRootTag && !object.subreport)
                        object.subreport = readReport();
                    else
                        m_xml.skipCurrentElement();
                }
                // Lowered after the Subreport's children so that sibling subreports at one level
                // do not add up.
                --m_subreportDepth;
                if (!object.subreport)
                    fail(m_xml, QStringLiteral("a subreport without its report"));
            } else {
                object.kind = m_xml.name() == QLatin1String("Field") ? 1 : 2;
                m_xml.skipCurrentElement();
            }
            section.objects.append(object);
        }
        return section;
    }

    void readSavedData(ReportDefinition& report)
    {
        // Set even when no Row follows, so an empty SavedData element is written back by
        // writeReport.
        report.hasSavedData = true;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("Row")) {
                m_xml.skipCurrentElement();
                continue;
            }
            QVariantList row;
            // Any child element of a Row is taken as the next value; its tag name is not checked.
            while (m_xml.readNextStartElement()) {
                const int column = int(row.size());
                // Flags are read before the text, since readElementText moves past the start tag;
                // a null value ignores its text.
                const bool isNull = isYes(m_xml.attributes().value(QLatin1String("null")));
                const bool escaped = isYes(m_xml.attributes().value(ReportValue::kEscapedAttribute));
                const QString text =
                    escaped ? ReportValue::xmlUnescaped(m_xml.readElementText()) : m_xml.readElementText();
                // Types come from the query field at the same position, so fields are only known
                // when Query came earlier in the file, as writeReportStart writes it; columns
                // beyond the fields, or all columns when Query came later, read as strings.
                const QMetaType::Type type =
                    column < report.fields.size() ? report.fields.at(column).type : QMetaType::QString;
                row.append(isNull ? QVariant() : ReportValue::fromText(text, type));
            }
            report.savedRows.append(row);
        }
    }

    QXmlStreamReader m_xml;
    int m_subreportDepth = 0; // subreports open at the reading position
};

// writeReportStart and writeReport call each other through subreports.
void writeReport(QXmlStreamWriter& xml, const ReportDefinition& report);

const QString kSavedDataTag = QStringLiteral("SavedData");

// The report's start element and everything it holds before its saved rows.
void writeReportStart(QXmlStreamWriter& xml, const ReportDefinition& report)
{
    // Title, PaperOrientation and RowsPerPage are always written, even when empty or at their
    // defaults.
    xml.writeStartElement(kRootTag);
    xml.writeAttribute(QStringLiteral("version"), QString::number(report.version));
    xml.writeTextElement(QStringLiteral("Title"), report.title);
    xml.writeTextElement(QStringLiteral("PaperOrientation"), orientationName(report.orientation));
    xml.writeTextElement(QStringLiteral("RowsPerPage"), QString::number(report.rowsPerPage));
    for (const ReportTableDefinition& table : report.tables) {
        xml.writeStartElement(QStringLiteral("Table"));
        xml.writeAttribute(QStringLiteral("name"), table.name);
        xml.writeAttribute(QStringLiteral("dll"), table.dllName);
        xml.writeAttribute(QStringLiteral("location"), table.location);
        for (const auto& property : table.properties) {
            // Dropped on writing as well as on reading, so a password set in memory never reaches
            // the file.
            if (property.first == QLatin1String("Password"))
                continue;
            xml.writeStartElement(QStringLiteral("Property"));
            xml.writeAttribute(QStringLiteral("name"), property.first);
            xml.writeCharacters(property.second);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    for (const ReportParameterDefinition& parameter : report.parameters) {
        xml.writeStartElement(QStringLiteral("Parameter"));
        xml.writeAttribute(QStringLiteral("name"), parameter.name);
        xml.writeAttribute(QStringLiteral("type"), QString::number(parameter.valueType));
        xml.writeAttribute(QStringLiteral("multiple"),
                           parameter.multipleValues ? kYes : QStringLiteral("No"));
        xml.writeAttribute(QStringLiteral("prompt"), parameter.prompt);
        for (const QString& value : parameter.defaults)
            xml.writeTextElement(QStringLiteral("Default"), value);
        xml.writeEndElement();
    }
    // The Query element is always written, even without fields.
    xml.writeStartElement(QStringLiteral("Query"));
    if (!report.fromTable.isEmpty())
        xml.writeAttribute(QStringLiteral("from"), report.fromTable);
    for (const ReportFieldDefinition& field : report.fields) {
        // The attributes that follow belong to this empty element.
        xml.writeEmptyElement(QStringLiteral("Field"));
        xml.writeAttribute(QStringLiteral("name"), field.name);
        if (!field.heading.isEmpty())
            xml.writeAttribute(QStringLiteral("heading"), field.heading);
        xml.writeAttribute(QStringLiteral("source"), field.source);
        if (field.type != QMetaType::UnknownType)
            xml.writeAttribute(QStringLiteral("type"), ReportValue::typeName(field.type));
        // Always written; a width of 0 or less is ignored again on reading.
        xml.writeAttribute(QStringLiteral("width"), QString::number(field.width));
    }
    for (const ReportJoinDefinition& join : report.joins) {
        xml.writeEmptyElement(QStringLiteral("Join"));
        xml.writeAttribute(QStringLiteral("table"), join.table);
        xml.writeAttribute(QStringLiteral("left"), join.left);
        xml.writeAttribute(QStringLiteral("right"), join.right);
    }
    for (const ReportConditionDefinition& condition : report.conditions) {
        xml.writeEmptyElement(QStringLiteral("Condition"));
        xml.writeAttribute(QStringLiteral("field"), condition.field);
        xml.writeAttribute(QStringLiteral("op"), condition.op);
        xml.writeAttribute(QStringLiteral("parameter"), condition.parameter);
    }
    for (const ReportSortDefinition& sort : report.sort) {
        xml.writeEmptyElement(QStringLiteral("Sort"));
        xml.writeAttribute(QStringLiteral("field"), sort.field);
        xml.writeAttribute(QStringLiteral("order"),
                           sort.descending ? QStringLiteral("Descending") : QStringLiteral("Ascending"));
    }
    xml.writeEndElement();
    if (!report.selectionFormula.isEmpty())
        xml.writeTextElement(QStringLiteral("SelectionFormula"), report.selectionFormula);
    for (const ReportAlert& alert : report.alerts) {
        xml.writeStartElement(QStringLiteral("Alert"));
        xml.writeAttribute(QStringLiteral("name"), alert.name);
        xml.writeAttribute(QStringLiteral("condition"), alert.condition);
        xml.writeCharacters(alert.message);
        xml.writeEndElement();
    }
    for (const ReportSectionDefinition& section : report.sections) {
        xml.writeStartElement(QStringLiteral("Section"));
        xml.writeAttribute(QStringLiteral("name"), section.name);
        for (const ReportObjectDefinition& object : section.objects) {
            // A kind-5 object without its definition is written as Text and so reads back as kind
            // 2.
            if (object.kind == 5 && object.subreport) {
                xml.writeStartElement(QStringLiteral("Subreport"));
                xml.writeAttribute(QStringLiteral("name"), object.name);
                writeReport(xml, *object.subreport);
                xml.writeEndElement();
            } else {
                xml.writeEmptyElement(object.kind == 1 ? QStringLiteral("Field") : QStringLiteral("Text"));
                xml.writeAttribute(QStringLiteral("name"), object.name);
            }
        }
        xml.writeEndElement();
    }
}

// Values are held by position alone; the Row carries no column names, and readSavedData matches
// them to the fields by order.
void writeSavedRow(QXmlStreamWriter& xml, const QVariantList& row)
{
    xml.writeStartElement(QStringLiteral("Row"));
    for (const QVariant& value : row) {
        // An invalid or null value becomes an empty Value marked null="Yes", so it reads back as a
        // null rather than an empty text.
        if (!value.isValid() || value.isNull()) {
            xml.writeEmptyElement(QStringLiteral("Value"));
            xml.writeAttribute(QStringLiteral("null"), kYes);
        } else {
            xml.writeStartElement(QStringLiteral("Value"));
            ReportValue::writeXmlValue(xml, savedText(value));
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
}

void writeReport(QXmlStreamWriter& xml, const ReportDefinition& report)
{
    writeReportStart(xml, report);
    // SavedData is only written when the definition says it has saved data, even if savedRows
    // holds rows.
    if (report.hasSavedData) {
        xml.writeStartElement(kSavedDataTag);
        for (const QVariantList& row : report.savedRows)
            writeSavedRow(xml, row);
        xml.writeEndElement();
    }
    // Closes the root element opened in writeReportStart.
    xml.writeEndElement();
}

// Both serialize and the stream start here, so they lay the XML out with the same two-space
// indentation.
void startDocument(QXmlStreamWriter& xml)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
}

// A device that appends what the XML writer makes to the file's next piece; the piece file
// checks the writes.
class PieceDevice final : public QIODevice
{
public:
    // Opened here because the XML writer writes only to an open device; Unbuffered passes each
    // write straight to writeData.
    explicit PieceDevice(std::string& piece) : m_piece(piece)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    // A write-only device: reading always fails.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // Appends to the piece file's buffer by reference, where flushIfFull sees it.
        m_piece.append(data, size_t(size));
        return size;
    }

private:
    std::string& m_piece;
};

// The report file with its rows written as they are read: the definition first, each row as it
// comes, then the ends of the elements; the same bytes as serialize() of the definition holding
// the rows.
class ReportFileStream final : public ReportExport::RowStream
{
public:
    // The members are built in their declared order: the file, then the device on the file's
    // buffer, then the writer on the device, so each is built after what it uses.
    ReportFileStream(ReportDefinition definition, const QString& path)
        : m_definition(std::move(definition)), m_file(path), m_device(m_file.buffer()), m_xml(&m_device)
    {
    }

    // Must come first: it writes the declaration, everything before the rows, and opens SavedData,
    // which every later row goes inside.
    void begin(const ReportTable&) override
    {
        startDocument(m_xml);
        writeReportStart(m_xml, m_definition);
        m_xml.writeStartElement(kSavedDataTag);
        // Flushes now, since a definition with large subreports can fill a piece before any row
        // arrives.
        m_file.flushIfFull();
    }
    void write(const ReportTable&, const QList<QVariantList>& rows) override
    {
        for (const QVariantList& row : rows) {
            writeSavedRow(m_xml, row);
            // A flush after each row keeps the buffer near one piece plus one row, however many
            // rows come.
            m_file.flushIfFull();
        }
    }
    void finish(const ReportTable&) override
    {
        // Together with the next line, closes the two elements that begin opened; commit then
        // writes the rest and puts the file in place.
        m_xml.writeEndElement(); // the saved rows
        m_xml.writeEndElement(); // the report
        m_xml.writeEndDocument();
        m_file.commit();
    }

private:
    // The definition without its rows, kept by value because begin reads it.
    ReportDefinition m_definition;
    ReportExport::PieceFile m_file;
    PieceDevice m_device;
    QXmlStreamWriter m_xml;
};

// Absence alone is "File not found"; any other failure says its own reason.
ReportError openFailure(const QString& path, bool missing, const QString& reason)
{
    // Both outcomes carry FileNotFound and only the message differs: an empty path gives "File not
    // found: " with nothing after it.
    if (path.isEmpty() || missing)
        return ReportError(ReportError::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    return ReportError(ReportError::FileNotFound, reason);
}

std::shared_ptr<ReportDefinition> readAll(QFile& file, const QString& path)
{
    QByteArray bytes;
    QString error;
    // A device error gives FileNotFound "Cannot read"; any other failure, such as a file past
    // kMaxReportBytes, gives BadReportFile with readAtMost's message.
    if (!DataFile::readAtMost(file, path, ReportFile::kMaxReportBytes, &bytes, &error)) {
        if (file.error() != QFileDevice::NoError)
            throw ReportError(ReportError::FileNotFound,
                              QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        throw ReportError(ReportError::BadReportFile, error);
    }
    return ReportFile::parse(bytes);
}

} // namespace

namespace ReportFile {

std::shared_ptr<ReportDefinition> read(const QString& path)
{
    QFile file;
    QString error;
    bool missing = false;
    // An empty path never reaches DataFile::open and fails as a missing file.
    if (path.isEmpty() || !DataFile::open(file, path, &error, &missing))
        throw openFailure(path, missing, error);
    return readAll(file, path);
}

std::shared_ptr<ReportDefinition> readChosen(const QString& path)
{
    // A plain open by the chosen name; O_CLOEXEC keeps the descriptor out of processes started
    // later.
    const int fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is read right after the failed open, before another call can change it; an empty
        // path counts as ENOENT and so as "File not found".
        const int failure = path.isEmpty() ? ENOENT : errno;
        throw openFailure(
            path, failure == ENOENT,
            QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(failure))));
    }
    QFile file;
    // AutoCloseHandle makes the QFile close the descriptor; when the open fails, no QFile holds
    // it, so it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw openFailure(path, false, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    }
    return readAll(file, path);
}

std::shared_ptr<ReportDefinition> parse(const QByteArray& xml)
{
    // No size limit here; files reach this through readAll, which applies kMaxReportBytes.
    Reader reader(xml);
    return reader.readDocument();
}

QByteArray serialize(const ReportDefinition& definition)
{
    // The whole document, saved rows included, is built in memory; open streams the rows instead.
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startDocument(xml);
    writeReport(xml, definition);
    xml.writeEndDocument();
    return out;
}

bool write(const ReportDefinition& definition, const QString& path, QString* error)
{
    // SaveFiles::write returns an empty reason on success; error may be null.
    const QString reason = SaveFiles::write(path, serialize(definition));
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}

std::unique_ptr<ReportExport::RowStream> open(const ReportDefinition& definition, const QString& path)
{
    // A copy, so the caller's definition keeps its rows; only the rows given to the stream's write
    // become saved rows.
    ReportDefinition head = definition;
    head.hasSavedData = true;
    head.savedRows.clear(); // the rows come through the stream
    return std::make_unique<ReportFileStream>(std::move(head), path);
}

} // namespace ReportFile
