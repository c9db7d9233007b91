// Another user where the program writes: in folders that user can write, a link is followed only
// where that user cannot have put it, a file that user planted gives the program's file none of
// its permissions, a page set's temporary pages are the program user's alone and what a killed run
// left is removed; and no other user can hold the program's single-instance lock.
#include "HardeningSupport.h"
#include "Unprivileged.h"

#include "core/QxError.h"
#include "platform/InstanceLock.h"
#include "platform/SafeOpen.h"
#include "platform/report/ExportOptions.h"
#include "platform/report/FileSet.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exports rows holding the mark to path: CSV, or HTML in separated pages of two rows each. The
// failure it reports, empty when it wrote.
QString exportTo(const QString& path, const QString& mark, int pages = 0)
{
    ReportTable table;
    table.title = QStringLiteral("Sales");
    table.columns = {{QStringLiteral("Name"), QStringLiteral("Name")}};
    table.rowsPerPage = 2;
    for (int i = 0; i < 2 * qMax(pages, 1); ++i)
        table.rows.append(QVariantList{mark + QString::number(i)});
    ExportOptions options;
    options.formatType = pages > 0 ? ExportOptions::Html : ExportOptions::CharSeparated;
    options.htmlEnableSeparatedPages = pages > 0;
    options.destinationType = ExportOptions::DiskFile;
    options.diskFileName = path;
    try {
        ReportExport::write(table, options);
    } catch (const QxError& error) {
        return error.description();
    }
    return QString();
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

uid_t ownerOf(const QString& path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_uid;
}

// A new file's permissions under this process's file mask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Runs a shell line as the other user, its first argument being path: true when it ended with 0.
bool asOtherUserSh(const QString& line, const QString& path)
{
    return runAsOtherUser({QStringLiteral("sh"), QStringLiteral("-c"), line, path});
}

class SharedFolderTest : public HardeningTest
{
protected:
    void SetUp() override
    {
        HardeningTest::SetUp();
        // Others may pass through the program folder to the folders below, not write in it.
        ASSERT_TRUE(setMode(folder(), 0755));
        ASSERT_TRUE(QDir().mkpath(pathOf(QStringLiteral("vault"))));
        ASSERT_TRUE(setMode(pathOf(QStringLiteral("vault")), 0700));
    }

    // A folder in the program folder with the mode given, handed to the other user when theirs.
    QString sharedFolder(const QString& name, mode_t mode, bool theirs = false)
    {
        const QString path = pathOf(name);
        EXPECT_TRUE(QDir().mkpath(path));
        if (theirs) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        EXPECT_TRUE(setMode(path, mode));
        return path;
    }

    QStringList entriesOf(const QString& path) const
    {
        QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
};

// A link of the program's user (or root) is followed only where no other user can have put it: in
// a folder only they can write, or in a sticky folder of the link's owner. Moved by another user
// into a folder anyone can write, or left by the program in another user's sticky folder, it is
// refused, on the way as at the end, by a single file's save and by a page set alike, and the
// file it points at stays as it was. Where a link is followed, both writers write through it.
TEST_F(SharedFolderTest, ALinkIsFollowedOnlyWhereNoOtherUserCanHavePutIt)
{
    const QString vault = pathOf(QStringLiteral("vault"));
    const QString staging = sharedFolder(QStringLiteral("staging"), 0777);
    const QString shared = sharedFolder(QStringLiteral("shared"), 0777);
    const QString sticky = sharedFolder(QStringLiteral("sticky"), 01777);
    const QString theirs = sharedFolder(QStringLiteral("theirs"), 01777, true);
    const QString own = sharedFolder(QStringLiteral("own"), 0755);

    enum Planting { MovedByOther, MadeThere };
    struct Case
    {
        const char* name;
        QString folder;
        const char* link;   // in the folder
        const char* target; // in vault/, a folder when it ends in "/"
        Planting planting;
        const char* output; // in the folder
        int pages;          // 0: a CSV file
        bool followed;
    };
    const Case cases[] = {
        {"moved into a shared folder", shared, "out.csv", "victim", MovedByOther, "out.csv", 0, false},
        {"a page moved into a shared folder", shared, "pg-2.htm", "victim", MovedByOther, "pg.htm", 2, false},
        {"a folder moved into a shared folder", shared, "sub", "", MovedByOther, "sub/out.csv", 0, false},
        {"left in another user's sticky folder", theirs, "out.csv", "victim", MadeThere, "out.csv", 0, false},
        {"a page left in another user's sticky folder", theirs, "pg.htm", "victim", MadeThere, "pg.htm", 1,
         false},
        {"in a sticky folder of the link's owner", sticky, "out.csv", "sticky.csv", MadeThere, "out.csv", 0,
         true},
        {"in the program user's own folder", own, "out.csv", "own.csv", MadeThere, "out.csv", 0, true},
        {"a first page in the program user's own folder", own, "pg.htm", "pg.htm", MadeThere, "pg.htm", 2,
         true},
        {"a later page in the program user's own folder", own, "pg2-2.htm", "pg2-2.htm", MadeThere, "pg2.htm",
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = vault + u'/' + QLatin1String(c.target);
        const QString victim = vault + QStringLiteral("/victim");
        writeText(QStringLiteral("vault/victim"), "keep me\r\n");
        writeText(QStringLiteral("vault/out.csv"), "keep me\r\n");
        const QString link = c.folder + u'/' + QLatin1String(c.link);
        if (c.planting == MovedByOther) {
            // The program's own link, where the program once made it; the other user moves it.
            const QString made = staging + QStringLiteral("/made");
            ASSERT_TRUE(QFile::link(QLatin1String(c.target).isEmpty() ? vault : target, made));
            ASSERT_TRUE(runAsOtherUser({QStringLiteral("mv"), made, link}));
        } else {
            ASSERT_TRUE(QFile::link(target, link));
        }
        ASSERT_EQ(ownerOf(link), ::geteuid());

        const QString failure =
            exportTo(c.folder + u'/' + QLatin1String(c.output), QStringLiteral("mark"), c.pages);
        if (c.followed) {
            EXPECT_EQ(failure, QString());
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
            QFile written(target);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_TRUE(written.readAll().contains("mark")) << "written through the link";
        } else {
            EXPECT_TRUE(failure.contains(
                link + QStringLiteral(" is a symbolic link in a folder other users can write")))
                << failure.toStdString();
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }
        EXPECT_EQ(readFile(QStringLiteral("vault/victim")), QByteArray("keep me\r\n"));
        EXPECT_EQ(readFile(QStringLiteral("vault/out.csv")), QByteArray("keep me\r\n"));
        QFile::remove(link);
        QFile::remove(victim);
    }
}

// A file another user planted at an output's name gives the program's file none of its
// permissions: neither set-user or set-group bits nor writing for others, in a folder anyone can
// write or a sticky one. The program user's own old file keeps its permissions, without those bits.
// A page set's pages are the program user's alone until they take their places.
TEST_F(SharedFolderTest, APlantedFilesPermissionsAreNotCopied)
{
    const QString shared = sharedFolder(QStringLiteral("shared"), 0777);
    const QString sticky = sharedFolder(QStringLiteral("sticky"), 01777);
    struct Case
    {
        const char* name;
        QString folder;
        const char* planted;
        const char* output;
        int pages;
        bool byOther;
        mode_t before;
        mode_t after; // 0: a new file's
    };
    const Case cases[] = {
        {"set-user file in a shared folder", shared, "out.csv", "out.csv", 0, true, 06777, 0},
        {"set-user page in a shared folder", shared, "pg-2.htm", "pg.htm", 2, true, 06777, 0},
        {"open file in a sticky folder", sticky, "out.csv", "out.csv", 0, true, 0666, 0},
        {"open page in a sticky folder", sticky, "pg.htm", "pg.htm", 1, true, 0666, 0},
        {"the program user's own file", shared, "own.csv", "own.csv", 0, false, 04750, 0750},
        {"the program user's own page", shared, "own-2.htm", "own.htm", 2, false, 02640, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString planted = c.folder + u'/' + QLatin1String(c.planted);
        if (c.byOther) {
            ASSERT_TRUE(asOtherUserSh(
                QStringLiteral("echo planted > \"$0\" && chmod %1 \"$0\"").arg(c.before, 0, 8), planted));
        } else {
            writeText(planted.mid(folder().size() + 1), "old\r\n");
            ASSERT_TRUE(setMode(planted, c.before));
        }
        ASSERT_EQ(exportTo(c.folder + u'/' + QLatin1String(c.output), QStringLiteral("mark"), c.pages),
                  QString());
        EXPECT_EQ(ownerOf(planted), ::geteuid());
        EXPECT_EQ(modeOf(planted), c.after != 0 ? c.after : newFileMode());
        if (c.byOther) {
            EXPECT_TRUE(asOtherUserSh(QStringLiteral("! echo more 2>/dev/null >> \"$0\""), planted))
                << "the other user cannot write to the program's file";
        }
    }

    SCOPED_TRACE("temporary pages");
    FileSet set([&](int n) { return shared + QStringLiteral("/set-%1.htm").arg(n); });
    set.add();
    set.write(QByteArray("first page"));
    set.add();
    set.write(QByteArray("second page"));
    set.add();
    const QStringList temporary = QDir(shared).entryList({QStringLiteral("set-*.htm.*")}, QDir::Files);
    ASSERT_EQ(temporary.size(), 3);
    for (const QString& name : temporary) {
        EXPECT_EQ(modeOf(shared + u'/' + name), mode_t(0600)) << qPrintable(name);
        EXPECT_TRUE(asOtherUserSh(QStringLiteral("! cat \"$0\" 2>/dev/null"), shared + u'/' + name))
            << "the other user cannot read " << qPrintable(name);
    }
    set.commit();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(modeOf(shared + QStringLiteral("/set-%1.htm").arg(n)), newFileMode());
}

// A run killed while it wrote a page set (nothing after the kill runs) left its pages under
// temporary names, in a folder others can read. The next run of the set removes them, and older
// versions' ones too, before it writes; it leaves alone whatever is not such a page of this set
// and the program user's own: another user's file by such a name, a link, a file of the user's,
// another set's page.
TEST_F(SharedFolderTest, TheTemporaryPagesOfAKilledRunGoWhenTheSetIsNextWritten)
{
    const QString shared = sharedFolder(QStringLiteral("shared"), 0777);
    const auto pageName = [shared](int n) {
        return shared + (n == 1 ? QStringLiteral("/pages.htm") : QStringLiteral("/pages-%1.htm").arg(n));
    };
    ASSERT_EQ(exportTo(pageName(1), QStringLiteral("old"), 2), QString());

    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        // The run: three pages written, then gone as a kill leaves them.
        auto* set = new FileSet(pageName);
        try {
            for (int n = 1; n <= 3; ++n) {
                set->add();
                set->write(QByteArray("report data"));
            }
            set->add();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QStringList leftovers = QDir(shared).entryList({QStringLiteral("pages*.htm.*")}, QDir::Files);
    ASSERT_EQ(leftovers.size(), 4) << qPrintable(leftovers.join(u' '));
    // An older version's temporary page: a mark without its leading zeros.
    writeText(QStringLiteral("shared/pages-5.htm.7b2kqzx01mab"), "older report data");

    const QStringList kept = {QStringLiteral("other.htm.0000000000abc"),
                              QStringLiteral("pages-2.htm.0123456789abc"), QStringLiteral("pages.htm.bak"),
                              QStringLiteral("pages-3.htm.zzzzzzzzzzzzz")};
    writeText(QStringLiteral("shared/other.htm.0000000000abc"), "another set");
    writeText(QStringLiteral("shared/pages.htm.bak"), "the user's own");
    ASSERT_TRUE(asOtherUserSh(QStringLiteral("echo theirs > \"$0\""), shared + u'/' + kept[1]));
    ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("vault/x")), shared + u'/' + kept[3]));

    ASSERT_EQ(exportTo(pageName(1), QStringLiteral("new"), 2), QString());
    QStringList expected = kept + QStringList{QStringLiteral("pages.htm"), QStringLiteral("pages-2.htm")};
    expected.sort();
    EXPECT_EQ(entriesOf(shared), expected);
    EXPECT_TRUE(readFile(QStringLiteral("shared/pages-2.htm")).contains("new"));
}

// The program's lock is a folder only the program's user can open: another user who can read the
// program folder and holds a lock on it does not keep the program from starting, and cannot lock the
// program's lock folder; a folder that user made by the lock folder's name is refused.
TEST_F(SharedFolderTest, NoOtherUserCanHoldTheLock)
{
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList hold =
        asOtherUser({QStringLiteral("flock"), QStringLiteral("-x"), folder(), QStringLiteral("sh"),
                     QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
    holder.start(hold.first(), hold.mid(1));
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    ASSERT_EQ(holder.readAll(), QByteArray("held\n"));

    InstanceLock lock;
    EXPECT_TRUE(lock.tryLock(folder()));
    EXPECT_TRUE(lock.isLocked()) << "the other user's lock on the program folder holds nothing";
    const QString lockFolder = pathOf(QLatin1String(InstanceLock::kFolderName));
    EXPECT_EQ(modeOf(lockFolder), mode_t(0700));
    EXPECT_EQ(ownerOf(lockFolder), ::geteuid());
    lock.unlock();
    EXPECT_TRUE(asOtherUserSh(QStringLiteral("! flock -n -x \"$0\" true 2>/dev/null"), lockFolder))
        << "the other user cannot open the lock folder";
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));

    // A program folder others can write, where another user made the lock folder first and holds
    // it: the lock is refused, naming the folder, its owner and the mend, whether that user holds
    // it or left it there when the program folder was mended.
    ASSERT_TRUE(QDir(lockFolder).removeRecursively());
    ASSERT_TRUE(setMode(folder(), 0777));
    ASSERT_TRUE(asOtherUserSh(QStringLiteral("mkdir -m 0777 \"$0\""), lockFolder));
    const QStringList holdTheirs =
        asOtherUser({QStringLiteral("flock"), QStringLiteral("-x"), lockFolder, QStringLiteral("sh"),
                     QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
    holder.start(holdTheirs.first(), holdTheirs.mid(1));
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "left");
        if (!held) {
            holder.closeWriteChannel();
            ASSERT_TRUE(holder.waitForFinished(60000));
            ASSERT_TRUE(setMode(folder(), 0755));
        }
        InstanceLock again;
        QString problem;
        EXPECT_FALSE(again.tryLock(folder(), &problem)) << "never runs without the lock";
        EXPECT_FALSE(again.isLocked());
        EXPECT_TRUE(problem.contains(lockFolder + QStringLiteral(" belongs to another user (nobody)")))
            << problem.toStdString();
        EXPECT_TRUE(problem.contains(QStringLiteral("rm -r ") + lockFolder)) << problem.toStdString();
    }
}

// The user's own lock folder left open to others (a chmod -R or a restore) is made private again and
// locked: a second instance started beside the first is refused.
TEST_F(SharedFolderTest, AnOpenLockFolderOfTheUserIsMadePrivateAndLocked)
{
    const QString lockFolder = pathOf(QLatin1String(InstanceLock::kFolderName));
    for (const mode_t mode : {mode_t(0755), mode_t(0750)}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(QDir().mkdir(lockFolder));
        ASSERT_TRUE(setMode(lockFolder, mode));
        InstanceLock first;
        QString problem;
        EXPECT_TRUE(first.tryLock(folder(), &problem)) << problem.toStdString();
        EXPECT_TRUE(first.isLocked());
        EXPECT_EQ(modeOf(lockFolder), mode_t(0700));
        InstanceLock second;
        EXPECT_FALSE(second.tryLock(folder(), &problem));
        EXPECT_TRUE(problem.isEmpty()) << "already running";
        first.unlock();
        ASSERT_TRUE(QDir(lockFolder).removeRecursively());
    }
}

// A folder is made where another user planted a plain file by its name: the making fails, naming
// the path, rather than report a folder that is not there.
TEST_F(SharedFolderTest, AFolderCannotBeMadeWhereAPlainFileStands)
{
    const QString shared = sharedFolder(QStringLiteral("shared"), 0777);
    const QString planted = shared + QStringLiteral("/Reports");
    ASSERT_TRUE(asOtherUserSh(QStringLiteral("echo planted > \"$0\""), planted));
    for (const QString& path : {planted, planted + QStringLiteral("/2026")}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(path == planted ? SafeOpen::makeFolder(path, &error)
                                     : SafeOpen::makeFolders(path, &error));
        EXPECT_TRUE(error.startsWith(planted + QStringLiteral(": Not a directory"))) << error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(planted).isFile());
}

} // namespace
