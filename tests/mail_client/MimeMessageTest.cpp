/*
 * Checks how MimeMessage builds a message: body line rules, time-zone and date text, boundary and
 * Message-ID forms, content types, embedded image references, and the full header and part layout.
 * sentText assembles the layout in the same order as the sending session. Layout tests start from
 * MimeLayoutTest's fixed message so the expected text can be spelt out byte for byte. Several
 * write the result to a file and run the external reader through parseMessage, to show that a
 * standard parser gets back the same subject, names, body and attachments without defects.
 */
#include "mail/MimeMessage.h"

#include "MailTestSupport.h"
#include "TestSupport.h"
#include "mail/MimeCodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

// The setter's rules only end every line with CR LF: a long line stays whole until the message
// is written (see LongBodyLinesAreNeverHardBroken).
TEST(MimeMessageTest, BodyRulesEndEveryLineWithCrLf)
{
    const QString longWord(2000, u'x');
    struct Case
    {
        const char* name;
        QString in;
        QStringList lines;
    };
    // Lone LF and lone CR each become CR LF. Dots stay single because stuffing is dotStuff's job,
    // and an empty body gives one empty line.
    const Case cases[] = {
        {"empty", QString(), {QString()}},
        {"crlf kept", QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"lone lf", QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"lone cr", QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"dots untouched here", QStringLiteral(".\r\n.x"), {QStringLiteral("."), QStringLiteral(".x")}},
        {"2000 characters without a blank", longWord, {longWord}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MimeMessage::applyBodyRules(c.in).split(QStringLiteral("\r\n")), c.lines);
    }
}

TEST(MimeMessageTest, TimeZoneSuffixes)
{
    struct Case
    {
        int bias;
        const char* suffix;
    };
    // The bias is the minutes added to local time to reach UTC, so its sign is the reverse of the
    // suffix: -330 gives +0530 and 210 gives -0330. Hours and minutes are kept apart, so -765 is
    // 12 hours 45 minutes.
    const Case cases[] = {{-720, "+1200"}, {300, "-0500"}, {-330, "+0530"}, {210, "-0330"},
                          {0, "+0000"},    {30, "-0030"},  {-765, "+1245"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bias);
        EXPECT_EQ(MimeMessage::timeZoneSuffix(c.bias), QLatin1String(c.suffix));
    }
}

TEST(MimeMessageTest, DateFollowsTheSystemTimeZone)
{
    QByteArray saved = qgetenv("TZ");
    // This zone is on summer time in January (+1300) and not in July (+1200). Both dates are
    // checked in one run, so the bias must come from the date passed in, not from the current
    // moment.
    qputenv("TZ", "Pacific/Auckland");
    // tzset makes the C library reread TZ; it is called again after restoring, so later tests see
    // the old zone.
    tzset();
    QxDate summer = QxDate::fromParts(2025, 1, 5, 9, 3, 7);
    QString zone = MimeMessage::timeZoneSuffix(MimeMessage::systemBiasMinutes(summer));
    QString winterZone =
        MimeMessage::timeZoneSuffix(MimeMessage::systemBiasMinutes(QxDate::fromParts(2025, 7, 5)));
    // The environment is restored before any check. A variable that was unset is unset again
    // rather than set to empty.
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(zone, QStringLiteral("+1300"));
    EXPECT_EQ(winterZone, QStringLiteral("+1200"));
    EXPECT_EQ(MimeMessage::formatDate(summer, zone), QStringLiteral("Sun, 5 Jan 2025 09:03:07 +1300"));
}

