#include "mail/SmtpReplyReader.h"

void SmtpReplyReader::append(const QByteArray& bytes)
{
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
    qsizetype end;
    while ((end = m_arrived.indexOf('\n', m_readFrom)) >= 0) {
        qsizetype lineEnd = end;
        if (lineEnd > m_readFrom && m_arrived.at(lineEnd - 1) == '\r')
            --lineEnd;
        const QString text = QString::fromUtf8(m_arrived.constData() + m_readFrom, lineEnd - m_readFrom);
        m_readFrom = end + 1;
        m_lines << text;
        if (!pop3 && continuesReply(text))
            continue;
        *lines = m_lines;
        m_lines.clear();
        return true;
    }
    return false;
}

void SmtpReplyReader::clear()
{
    m_arrived.clear();
    m_readFrom = 0;
    m_lines.clear();
}
