/*
 * Redacts the program's own XML files and connection text for the support mail. redactText reads
 * the XML with QXmlStreamReader against a fixed list of known file shapes and gives no value for
 * anything outside them. While reading, it notes the character range of each field value, turns a
 * record's fields into replacements when the record closes, and finally splices those replacements
 * into the original text, so everything else is kept exactly. redactFile decodes the bytes, runs
 * redactText and encodes the result in the file's own form. maskConnectionText masks text line by
 * line.
 */
#include "engine/SupportRedaction.h"

#include "engine/Connect9.h"
#include "store/XMLCode.h"
#include "store/clsSchedule.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace SupportRedaction {

namespace {

// The highest code point that is written back as a single byte; anything above it becomes a
// character reference.
constexpr char32_t kHighestSingleByte = 0xFF;

// A record of a file: its element path, the fields it may hold and those whose values never go
// (only whether each was set).
struct Record
{
    QString path;
    QSet<QString> fields;
    // Fields not listed here keep their value, after it has passed through connection-string
    // masking.
    QSet<QString> dropped = QSet<QString>();
};

struct Shape
{
    QString root;
    std::vector<Record> records;
};

QSet<QString> fieldSet(std::initializer_list<const char*> names)
{
    QSet<QString> set;
    for (const char* name : names)
        set.insert(QLatin1String(name));
    return set;
}

QSet<QString> fieldSet(const std::vector<QString>& names)
{
    return QSet<QString>(names.begin(), names.end());
}

// The program's own files, as their stores write them.
const std::vector<Shape>& programShapes()
{
    // Built once, on the first call.
    static const std::vector<Shape> shapes = [] {
        QSet<QString> domains;
        // Fields Domain_0 up to Domain_(kDomainCount - 1).
        for (int n = 0; n < clsSchedule::kDomainCount; ++n)
            domains.insert(QStringLiteral("Domain_%1").arg(n));
        std::vector<Shape> all;
        // In the schedule, only the SMTP password setting and the parameter values are dropped
        // outright.
        all.push_back(
            {QStringLiteral("Schedule"),
             {{QStringLiteral("Schedule/Current_Version"), fieldSet(clsSchedule::SettingElementNames()),
               fieldSet({"SMTPPassword"})},
              {QStringLiteral("Schedule/Report_Schedule/Report"), fieldSet(clsSchedule::JobElementNames())},
              {QStringLiteral("Schedule/Report_Parameters/Parameter"),
               fieldSet({"ParameterReportID", "ParameterName", "ParameterValueType", "ParameterValue"}),
               fieldSet({"ParameterValue"})},
              {QStringLiteral("Schedule/Collections/Collection"),
               fieldSet({"CollectionID", "CollectionItem"})},
              {QStringLiteral("Schedule/ServerPrinters"), fieldSet({"MyPrinter"})},
              {QStringLiteral("Schedule/DefaultDomains"), domains}}});
        all.push_back(
            {QStringLiteral("ConnectionDoc"),
             {{QStringLiteral("ConnectionDoc/Connection_Settings"),
               fieldSet({"Connection_Password", "EncodeOptions", "UserOption", "CaseSensitive"}),
               fieldSet({"Connection_Password"})},
              {QStringLiteral("ConnectionDoc/Connect"),
               fieldSet({"ConnectDLL", "ConnectServer", "ConnectDB", "ConnectUser", "ConnectPassword"}),
               fieldSet({"ConnectServer", "ConnectDB", "ConnectUser", "ConnectPassword"})}}});
        all.push_back(
            {QStringLiteral("QuilvexLogDoc"),
             {{QStringLiteral("QuilvexLogDoc/LogHeader"),
               fieldSet({"RetainLog", "DeleteLogDate", "CheckRetainLog", "WebLogSetting"})},
              {QStringLiteral("QuilvexLogDoc/QuilvexLog"),
               fieldSet({"LogReportID", "LogDate", "LogFinish", "LogNextDate", "LogText", "LogPages"})}}});
        all.push_back({QStringLiteral("TableMappingDoc"),
                       {{QStringLiteral("TableMappingDoc/TableMap"),
                         fieldSet({"ReportMapID", "OriginalTable", "NewTable"})}}});
        all.push_back({QStringLiteral("ViewerSettingsDoc"),
                       {{QStringLiteral("ViewerSettingsDoc/ViewerSettings"),
                         fieldSet({"Viewer-State",   "Viewer-Option",   "Viewer-Top",     "Viewer-Left",
                                   "Viewer-Width",   "Viewer-Height",   "Viewer-Col",     "Viewer-Col1",
                                   "Viewer-Col2",    "Viewer-Col3",     "Viewer-Col4",    "Viewer-Col5",
                                   "Viewer-ColDate", "Viewer-ColDesc",  "Viewer-ColFile", "Viewer-ColDest",
                                   "Viewer-ColRun",  "Connection_File", "InstanceFolder", "SortCol"})}}});
        return all;
    }();
    return shapes;
}

struct Field
{
    QString name;
    // Offsets are character positions in the decoded text; an empty value has from equal to to.
    qsizetype from = 0; // the value's place in the text, as written
    qsizetype to = 0;
    QString value;
};

struct Replacement
{
    qsizetype from;
    qsizetype to;
    QString text;
};

const QString kHidden = QStringLiteral("********");

// A run-log record with the value of every report parameter it names left out: a multi-run
// line's "{?Name} = value", each "{?Name}=value" of a "*ALL*" line, and the whole of a line the
// run could not take.
QString maskRunRecord(const QString& text)
{
    // For a line the run could not take, everything after the marker is hidden: "...Line=x"
    // becomes "...Line=********".
    static const QString malformed = QStringLiteral("Cannot Process MultiRun Line=");
    const qsizetype line = text.indexOf(malformed);
    if (line >= 0)
        return text.left(line + malformed.size()) + kHidden;
    // "{?Name} = value" ends a record; a "*ALL*" line's "{?Name}=value" goes up to the next "{".
    static const QRegularExpression key(QStringLiteral("\\{[^{}]*\\}( = |=)"));
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = key.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // A match that starts inside text already hidden is skipped.
        if (match.capturedStart() < from)
            continue;
        out += QStringView(text).mid(from, match.capturedEnd() - from);
        out += kHidden;
        const qsizetype next = text.indexOf(u'{', match.capturedEnd());
        // After "=", the text is hidden up to the next "{", or to the end when there is none.
        // After " = ", it is hidden to the end. For example, "*ALL* {?A}=1{?B}=2" becomes "*ALL*
        // {?A}=********{?B}=********".
        from = match.captured(1) == u"=" && next >= 0 ? next : text.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

// The record's fields redacted into replacements; false when a value cannot be made safe.
bool redactRecord(const Record& record, const std::vector<Field>& fields, std::vector<Replacement>& out)
{
    for (const Field& field : fields) {
        if (record.dropped.contains(field.name)) {
            // Only whether it was set.
            if (field.to > field.from)
                out.push_back({field.from, field.to, kHidden});
            continue;
        }
        bool certain = true;
        // Every other value goes through connection-string masking, and one uncertain value
        // refuses the whole file.
        QString masked = Connect9::maskConnectionString(field.value, &certain);
        if (!certain)
            return false;
        if (record.path == u"QuilvexLogDoc/QuilvexLog" && field.name == u"LogText")
            masked = maskRunRecord(masked);
        // A replacement is made only when masking changed the value. It is escaped because it goes
        // straight into the raw XML.
        if (masked != field.value)
            out.push_back({field.from, field.to, XMLCode::XMLEscape(masked)});
    }
    return true;
}

const Record* recordAt(const Shape& shape, const QString& path)
{
    for (const Record& record : shape.records)
        if (record.path == path)
            return &record;
    return nullptr;
}

bool leadsToRecord(const Shape& shape, const QString& path)
{
    for (const Record& record : shape.records)
        if (record.path.startsWith(path + u'/'))
            return true;
    return false;
}

} // namespace

std::optional<QString> redactText(const QString& text)
{
    // The reader works on the decoded text, so characterOffset indexes the same string that the
    // replacements splice into.
    QXmlStreamReader xml(text);
    const Shape* shape = nullptr;
    QStringList path;
    const Record* record = nullptr;
    std::vector<Field> fields;
    std::vector<Replacement> replacements;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
            break;
        case QXmlStreamReader::StartElement: {
            // Any attribute or namespace declaration refuses the file, since the program writes
            // neither.
            if (!xml.attributes().isEmpty() || !xml.namespaceDeclarations().isEmpty())
                return std::nullopt;
            const QString name = xml.name().toString();
            // The first element must be the root of a known shape.
            if (!shape) {
                for (const Shape& known : programShapes())
                    if (known.root == name)
                        shape = &known;
                if (!shape || !path.isEmpty())
                    return std::nullopt;
                path << name;
                break;
            }
            // Inside a record, every child is a field, and the inner loop below reads it up to its
            // closing tag.
            if (record) {
                // A field: text only, up to its closing tag.
                if (!record->fields.contains(name))
                    return std::nullopt;
                // The value lies between the start tag's ">" and the closing tag's "</".
                Field field{name, xml.characterOffset(), xml.characterOffset(), QString()};
                if (field.from < 1 || text.at(field.from - 1) != u'>')
                    return std::nullopt;
                for (;;) {
                    const QXmlStreamReader::TokenType token = xml.readNext();
                    if (token == QXmlStreamReader::EndElement)
                        break;
                    if (token != QXmlStreamReader::Characters)
                        return std::nullopt;
                    field.value += xml.text();
                }
                // Searching back from just before the current offset finds this field's closing
                // "</". The max keeps the range from ending before it starts when the nearest "</"
                // lies ahead of the value.
                const qsizetype closing = text.lastIndexOf(QStringLiteral("</"), xml.characterOffset() - 1);
                field.to = std::max(field.from, closing);
                fields.push_back(field);
                break;
            }
            // Outside a record, an element must be a record itself or lie on the path to one.
            path << name;
            const QString joined = path.join(u'/');
            record = recordAt(*shape, joined);
            if (!record && !leadsToRecord(*shape, joined))
                return std::nullopt;
            // Each record starts with an empty field list.
            fields.clear();
            break;
        }
        case QXmlStreamReader::EndElement:
            // The field's own end tag was consumed by the inner loop, so this closes a record or a
            // structural element; a record's fields are redacted here.
            if (record && !redactRecord(*record, fields, replacements))
                return std::nullopt;
            record = nullptr;
            path.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Text outside fields may only be whitespace.
            if (!xml.isWhitespace())
                return std::nullopt;
            break;
        case QXmlStreamReader::Comment: {
            // The program heads its files with comments (who wrote the file, where, when); a
            // comment anywhere else, or one holding a secret, is not its own.
            bool certain = true;
            const QString comment = xml.text().toString();
            // A comment is accepted only before the root element, and only when masking leaves it
            // unchanged and is certain.
            if (!path.isEmpty() || shape || Connect9::maskConnectionString(comment, &certain) != comment ||
                !certain)
                return std::nullopt;
            break;
        }
        default: // instructions, document types, entity references: no file of ours
            return std::nullopt;
        }
    }
    // hasError catches XML that is cut short or malformed, and a missing root is refused.
    if (xml.hasError() || !shape)
        return std::nullopt;
    QString out;
    qsizetype from = 0;
    // Fields are collected in reading order and records are redacted as they close, so the
    // replacements come in rising, non-overlapping order for this splice.
    for (const Replacement& r : replacements) {
        out += QStringView(text).mid(from, r.from - from);
        out += r.text;
        from = r.to;
    }
    out += QStringView(text).mid(from);
    return out;
}

