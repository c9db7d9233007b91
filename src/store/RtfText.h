#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

class QTextDocument;

// Rich-text files for the text viewer: an RTF document read into a QTextDocument with its
// fonts, colours, character and paragraph formats and simple tables, and written back to RTF in
// the file's own terms (its font and colour tables, code page and the header groups it held).
namespace RtfText {

// One entry of a file's font table.
struct Font
{
    int index = 0;
    QString name;
    int charset = 0;  // \fcharset: the code page of the font's "\'hh" characters
    QByteArray entry; // the entry as the file wrote it, written back unchanged
};

// What the writer keeps from the file that was read.
struct Source
{
    int codePage = 1252; // \ansicpg
    int defaultFont = 0; // \deff
    QList<Font> fonts;
    QList<QColor> colours; // the colour table in order; an invalid colour is "auto"
    QByteArray kept;       // header groups and document words, written back as read
    QString unkept;        // what the file holds that cannot be written back; empty if nothing
};

// True when the bytes start an RTF document ("{\rtf").
bool isRtf(const QByteArray& bytes);
// Replaces the document's content with the RTF document's. Destinations the reader does not
// show are skipped; the result's unkept names the first that a save would lose.
Source read(const QByteArray& rtf, QTextDocument& into);
// The document as RTF, keeping the source's tables, code page and header groups.
QByteArray write(const QTextDocument& document, const Source& source = Source());

} // namespace RtfText
