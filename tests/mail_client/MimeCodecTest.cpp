/*
 * Checks the MIME encoders and decoders against hand-worked cases: base64 attachment lines, the
 * base64 decoder, UU lines, quoted-printable bodies, encoded header words and SMTP dot-stuffing.
 * Most tests are tables of named cases run under SCOPED_TRACE, so a failure names its case. The
 * base64 test also compares against Qt's own encoder on random data.
 */
#include "mail/MimeCodec.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

TEST(MimeCodecTest, Base64LinesHoldSeventySixCharacters)
{
    struct Case
    {
        const char* name;
        int size;
        QByteArray expectedTail;
        int lines;
    };
    // 57 input bytes make exactly 76 base64 characters, one full line. 58 bytes put one byte on a
    // second line, which encodes as QQ== with its padding. 0 bytes give no line at all, not an
    // empty CR LF.
    const Case cases[] = {
        {"empty", 0, "", 0},
        {"one byte", 1, "QQ==\r\n", 1},
        {"57 bytes, one full line", 57, "QUFB\r\n", 1},
        {"58 bytes, a second line of 4", 58, "\r\nQQ==\r\n", 2},
        {"114 bytes, two full lines", 114, "QUFB\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray encoded = MimeCodec::base64Lines(QByteArray(c.size, 'A'));
        EXPECT_TRUE(encoded.endsWith(c.expectedTail));
        EXPECT_EQ(encoded.count("\r\n"), c.lines);
        // Splitting on LF leaves the CR on each line, hence 77; the piece after the last LF is
        // empty.
        for (const QByteArray& line : encoded.split('\n'))
            EXPECT_LE(line.size(), 77); // 76 and the CR
        if (c.size == 57) {
            // 76 characters plus CR LF.
            EXPECT_EQ(encoded.size(), 78);
        }
    }
}

TEST(MimeCodecTest, Base64MatchesTheStandardForAnyLength)
{
    // The sizes straddle the 57-byte line length and include 11400, exactly 200 full lines, so
    // both full and partial last lines are covered.
    for (int size : {1, 2, 3, 55, 56, 57, 58, 59, 11400, 11401, 100000}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        QByteArray lines = MimeCodec::base64Lines(bytes);
        // With the CR LF pairs removed the text must equal Qt's single-line encoding. Qt's decoder
        // must also read the lined text back to the same bytes.
        EXPECT_EQ(QByteArray(lines).replace("\r\n", ""), bytes.toBase64());
        EXPECT_EQ(QByteArray::fromBase64(lines), bytes);
    }
}

TEST(MimeCodecTest, PromptDecoderIsLenient)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        QByteArray decoded;
    };
    // A blank or line break inside the text gives an empty result rather than being skipped. A
    // last group of three characters without padding decodes with a zero byte added, while the
    // padded form drops it.
    const Case cases[] = {
        {"padded letter", "QQ==", "A"},
        {"user name prompt", "VXNlcm5hbWU6", "Username:"},
        {"blank inside", "VXNl cm5h", ""},
        {"line break inside", "VXNl\r\ncm5h", ""},
        {"short last group filled with zeros", "QUI", QByteArray("AB\0", 3)},
        {"one padding", "QUI=", "AB"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MimeCodec::decodeBase64(c.text), c.decoded);
    }
}

TEST(MimeCodecTest, UuLinesCarryTheirLengthAndFill)
{
    // 10 bytes: length character, three full groups, two characters for the last byte and "==".
    QByteArray ten = MimeCodec::uuLine("0123456789");
    EXPECT_EQ(ten.size(), 1 + 12 + 2 + 2);
    // The first character is 32 plus the byte count, so 10 bytes give char 42.
    EXPECT_EQ(ten.at(0), char(32 + 10));
    EXPECT_TRUE(ten.endsWith("=="));
    EXPECT_TRUE(MimeCodec::uuLine("12345").endsWith("=")); // two bytes left: three characters and "="
    // 45 bytes, the longest line, give 32 + 45 = 77, the letter M. 14 bytes give 46, a dot.
    EXPECT_EQ(MimeCodec::uuLine(QByteArray(45, 'x')).at(0), 'M');
    EXPECT_EQ(MimeCodec::uuLine(QByteArray(14, 'x')).at(0), '.'); // a line the DATA phase must stuff
    // Zero bytes encode as backquotes, not blanks; three zeros give one full group of four.
    EXPECT_EQ(MimeCodec::uuLine(QByteArray(3, '\0')), "#````");
    // More than 45 bytes is refused with an empty result rather than a longer line.
    EXPECT_TRUE(MimeCodec::uuLine(QByteArray(64, 'x')).isEmpty());
    EXPECT_EQ(MimeCodec::uuLine("Cat"), "#0V%T");
}

