#include "platform/report/DelimitedExport.h"

#include "platform/report/ReportValue.h"

#include <QDate>
#include <QSaveFile>

#include <functional>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

const int kBytesPerCell = 16;          // first guess of the output size, to grow the buffer rarely
const qsizetype kPieceBytes = 1 << 16; // a file is written in pieces of about this size

// Takes each full piece of the output; false stops the writing.
using PieceSink = std::function<bool(const QByteArray& piece)>;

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

QString flattened(QString text)
{
    text.replace(u'\t', u' ');
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// Appends UTF-16 text to the UTF-8 output without a temporary byte array per cell.
void appendUtf8(QByteArray& out, QStringView text)
{
    const qsizetype size = text.size();
    const char16_t* data = text.utf16();
    qsizetype i = 0;
    while (i < size && data[i] < 0x80)
        ++i;
    if (i == size) {
        const qsizetype at = out.size();
        out.resize(at + size);
        char* target = out.data() + at;
        for (qsizetype k = 0; k < size; ++k)
            target[k] = char(data[k]);
        return;
    }
    out += text.toUtf8();
}

// Four digits, a dash, two digits, a dash, two digits: the text of every date of the common era
// years 1000-9999, written without the general date formatter.
bool appendDate(QByteArray& out, const QDate& date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1000 || year > 9999)
        return false;
    const char text[10] = {char('0' + year / 1000),
                           char('0' + year / 100 % 10),
                           char('0' + year / 10 % 10),
                           char('0' + year % 10),
                           '-',
                           char('0' + month / 10),
                           char('0' + month % 10),
                           '-',
                           char('0' + day / 10),
                           char('0' + day % 10)};
    out.append(text, sizeof(text));
    return true;
}

// The common case of a one-character delimiter and ASCII text, quoted and doubled in one pass;
// false, with nothing written, for any other text.
bool appendAsciiQuoted(QByteArray& out, QStringView text, const QString& delimiter)
{
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    const char16_t quote = delimiter.front().unicode();
    qsizetype quotes = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] >= 0x80)
            return false;
        if (data[i] == quote)
            ++quotes;
    }
    const qsizetype at = out.size();
    out.resize(at + size + quotes + 2);
    char* target = out.data() + at;
    *target++ = char(quote);
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == quote)
            *target++ = char(quote);
        *target++ = char(data[i]);
    }
    *target = char(quote);
    return true;
}

// Appends text in the text delimiter, that delimiter doubled inside it.
void appendQuoted(QByteArray& out, const QString& text, const QString& delimiter,
                  const QByteArray& delimiterUtf8)
{
    if (delimiter.isEmpty()) {
        appendUtf8(out, text);
        return;
    }
    if (delimiter.size() == 1 && delimiter.front().unicode() < 0x80 &&
        appendAsciiQuoted(out, text, delimiter))
        return;
    out += delimiterUtf8;
    if (text.contains(delimiter))
        appendUtf8(out, QString(text).replace(delimiter, delimiter + delimiter));
    else
        appendUtf8(out, text);
    out += delimiterUtf8;
}

void appendField(QByteArray& out, const QVariant& value, const QString& textDelimiter,
                 const QByteArray& delimiterUtf8)
{
    if (!value.isValid() || value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::Int:
        out += QByteArray::number(value.toInt());
        return;
    case QMetaType::Double: // the same digits as the text form, without the UTF-16 detour
        out += QByteArray::number(*static_cast<const double*>(value.constData()), 'g', 15);
        return;
    case QMetaType::QString:
        appendQuoted(out, *static_cast<const QString*>(value.constData()), textDelimiter, delimiterUtf8);
        return;
    case QMetaType::QDate:
        if (textDelimiter.isEmpty()) {
            if (appendDate(out, value.toDate()))
                return;
        } else if (!textDelimiter.contains(u'-') && !textDelimiter.front().isDigit()) {
            const qsizetype at = out.size();
            out += delimiterUtf8;
            if (appendDate(out, value.toDate())) {
                out += delimiterUtf8;
                return;
            }
            out.truncate(at);
        }
        break;
    default:
        break;
    }
    const QString text = ReportValue::toText(value);
    if (isNumeric(value))
        appendUtf8(out, text);
    else
        appendQuoted(out, text, textDelimiter, delimiterUtf8);
}

// The heading line and the rows, handed to the sink a piece at a time (the last piece may be
// short), so a long report never needs its whole text in memory.
bool delimited(const ReportTable& table, const QString& separator, const QString& textDelimiter, bool flatten,
               const PieceSink& sink)
{
    const QByteArray separatorUtf8 = separator.toUtf8();
    const QByteArray delimiterUtf8 = textDelimiter.toUtf8();
    const QByteArray lineEnd = kLineEnd.toUtf8();
    QByteArray out;
    out.reserve(std::min<qsizetype>((table.rows.size() + 1) * (table.columns.size() + 1) * kBytesPerCell,
                                    2 * kPieceBytes));
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        if (c > 0)
            out += separatorUtf8;
        const QString& heading = table.columns.at(c).heading;
        appendUtf8(out, flatten ? flattened(heading) : quoted(heading, textDelimiter));
    }
    out += lineEnd;
    for (const QVariantList& row : table.rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += separatorUtf8;
            if (flatten)
                appendUtf8(out, flattened(ReportValue::toText(row.at(c))));
            else
                appendField(out, row.at(c), textDelimiter, delimiterUtf8);
        }
        out += lineEnd;
        if (out.size() >= kPieceBytes) {
            if (!sink(out))
                return false;
            out.resize(0); // keeps the buffer for the next piece
        }
    }
    return out.isEmpty() || sink(out);
}

QByteArray delimited(const ReportTable& table, const QString& separator, const QString& textDelimiter,
                     bool flatten)
{
    QByteArray whole;
    delimited(table, separator, textDelimiter, flatten, [&whole](const QByteArray& piece) {
        whole += piece;
        return true;
    });
    return whole;
}

// Writes the file piece by piece through a temporary file.
bool saveDelimited(const QString& path, const ReportTable& table, const QString& separator,
                   const QString& textDelimiter, bool flatten, QString* error)
{
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        delimited(table, separator, textDelimiter, flatten,
                  [&file](const QByteArray& piece) { return file.write(piece) == piece.size(); }) &&
        file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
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
    return saveDelimited(
        path, table, options.charFieldDelimiter.isEmpty() ? QStringLiteral(",") : options.charFieldDelimiter,
        options.charStringDelimiter, false, error);
}

bool writeTabValues(const ReportTable& table, const QString& path, QString* error)
{
    return saveDelimited(path, table, QStringLiteral("\t"), QStringLiteral("\""), false, error);
}

bool writeTabText(const ReportTable& table, const QString& path, QString* error)
{
    return saveDelimited(path, table, QStringLiteral("\t"), QString(), true, error);
}

} // namespace DelimitedExport
