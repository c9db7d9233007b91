/*
 * Parses a mail job file line by line. Each line's tag (the text through its first '>') selects
 * the field its value fills, and Body and HTMLBody read further lines from the same stream up to
 * their closing tag. Any QxError thrown while parsing rejects and logs the whole job. Tag order
 * matters: Encryption must come before SMTPPassword, Find before its Replace, and HTML-File before
 * its Find/Replace pairs, since loading that file replaces any edited text.
 */
#include "mail/clsSMTP.h"

#include "core/Clock.h"
#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/SmtpLog.h"
#include "store/TextFile.h"
#include "store/XMLCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kPlainPasswordMarker = QStringLiteral("None");

} // namespace

void clsSMTP::Clear()
{
    m_Server.clear();
    m_MsgFrom.clear();
    m_MsgTo.clear();
    m_MsgBody.clear();
    m_MsgSubject.clear();
    m_MsgImage.clear();
    setMsgHTML(QString());
    m_iPort = kDefaultPort;
    m_DocHTML.clear();
    m_pendingFind.clear();
    m_Authentication = false;
    m_Username.clear();
    m_Password.clear();
}

QString clsSMTP::MsgHTML() const
{
    if (m_DocHTML.isEmpty())
        return m_sMsgHTML;
    return m_sMsgHTML + kLineBreak + m_DocHTML;
}

void clsSMTP::Read(const QString& path, const QByteArray& bytes)
{
    // Fields start empty before the file is read.
    Clear();
    QString text = TextFile::decode(bytes);
    QTextStream in(&text, QIODevice::ReadOnly);
    try {
        while (!in.atEnd()) {
            QString line = in.readLine();
            ReadTags(line, in);
        }
    } catch (const QxError& error) {
        reject(path, error.description());
    }
}

void clsSMTP::reject(const QString& path, const QString& failure)
{
    // Half a message is worse than none: nothing of it may be sent.
    Clear();
    // Clear keeps DocType, so it is emptied here; an empty DocType is how callers see that the job
    // was rejected.
    m_DocType.clear();
    qxShared::AddSmtpLog(QStringLiteral("Cannot read mail job file %1: %2").arg(path, failure));
}

void clsSMTP::ReadTags(QString& line, QTextStream& in)
{
    // Lines starting with "<!" and lines without '>' are skipped.
    if (line.startsWith(QStringLiteral("<!")))
        return;
    const qsizetype close = line.indexOf(u'>');
    if (close < 0)
        return;
    const QString tag = line.left(close + 1);
    const QString value = XMLCode::XMLReadValue(line);

    if (tag == QStringLiteral("<QuilvexMAILDoc>")) {
        m_DocType = QString::fromLatin1(kDocType);
    } else if (tag == QStringLiteral("<Server>")) {
        m_Server = value;
    } else if (tag == QStringLiteral("<From>")) {
        m_MsgFrom = value;
    } else if (tag == QStringLiteral("<To>")) {
        m_MsgTo = value;
    } else if (tag == QStringLiteral("<Subject>")) {
        m_MsgSubject = value;
    } else if (tag == QStringLiteral("<Body>")) {
        m_MsgBody = XMLCode::XMLReadBlock(in, line, QStringLiteral("</Body>"));
    } else if (tag == QStringLiteral("<HTMLBody>")) {
        setMsgHTML(XMLCode::XMLReadBlock(in, line, QStringLiteral("</HTMLBody>")));
    } else if (tag == QStringLiteral("<HTML-File>")) {
        // An HTML file that exists but cannot be read rejects the job, as an unreadable job file does.
        const QString path = ProgramFolder::locate(value);
        QString failure;
        m_DocHTML = CommonFile::ReadTextFile(path, &failure);
        if (!failure.isEmpty())
            throw QxError::fileAccess(value, failure);
    } else if (tag == QStringLiteral("<Find>")) {
        // The Find value is kept until the next Replace; a Replace with no Find before it gets an
        // empty search text.
        m_pendingFind = value;
    } else if (tag == QStringLiteral("<Replace>")) {
        m_DocHTML = CommonFile::ReplaceIfSet(m_DocHTML, m_pendingFind, value);
        m_pendingFind.clear();
    } else if (tag == QStringLiteral("<Attach>")) {
        // Each path is prefixed by CR LF, so a non-empty MsgImage starts with one.
        m_MsgImage += kLineBreak + value;
    } else if (tag == QStringLiteral("<SMTP-Port>")) {
        // Ports 1 to 65535; any other value rejects the file with a message naming it.
        m_iPort = NumberText::toPort(value);
    } else if (tag == QStringLiteral("<Authentication>")) {
        m_Authentication = true;
    } else if (tag == QStringLiteral("<Encryption>")) {
        m_encryption = value;
    } else if (tag == QStringLiteral("<SMTPUser>")) {
        m_Username = value;
    } else if (tag == QStringLiteral("<SMTPPassword>")) {
        // Encryption "None" means the password is stored as written; any other or absent
        // Encryption value unscrambles it.
        m_Password = m_encryption == kPlainPasswordMarker ? value : XMLCode::UnscramblePassword(value);
    }
}
