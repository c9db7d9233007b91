/*
 * Reads and writes the multi-run definition file. Lines come through TextFile under the
 * kMaxDefinitionBytes cap and are parsed into Line records: the line is trimmed, an empty line is
 * skipped, "//" plus at least one more character is a comment, and anything else is split at every
 * comma into exactly six fields. The editor uses the engine's parsing, and readEditorRows keeps
 * only comments and value lines as Rows. write turns Rows back into quoted, comma-joined text,
 * keeping the encoding and line ends of the file already on disk.
 */
#include "engine/MultiRunFile.h"

#include "store/CommonFile.h"
#include "store/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString kCommentMark = QStringLiteral("//");
// "//x" is a comment, but a bare "//" goes on to field parsing and, being one piece, comes out
// Malformed.
constexpr int kShortestComment = 3; // "//" alone is no comment

// Splits at every comma, quoted or not, so a quoted field holding a comma gives too many pieces.
// "a,b,c" gives three pieces and is Malformed, or Empty when malformedWhenWrong is false. Six
// pieces make a Value, with each piece passed through CommonFile::StripQuotes.
MultiRunFile::Line parseFields(const QString& text, bool malformedWhenWrong)
{
    MultiRunFile::Line line;
    line.text = text;
    const QStringList pieces = text.split(u',');
    if (pieces.size() != MultiRunFile::kFieldCount) {
        line.kind = malformedWhenWrong ? MultiRunFile::LineKind::Malformed : MultiRunFile::LineKind::Empty;
        return line;
    }
    line.kind = MultiRunFile::LineKind::Value;
    for (const QString& piece : pieces)
        line.fields.append(CommonFile::StripQuotes(piece));
    return line;
}

bool isComment(const QString& text)
{
    return text.size() >= kShortestComment && text.startsWith(kCommentMark);
}
} // namespace

MultiRunFile::Line MultiRunFile::parseEngineLine(const QString& raw)
{
    const QString text = raw.trimmed();
    Line line;
    line.text = text;
    if (text.isEmpty())
        return line;
    if (isComment(text)) {
        line.kind = LineKind::Comment;
        // Only the mark is cut, so blanks after "//" stay in the comment.
        line.comment = text.mid(kCommentMark.size());
        return line;
    }
    return parseFields(text, true);
}

MultiRunFile::Line MultiRunFile::parseEditorLine(const QString& raw)
{
    // The editor reads a line as a run does (blanks around the line dropped), so what it shows
    // and saves back is what runs; a line a run cannot take is skipped without a message.
    Line line = parseEngineLine(raw);
    if (line.kind == LineKind::Malformed)
        line.kind = LineKind::Empty;
    return line;
}

QStringList MultiRunFile::readLines(const QString& path)
{
    QStringList lines;
    QString error;
    // The reason is dropped, so an unreadable file gives the same empty list as an empty file.
    readLines(path, &lines, &error);
    return lines;
}

bool MultiRunFile::readLines(const QString& path, QStringList* lines, QString* error)
{
    // Cleared first, so a failed read leaves none of the old lines.
    lines->clear();
    TextFile::Text text;
    if (!TextFile::readData(path, kMaxDefinitionBytes, &text, error))
        return false;
    *lines = text.lines();
    return true;
}

QList<MultiRunFile::Row> MultiRunFile::readEditorRows(const QString& path)
{
    QList<Row> rows;
    // Blank and malformed lines leave no row, so a row's index need not match its line number in
    // the file.
    for (const QString& raw : readLines(path)) {
        const Line line = parseEditorLine(raw);
        if (line.kind == LineKind::Comment)
            rows.append(Row{true, line.comment, {}});
        else if (line.kind == LineKind::Value)
            rows.append(Row{false, QString(), line.fields});
    }
    return rows;
}

QString MultiRunFile::controlledParameter(const QString& path)
{
    const QStringList lines = readLines(path);
    if (lines.isEmpty())
        return {};
    // Quote-aware: a comma inside a quoted item does not separate it.
    const QString& text = lines.first();
    QString item;
    bool quoted = false;
    // Quote marks only toggle the quoted state and are not kept. For example, "a,b",x gives a,b.
    // Only the untrimmed first line is read, even if it is a comment.
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            break;
        else
            item.append(c);
    }
    return item;
}

QString MultiRunFile::lineText(const Row& row)
{
    if (row.comment)
        return kCommentMark + row.text;
    QStringList quoted;
    // Missing fields are written as empty quotes, so fields P,1,E give "P","1","E","","","".
    for (int i = 0; i < kFieldCount; ++i)
        quoted.append(u'"' + row.fields.value(i) + u'"');
    return quoted.join(u',');
}

bool MultiRunFile::write(const QString& path, const QList<Row>& rows, bool* savedAsUtf8, QString* error)
{
    // A definition written before keeps its encoding and the line end of every line kept; a new
    // one is written as the Windows program wrote them, Windows-1252 with CR LF.
    TextFile::Text was;
    // An existing file is read only to learn its encoding and line ends, and if that read fails
    // nothing is written.
    if (QFileInfo::exists(path) && !TextFile::read(path, kMaxDefinitionBytes, &was)) {
        if (error)
            *error = QStringLiteral("it could not be read back first");
        return false;
    }
    QStringList pieces;
    for (const Row& row : rows)
        pieces << lineText(row);
    pieces << QString(); // the last line ends with its line end
    TextFile::Encoding written = was.encoding;
    const QByteArray bytes = TextFile::encode(TextFile::compose(pieces, was), was.encoding, &written);
    if (savedAsUtf8)
        *savedAsUtf8 = TextFile::becameUtf8(was.encoding, written);
    return TextFile::write(path, bytes, error);
}

QString MultiRunFile::defaultPath(const QString& reportFile)
{
    QString path = reportFile;
    // Only a dot in the file-name part is cut. C:\Reports\Sales.rpt gives C:/Reports/Sales-mr.txt.
    path.replace(u'\\', u'/');
    const int slash = path.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? path.left(slash + 1) : QString();
    QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return folder + name + QStringLiteral("-mr.txt");
}

QString MultiRunFile::outputKindText(const QString& letter)
{
    if (letter == u"E")
        return QStringLiteral("EMail");
    if (letter == u"D")
        return QStringLiteral("Disk File");
    if (letter == u"P")
        return QStringLiteral("Printer");
    if (letter == u"B")
        return QStringLiteral("Both");
    return {};
}
