/*
 * Runs one send. Send wraps Impl::send so the caller hears a failure even when send ends without
 * an outcome. send checks the record, estimates the size and opens the session (POP3 login first
 * if asked), then walks MAIL FROM, RCPT TO, DATA, the header block, the attachments and the final
 * dot. Each step clears a flag, sends a line and waits on that flag. Socket data goes through
 * onDataArrival to handleReply, which sets the flag matching the reply code or answers login
 * prompts itself. raiseErrors turns the gathered errors into one SendFailed, closes the session
 * and sets abort, which each step checks after its wait.
 */
#include "mail/clsSendMail.h"

#include "core/Clock.h"
#include "core/NumberText.h"
#include "mail/MimeCodec.h"
#include "mail/MimeMessage.h"
#include "mail/clsSendMailImpl.h"
#include "platform/HostLookup.h"

#include <QFile>

// The SMTP session and the POP3 login before it: send a line, wait for the reply, judge it.

using namespace SendMailDetail;

namespace {
const QString kMsgHtmlNeedsMime = QStringLiteral("Sending HTML requires MIME encoding");
const QString kMsgNoRecipient = QStringLiteral("No Recipient E-mail Address Specified");
const QString kMsgTooMany = QStringLiteral("Too many recipients");
const QString kMsgSocketNotOpen = QStringLiteral("Socket not Open");

// Waits in seconds: for the login steps, for the answer to QUIT, and the pause after each base64
// chunk.
constexpr int kLoginWaitSeconds = 5;
constexpr int kQuitWaitSeconds = 2;
constexpr int kChunkWaitSeconds = 2;
// 11400 = 200 * 57, and 57 bytes encode to one 76-character base64 line, so each chunk ends on a
// whole line.
constexpr int kBase64ChunkBytes = 11400; // 200 lines of 76 characters
constexpr int kUuLinesPerPump = 50;
} // namespace

// ---------------------------------------------------------------------------------------------
// Session

void clsSendMail::Send()
{
    Impl& d = *m_d;
    // While sending is set, raiseErrors emits SendFailed only while the outcome is still
    // NoOutcome.
    d.sending = true;
    d.outcome = Impl::NoOutcome;
    try {
        // An exception from send becomes an error message and a failure.
        d.send();
    } catch (const std::exception& e) {
        d.addError(QString::fromUtf8(e.what()));
        d.raiseErrors();
    }
    // A send that ended without a word (silent server at login, zero time-out, a failure while
    // connecting) still fails, so the caller always hears one outcome.
    if (d.outcome == Impl::NoOutcome) {
        if (d.errors.isEmpty())
            d.addError(kMsgTimeout);
        d.raiseErrors();
    }
    d.sending = false;
}

