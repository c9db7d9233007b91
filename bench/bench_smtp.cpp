// Times the delivery of a 10 MB attachment to the test SMTP server against msmtp sending the same
// message to the same server, and the Base64 encoder against coreutils base64 on the same 10 MiB
// file, both as processes writing to /dev/null; paired runs taken in turn, min and median of
// each ratio. The delivery needs the smtp test server (QX_SMTP_HOST, QX_SMTP_PORT).
#include "BenchSupport.h"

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

constexpr int kAttachmentBytes = 10 * 1024 * 1024;
constexpr int kBase64FileBytes = 10 * 1024 * 1024;
// 57 input bytes encode to exactly one 76-character line, so each chunk is 20000 whole lines and
// no line is split across two chunks.
constexpr int kBase64ChunkBytes = 57 * 20000; // whole 76-character lines per chunk

void writeRandomFile(const QString& path, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{42u};
    // fillRange writes size / 4 32-bit words over the buffer; a fixed seed gives the same bytes on
    // every run, so both encoders and every round see identical input, and a size of 0 writes an
    // empty file.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

double timeOurSend(const QString& host, int port, const QString& attachment, bool* ok)
{
    clsSendMail mail;
    mail.setSMTPHostValidation(clsSendMail::HostValidation::None);
    mail.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    mail.setDelimiter(QStringLiteral(";"));
    mail.setSMTPHost(host);
    mail.setSMTPPort(port);
    mail.setFrom(QStringLiteral("bench@example.com"));
    mail.setRecipient(QStringLiteral("anna@example.com"));
    mail.setSubject(QStringLiteral("Bench"));
    mail.setMessage(QStringLiteral("Ten megabytes attached."));
    mail.setAttachment(attachment);
    // ok is only ever set to true, by the success signal; the caller starts it at false, so a send
    // that never signals counts as failed.
    QObject::connect(&mail, &clsSendMail::SendSuccesful, [ok] { *ok = true; });
    QElapsedTimer timer;
    timer.start();
    mail.Send();
    // Nanoseconds are turned into milliseconds; the time is what passes until Send returns.
    return timer.nsecsElapsed() / 1e6;
}

// The message our client sends, whole, for msmtp to send as it is.
QByteArray sameMessage(const QString& attachment)
{
    MimeMessage m;
    m.from = QStringLiteral("bench@example.com");
    m.to = {QStringLiteral("anna@example.com")};
    // One empty display name paired with the one address in to.
    m.toNames = {QString()};
    m.subject = QStringLiteral("Bench");
    m.body = QStringLiteral("Ten megabytes attached.");
    m.messageId = QStringLiteral("bench@localhost");
    // A fixed date, message id and boundary make the message file the same on every run.
    m.dateText = QStringLiteral("Mon, 14 Dec 2026 09:00:00 +0000");
    m.boundary = MimeMessage::formatBoundary(QxDate::fromParts(2026, 12, 14, 9, 0));
    m.attachments = {{attachment, QStringLiteral("big.bin"), false}};
    // The pieces in the order the session sends them.
    QFile file(attachment);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Header block, attachment header, Base64 lines, attachment trailer, closing boundary: the
    // order the session sends them in.
    QByteArray out = m.headerBlock() + m.attachmentHeader(0);
    MimeCodec::appendBase64Lines(content.constData(), content.size(), out);
    return out + MimeMessage::attachmentTrailer() + m.closingBoundary();
}

double timeMsmtp(const QString& host, int port, const QString& messageFile, bool* ok)
{
    QProcess msmtp;
    // msmtp reads the prebuilt message from stdin as it is; the recipient is given on the command
    // line.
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

// The encoder's side as a process of its own, like coreutils: the file in, lines to stdout.
int base64Child(const char* path)
{
    // The child's result is its exit code: 1 if the file cannot be opened or stdout takes fewer
    // bytes than written.
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    QByteArray out;
    QByteArray chunk(kBase64ChunkBytes, Qt::Uninitialized);
    qint64 n;
    // read returns 0 at the end and -1 on error; both end the loop.
    while ((n = f.read(chunk.data(), chunk.size())) > 0) {
        // out is cleared for each chunk, so memory holds only one chunk's encoded lines at a time.
        out.clear();
        MimeCodec::appendBase64Lines(chunk.constData(), n, out);
        if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()))
            return 1;
    }
    return 0;
}

double timeOurBase64(const QString& path)
{
    QProcess ours;
    ours.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    // Our own executable is started again in child mode, so its time includes a process start, as
    // the coreutils time does.
    ours.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--base64-child"), path});
    ours.waitForFinished(120000);
    return timer.nsecsElapsed() / 1e6;
}

double timeCoreutilsBase64(const QString& path)
{
    QProcess base64;
    base64.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    // -w 76 sets the same line width our encoder writes.
    base64.start(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("76"), path});
    base64.waitForFinished(120000);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Checked before QCoreApplication is built, so the child process never constructs it.
    if (argc == 3 && QByteArray(argv[1]) == "--base64-child")
        return base64Child(argv[2]);
    QCoreApplication app(argc, argv);
    const int rounds = Bench::rounds(argc, argv);
    Bench::pinToOneProcessor();
    Bench::printLoad();
    QTemporaryDir dir;

    const QString big = dir.path() + QStringLiteral("/big.bin");
    writeRandomFile(big, kBase64FileBytes);
    // Untimed first runs of both encoders before the measured rounds.
    timeOurBase64(big);
    timeCoreutilsBase64(big);
    Bench::print("Base64 of 10 MiB, ours / coreutils",
                 Bench::paired(
                     rounds, [&] { return timeOurBase64(big); }, [&] { return timeCoreutilsBase64(big); }),
                 "ms", rounds);
    // The same two processes on an empty file: what starting each costs, inside the figures above.
    const QString empty = dir.path() + QStringLiteral("/empty.bin");
    // An empty file: the times below are mostly process start and exit.
    writeRandomFile(empty, 0);
    Bench::print(
        "Base64 of nothing (process start)",
        Bench::paired(
            rounds, [&] { return timeOurBase64(empty); }, [&] { return timeCoreutilsBase64(empty); }),
        "ms", rounds);

    const QString host = qEnvironmentVariable("QX_SMTP_HOST");
    const int port = qEnvironmentVariableIntValue("QX_SMTP_PORT");
    // qEnvironmentVariableIntValue gives 0 when the port is unset or not a number; the delivery is
    // then skipped and the run still exits 0 after the Base64 results.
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
        // The message is built once, outside any timing, so msmtp's time covers only sending it.
        f.write(sameMessage(attachment));
    }
    // Both flags start true and are ANDed with each round's result, so a single failed round makes
    // the whole run fail.
    bool okOurs = true, okMsmtp = true;
    const Bench::Paired sent = Bench::paired(
        rounds,
        [&] {
            bool ok = false;
            const double ms = timeOurSend(host, port, attachment, &ok);
            okOurs = okOurs && ok;
            return ms;
        },
        [&] {
            bool ok = false;
            const double ms = timeMsmtp(host, port, messageFile, &ok);
            okMsmtp = okMsmtp && ok;
            return ms;
        });
    // A failed delivery exits with 1 and prints no delivery timings.
    if (!okOurs || !okMsmtp) {
        std::printf("a delivery failed (ours %d, msmtp %d)\n", okOurs, okMsmtp);
        return 1;
    }
    Bench::print("10 MB attachment delivered, ours / msmtp", sent, "ms", rounds);
    return 0;
}
