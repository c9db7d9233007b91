#include "ScheduledJobs.h"
#include "JobsFixture.h"
#include "Unprivileged.h"

#include <sys/stat.h>
#include <unistd.h>

// A link another user planted where a disk job writes is never followed: the job fails with a
// record and the file the link points at stays as it was; the program user's own link is used.
TEST_F(JobsTest, ADiskJobRefusesALinkOfAnotherUserAtItsOutput)
{
    QDir().mkpath(pathOf(QStringLiteral("Out")));
    writeText(QStringLiteral("victim.txt"), "keep me\r\n");
    for (const char* format : {"CSV File", "Acrobat File"}) {
        SCOPED_TRACE(format);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QStringLiteral("Out/planted.out"));
        QFile::remove(out);
        ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("victim.txt")), out));
        ASSERT_EQ(::lchown(QFile::encodeName(out).constData(), 65534, 65534), 0);
        const QString id =
            addJob(QStringLiteral("Orders"), report(), QStringLiteral("D"), QLatin1String(format), out);
        basQuilvex7::RunScheduleItem(id);
        const QStringList log = texts();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(QStringLiteral("is a symbolic link of another user")))
            << qPrintable(log[0]);
        EXPECT_EQ(readFile(QStringLiteral("victim.txt")), QByteArray("keep me\r\n"));
    }
}

// Wherever a run writes, a link that another user planted in a folder anyone can write is never
// followed: not a linked sub-folder on the way (nor to make a folder in it), not a later page of a
// separated-page HTML export, not a multi-run line's file. The run fails with a record naming the
// link; the root-only files it points at stay as they were.
TEST_F(JobsTest, NoWriterFollowsALinkOfAnotherUser)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    const QString shared = pathOf(QStringLiteral("shared"));
    const QString vault = pathOf(QStringLiteral("vault"));
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(vault));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(vault).constData(), 0700), 0);

    struct Case
    {
        const char* name;
        const char* link;   // planted in shared/ by the other user
        const char* target; // in vault/
        const char* dest;
        const char* format;
        const char* output; // in shared/
    };
    const Case cases[] = {
        {"linked sub-folder", "sub", "", "D", "CSV File", "sub/out.csv"},
        {"folder made in a linked sub-folder", "sub", "", "D", "CSV File", "sub/new/out.csv"},
        {"second page", "dh-2.html", "page.html", "D", "DHTML Document", "dh.html"},
        {"multi-run line", "mr.csv", "line.csv", "M", "CSV File", "mr.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = shared + u'/' + QLatin1String(c.link);
        const QString target = vault + u'/' + QLatin1String(c.target);
        const QString victim = QFileInfo(target).isDir() ? vault + QStringLiteral("/out.csv") : target;
        writeText(QStringLiteral("vault/") + QFileInfo(victim).fileName(), "keep me\r\n");
        ASSERT_TRUE(runAsOtherUser({QStringLiteral("ln"), QStringLiteral("-sfn"), target, link}));
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString output = shared + u'/' + QLatin1String(c.output);
        QString id;
        if (QLatin1String(c.dest) == u"M") {
            writeText(QStringLiteral("Reports/shared-mr.txt"), "\"{?Region}\",\"North\",\"D\",\"" +
                                                                   QByteArray(c.format) + "\",\"" +
                                                                   output.toUtf8() + "\",\"\"\r\n");
            id = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
            currentJob(qxShared::Schedule()).setPrompt(pathOf(QStringLiteral("Reports/shared-mr.txt")));
        } else {
            id = addJob(QStringLiteral("Orders"), report(), QLatin1String(c.dest), QLatin1String(c.format),
                        output);
            currentJob(qxShared::Schedule()).setHTMLPages(QStringLiteral("Separate Pages"));
        }
        basQuilvex7::RunScheduleItem(id);
        const QString log = texts().join(u'\n');
        EXPECT_TRUE(log.contains(link + QStringLiteral(" is a symbolic link of another user")))
            << qPrintable(log);
        EXPECT_FALSE(log.contains(QStringLiteral("Successful"))) << qPrintable(log);
        EXPECT_EQ(readFile(QStringLiteral("vault/") + QFileInfo(victim).fileName()),
                  QByteArray("keep me\r\n"));
        EXPECT_EQ(QDir(vault).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
        QFile::remove(victim);
    }
}