std::optional<QByteArray> redactFile(const QByteArray& bytes)
{
    // Every form the data-file reader reads: UTF-16 with its mark, UTF-8 with or without one, the
    // single-byte code page otherwise. The copy goes in the same form as the file.
    const QByteArrayView view(bytes);
    // A byte-order mark marks UTF-16: FF FE for little-endian and FE FF for big-endian.
    const bool utf16 = view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF");
    const QByteArrayView utf8Mark = view.startsWith("\xEF\xBB\xBF") ? view.first(3) : QByteArrayView();
    const QByteArrayView body = view.sliced(utf8Mark.size());
    // The body counts as UTF-8 when it survives a round trip through UTF-8, which plain ASCII also
    // does.
    const bool utf8 = !utf16 && QString::fromUtf8(body).toUtf8() == body;
    // The whole buffer, mark included, goes to the data-file reader's decoder.
    const std::optional<QString> out = redactText(XMLCode::decodeDataFile(bytes));
    if (!out)
        return std::nullopt;
    if (utf16) {
        QStringEncoder encoder(view.startsWith("\xFF\xFE") ? QStringEncoder::Utf16LE
                                                           : QStringEncoder::Utf16BE);
        // The original mark is kept and the body is encoded in the same byte order.
        return view.first(2).toByteArray() + QByteArray(encoder(*out));
    }
    if (utf8)
        return utf8Mark.toByteArray() + out->toUtf8();
    // Characters the code page lacks can only come from decoded references: written back as such.
    QByteArray single;
    for (const char32_t c : out->toUcs4())
        single +=
            c <= kHighestSingleByte ? QByteArray(1, char(c)) : QByteArray("&#") + QByteArray::number(c) + ';';
    return single;
}

std::optional<QString> maskConnectionText(const QString& text)
{
    // Each CRLF-separated line is masked on its own and the lines are joined back the same way;
    // one uncertain line refuses the whole text.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        bool certain = true;
        line = Connect9::maskConnectionString(line, &certain);
        if (!certain)
            return std::nullopt;
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace SupportRedaction
