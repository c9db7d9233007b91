// Times the delivery of a 10 MB attachment to the test SMTP server against msmtp sending the same
// message to the same server, and the Base64 encoder against coreutils base64 on the same file;
// prints each as a ratio. Needs the smtp test server (QX_SMTP_HOST, QX_SMTP_PORT).

#include "mail/MimeCodec.h"
#include "mail/MimeMessage.h"
#include "mail/clsSendMail.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kAttachmentBytes = 10 * 1024 * 1024;
constexpr int kBase64FileBytes = 64 * 1024 * 1024;

void writeRandomFile(const QString& path, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{42u};
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeOurSend(const QString& host, int port, const QString& attachment, bool* ok)
{
    clsSendMail mail;
    mail.setSMTPHostValidation(0);
    mail.setEmailAddressValidation(1);
    mail.setDelimiter(QStringLiteral(";"));
    mail.setSMTPHost(host);
    mail.setSMTPPort(port);
    mail.setFrom(QStringLiteral("bench@example.com"));
    mail.setRecipient(QStringLiteral("anna@example.com"));
    mail.setSubject(QStringLiteral("Bench"));
    mail.setMessage(QStringLiteral("Ten megabytes attached."));
    mail.setAttachment(attachment);
    QObject::connect(&mail, &clsSendMail::SendSuccesful, [ok] { *ok = true; });
    QElapsedTimer timer;
    timer.start();
    mail.Send();
    return timer.nsecsElapsed() / 1e6;
}

// The message our client sends, whole, for msmtp to send as it is.
QByteArray sameMessage(const QString& attachment)
{
    MimeMessage m;
    m.from = QStringLiteral("bench@example.com");
    m.to = {QStringLiteral("anna@example.com")};
    m.toNames = {QString()};
    m.subject = QStringLiteral("Bench");
    m.body = QStringLiteral("Ten megabytes attached.");
    m.messageId = QStringLiteral("bench@localhost");
    m.dateText = QStringLiteral("Mon, 14 Dec 2026 09:00:00 +0000");
    m.boundary = MimeMessage::formatBoundary(QxDate::fromParts(2026, 12, 14, 9, 0));
    m.attachments = {{attachment, QStringLiteral("big.bin"), false}};
    return m.wholeMessage();
}

double timeMsmtp(const QString& host, int port, const QString& messageFile, bool* ok)
{
    QProcess msmtp;
    msmtp.setStandardInputFile(messageFile);
    QElapsedTimer timer;
    timer.start();
    msmtp.start(QStringLiteral("msmtp"),
                {QStringLiteral("--host=") + host, QStringLiteral("--port=%1").arg(port),
                 QStringLiteral("--tls=off"), QStringLiteral("--auth=off"),
                 QStringLiteral("--from=bench@example.com"), QStringLiteral("anna@example.com")});
    *ok = msmtp.waitForFinished(120000) && msmtp.exitCode() == 0;
    return timer.nsecsElapsed() / 1e6;
}

double timeOurBase64(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray out;
    QByteArray chunk(11400 * 100, Qt::Uninitialized);
    qint64 n;
    qint64 total = 0;
    while ((n = f.read(chunk.data(), chunk.size())) > 0) {
        out.clear();
        MimeCodec::appendBase64Lines(chunk.constData(), n, out);
        total += out.size();
    }
    double ms = timer.nsecsElapsed() / 1e6;
    return total > 0 ? ms : -1;
}

double timeCoreutilsBase64(const QString& path)
{
    QProcess base64;
    base64.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    base64.start(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("76"), path});
    base64.waitForFinished(120000);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    const QString big = dir.path() + QStringLiteral("/big.bin");
    writeRandomFile(big, kBase64FileBytes);
    timeOurBase64(big);
    timeCoreutilsBase64(big);
    std::vector<double> ours64, core64;
    for (int i = 0; i < kRounds; ++i) {
        ours64.push_back(timeOurBase64(big));
        core64.push_back(timeCoreutilsBase64(big));
    }
    std::printf("Base64 of %d MB: ours %.1f ms, coreutils base64 %.1f ms, ratio %.2fx\n",
                kBase64FileBytes >> 20, median(ours64), median(core64), median(ours64) / median(core64));

    const QString host = qEnvironmentVariable("QX_SMTP_HOST");
    const int port = qEnvironmentVariableIntValue("QX_SMTP_PORT");
    if (host.isEmpty() || port == 0) {
        std::printf("QX_SMTP_HOST/QX_SMTP_PORT not set: no delivery run\n");
        return 0;
    }
    const QString attachment = dir.path() + QStringLiteral("/att/big.bin");
    QDir().mkpath(dir.path() + QStringLiteral("/att"));
    writeRandomFile(attachment, kAttachmentBytes);
    const QString messageFile = dir.path() + QStringLiteral("/message.eml");
    {
        QFile f(messageFile);
        f.open(QIODevice::WriteOnly);
        f.write(sameMessage(attachment));
    }
    std::vector<double> oursSend, msmtpSend;
    bool okOurs = false, okMsmtp = false;
    for (int i = 0; i < kRounds; ++i) {
        okOurs = false;
        oursSend.push_back(timeOurSend(host, port, attachment, &okOurs));
        msmtpSend.push_back(timeMsmtp(host, port, messageFile, &okMsmtp));
        if (!okOurs || !okMsmtp) {
            std::printf("a delivery failed (ours %d, msmtp %d)\n", okOurs, okMsmtp);
            return 1;
        }
    }
    std::printf("10 MB attachment delivered: ours %.1f ms, msmtp %.1f ms, ratio %.2fx\n", median(oursSend),
                median(msmtpSend), median(oursSend) / median(msmtpSend));
    return 0;
}
