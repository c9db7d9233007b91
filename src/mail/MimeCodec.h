#pragma once

#include <QByteArray>
#include <QString>

// The mail codecs, one family: each turns bytes or text into the exact bytes a message carries.
class MimeCodec
{
public:
    static constexpr int kBase64LineLength = 76; // characters per line, CR LF not counted
    static constexpr int kUuLineBytes = 45;      // bytes per full UU line
    static constexpr int kUuMaxLineBytes = 63;   // the length character cannot say more
    static constexpr int kHeaderWordChars = 42;  // characters per encoded header word
    static constexpr int kHeaderWordBytes = 45;  // so a word stays within 75 characters
    static constexpr int kHeaderWordLine = 76;   // characters of a header line holding a word

    // Base64 in lines of 76 characters, every line (the last included) ending with CR LF.
    static QByteArray base64Lines(const QByteArray& bytes);
    static void appendBase64Lines(const char* data, qsizetype size, QByteArray& out);
    // Base64 without line breaks.
    static QByteArray base64(const QByteArray& bytes);
    // The lenient decoder of server prompts: a character outside the alphabet gives empty text;
    // "=" ends its group; a short last group is filled with zeros.
    static QByteArray decodeBase64(const QByteArray& text);

    // One UU line: the length character, the groups, and "=" fill after a short last group.
    // More than 63 bytes give empty text.
    static QByteArray uuLine(const QByteArray& bytes);
    static char uuChar(int value);

    // Quoted-printable of text whose lines end with CR LF; lines stay within 76 characters.
    static QByteArray quotedPrintable(const QByteArray& bytes);

    // RFC 2047 words for header text: plain ASCII stays as it is (in double quotes when quote is
    // set); other text, and ASCII a reader would take for encoded words (it holds "=?"), becomes
    // "=?utf-8?B?...?=" words folded with CR LF and a tab, so that readers show it as it was.
    // lineStart is the characters before the first word on its line ("Subject: "): the first word
    // is shorter by as much, so that no line is longer than kHeaderWordLine.
    static QString headerWords(const QString& text, bool quote, int lineStart = 0);

    static constexpr int kHeaderLineLength = 78; // characters of a header line, CR LF not counted
    // A header line ("Name: value") or a continuation line (one starting with a blank or tab),
    // CR LF and a tab inside it where it is folded already, folded further (RFC 5322 2.2.3): a
    // line longer than kHeaderLineLength gets CR LF before the last blank or tab that ends a
    // word and leaves it at most that long (before the first such one when none does). A line
    // never starts or ends in blanks alone, the header's name stays with its first word, and
    // unfolding (taking the CR LFs out) gives the line back.
    static QString foldHeader(const QString& line);

    // Doubles the dot at the start of every line, as the DATA phase needs.
    static QByteArray dotStuff(const QByteArray& lines, bool atLineStart = true);
};
