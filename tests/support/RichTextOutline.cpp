/*
 * Turns a QTextDocument into comparable text lines by walking its blocks in order. paragraphLine
 * describes each block's table cell and paragraph formats, and runFormats names a character
 * format. richTextOutline merges neighbouring fragments of equal formats into one quoted run line
 * under its paragraph. The RTF overload first reads the bytes into a new document with
 * RtfText::read.
 */
#include "RichTextOutline.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

QString number(double value)
{
    // Ten significant digits in 'g' form print 1.0 as 1 and 12.5 as 12.5, with no trailing zeros.
    return QString::number(value, 'g', 10);
}

QString paragraphLine(const QTextBlock& block)
{
    const QTextBlockFormat f = block.blockFormat();
    QString line = QStringLiteral("paragraph");
    if (QTextTable* table = QTextCursor(block).currentTable()) {
        const QTextTableCell cell = table->cellAt(block.position());
        line += QStringLiteral(" cell %1,%2 of %3x%4")
                    .arg(cell.row())
                    .arg(cell.column())
                    .arg(table->rows())
                    .arg(table->columns());
        // Widths, header rows and border belong to the table, so they are printed once, on the
        // first block of cell 0,0.
        if (cell.row() == 0 && cell.column() == 0 && block == cell.firstCursorPosition().block()) {
            QStringList widths;
            for (const QTextLength& w : table->format().columnWidthConstraints())
                widths << number(w.rawValue());
            line += QStringLiteral(" widths ") + widths.join(u',') +
                    QStringLiteral(" headers %1 border %2")
                        .arg(table->format().headerRowCount())
                        .arg(table->format().border());
        }
    }
    line += QStringLiteral(" align %1 margins %2 %3 %4 %5 indent %6 line %7/%8")
                .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                .arg(number(f.leftMargin()), number(f.rightMargin()), number(f.topMargin()),
                     number(f.bottomMargin()), number(f.textIndent()), number(f.lineHeight()))
                .arg(f.lineHeightType());
    for (const QTextOption::Tab& tab : f.tabPositions())
        line += QStringLiteral(" tab %1/%2").arg(number(tab.position)).arg(tab.type);
    // Only a policy other than automatic is shown.
    if (f.pageBreakPolicy() != QTextFormat::PageBreak_Auto)
        line += QStringLiteral(" page break");
    return line;
}

QString runFormats(const QTextCharFormat& f)
{
    QStringList parts;
    // The first font family, or an empty text when there is none, and the point size lead every
    // run's formats.
    parts << f.fontFamilies().toStringList().value(0) << number(f.fontPointSize());
    // Any weight above Normal counts as bold, so demibold and black print alike.
    if (f.fontWeight() > QFont::Normal)
        parts << QStringLiteral("bold");
    if (f.fontItalic())
        parts << QStringLiteral("italic");
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        parts << QStringLiteral("underline %1").arg(f.underlineStyle());
    if (f.fontStrikeOut())
        parts << QStringLiteral("strike");
    if (f.foreground().style() != Qt::NoBrush)
        parts << QStringLiteral("colour ") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        parts << QStringLiteral("background ") + f.background().color().name();
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal)
        parts << QStringLiteral("vertical %1").arg(f.verticalAlignment());
    if (f.isAnchor())
        parts << QStringLiteral("link ") + f.anchorHref();
    return parts.join(u'|');
}

} // namespace

QStringList richTextOutline(const QTextDocument& document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines << paragraphLine(block);
        // Neighbouring runs in the same formats are one run, however the document split them.
        QString text;
        QString formats;
        // Empty text writes nothing, so the first fragment's flush against the empty starting
        // formats adds no line, and a block with no characters gives only its paragraph line.
        auto flush = [&] {
            if (!text.isEmpty())
                lines << QStringLiteral("  \"%1\" %2").arg(text, formats);
            text.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString f = runFormats(it.fragment().charFormat());
            if (f != formats)
                flush();
            formats = f;
            text += it.fragment().text();
        }
        flush();
    }
    return lines;
}

QStringList richTextOutline(const QByteArray& rtf, RtfText::Source* source)
{
    QTextDocument document;
    const RtfText::Source read = RtfText::read(rtf, document);
    // source is written only when a pointer is given; the document is outlined whatever read
    // returns.
    if (source)
        *source = read;
    return richTextOutline(document);
}