TEST(MimeMessageTest, BoundaryAndMessageIdForms)
{
    // 14 December 2026 is day 46370 (B522); 09:00 is 0.375 of a day.
    EXPECT_EQ(MimeMessage::formatBoundary(QxDate::fromParts(2026, 12, 14, 9, 0)),
              QStringLiteral("----_=_NextPart_000_0000B522.023C3460"));
    // The date here is day 0 with no time, so both the day count and the fraction are zero. Above,
    // the fraction field is the day fraction times 100000000 in hex: 0.375 gives 37500000, which
    // is 0x023C3460.
    EXPECT_EQ(MimeMessage::formatBoundary(QxDate::fromParts(1899, 12, 30)),
              QStringLiteral("----_=_NextPart_000_00000000.00000000"));

    QDateTime utc(QDate(2026, 12, 14), QTime(8, 5, 9, 42), Qt::UTC);
    QString id = MimeMessage::formatMessageId(utc, QStringLiteral("mail.example.com"));
    // The ID is the UTC time with milliseconds, a dot, 20 random characters and the host. A second
    // call at the same instant must differ, which only the random part can give.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^20261214080509042\\.[A-Za-z0-8]{20}@mail\\.example\\.com$"))
            .match(id)
            .hasMatch())
        << id.toStdString();
    EXPECT_NE(id, MimeMessage::formatMessageId(utc, QStringLiteral("mail.example.com")));
}

TEST(MimeMessageTest, ContentTypesComeFromTheMimeDatabase)
{
    struct Case
    {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"report.pdf", "application/pdf"},
        {"notes.txt", "text/plain"},
        {"logo.GIF", "image/gif"},
        {"README", "application/octet-stream"},
        {"data.qxnotaknownextension", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lookup ignores the case of the extension. A name with no extension, or an unknown one,
        // falls back to the type passed in.
        EXPECT_EQ(MimeMessage::contentType(QLatin1String(c.name), QStringLiteral("application/octet-stream")),
                  QLatin1String(c.type));
    }
}

TEST(MimeMessageTest, EmbeddedImagesPointAtTheirParts)
{
    QList<MailAttachment> attachments{{QStringLiteral("/tmp/x/logo.gif"), QStringLiteral("logo.gif"), false},
                                      {QStringLiteral("/tmp/x/data.csv"), QStringLiteral("data.csv"), false}};
    // Only src values are rewritten, quoted or not. A directory in the path and a different letter
    // case still match the attachment name, while the bare name in the paragraph text is left
    // alone.
    QString body = MimeMessage::rewriteEmbedded(
        QStringLiteral("<p>See logo.gif below</p><img src=\"images/LOGO.gif\" alt=x><img src=logo.gif>"),
        attachments);
    EXPECT_EQ(body, QStringLiteral(
                        "<p>See logo.gif below</p><img src=\"cid:logo.gif\" alt=x><img src=cid:logo.gif>"));
    // Only an attachment that some src pointed at is marked embedded; a name that appears only as
    // text marks nothing.
    EXPECT_TRUE(attachments.at(0).embedded);
    EXPECT_FALSE(attachments.at(1).embedded);

    QList<MailAttachment> textOnly{{QStringLiteral("/tmp/logo.gif"), QStringLiteral("logo.gif"), false}};
    EXPECT_EQ(MimeMessage::rewriteEmbedded(QStringLiteral("<p>logo.gif</p>"), textOnly),
              QStringLiteral("<p>logo.gif</p>"));
    EXPECT_FALSE(textOnly.at(0).embedded);
}

// The message as the session sends it, piece after piece (without the dot-stuffing of the wire).
QByteArray sentText(const MimeMessage& m)
{
    // The header block comes first, then one part per attachment in list order. An unreadable file
    // is sent as an empty part rather than stopping the message.
    QByteArray out = m.headerBlock();
    for (int i = 0; i < m.attachments.size(); ++i) {
        QFile file(m.attachments.at(i).path);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (m.isMime()) {
            out += m.attachmentHeader(i);
            MimeCodec::appendBase64Lines(content.constData(), content.size(), out);
            out += MimeMessage::attachmentTrailer();
        } else {
            out += m.uuBegin(i);
            // Each UU line carries kUuLineBytes of the file, the last one whatever is left. uuLine
            // returns no line end, so CR LF is added here.
            for (qsizetype p = 0; p < content.size(); p += MimeCodec::kUuLineBytes)
                out += MimeCodec::uuLine(content.mid(p, MimeCodec::kUuLineBytes)) + "\r\n";
            out += MimeMessage::uuEnd();
        }
    }
    // Only a multipart message gets a closing boundary; a plain or UU message ends with its last
    // part.
    if (m.isMultipart())
        out += m.closingBoundary();
    return out;
}

