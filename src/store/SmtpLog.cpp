#include "store/SmtpLog.h"

#include "core/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/SaveFile.h"

namespace qxShared {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

QString g_smtpLogText;

QString timedLine(const QString& text)
{
    const QxDate now = qxNow();
    return QStringLiteral("%1:%2   %3")
        .arg(now.hour(), 2, 10, QLatin1Char('0'))
        .arg(now.minute(), 2, 10, QLatin1Char('0'))
        .arg(text);
}

} // namespace

void StartSmtpLog(const QString& text)
{
    if (text.isEmpty())
        g_smtpLogText = timedLine(QString::fromLatin1(kNewMessageLine));
    else
        g_smtpLogText = timedLine(text) + kLineBreak;
}

void AddSmtpLog(const QString& text)
{
    g_smtpLogText += kLineBreak + timedLine(text);
}

void SaveSmtpLog()
{
    // UTF-8 on purpose, as every other text file of the program: addresses and subjects in any
    // language are logged as they were.
    SaveFiles::writeOrThrow(ProgramFolder::file(QString::fromLatin1(kSmtpLogFileName)),
                            (g_smtpLogText + kLineBreak).toUtf8());
}

} // namespace qxShared
