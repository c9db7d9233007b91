#pragma once

// What the RTF reader and writer of the text viewer share: lengths, code pages and the format
// properties the reader leaves on a document for the writer.

#include <QByteArray>
#include <QString>
#include <QTextFormat>

namespace RtfTextParts {

inline constexpr int kDefaultHalfPoints = 24;
inline constexpr int kDefaultTabTwips = 720;
inline constexpr int kDefaultCodePage = 1252;
inline constexpr int kTableRuleTwips = 10;
inline constexpr int kLineSpacingUnit = 240; // \slmult1: 240 is single spacing
inline constexpr int kMaxWordLength = 32;
// The reader's group stack holds one group outside the document, then the document's own.
inline constexpr size_t kDocumentDepth = 2;
// A table's left edge (\trleft) in twips, kept on the table's format.
inline constexpr int kTableLeftProperty = QTextFormat::UserProperty + 1;
// The empty paragraph a document keeps before a table that starts it: no paragraph of the file.
inline constexpr int kLeadingBlockProperty = QTextFormat::UserProperty + 2;
// The field a run is the result of: a number telling fields apart, a line break, its instruction.
inline constexpr int kFieldProperty = QTextFormat::UserProperty + 3;
// The font table entry a run's font came from, where the table names a font more than once.
inline constexpr int kFontIndexProperty = QTextFormat::UserProperty + 4;
// What the window does not show but a save writes back as the file wrote it: a paragraph's style
// (\s), the word that set a run's background (\highlight, \chcbpat or \cb), a run's raised or
// lowered baseline (\up, \dn), a run's scripts and associated fonts (\dbch, \af), and a table
// row's and cell's definition (borders, padding, vertical alignment).
inline constexpr int kStyleProperty = QTextFormat::UserProperty + 5;
inline constexpr int kBackgroundWordProperty = QTextFormat::UserProperty + 6;
inline constexpr int kRaiseProperty = QTextFormat::UserProperty + 7;
inline constexpr int kCharWordsProperty = QTextFormat::UserProperty + 8;
inline constexpr int kRowWordsProperty = QTextFormat::UserProperty + 9;
inline constexpr int kCellWordsProperty = QTextFormat::UserProperty + 10;

inline constexpr char16_t kLineBreak = 0x2028;
inline constexpr char16_t kNoBreakSpace = 0x00A0;
inline constexpr char16_t kSoftHyphen = 0x00AD;
inline constexpr char16_t kNoBreakHyphen = 0x2011;
inline constexpr char16_t kObjectReplacement = 0xFFFC;

double units(int twips);
int twips(double units);
// The code page of a font's \fcharset; 0 when the document's own applies.
int charsetCodePage(int charset);
QByteArray codecName(int codePage);
QString decodeBytes(const QByteArray& bytes, int codePage);

} // namespace RtfTextParts