class MimeLayoutTest : public ProgramFolderTest
{
protected:
    MimeMessage message()
    {
        // A fixed ID, date and boundary take the place of generated ones, so the layouts below can
        // be compared byte for byte. The second recipient deliberately has an empty name.
        MimeMessage m;
        m.from = QStringLiteral("reports@example.com");
        m.to = {QStringLiteral("anna@example.com"), QStringLiteral("bob@example.com")};
        m.toNames = {QStringLiteral("Anna B\u00f6hm"), QString()};
        m.subject = QStringLiteral("Sales");
        m.body = QStringLiteral("Hello");
        m.messageId = QStringLiteral("ID@host");
        m.dateText = QStringLiteral("Mon, 14 Dec 2026 09:00:00 +0000");
        m.boundary = QStringLiteral("----_=_NextPart_000_0000B522.023C3460");
        return m;
    }
};

TEST_F(MimeLayoutTest, SimpleMessageHeaders)
{
    MimeMessage m = message();
    // A name with a non-ASCII letter becomes an encoded word, and an empty name is replaced by the
    // quoted address. Further recipients follow on tab-indented lines, and a short ASCII body
    // stays 7bit.
    EXPECT_EQ(sentText(m), QByteArray("Message-ID: <ID@host>\r\n"
                                      "From: \"reports@example.com\" <reports@example.com>\r\n"
                                      "To: =?utf-8?B?QW5uYSBCw7ZobQ==?= <anna@example.com>,\r\n"
                                      "\t\"bob@example.com\" <bob@example.com>\r\n"
                                      "Subject: Sales\r\n"
                                      "Date: Mon, 14 Dec 2026 09:00:00 +0000\r\n"
                                      "MIME-Version: 1.0\r\n"
                                      "Content-Type: text/plain;\r\n"
                                      "\tcharset=\"utf-8\"\r\n"
                                      "Content-Transfer-Encoding: 7bit\r\n"
                                      "\r\n"
                                      "Hello\r\n"));
}

TEST_F(MimeLayoutTest, MultipartAndUuLayouts)
{
    writeText(QStringLiteral("a.txt"), "abc");
    MimeMessage m = message();
    m.body = QStringLiteral("K\u00e4se und Brot");
    // One attachment makes the message multipart. The body, now with a non-ASCII letter, goes
    // quoted-printable in its own part. The attachment's base64 follows, with its name in both
    // Content-Type and Content-Disposition.
    m.attachments = {{pathOf(QStringLiteral("a.txt")), QStringLiteral("a.txt"), false}};
    EXPECT_TRUE(sentText(m).endsWith("Content-Type: multipart/mixed;\r\n"
                                     "\tboundary=\"----_=_NextPart_000_0000B522.023C3460\"\r\n"
                                     "\r\n"
                                     "This is a multi-part message in MIME format.\r\n"
                                     "\r\n"
                                     "------_=_NextPart_000_0000B522.023C3460\r\n"
                                     "Content-Type: text/plain;\r\n"
                                     "\tcharset=\"utf-8\"\r\n"
                                     "Content-Transfer-Encoding: quoted-printable\r\n"
                                     "\r\n"
                                     "K=C3=A4se und Brot\r\n"
                                     "\r\n"
                                     "------_=_NextPart_000_0000B522.023C3460\r\n"
                                     "Content-Type: text/plain;\r\n"
                                     "\tname=\"a.txt\"\r\n"
                                     "Content-Transfer-Encoding: base64\r\n"
                                     "Content-Disposition: attachment;\r\n"
                                     "\tfilename=\"a.txt\"\r\n"
                                     "\r\n"
                                     "YWJj\r\n"
                                     "\r\n"
                                     "------_=_NextPart_000_0000B522.023C3460--\r\n"))
        << sentText(m).toStdString();

    // encodeType 1 drops MIME: no MIME headers follow Date. The attachment follows the body as a
    // UU block with mode 600, one line for its three bytes, and end.
    m.encodeType = 1;
    m.body = QStringLiteral("Hello");
    EXPECT_TRUE(sentText(m).endsWith("Date: Mon, 14 Dec 2026 09:00:00 +0000\r\n"
                                     "\r\n"
                                     "Hello\r\n"
                                     "\r\n"
                                     "begin 600 a.txt\r\n"
                                     "#86)C\r\n"
                                     "end\r\n"))
        << sentText(m).toStdString();
}