void clsSendMail::Impl::send()
{
    bool multipart = encodeType == 0 && !attachments.isEmpty();
    Q_UNUSED(multipart);
    // Checks gather messages first so one failure lists them all. Messages the setters left
    // (refused addresses, missing attachment, bad port) are in errors too and stop the send here.
    if (from.isEmpty())
        addError(kMsgSender + QStringLiteral(": ") + kEmptyAddress);
    if (asHtml && encodeType == 1)
        addError(kMsgHtmlNeedsMime);
    qint64 recipients = to.size() + cc.size() + bcc.size();
    if (recipients == 0)
        addError(kMsgNoRecipient);
    // For example, 60 To and 50 Cc addresses with maxRecipients 100 give 110 > 100; with
    // maxRecipients 0, any recipient is too many.
    if (recipients > maxRecipients)
        addError(kMsgTooMany);
    // A line break would end the header or command it goes into and start another.
    QString field = lineBreakField();
    if (!field.isEmpty())
        addError(QStringLiteral("Line breaks are not allowed in ") + field);
    // Name lists are padded or cut to their address lists, so each address has a name slot.
    toNames.resize(to.size());
    ccNames.resize(cc.size());
    if (!errors.isEmpty()) {
        raiseErrors();
        return;
    }

    MimeMessage mime;
    mime.from = from;
    mime.fromDisplayName = fromName;
    mime.subject = subject;
    mime.asHtml = asHtml;
    mime.encodeType = encodeType;
    // Embedded flags are cleared before rewriteEmbedded may mark some again; message itself is
    // overwritten by the rewritten body.
    for (MailAttachment& a : attachments)
        a.embedded = false;
    if (!attachments.isEmpty() && asHtml)
        message = MimeMessage::rewriteEmbedded(message, attachments);
    mime.body = message;
    mime.attachments = attachments;
    mime.to = to;
    mime.toNames = toNames;
    mime.cc = cc;
    mime.ccNames = ccNames;
    MimeMessage::EstimateInput extra;
    extra.useAuthentication = useAuthentication;
    extra.username = username;
    extra.password = password;
    extra.bcc = bcc;
    extra.attachmentBytes = attachmentBytes;
    extra.attachmentNameLength = attachmentNameLength;
    // onSendProgress divides the bytes sent by this estimate to get the percentage.
    sizeEstimate = mime.sizeEstimate(extra);
    abort = false;

    // A session another object left open is not ours to send on.
    if (socket.owner() != q && socket.state() != TcpSocketControl::Closed)
        socket.close();
    socket.bind(q);
    // A socket that is still connected is used as it is, with no greeting or login.
    if (!socket.isConnected() && !openSession())
        return;

    bytesSent = 0;
    emit q->Status(QStringLiteral("Sending Sender Information..."));
    replyReceived = false;
    sendLine(QStringLiteral("MAIL FROM: <") + from + u'>');
    // With raiseOnTimeout set, the wait reports a timeout itself. abort covers a refusal that
    // handleReply raised during the wait, such as a 5xx reply.
    if (!wait(replyReceived, messageTimeout, true) || abort)
        return;

    emit q->Status(QStringLiteral("Sending Recipient Information..."));
    // Each address gets its own RCPT TO and wait, first the To list, then Cc, then Bcc. The first
    // failure stops the send.
    auto envelope = [this](const QStringList& list, bool trim) {
        for (const QString& address : list) {
            replyReceived = false;
            sendLine(QStringLiteral("RCPT TO: <") + (trim ? address.trimmed() : address) + u'>');
            if (!wait(replyReceived, messageTimeout, true) || abort)
                return false;
        }
        return true;
    };
    if (!envelope(to, false) || !envelope(cc, false) || !envelope(bcc, true))
        return;

    emit q->Status(QStringLiteral("Sending Message..."));
    // Only a 354 reply sets dataGoAhead.
    dataGoAhead = false;
    sendLine(QStringLiteral("DATA"));
    if (!wait(dataGoAhead, messageTimeout, true) || abort)
        return;

    QxDate now = qxNow();
    // The message ID uses the name of the local address, or else the remote host as set.
    QString idHost = HostLookup::hostNameByAddress(socket.localIP());
    if (idHost.isEmpty())
        idHost = socket.remoteHost();
    mime.messageId = MimeMessage::formatMessageId(now.toQDateTime().toUTC(), idHost);
    mime.dateText = MimeMessage::formatDate(now, zoneSuffix);
    mime.boundary = MimeMessage::formatBoundary(now);

    // Dot-stuffing keeps a header line starting with "." from being read as the end of the data.
    socket.sendData(MimeCodec::dotStuff(mime.headerBlock()));
    for (int i = 0; i < mime.attachments.size(); ++i) {
        const MailAttachment& a = mime.attachments.at(i);
        emit q->Status((a.embedded ? QStringLiteral("Sending Embedded File, ")
                                   : QStringLiteral("Sending Attachment, ")) +
                       a.fileName + QStringLiteral("..."));
        // Each attachment is its header (MIME) or begin line (uuencode), then the file, then the
        // trailer or end line.
        socket.sendData(mime.isMime() ? mime.attachmentHeader(i) : MimeCodec::dotStuff(mime.uuBegin(i)));
        if (!sendFile(a) || abort)
            return;
        socket.sendData(mime.isMime() ? MimeMessage::attachmentTrailer() : MimeMessage::uuEnd());
        if (!paceSending())
            return;
    }
    if (mime.isMultipart())
        socket.sendData(mime.closingBoundary());

    replyReceived = false;
    // Cleared so the check below reads only the answer to the final dot.
    lastReply.clear();
    sendLine(QStringLiteral("."));
    if (!wait(replyReceived, messageTimeout, true) || abort)
        return;
    // Only 250 accepts the message; any other answer to its end is the server's refusal.
    if (!lastReply.startsWith(QLatin1String("250"))) {
        addError(lastReply);
        raiseErrors();
        return;
    }
    emit q->Progress(100);
    emit q->Status(QStringLiteral("Transmission Complete..."));
    // The session closes before outcome is set and SendSuccesful is emitted.
    closeSession();
    outcome = Succeeded;
    emit q->SendSuccesful();
}

