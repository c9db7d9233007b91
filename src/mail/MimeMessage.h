#pragma once

#include "core/QxDate.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct MailAttachment
{
    QString path;
    QString fileName; // the part of the path after its last "/" or "\"
    bool embedded = false;
};

// The text of one message, in the pieces the session sends one after another: the header block
// with the text part, then each attachment's part or UU block, then the closing boundary.
// Nothing here touches the network.
class MimeMessage
{
public:
    enum BodyEncoding { SevenBit, QuotedPrintable, Base64 };

    QString from;
    QString fromDisplayName;
    QStringList to, toNames, cc, ccNames;
    QString subject;
    QString body; // after the body line rules
    bool asHtml = false;
    int encodeType = 0; // 0 MIME, other UU
    QList<MailAttachment> attachments;
    QString messageId;
    QString dateText;
    QString boundary;

    bool isMime() const { return encodeType == 0; }
    bool isMultipart() const { return isMime() && !attachments.isEmpty(); }
    bool isRelated() const;
    BodyEncoding bodyEncoding() const;

    QString senderText() const; // display part and address, as in From
    static QString addressEntry(const QString& displayName, const QString& address);
    static QString addressList(const QStringList& addresses, const QStringList& names);

    // From "Message-ID" through the body (and the blank line after it in a multipart message).
    QByteArray headerBlock() const;
    QByteArray attachmentHeader(int index) const; // MIME part headers and the blank line
    static QByteArray attachmentTrailer() { return QByteArrayLiteral("\r\n"); }
    QByteArray closingBoundary() const;
    QByteArray uuBegin(int index) const;
    static QByteArray uuEnd() { return QByteArrayLiteral("end\r\n"); }

    // Lone CR and LF become CR LF. Nothing else: a MIME body with a line over 998 characters
    // goes quoted-printable, whose soft line breaks keep the text whole; only a body sent without
    // MIME has such lines broken (at a blank when there is one).
    static QString applyBodyRules(const QString& text);
    // Points HTML references to attached files at their parts ("cid:name"); sets their
    // embedded flags. Returns the new body.
    static QString rewriteEmbedded(const QString& body, QList<MailAttachment>& attachments);

    // Sign, hours and minutes from a bias in minutes (UTC minus local time).
    static QString timeZoneSuffix(int biasMinutes);
    static int systemBiasMinutes(const QxDate& localTime);
    static QString formatDate(const QxDate& localTime, const QString& zoneSuffix);
    static QString formatMessageId(const QDateTime& utc, const QString& host);
    static QString formatBoundary(const QxDate& localTime);
    static QString contentType(const QString& fileName, const QString& defaultType);

    // Characters the session will send for a message, for the progress percentage.
    struct EstimateInput
    {
        bool useAuthentication = false;
        QString username, password;
        QStringList bcc;
        qint64 attachmentBytes = 0;
        qint64 attachmentNameLength = 0;
    };
    qint64 sizeEstimate(const EstimateInput& extra) const;

private:
    QByteArray textPartHeaders() const;
    QByteArray bodyBytes() const;
};