TEST_F(MimeLayoutTest, SizeEstimateFollowsTheMessage)
{
    MimeMessage m = message();
    m.toNames = {QStringLiteral("Anna"), QString()};
    MimeMessage::EstimateInput extra;
    // 19+93, To: 15+32 and 15+30+6, names 4+11 and 0+11, From 19, Subject 5, body 5, MIME 64
    EXPECT_EQ(m.sizeEstimate(extra), 112 + 47 + 51 + 15 + 11 + 19 + 5 + 5 + 64);
    // Authentication adds the base64 lengths of user name and password. 4 characters times 4/3
    // gives 5 with integer division, and 6 give 8. The first total of 329 becomes 408.
    extra.useAuthentication = true;
    extra.username = QStringLiteral("user");   // 4*4/3 = 5
    extra.password = QStringLiteral("secret"); // 8
    extra.bcc = {QStringLiteral("x@y.com")};   // 15+7
    EXPECT_EQ(m.sizeEstimate(extra), 329 + 25 + 19 + 5 + 8 + 22);
    m.attachments = {{QStringLiteral("/x/a.bin"), QStringLiteral("a.bin"), false}};
    // 5700 attachment bytes count as 5700 × 4/3 = 7600 base64 characters. Fixed shares and the
    // name length are added to the 408 of the previous step.
    extra.attachmentBytes = 5700;
    extra.attachmentNameLength = 5;
    EXPECT_EQ(m.sizeEstimate(extra), 408 + 7600 + 200 + 42 + 10 + 182 + 290);
}

TEST_F(MimeLayoutTest, HtmlHeaders)
{
    MimeMessage m = message();
    // The display name takes the place of the address inside the quotes. asHtml only turns
    // text/plain into text/html, and the short ASCII body stays 7bit.
    m.fromDisplayName = QStringLiteral("Reports");
    m.asHtml = true;
    QByteArray text = m.headerBlock();
    EXPECT_TRUE(text.contains("\r\nFrom: \"Reports\" <reports@example.com>\r\n"));
    EXPECT_TRUE(
        text.contains("\r\nContent-Type: text/html;\r\n\tcharset=\"utf-8\"\r\nContent-Transfer-Encoding: "
                      "7bit\r\n\r\nHello\r\n"));
}