bool clsSendMail::Impl::sendFile(const MailAttachment& attachment)
{
    QFile file(attachment.path);
    // Any failure reports its error, sets abort and closes the file.
    auto fail = [this, &file](const QString& description) {
        addError(description);
        raiseErrors();
        abort = true;
        file.close();
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // encodeType 0 sends base64 chunks and waits up to two seconds after each for onSendProgress
    // to set chunkSent. That wait raises nothing, and running out of time does not stop the loop.
    if (encodeType == 0) {
        QByteArray chunk(kBase64ChunkBytes, Qt::Uninitialized);
        QByteArray encoded;
        while (true) {
            // A negative count is a read error; zero is the end of the file.
            qint64 n = file.read(chunk.data(), kBase64ChunkBytes);
            if (n < 0)
                return fail(file.errorString());
            if (n == 0)
                break;
            chunkSent = false;
            if (!socket.isConnected())
                return fail(kMsgSocketNotOpen);
            encoded.clear();
            MimeCodec::appendBase64Lines(chunk.constData(), n, encoded);
            socket.sendData(encoded);
            wait(chunkSent, kChunkWaitSeconds, false);
            if (abort)
                return false;
        }
    } else {
        QByteArray lines;
        int count = 0;
        while (true) {
            // An empty read with no error is the end of the file.
            QByteArray bytes = file.read(MimeCodec::kUuLineBytes);
            if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
                return fail(file.errorString());
            if (!bytes.isEmpty())
                lines += MimeCodec::uuLine(bytes) + "\r\n";
            // Lines go out fifty at a time, with the messages pumped between.
            if ((++count % kUuLinesPerPump == 0 || bytes.isEmpty()) && !lines.isEmpty()) {
                if (!socket.isConnected())
                    return fail(kMsgSocketNotOpen);
                socket.sendData(MimeCodec::dotStuff(lines));
                lines.clear();
                pump();
                if (abort)
                    return false;
            }
            if (bytes.isEmpty())
                break;
        }
    }
    file.close();
    return true;
}

bool clsSendMail::Impl::openSession()
{
    try {
        // A connected socket counts as an open session, with no greeting or login.
        if (socket.isConnected())
            return true;
        if (socket.state() != TcpSocketControl::Closed) {
            socket.close();
            // Pumping lets the close event be handled before anything new starts.
            pump();
        }
        if (smtpHost.isEmpty()) {
            // The mail exchanger that MXQuery finds is kept in smtpHost, so later sends reuse it.
            smtpHost = q->MXQuery(QString());
            if (smtpHost.isEmpty()) {
                addError(kMsgSmtpHost);
                raiseErrors();
                return false;
            }
        }
        // POP3 login first: handleReply steps through USER, PASS and QUIT on +OK replies. The
        // socket is closed whatever happened. The session goes on even when pop3Done never
        // arrived, unless abort was set.
        if (usePopAuthentication) {
            emit q->Status(QStringLiteral("Connecting to POP3 Server (") + pop3Host + QStringLiteral(")..."));
            abort = false;
            connected = false;
            pop3Done = false;
            pop3Step = 0;
            if (pop3Host.isEmpty()) {
                addError(kMsgPop3Host);
                raiseErrors();
                return false;
            }
            socket.setRemoteHost(pop3Host);
            socket.setRemotePort(pop3Port);
            // inPop3 makes replies read one line each and keeps onConnected from setting opened.
            inPop3 = true;
            replies.clear();
            bool tried = connectTries(false);
            if (tried)
                wait(pop3Done, connectTimeout, false);
            socket.close();
            inPop3 = false;
            pump();
            if (abort || !tried)
                return false;
            emit q->Status(QStringLiteral("POP3 Authentication Successful..."));
        }

        // Flags are reset so no answer from before counts for this session.
        replyReceived = dataGoAhead = authOffered = loginAccepted = false;
        abort = false;
        connected = false;
        opened = false;
        if (socket.state() != TcpSocketControl::Closed) {
            socket.close();
            pump();
        }
        replies.clear();
        socket.setRemoteHost(smtpHost);
        socket.setRemotePort(smtpPort);
        pump();
        emit q->Status(QStringLiteral("Connecting to SMTP Server (") + smtpHost + QStringLiteral(")..."));
        if (!connectTries(true))
            return false;
        pump();
        // The 220 greeting sets replyReceived. This wait raises nothing; the check below covers
        // the connection and the greeting together.
        wait(replyReceived, connectTimeout, false);
        if (abort)
            return false; // already reported
        if (!socket.isConnected() || !connected || !replyReceived) {
            raiseTimeout();
            return false;
        }

        emit q->Status(QStringLiteral("Initializing Communications..."));
        replyReceived = false;
        qsizetype at = from.indexOf(u'@');
        QString domain = at >= 0 ? from.mid(at + 1) : from;
        // EHLO is used only with authentication, since only then do the 250 lines that list AUTH
        // matter.
        sendLine((useAuthentication ? QStringLiteral("EHLO ") : QStringLiteral("HELO ")) + domain);
        if (!wait(replyReceived, connectTimeout, true))
            return false;

        if (useAuthentication) {
            // The EHLO reply may already have set authOffered; this waits up to five seconds more.
            wait(authOffered, kLoginWaitSeconds, false);
            if (authOffered) {
                emit q->Status(QStringLiteral("Sending Login Authentication..."));
                // Mechanism names are upper case; some servers match them exactly.
                sendLine(QStringLiteral("AUTH LOGIN"));
                // handleReply answers the server's 334 prompts; a 235 reply sets loginAccepted.
                if (!wait(loginAccepted, kLoginWaitSeconds, false)) {
                    emit q->Status(QStringLiteral("Host Login Failed!"));
                    abort = true;
                    return false;
                }
                emit q->Status(QStringLiteral("Host Login OK!"));
                if (abort)
                    return false;
            } else {
                emit q->Status(QStringLiteral("Login Not Supported by Host, Continuing..."));
            }
        }
        return true;
    } catch (const std::exception& e) {
        emit q->Status(QStringLiteral("Connect error: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool clsSendMail::Impl::connectTries(bool smtpPhase)
{
    // Each attempt waits up to connectTimeout. connectToRemote is called only when the socket is
    // closed, so a connect still in progress is waited on again. It returns false only when abort
    // was set; after the last attempt it returns true, and the caller checks the connection
    // itself.
    for (int attempt = 1; attempt <= connectRetry; ++attempt) {
        if (socket.isConnected()) {
            connected = true;
            return true;
        }
        if (smtpPhase)
            connected = false;
        if (socket.state() == TcpSocketControl::Closed)
            socket.connectToRemote();
        if (wait(connected, connectTimeout, false))
            return true;
        if (abort)
            return false;
        // A socket in error is closed so the next attempt starts a new connect.
        if (socket.state() == TcpSocketControl::Error)
            socket.close();
        if (smtpPhase)
            pump();
    }
    return true;
}

void clsSendMail::Impl::closeSession()
{
    // The guard stops a second close from raiseErrors during this one. While closing, onError is
    // ignored and any reply counts as the answer to QUIT.
    if (closing)
        return;
    closing = true;
    if (socket.state() != TcpSocketControl::Closed)
        emit q->Status(QStringLiteral("Closing Connection..."));
    if (socket.isConnected()) {
        replyReceived = false;
        sendLine(QStringLiteral("QUIT"));
        wait(replyReceived, kQuitWaitSeconds, false);
    }
    socket.close();
    pump();
    closing = false;
}

void clsSendMail::Impl::raiseErrors()
{
    // Each message is followed by CR LF, and the list is emptied for the next send.
    QString explanation;
    for (const QString& e : errors)
        explanation += e + QStringLiteral("\r\n");
    errors.clear();
    // Within one Send the caller hears one outcome; later failures only end the session.
    if (!(sending && outcome != NoOutcome)) {
        outcome = Failed;
        emit q->SendFailed(explanation);
    }
    // Closes only a socket this object owns and that is not already closed.
    if (owns() && socket.state() != TcpSocketControl::Closed)
        closeSession();
    // abort stops every step that checks it after its wait.
    abort = true;
}

void clsSendMail::Impl::onSendProgress(qint64 sent, qint64 remaining)
{
    if (!owns())
        return;
    // sent is added to the total, so each event is taken as an increment.
    bytesSent += sent;
    chunkSent = true;
    int percent = 0;
    // 5000 bytes sent of a 20000-byte estimate gives 25. The value is capped at 100 and emitted
    // only when it changes while connected.
    if (sizeEstimate > 0)
        percent = int(
            qMin<double>(100.0, NumberText::roundHalfEven(double(bytesSent) / double(sizeEstimate) * 100.0)));
    if (percent != lastPercent) {
        lastPercent = percent;
        if (socket.isConnected())
            emit q->Progress(percent);
    }
    bytesRemaining = remaining;
}

void clsSendMail::Impl::onDataArrival()
{
    if (!owns())
        return;
    // Once the reader has failed, later data raises nothing more.
    const bool failedBefore = !replies.failure().isEmpty();
    replies.append(socket.getData());
    QStringList reply;
    // "nnn-" goes on; anything else ends the reply. POP3 answers are one line each.
    while (replies.takeReply(&reply, inPop3)) {
        handleReply(reply);
        // Stops when the socket no longer belongs to this object.
        if (!owns())
            return;
    }
    // A reply beyond the bounds ends the session once; what the server sends after is dropped.
    if (!failedBefore && !replies.failure().isEmpty()) {
        addError(replies.failure());
        raiseErrors();
    }
}

void clsSendMail::Impl::handleReply(const QStringList& lines)
{
    const QString last = lines.last();
    const QString whole = lines.join(QStringLiteral("\r\n"));
    // The code comes from the last line, lower-cased, so "+OK" reads "+ok" and "-ERR" reads "-er".
    const QString code = last.left(3).toLower();
    lastReply = whole;
    if (closing) {
        replyReceived = true; // the answer to QUIT, whatever it says
        return;
    }
    // 220 is the greeting, 221 the answer to QUIT, and 251 counts as an accepted recipient.
    if (code == u"220" || code == u"221" || code == u"251") {
        replyReceived = true;
    } else if (code == u"250") {
        replyReceived = true;
        // "auth" and "login" may appear anywhere in the whole reply, in any case.
        QString lower = whole.toLower();
        if (lower.contains(QStringLiteral("auth")) && lower.contains(QStringLiteral("login")))
            authOffered = true;
    } else if (code == u"235") {
        loginAccepted = true;
    } else if (code == u"334") {
        // The prompt text after the code is base64-decoded, and spaces are removed so "User Name"
        // matches "username". Any other prompt gets an empty line and a "*" line.
        QString prompt = last.mid(3).trimmed();
        prompt.remove(QStringLiteral("\r\n"));
        QString decoded = q->DecodeBase64String(prompt).toLower();
        decoded.remove(u' ');
        if (decoded.contains(QStringLiteral("username")))
            socket.sendData(MimeCodec::base64(username.toUtf8()) + "\r\n");
        else if (decoded.contains(QStringLiteral("password")))
            socket.sendData(MimeCodec::base64(password.toUtf8()) + "\r\n");
        else
            socket.sendData("\r\n*\r\n");
    } else if (code == u"354") {
        dataGoAhead = true;
    } else if (code == u"211" || code == u"214") {
        // Help and status texts answer nothing we wait for.
    } else if (code == u"+ok") {
        // The greeting +OK sends USER, the next sends PASS, the next QUIT, and the fourth sets
        // pop3Done.
        switch (pop3Step) {
        case 0:
            sendLine(QStringLiteral("USER ") + username);
            break;
        case 1:
            sendLine(QStringLiteral("PASS ") + password);
            break;
        case 2:
            sendLine(QStringLiteral("QUIT"));
            break;
        default:
            pop3Done = true;
            pop3Step = 0;
            return;
        }
        ++pop3Step;
    } else if (code == u"-er") {
        // A POP3 -ERR ends the login with its text as the failure.
        pop3Done = false;
        pop3Step = 0;
        abort = true;
        addError(whole);
        raiseErrors();
    } else {
        // Any other code, including 4xx and 5xx replies, raises the whole reply as the failure.
        addError(whole);
        raiseErrors();
    }
}
