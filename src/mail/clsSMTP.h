#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QTextStream;

// Reader of one mail job file: a message another program drops into the Mail inbox, written in
// the program's line-oriented XML ("<QuilvexMAILDoc>" root), as the Mail inbox read it. A file
// that cannot be read to its end is rejected as a whole: DocType is left empty.
class clsSMTP
{
public:
    static constexpr auto kDocType = "QuilvexMAILDoc";
    static constexpr int16_t kDefaultPort = 25;

    QString DocType() const { return m_DocType; }
    QString Server() const { return m_Server; }
    QString MsgFrom() const { return m_MsgFrom; }
    QString MsgTo() const { return m_MsgTo; }
    QString MsgBody() const { return m_MsgBody; }
    QString MsgSubject() const { return m_MsgSubject; }
    QString MsgImage() const { return m_MsgImage; } // each Attach path after a CR LF
    int32_t iPort() const { return m_iPort; }
    bool Authentication() const { return m_Authentication; }
    QString Username() const { return m_Username; }
    QString Password() const { return m_Password; }

    // Empties the message fields; DocType and the remembered Encryption value stay.
    void Clear();
    // Reads a mail job file already opened and read by the inbox (which holds the folder and the
    // file by descriptor): no lock of its own is needed. path names it in messages.
    void Read(const QString& path, const QByteArray& bytes);
    // The HTML body, followed by CR LF and the HTML file's edited text when there is one.
    QString MsgHTML() const;
    void setMsgHTML(const QString& v) { m_sMsgHTML = v; }

private:
    void ReadTags(QString& line, QTextStream& in);
    void reject(const QString& path, const QString& failure);

    QString m_DocType;
    QString m_Server;
    QString m_MsgFrom;
    QString m_MsgTo;
    QString m_MsgBody;
    QString m_sMsgHTML;
    QString m_MsgSubject;
    QString m_MsgImage;
    int32_t m_iPort = 0;
    QString m_DocHTML;
    bool m_Authentication = false;
    QString m_Username;
    QString m_Password;

    QString m_encryption;
    QString m_pendingFind;
};
