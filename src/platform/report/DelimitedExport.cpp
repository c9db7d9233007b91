/*
 * Writes a report's rows as delimited text lines (CSV, tab-separated values and tab-separated
 * text) into a ReportExport::PieceFile. begin() writes the heading line, write() appends each
 * batch of rows as they are read, and finish() commits the file, in that order. Each line is built
 * as UTF-8 in the file's buffer and flushed once the buffer is full. Fields are either quoted with
 * the text delimiter doubled inside them, or, in the flattening mode, written unquoted with tabs
 * and line breaks turned into blanks.
 */
#include "platform/report/DelimitedExport.h"

#include "platform/report/ExportText.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

#include <QDate>

#include <string>
#include <string_view>

namespace {

// Every line, the heading line included, ends with CR LF.
constexpr std::string_view kLineEnd = "\r\n";

QString quoted(const QString& text, const QString& delimiter)
{
    // With no text delimiter the heading goes out as it is, with no quoting.
    if (delimiter.isEmpty())
        return text;
    QString inner = text;
    inner.replace(delimiter, delimiter + delimiter);
    return delimiter + inner + delimiter;
}

QString flattened(QString text)
{
    // A tab or line break inside a value would split the field or the line in tab-separated text,
    // so each becomes a blank.
    text.replace(u'\t', u' ');
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The common case of a one-character delimiter and ASCII text, quoted and doubled in one pass;
// false, with nothing written, for any other text.
bool appendAsciiQuoted(std::string& out, QStringView text, const QString& delimiter)
{
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    const char16_t quote = delimiter.front().unicode();
    const size_t at = out.size();
    // The worst case is every character being the quote, plus the two enclosing quotes; for
    // example, ab"c with delimiter " becomes "ab""c", which is 8 bytes of the 10 reserved.
    out.resize(at + size_t(2 * size + 2)); // room for every character doubled
    char* target = out.data() + at;
    *target++ = char(quote);
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        // A non-ASCII unit needs a multi-byte UTF-8 form, so the whole append is undone and the
        // caller takes the general path.
        if (c >= 0x80) {
            out.resize(at);
            return false;
        }
        if (c == quote)
            *target++ = char(quote);
        *target++ = char(c);
    }
    *target++ = char(quote);
    // Shrinks the string to the bytes actually written.
    out.resize(size_t(target - out.data()));
    return true;
}

// Appends text in the text delimiter, that delimiter doubled inside it.
void appendQuoted(std::string& out, const QString& text, const QString& delimiter,
                  const std::string& delimiterUtf8)
{
    if (delimiter.isEmpty()) {
        ExportText::appendUtf8(out, text);
        return;
    }
    // The fast path applies only to a one-character ASCII delimiter; when the text is not ASCII,
    // it leaves the output as it was and the lines below quote the text.
    if (delimiter.size() == 1 && delimiter.front().unicode() < 0x80 &&
        appendAsciiQuoted(out, text, delimiter))
        return;
    out += delimiterUtf8;
    if (text.contains(delimiter))
        ExportText::appendUtf8(out, QString(text).replace(delimiter, delimiter + delimiter));
    else
        ExportText::appendUtf8(out, text);
    out += delimiterUtf8;
}

// Appends one field of a row as UTF-8; numbers go out bare and texts go out quoted.
void appendField(std::string& out, const QVariant& value, const QString& textDelimiter,
                 const std::string& delimiterUtf8)
{
    // Only an empty variant stands for a null here: the typed values of a read are never null.
    const int type = value.typeId();
    // An empty variant writes nothing, so the field shows only as two adjacent separators.
    if (type == QMetaType::UnknownType)
        return;
    switch (type) {
    case QMetaType::LongLong:
        // The integer and double cases format straight from the variant's storage and skip
        // toText() and the UTF-16 conversion.
        ExportText::appendInteger(out, *static_cast<const qlonglong*>(value.constData()));
        return;
    case QMetaType::Int:
        ExportText::appendInteger(out, *static_cast<const int*>(value.constData()));
        return;
    case QMetaType::Double: // the same digits as the text form, without the UTF-16 detour
        ReportValue::appendDoubleText(out, *static_cast<const double*>(value.constData()));
        return;
    case QMetaType::QString:
        appendQuoted(out, *static_cast<const QString*>(value.constData()), textDelimiter, delimiterUtf8);
        return;
    case QMetaType::QDate:
        // A date with no text delimiter is written bare; if appendDateText() fails, the general
        // text path below is used.
        if (textDelimiter.isEmpty()) {
            if (ReportValue::appendDateText(out, value.toDate()))
                return;
        } else if (!textDelimiter.contains(u'-') && !textDelimiter.front().isDigit()) {
            // Dates are wrapped in the delimiter without doubling. That is done only for a
            // delimiter that cannot occur in the yyyy-MM-dd text: one with no '-' and no leading
            // digit.
            const size_t at = out.size();
            out += delimiterUtf8;
            if (ReportValue::appendDateText(out, value.toDate())) {
                out += delimiterUtf8;
                return;
            }
            // If the date text fails, the opening delimiter is taken back before the general path
            // writes the field.
            out.resize(at);
        }
        break;
    default:
        if (value.isNull())
            return;
        break;
    }
    const QString text = ReportValue::toText(value);
    // Other types, dates that took no fast path among them, are converted by toText(); numeric
    // types stay bare and the rest are quoted.
    if (ExportText::isNumeric(QMetaType::Type(value.typeId())))
        ExportText::appendUtf8(out, text);
    else
        appendQuoted(out, text, textDelimiter, delimiterUtf8);
}

// The heading line and the rows, written a share at a time as a report's rows are read.
class DelimitedStream final : public ReportExport::RowStream
{
public:
    // The separator and the delimiter are converted to UTF-8 once here, not on each field.
    DelimitedStream(const QString& path, const QString& separator, const QString& textDelimiter, bool flatten)
        : m_file(path), m_textDelimiter(textDelimiter), m_separator(separator.toUtf8().toStdString()),
          m_delimiterUtf8(textDelimiter.toUtf8().toStdString()), m_flatten(flatten)
    {
    }

