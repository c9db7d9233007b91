#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the test servers that scripts/services.sh starts kept: the SMTP server's messages and the
// print server's jobs.

// The SMTP server's spool folder (QX_SMTP_SPOOL), where each message is a .eml file; empty when
// no server runs.
QString mailSpool();
// The messages in the spool that hold the text, in name order.
QStringList spooledMails(const QByteArray& text, const QString& spool = mailSpool());
// Waits until at least that many such messages are there or the time is up; returns those there.
QStringList waitForSpooledMails(const QByteArray& text, int count = 1, int timeoutMs = 10000,
                                const QString& spool = mailSpool());

// A job the print server (CUPS with the qxfile: backend) printed: job N of queue P as P-N.prn,
// with P-N.options beside it, the copies on its first line and the job's options on the second.
struct PrintedJob
{
    QString document; // the P-N.prn file; empty when the job has not been printed
    QByteArray copies;
    QByteArray options;
};

// The folder the print server writes to (QX_PRINT_OUT); empty when no server runs.
QString printOutFolder();
// The jobs printed so far, of one queue or, with no name, of all.
QList<PrintedJob> printedJobs(const QString& queue = QString());
PrintedJob printedJob(const QString& queue, int job);
