#pragma once

#include <QByteArray>
#include <QString>

// Rich-text files for the text viewer: their text is read out of the RTF markup, and text is
// written back as a plain RTF document. Formatting is not kept.
namespace RtfText {

// True when the bytes start an RTF document ("{\rtf").
bool isRtf(const QByteArray& bytes);
// The document's text: paragraphs and line breaks as "\n", tabs as "\t", character escapes
// decoded (code page 1252 for "\'hh"), control words and header groups dropped.
QString toPlainText(const QByteArray& rtf);
// A plain RTF document holding the text.
QByteArray fromPlainText(const QString& text);

} // namespace RtfText