    void begin(const ReportTable& table) override
    {
        std::string& out = m_file.buffer();
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            if (c > 0)
                out += m_separator;
            const QString& heading = table.columns.at(c).heading;
            // Headings are always text, so they are quoted (or flattened) whatever their content.
            ExportText::appendUtf8(out, m_flatten ? flattened(heading) : quoted(heading, m_textDelimiter));
        }
        out += kLineEnd;
        m_file.flushIfFull();
    }

    void write(const ReportTable&, const QList<QVariantList>& rows) override
    {
        std::string& out = m_file.buffer();
        for (const QVariantList& row : rows) {
            for (qsizetype c = 0; c < row.size(); ++c) {
                if (c > 0)
                    out += m_separator;
                // Flattening mode writes every value through toText() unquoted, numbers included.
                if (m_flatten)
                    ExportText::appendUtf8(out, flattened(ReportValue::toText(row.at(c))));
                else
                    appendField(out, row.at(c), m_textDelimiter, m_delimiterUtf8);
            }
            out += kLineEnd;
            // Flushing is checked per row, so the buffer grows past its limit by at most one line.
            m_file.flushIfFull();
        }
    }

    // The file becomes visible only through commit(); a stream dropped before finish() does not
    // commit it.
    void finish(const ReportTable&) override { m_file.commit(); }

private:
    ReportExport::PieceFile m_file;
    QString m_textDelimiter;
    std::string m_separator;
    std::string m_delimiterUtf8;
    bool m_flatten = false;
};

} // namespace

namespace DelimitedExport {

std::unique_ptr<ReportExport::RowStream> openCsv(const QString& path, const ExportOptions& options)
{
    // An empty field delimiter option falls back to a comma; an empty text delimiter leaves texts
    // unquoted.
    return std::make_unique<DelimitedStream>(
        path, options.charFieldDelimiter.isEmpty() ? QStringLiteral(",") : options.charFieldDelimiter,
        options.charStringDelimiter, false);
}

std::unique_ptr<ReportExport::RowStream> openTabValues(const QString& path)
{
    return std::make_unique<DelimitedStream>(path, QStringLiteral("\t"), QStringLiteral("\""), false);
}

std::unique_ptr<ReportExport::RowStream> openTabText(const QString& path)
{
    // An empty text delimiter and flattening mean that nothing is ever quoted.
    return std::make_unique<DelimitedStream>(path, QStringLiteral("\t"), QString(), true);
}

} // namespace DelimitedExport
