#include "engine/SupportRedaction.h"

#include "engine/Connect9.h"
#include "engine/MultiRun.h"
#include "store/XMLCode.h"
#include "store/clsSchedule.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace SupportRedaction {

namespace {

constexpr char32_t kHighestSingleByte = 0xFF;

// A record of a file: its element path and the fields it may hold. When the field `nameField`
// names a secret, the record's `valueField` is one.
struct Record
{
    QString path;
    QSet<QString> fields;
    QString nameField = QString();
    QString valueField = QString();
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
    static const std::vector<Shape> shapes = [] {
        QSet<QString> domains;
        for (int n = 0; n < clsSchedule::kDomainCount; ++n)
            domains.insert(QStringLiteral("Domain_%1").arg(n));
        std::vector<Shape> all;
        all.push_back(
            {QStringLiteral("Schedule"),
             {{QStringLiteral("Schedule/Current_Version"), fieldSet(clsSchedule::SettingElementNames())},
              {QStringLiteral("Schedule/Report_Schedule/Report"), fieldSet(clsSchedule::JobElementNames())},
              {QStringLiteral("Schedule/Report_Parameters/Parameter"),
               fieldSet({"ParameterReportID", "ParameterName", "ParameterValueType", "ParameterValue"}),
               QStringLiteral("ParameterName"), QStringLiteral("ParameterValue")},
              {QStringLiteral("Schedule/Collections/Collection"),
               fieldSet({"CollectionID", "CollectionItem"})},
              {QStringLiteral("Schedule/ServerPrinters"), fieldSet({"MyPrinter"})},
              {QStringLiteral("Schedule/DefaultDomains"), domains}}});
        all.push_back(
            {QStringLiteral("ConnectionDoc"),
             {{QStringLiteral("ConnectionDoc/Connection_Settings"),
               fieldSet({"Connection_Password", "EncodeOptions", "UserOption", "CaseSensitive"})},
              {QStringLiteral("ConnectionDoc/Connect"),
               fieldSet({"ConnectDLL", "ConnectServer", "ConnectDB", "ConnectUser", "ConnectPassword"})}}});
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

// Every line of the text that reads as a line of a pgpass file, "host:port:database:user:secret"
// (the port a number or "*", ":" and "\\" escaped with "\\"), with its secret masked.
QString maskPgpassLines(const QString& text)
{
    constexpr int kColons = 4;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        std::vector<qsizetype> colons;
        for (qsizetype i = 0; i < line.size() && colons.size() < kColons; ++i) {
            if (line.at(i) == u'\\')
                ++i;
            else if (line.at(i) == u':')
                colons.push_back(i);
        }
        if (colons.size() < kColons)
            continue;
        const QString port = line.mid(colons[0] + 1, colons[1] - colons[0] - 1).trimmed();
        bool number = false;
        port.toUInt(&number);
        const qsizetype end = line.endsWith(u'\r') ? line.size() - 1 : line.size();
        if ((number || port == u"*") && end > colons[3] + 1)
            line = line.left(colons[3] + 1) + kHidden + line.mid(end);
    }
    return lines.join(u'\n');
}

// A logon as Oracle's tools take it, "user/secret@database", with its secret masked: up to the
// last "@", so a secret holding "@" goes too. A user field's "user/secret" needs no "@".
QString maskSlashLogon(const QString& text, bool userField)
{
    static const QRegularExpression logon(QStringLiteral("^(\\s*[^/@\\s]+/)(.*)@([^@]*)$"));
    static const QRegularExpression userOnly(QStringLiteral("^(\\s*[^/@\\s]+/)(.+)$"));
    QRegularExpressionMatch match = logon.match(text);
    if (!match.hasMatch() && userField)
        match = userOnly.match(text);
    if (!match.hasMatch() || match.capturedLength(2) == 0)
        return text;
    return match.captured(1) + kHidden + text.mid(match.capturedEnd(2));
}

// A run-log record written before records kept secrets out: the value of a multi-run line's
// parameter whose name names a secret masked, as the records now show it.
QString maskRunRecord(const QString& text)
{
    static const QString malformed = QStringLiteral("Cannot Process MultiRun Line=");
    const qsizetype line = text.indexOf(malformed); // after the job's name, in newer records
    if (line >= 0)
        return text.left(line) + malformed + MultiRun::recordedLine(text.mid(line + malformed.size()));
    // "{?Name} = value" ends a record; a "*ALL*" line's "{?Name}=value" goes up to the next "{".
    static const QRegularExpression key(QStringLiteral("\\{[^{}]*\\}( = |=)"));
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = key.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() < from || !namesSecret(match.captured().chopped(match.capturedLength(1))))
            continue;
        out += QStringView(text).mid(from, match.capturedEnd() - from);
        out += kHidden;
        const qsizetype next = text.indexOf(u'{', match.capturedEnd());
        from = match.captured(1) == u"=" && next >= 0 ? next : text.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

// The record's fields redacted into replacements; false when a value cannot be made safe.
bool redactRecord(const Record& record, const std::vector<Field>& fields, std::vector<Replacement>& out)
{
    bool secretValue = false;
    if (!record.nameField.isEmpty())
        for (const Field& field : fields)
            if (field.name == record.nameField && namesSecret(field.value))
                secretValue = true;
    for (const Field& field : fields) {
        if (Connect9::isSecretName(field.name) || (secretValue && field.name == record.valueField)) {
            if (field.to > field.from)
                out.push_back({field.from, field.to, QString()});
            continue;
        }
        bool certain = true;
        QString masked = Connect9::maskConnectionString(field.value, &certain);
        if (!certain)
            return false;
        if (record.path == u"QuilvexLogDoc/QuilvexLog" && field.name == u"LogText")
            masked = maskRunRecord(masked);
        // What a connection's fields may hold besides a connection string.
        if (record.path.startsWith(QLatin1String("ConnectionDoc/")))
            masked = maskSlashLogon(maskPgpassLines(masked), field.name == u"ConnectUser");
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

namespace {

// Letters that look like Latin ones, as the Latin letter: Cyrillic and Greek look-alikes, and
// with `digits` the digits 0 and 1 as "o" and "l".
QChar latinLookAlike(QChar c, bool digits)
{
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> t;
        const auto add = [&t](const char16_t* from, const char16_t* to) {
            for (; *from && *to; ++from, ++to)
                t.insert(*from, *to);
        };
        add(u"авекмнорстухѕіјһԁԛԝүАВЕКМНОРСТУХЅІЈҺԀԚԜҮ", u"abekmhopctyxsijhdqwyABEKMHOPCTYXSIJHDQWY");
        add(u"αβεικνορτυχΑΒΕΖΗΙΚΜΝΟΡΤΥΧ", u"abeiknoptuxABEZHIKMNOPTYX");
        return t;
    }();
    if (digits && c == u'0')
        return u'o';
    if (digits && c == u'1')
        return u'l';
    return QChar(table.value(c.unicode(), c.unicode()));
}

// A name's parts, each case-folded, with look-alike letters as Latin ones and compatibility
// forms (full-width letters) and accents gone: split at every character that is no letter and
// where a lower-case letter meets an upper-case one ("DbPassword", "PINCode").
QStringList nameParts(const QString& name, bool digits)
{
    QString plain;
    for (const QChar c : name.normalized(QString::NormalizationForm_KD))
        if (c.category() != QChar::Mark_NonSpacing)
            plain += latinLookAlike(c, digits);
    QStringList parts;
    QString part;
    const auto endPart = [&parts, &part] {
        if (!part.isEmpty())
            parts << part.toCaseFolded();
        part.clear();
    };
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        if (!c.isLetter()) {
            endPart();
            continue;
        }
        const bool lowerBefore = i > 0 && plain.at(i - 1).isLower();
        const bool lowerAfter = i + 1 < plain.size() && plain.at(i + 1).isLower();
        const bool upperBefore = i > 0 && plain.at(i - 1).isUpper();
        if (c.isUpper() && (lowerBefore || (upperBefore && lowerAfter)))
            endPart();
        part += c;
    }
    endPart();
    return parts;
}

// A word of the list as names are compared: folded the same way, whole.
QString foldedWord(const char16_t* word)
{
    return nameParts(QString::fromUtf16(word), false).join(QString());
}

} // namespace

bool namesSecret(const QString& name)
{
    // Words found anywhere in the name, its parts joined ("mot de passe", "DbPassword").
    static const QStringList anywhere = [] {
        QStringList words = QString::fromLatin1(Connect9::kSecretWords).split(u'|');
        words << QString::fromLatin1(kSecretNameWords).split(u'|');
        for (const char16_t* word : kSecretNameWordsAnywhere)
            words << foldedWord(word);
        return words;
    }();
    // Short words only as a whole part of the name: "PinCode", never "Spinner" or "Shipping".
    static const QStringList whole = [] {
        QStringList words;
        for (const char16_t* word : kSecretNameParts)
            words << foldedWord(word);
        return words;
    }();
    if (Connect9::isSecretName(name))
        return true;
    for (const bool digits : {false, true}) {
        const QStringList parts = nameParts(name, digits);
        const QString joined = parts.join(QString());
        for (const QString& word : anywhere)
            if (joined.contains(word))
                return true;
        for (const QString& part : parts)
            if (whole.contains(part))
                return true;
    }
    return false;
}

std::optional<QString> redactText(const QString& text)
{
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
            if (!xml.attributes().isEmpty() || !xml.namespaceDeclarations().isEmpty())
                return std::nullopt;
            const QString name = xml.name().toString();
            if (!shape) {
                for (const Shape& known : programShapes())
                    if (known.root == name)
                        shape = &known;
                if (!shape || !path.isEmpty())
                    return std::nullopt;
                path << name;
                break;
            }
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
                const qsizetype closing = text.lastIndexOf(QStringLiteral("</"), xml.characterOffset() - 1);
                field.to = std::max(field.from, closing);
                fields.push_back(field);
                break;
            }
            path << name;
            const QString joined = path.join(u'/');
            record = recordAt(*shape, joined);
            if (!record && !leadsToRecord(*shape, joined))
                return std::nullopt;
            fields.clear();
            break;
        }
        case QXmlStreamReader::EndElement:
            if (record && !redactRecord(*record, fields, replacements))
                return std::nullopt;
            record = nullptr;
            path.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace())
                return std::nullopt;
            break;
        case QXmlStreamReader::Comment: {
            // The program heads its files with comments (who wrote the file, where, when); a
            // comment anywhere else, or one holding a secret, is not its own.
            bool certain = true;
            const QString comment = xml.text().toString();
            if (!path.isEmpty() || shape || Connect9::maskConnectionString(comment, &certain) != comment ||
                !certain)
                return std::nullopt;
            break;
        }
        default: // instructions, document types, entity references: no file of ours
            return std::nullopt;
        }
    }
    if (xml.hasError() || !shape)
        return std::nullopt;
    QString out;
    qsizetype from = 0;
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
    const bool utf16 = view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF");
    const QByteArrayView utf8Mark = view.startsWith("\xEF\xBB\xBF") ? view.first(3) : QByteArrayView();
    const QByteArrayView body = view.sliced(utf8Mark.size());
    const bool utf8 = !utf16 && QString::fromUtf8(body).toUtf8() == body;
    const std::optional<QString> out = redactText(XMLCode::decodeDataFile(bytes));
    if (!out)
        return std::nullopt;
    if (utf16) {
        QStringEncoder encoder(view.startsWith("\xFF\xFE") ? QStringEncoder::Utf16LE
                                                           : QStringEncoder::Utf16BE);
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
