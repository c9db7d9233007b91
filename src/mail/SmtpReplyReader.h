#pragma once

#include <QByteArray>
#include <QStringList>

// Gathers the bytes a mail server sends into whole replies. Lines end with LF (a CR before it is
// dropped) and are read as UTF-8. An SMTP line "nnn-..." goes on to the next line of the same
// reply, any other line ends it; a POP3 answer is one line. Work is linear in the bytes received,
// however they are split.
//
// A server's reply is bounded: a line of at most 512 bytes with its line end (the limit mail
// servers keep to) and at most kMaxLines lines. A reply beyond either is not gathered further:
// the reader fails, keeps no more bytes and takes no more replies until cleared.
class SmtpReplyReader
{
public:
    static constexpr qsizetype kMaxLineBytes = 512;
    static constexpr int kMaxLines = 100;

    void append(const QByteArray& bytes);
    // The next whole reply, its lines in order; false when none is complete yet or the reader
    // failed.
    bool takeReply(QStringList* lines, bool pop3);
    void clear();
    // Why the reader failed; empty while the replies keep within the bounds.
    QString failure() const { return m_failure; }

    static bool continuesReply(const QString& line);

private:
    void fail(const QString& reason);

    QByteArray m_arrived; // received bytes, read from m_readFrom on
    qsizetype m_readFrom = 0;
    QStringList m_lines; // lines of a reply still going on
    QString m_failure;
};
