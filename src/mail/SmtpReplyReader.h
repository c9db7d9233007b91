#pragma once

#include <QByteArray>
#include <QStringList>

// Gathers the bytes a mail server sends into whole replies. Lines end with LF (a CR before it is
// dropped) and are read as UTF-8. An SMTP line "nnn-..." goes on to the next line of the same
// reply, any other line ends it; a POP3 answer is one line. Work is linear in the bytes received,
// however they are split.
class SmtpReplyReader
{
public:
    void append(const QByteArray& bytes);
    // The next whole reply, its lines in order; false when none is complete yet.
    bool takeReply(QStringList* lines, bool pop3);
    void clear();

    static bool continuesReply(const QString& line);

private:
    QByteArray m_arrived; // received bytes, read from m_readFrom on
    qsizetype m_readFrom = 0;
    QStringList m_lines; // lines of a reply still going on
};
