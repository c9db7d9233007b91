#pragma once

#include "platform/ProgramFolder.h"
#include "store/SmtpLog.h"

#include <QFile>
#include <QString>

// The mail session's log as built so far: saved to SMTP.Log in the program folder the way the
// program saves it, and read back.
inline QString savedSmtpLog()
{
    qxShared::SaveSmtpLog();
    QFile file(ProgramFolder::file(QString::fromLatin1(qxShared::kSmtpLogFileName)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