TEST(MimeCodecTest, QuotedPrintableKeepsLinesShortAndTextReadable)
{
    struct Case
    {
        const char* name;
        QByteArray in;
        QByteArray out;
    };
    // A line is cut after 75 characters and the = of the soft break, 76 in all. A blank before a
    // line end becomes =20, while a tab in the middle of a line is left as is.
    const Case cases[] = {
        {"plain", "Hello world", "Hello world"},
        {"equals sign", "a=b", "a=3Db"},
        {"utf-8 letters", "K\xc3\xa4se", "K=C3=A4se"},
        {"blank before line end", "end \r\nnext", "end=20\r\nnext"},
        {"tab inside", "a\tb", "a\tb"},
        {"soft break", QByteArray(80, 'a'), QByteArray(75, 'a') + "=\r\n" + QByteArray(5, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MimeCodec::quotedPrintable(c.in), c.out);
    }
    // 200 two-byte letters give 1200 characters of escaped text with no line end, so soft breaks
    // are forced many times over.
    QByteArray longUtf8 = QString(200, QChar(0xE9)).toUtf8();
    for (const QByteArray& line : MimeCodec::quotedPrintable(longUtf8).split('\n'))
        EXPECT_LE(line.size(), 77);
}

TEST(MimeCodecTest, HeaderWordsEncodeOnlyWhatNeedsIt)
{
    struct Case
    {
        const char* name;
        QString text;
        bool quote;
        QString out;
    };
    // The quote flag only matters for ASCII text, where it wraps the text in double quotes and
    // escapes inner quotes with a backslash. Non-ASCII text becomes a base64 encoded word either
    // way.
    const Case cases[] = {
        {"ascii unquoted", QStringLiteral("Monthly report"), false, QStringLiteral("Monthly report")},
        {"ascii quoted", QStringLiteral("Smith, John"), true, QStringLiteral("\"Smith, John\"")},
        {"quote escaped", QStringLiteral("The \"Boss\""), true, QStringLiteral("\"The \\\"Boss\\\"\"")},
        {"one accent", QStringLiteral("Caf\u00e9"), false, QStringLiteral("=?utf-8?B?Q2Fmw6k=?=")},
        {"quote switch has no effect", QStringLiteral("Caf\u00e9"), true,
         QStringLiteral("=?utf-8?B?Q2Fmw6k=?=")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MimeCodec::headerWords(c.text, c.quote), c.out);
    }

    // A long text: words of at most 42 characters (and 45 bytes), folded with CR LF and a tab.
    QString subject = QStringLiteral("R\u00e9sum\u00e9 ") + QString(100, u'x');
    // 107 characters at up to 42 per word give three words: 42, 42 and 23 characters.
    QStringList words = MimeCodec::headerWords(subject, false).split(QStringLiteral("\r\n\t"));
    ASSERT_EQ(words.size(), 3);
    QString rebuilt;
    for (const QString& w : words) {
        EXPECT_TRUE(w.startsWith(QStringLiteral("=?utf-8?B?")) && w.endsWith(QStringLiteral("?=")));
        EXPECT_LE(w.size(), 75);
        // Removing the 10-character =?utf-8?B? prefix and the 2-character ?= ending leaves the
        // base64 payload.
        QByteArray payload = QByteArray::fromBase64(w.mid(10, w.size() - 12).toLatin1());
        EXPECT_LE(QString::fromUtf8(payload).size(), 42);
        rebuilt += QString::fromUtf8(payload);
    }
    EXPECT_EQ(rebuilt, subject);

    // Letters of two bytes each: the byte limit cuts first, and never inside a letter.
    QString greek(60, QChar(0x03A9));
    // Each letter takes two bytes, so 45 bytes allow only 22 letters (44 bytes), well before 42
    // characters. Re-encoding the decoded payload equals it only if no letter was cut in half.
    for (const QString& w : MimeCodec::headerWords(greek, false).split(QStringLiteral("\r\n\t"))) {
        QByteArray payload = QByteArray::fromBase64(w.mid(10, w.size() - 12).toLatin1());
        EXPECT_LE(payload.size(), 45);
        EXPECT_EQ(QString::fromUtf8(payload).toUtf8(), payload);
    }
}

TEST(MimeCodecTest, DotStuffingDoublesLeadingDots)
{
    struct Case
    {
        const char* name;
        QByteArray in;
        QByteArray out;
    };
    // Only a dot at the start of a line is doubled, the first line included. A line that already
    // starts with two dots gets a third.
    const Case cases[] = {
        {"none", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"single dot line", "a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n"},
        {"first line", ".hidden\r\n", "..hidden\r\n"},
        {"dot inside a line", "a.b\r\n", "a.b\r\n"},
        {"several", ".a\r\n.b\r\n..c\r\n", "..a\r\n..b\r\n...c\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MimeCodec::dotStuff(c.in), c.out);
    }
}
