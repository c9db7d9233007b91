/*
 * Reads what the external test servers left, finding them through environment variables: messages
 * as .eml files in the mail spool, and print jobs as P-N.prn with P-N.options beside them. With
 * its variable unset, each lookup returns an empty result.
 */
#include "ServerSpools.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

QString mailSpool()
{
    return testEnv("QX_SMTP_SPOOL");
}

QStringList spooledMails(const QByteArray& text, const QString& spool)
{
    QStringList found;
    if (spool.isEmpty())
        return found;
    const QDir folder(spool);
    for (const QString& name : folder.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}

QStringList waitForSpooledMails(const QByteArray& text, int count, int timeoutMs, const QString& spool)
{
    QStringList found;
    waitUntil(
        [&] {
            // Each poll rescans the whole folder, so found holds the last scan even when the time
            // runs out.
            found = spooledMails(text, spool);
            return found.size() >= count;
        },
        timeoutMs);
    return found;
}

QString printOutFolder()
{
    return testEnv("QX_PRINT_OUT");
}

PrintedJob printedJob(const QString& queue, int job)
{
    const QString base = QDir(printOutFolder()).filePath(QStringLiteral("%1-%2").arg(queue).arg(job));
    PrintedJob printed;
    // The document is renamed into place after its options are written.
    if (printOutFolder().isEmpty() || !QFile::exists(base + QStringLiteral(".prn")))
        return printed;
    printed.document = base + QStringLiteral(".prn");
    QFile options(base + QStringLiteral(".options"));
    if (options.open(QIODevice::ReadOnly)) {
        // Missing lines give empty values through value() rather than failing.
        const QList<QByteArray> lines = options.readAll().split('\n');
        printed.copies = lines.value(0);
        printed.options = lines.value(1);
    }
    return printed;
}

QList<PrintedJob> printedJobs(const QString& queue)
{
    QList<PrintedJob> jobs;
    if (printOutFolder().isEmpty())
        return jobs;
    const QString pattern = (queue.isEmpty() ? QStringLiteral("*") : queue) + QStringLiteral("-*.prn");
    for (const QString& name : QDir(printOutFolder()).entryList({pattern}, QDir::Files, QDir::Name)) {
        // A queue name may itself hold dashes, so the job number is taken after the last one:
        // Lab-2-7.prn gives queue Lab-2, job 7.
        const QString stem = name.chopped(4); // without ".prn"
        const qsizetype dash = stem.lastIndexOf(u'-');
        // The pattern Q-*.prn also matches a queue such as Q-x, so only names whose stem before
        // the last dash is Q are kept.
        if (queue.isEmpty() || stem.left(dash) == queue)
            jobs << printedJob(stem.left(dash), stem.mid(dash + 1).toInt());
    }
    return jobs;
}
