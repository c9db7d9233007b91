/*
 * Buffers received bytes and cuts them into whole server replies. It keeps a read offset instead
 * of removing each line, and holds the lines of an unfinished multi-line reply between takeReply
 * calls. Once a failure is recorded, append and takeReply do nothing until clear.
 */
#include "mail/SmtpReplyReader.h"

namespace {
const QString kLineTooLong =
    QStringLiteral("Reply too long: The SMTP Host sent a reply line longer than %1 characters");
const QString kTooManyLines =
    QStringLiteral("Reply too long: The SMTP Host sent a reply of more than %1 lines");
} // namespace

void SmtpReplyReader::append(const QByteArray& bytes)
{
    if (!m_failure.isEmpty())
        return;
    // What was read already is dropped once it is most of the buffer, so dropping stays linear.
    if (m_readFrom > 0 && m_readFrom >= m_arrived.size() / 2) {
        m_arrived.remove(0, m_readFrom);
        m_readFrom = 0;
    }
    m_arrived += bytes;
}

bool SmtpReplyReader::continuesReply(const QString& line)
{
    return line.size() >= 4 && line.at(0).isDigit() && line.at(1).isDigit() && line.at(2).isDigit() &&
           line.at(3) == u'-';
}

bool SmtpReplyReader::takeReply(QStringList* lines, bool pop3)
{
    if (!m_failure.isEmpty())
        return false;
    qsizetype end;
    while ((end = m_arrived.indexOf('\n', m_readFrom)) >= 0) {
        // The count includes the line end, so a 511-character line with CR LF (513 bytes) fails.
        if (end + 1 - m_readFrom > kMaxLineBytes) {
            fail(kLineTooLong.arg(kMaxLineBytes));
            return false;
        }
        qsizetype lineEnd = end;
        if (lineEnd > m_readFrom && m_arrived.at(lineEnd - 1) == '\r')
            --lineEnd;
        const QString text = QString::fromUtf8(m_arrived.constData() + m_readFrom, lineEnd - m_readFrom);
        m_readFrom = end + 1;
        m_lines << text;
        if (!pop3 && continuesReply(text)) {
            // Only continuation lines are checked here, so a reply fails when its 100th
            // continuation line arrives.
            if (m_lines.size() >= kMaxLines) {
                fail(kTooManyLines.arg(kMaxLines));
                return false;
            }
            continue;
        }
        *lines = m_lines;
        m_lines.clear();
        return true;
    }
    // A line still without its end may not grow past the bound either.
    if (m_arrived.size() - m_readFrom > kMaxLineBytes)
        fail(kLineTooLong.arg(kMaxLineBytes));
    return false;
}

void SmtpReplyReader::fail(const QString& reason)
{
    m_failure = reason;
    m_arrived.clear();
    m_readFrom = 0;
    m_lines.clear();
}

void SmtpReplyReader::clear()
{
    m_arrived.clear();
    m_readFrom = 0;
    m_lines.clear();
    m_failure.clear();
}