// RFC 2047: a header line that holds an encoded word is at most 76 characters, the first line
// of the Subject header with its name included; the words decode to the subject.
TEST_F(MimeLayoutTest, EncodedSubjectLinesStayWithin76Characters)
{
    // The subjects use letters of different byte widths: mixed one- and two-byte Latin, two-byte
    // Greek, three-byte CJK, and four-byte emoji held as surrogate pairs. Word cuts must respect
    // each.
    const QString subjects[] = {
        QStringLiteral("R\u00e9sum\u00e9 ") + QString(100, u'x'),
        QString(60, QChar(0x03A9)),
        QString(40, QChar(0x4E2D)),
        QString::fromUtf8("\xF0\x9F\x98\x80").repeated(30),
    };
    for (const QString& subject : subjects) {
        SCOPED_TRACE(subject.left(10).toStdString());
        MimeMessage m = message();
        m.subject = subject;
        const QByteArray whole = sentText(m);
        // The first line starts after the CR LF that comes before Subject. Each following line
        // that begins with a tab continues the same header.
        const qsizetype start = whole.indexOf("\r\nSubject: ") + 2;
        QList<QByteArray> lines{whole.mid(start, whole.indexOf("\r\n", start) - start)};
        for (qsizetype at = start + lines.first().size() + 2; whole.at(at) == '\t';) {
            const qsizetype end = whole.indexOf("\r\n", at);
            lines << whole.mid(at, end - at);
            at = end + 2;
        }
        QString decoded;
        for (const QByteArray& line : lines) {
            EXPECT_LE(line.size(), 76) << line.constData();
            // The first line holds Subject: before its word, so each word is taken from its prefix
            // on. 10 and 12 strip the =?utf-8?B? prefix and the ?= ending.
            const QByteArray word = line.mid(line.indexOf("=?utf-8?B?"));
            decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
        }
        EXPECT_EQ(decoded, subject);
    }
}

// A body line longer than a message line may be: with MIME the body goes quoted-printable, whose
// soft line breaks a reader takes out again, so no value gets a line break of its own; without
// MIME (UU) nothing else can carry it, and it is broken after a blank, or at 998 characters.
TEST_F(MimeLayoutTest, LongBodyLinesAreNeverHardBroken)
{
    QString html = QStringLiteral("<html><body><table>");
    // Rows are added until the page passes 43000 characters, all on one line with no line break.
    for (int row = 0; html.size() < 43000; ++row)
        html += QStringLiteral("<tr><td>Region%1</td><td>%2</td><td>caf\u00e9</td></tr>")
                    .arg(row)
                    .arg(row * 1234.5);
    html += QStringLiteral("</table></body></html>");
    QString words;
    // 300 copies of a word and a blank: 1500 characters, ending in a blank.
    for (int i = 0; i < 300; ++i)
        words += QStringLiteral("word ");
    struct Case
    {
        const char* name;
        QString body;
        bool asHtml;
    };
    const Case cases[] = {
        {"html page of one line", html, true},
        {"ascii html page of one line",
         QString(html).replace(QStringLiteral("caf\u00e9"), QStringLiteral("cafe")), true},
        {"plain text words", words, false},
        {"2000 characters without a blank", QString(2000, u'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MimeMessage m = message();
        m.asHtml = c.asHtml;
        m.body = MimeMessage::applyBodyRules(c.body);
        const QByteArray whole = sentText(m);
        // All four cases go quoted-printable, even the pure ASCII ones, because their lines are
        // too long for 7bit.
        EXPECT_TRUE(whole.contains("\r\nContent-Transfer-Encoding: quoted-printable\r\n"));
        for (const QByteArray& line : whole.split('\n'))
            EXPECT_LE(line.size(), 77) << line.left(80).constData();
        writeText(QStringLiteral("m.eml"), whole);
        const QJsonObject parsed = parseMessage(pathOf(QStringLiteral("m.eml")), folder());
        // The reader's text must equal the body plus the final CR LF. This shows the soft breaks
        // vanish on decoding and no hard break was added.
        EXPECT_EQ(parsed[QStringLiteral("text")].toString(), c.body + QStringLiteral("\r\n"));
        EXPECT_TRUE(parsed[QStringLiteral("defects")].toArray().isEmpty());
    }

    MimeMessage m = message();
    m.encodeType = 1;
    // Without MIME, the 2000 x's have no blank, so they are cut at 998, 998 and 4. The 1500
    // characters of words are cut after the last blank within 998, which is 995, since every fifth
    // character is a blank.
    m.body = MimeMessage::applyBodyRules(QString(2000, u'x') + QStringLiteral("\n") + words);
    const QByteArray whole = sentText(m);
    // The body begins after the first empty line, which ends the headers.
    const QByteArray body = whole.mid(whole.indexOf("\r\n\r\n") + 4);
    QList<QByteArray> lines = body.split('\n');
    // Splitting on LF leaves each CR, which is removed here. The empty last entry comes from the
    // final CR LF.
    for (QByteArray& line : lines)
        line.chop(1);
    const QByteArray wordBytes = words.toLatin1();
    EXPECT_EQ(lines, (QList<QByteArray>{QByteArray(998, 'x'), QByteArray(998, 'x'), QByteArray(4, 'x'),
                                        wordBytes.left(995), wordBytes.mid(995), QByteArray()}));
}

// Header text a reader would decode as encoded words ("=?charset?Q?...?=") is itself encoded, so
// that it reads as it was typed (RFC 2047 section 5): the subject and the display names.
TEST_F(MimeLayoutTest, TextThatLooksEncodedIsEncoded)
{
    MimeMessage m = message();
    // Each text contains =?, so a reader would try to decode it. The message must encode it as a
    // whole so the reader returns the text as typed.
    m.subject = QStringLiteral("In-body =?iso-8859-1?Q?caf=E9?= plain");
    m.fromDisplayName = QStringLiteral("=?utf-8?B?QW5uYQ==?=");
    m.toNames = {QStringLiteral("Sales =?x?"), QStringLiteral("Bob")};
    const QByteArray whole = sentText(m);
    EXPECT_TRUE(
        whole.contains("\r\nSubject: =?utf-8?B?SW4tYm9keSA9P2lzby04ODU5LTE/UT9jYWY9RTk/PSBwbGFpbg==?=\r\n"))
        << whole.constData();
    EXPECT_TRUE(
        whole.contains("\r\nFrom: =?utf-8?B?PT91dGYtOD9CP1FXNXVZUT09Pz0=?= <reports@example.com>\r\n"))
        << whole.constData();
    EXPECT_TRUE(whole.contains(",\r\n\t\"Bob\" <bob@example.com>\r\n")) << "plain names stay quoted";
    writeText(QStringLiteral("m.eml"), whole);
    const QJsonObject parsed = parseMessage(pathOf(QStringLiteral("m.eml")), folder());
    EXPECT_EQ(parsed[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(), m.subject);
    EXPECT_EQ(parsed[QStringLiteral("from_name")].toString(), m.fromDisplayName);
    EXPECT_EQ(parsed[QStringLiteral("to_names")].toArray().at(0).toString(), m.toNames.at(0));
    EXPECT_EQ(parsed[QStringLiteral("to_names")].toArray().at(1).toString(), QStringLiteral("Bob"));
}

// Header lines longer than 78 characters are folded at blanks (RFC 5322 2.2.3), and a reader
// unfolds them to the same text.
TEST_F(MimeLayoutTest, LongHeaderLinesAreFoldedAtBlanks)
{
    MimeMessage m = message();
    // 140 characters plus the header name is far over 78, so the subject needs two folds.
    m.subject =
        QStringLiteral("Quarterly sales by region and product line for the northern, southern, eastern "
                       "and western divisions, with returns, credits and notes by day");
    ASSERT_EQ(m.subject.size(), 140);
    m.fromDisplayName =
        QStringLiteral("Reports of the Northern Region Sales Office at the Main Street Branch");
    m.toNames = {QStringLiteral("Anna B\u00f6hm"),
                 QStringLiteral("Robert Example, Head of Accounts Receivable and Payable, Northern Region")};
    writeText(QStringLiteral("a report with a long name for the quarter.pdf"), "abc");
    m.attachments = {{pathOf(QStringLiteral("a report with a long name for the quarter.pdf")),
                      QStringLiteral("a report with a long name for the quarter.pdf"), false}};
    const QByteArray whole = sentText(m);
    // Each fold goes before the last blank that keeps the line within 78 characters, and that
    // blank starts the next line. The quoted display name stays on one line, and its address is
    // pushed to the next.
    EXPECT_TRUE(
        whole.contains("\r\nSubject: Quarterly sales by region and product line for the northern,\r\n"
                       " southern, eastern and western divisions, with returns, credits and notes by\r\n"
                       " day\r\n"))
        << whole.constData();
    EXPECT_TRUE(whole.contains(
        "\r\nFrom: \"Reports of the Northern Region Sales Office at the Main Street Branch\"\r\n"
        " <reports@example.com>\r\n"
        "To: =?utf-8?B?QW5uYSBCw7ZobQ==?= <anna@example.com>,\r\n"
        "\t\"Robert Example, Head of Accounts Receivable and Payable, Northern Region\"\r\n"
        " <bob@example.com>\r\n"))
        << whole.constData();
    // 79 allows 78 characters plus the CR left by splitting on LF.
    for (const QByteArray& line : whole.split('\n'))
        EXPECT_LE(line.size(), 79) << line.constData();
    writeText(QStringLiteral("m.eml"), whole);
    const QJsonObject parsed = parseMessage(pathOf(QStringLiteral("m.eml")), folder());
    EXPECT_EQ(parsed[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(), m.subject);
    EXPECT_EQ(parsed[QStringLiteral("from_name")].toString(), m.fromDisplayName);
    EXPECT_EQ(parsed[QStringLiteral("to_names")].toArray().at(1).toString(), m.toNames.at(1));
    // The attachment name, blanks and all, must read back unchanged from the part headers.
    EXPECT_EQ(parsed[QStringLiteral("attachments")].toArray().at(0)[QStringLiteral("filename")].toString(),
              m.attachments.at(0).fileName);
    EXPECT_TRUE(parsed[QStringLiteral("defects")].toArray().isEmpty());
}

TEST(MimeCodecFoldTest, FoldsBeforeTheLastBlankThatKeepsTheLineShort)
{
    const QString word40(40, u'w');
    const QString word90(90, u'v');
    struct Case
    {
        const char* name;
        QString line;
        QString folded;
    };
    // A line with no blank stays long rather than being cut inside a word. A run of blanks moves
    // as a whole to the next line, and trailing blanks stay where they are. Lines already split by
    // CR LF are folded each on its own.
    const Case cases[] = {
        {"short", QStringLiteral("Subject: a b"), QStringLiteral("Subject: a b")},
        {"no blank to fold at", QStringLiteral("Subject: ") + word90, QStringLiteral("Subject: ") + word90},
        {"the name stays with its first word", QStringLiteral("Subject: ") + word90 + QStringLiteral(" x"),
         QStringLiteral("Subject: ") + word90 + QStringLiteral("\r\n x")},
        {"a run of blanks goes to the next line", u"X: "_s + word40 + u"    "_s + word40,
         u"X: "_s + word40 + u"\r\n    "_s + word40},
        {"blanks at the end stay", u"X: "_s + word40 + u" "_s + word40 + u"   "_s,
         u"X: "_s + word40 + u"\r\n "_s + word40 + u"   "_s},
        {"folded lines fold on their own", u"To: a,\r\n\t"_s + word40 + u" "_s + word40,
         u"To: a,\r\n\t"_s + word40 + u"\r\n "_s + word40},
        {"a continuation line", u"\t"_s + word40 + u" "_s + word40, u"\t"_s + word40 + u"\r\n "_s + word40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MimeCodec::foldHeader(c.line), c.folded);
        // Removing every CR LF from both sides must give equal text, so folding only inserts CR LF
        // before existing blanks.
        EXPECT_EQ(MimeCodec::foldHeader(c.line).remove(QStringLiteral("\r\n")),
                  QString(c.line).remove(QStringLiteral("\r\n")));
    }
}
