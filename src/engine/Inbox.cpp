#include "engine/Inbox.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/RunLogRecords.h"
#include "mail/clsSendMail.h"
#include "mail/clsSMTP.h"
#include "mail/MailGate.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"
#include "store/clsSchedule.h"
#include "engine/MainWindowLink.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kListDelimiter = ";";

QString identityKey(const QString& folder)
{
    return QFileInfo(folder).absoluteFilePath();
}

// How long a Remote file that is not a whole document may wait for its writer.
constexpr qint64 kFragmentWaitSeconds = 60;

bool hasSuffix(const QString& name, QLatin1StringView suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

// The first "*.xml" file of the folder (letter case aside, in listing order), or empty; nothing
// while a "*.lck" file (hidden ones too) is there. The folder is listed once, with no name
// patterns: this runs on every tick.
QByteArray nextFile(int folder, const QString& path, const QSet<QString>& stuck)
{
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return QByteArray();
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed); // not taken over by a listing that failed
        return QByteArray();
    }
    ::rewinddir(dir);
    QByteArray first;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info = {};
        if (entry->d_type == DT_DIR ||
            (entry->d_type == DT_UNKNOWN &&
             ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)))
            continue;
        const QString shown = QFile::decodeName(name);
        if (hasSuffix(shown, QLatin1StringView(".lck"))) {
            first.clear();
            break;
        }
        if (first.isEmpty() && !name.startsWith('.') && hasSuffix(shown, QLatin1StringView(".xml")) &&
            !stuck.contains(QDir(path).filePath(shown)))
            first = name;
    }
    ::closedir(dir);
    return first;
}

// What became of reading a taken file.
enum class Taken {
    Read,
    NotPlain,   // a link, a FIFO, a device: never opened
    NotOwned,   // a plain file of another user
    TooLarge,   // over kMaxFileBytes: not read into memory
    Unreadable, // could not be opened or read
};

// The taken file, opened in the folder held (never through a link) and read whole when it is a
// plain file of the program's user no larger than kMaxFileBytes; *info its state as opened.
Taken readTaken(int folder, const QByteArray& name, QByteArray* bytes, struct stat* info)
{
    if (::fstatat(folder, name.constData(), info, AT_SYMLINK_NOFOLLOW) != 0)
        return Taken::Unreadable;
    if (!S_ISREG(info->st_mode))
        return Taken::NotPlain;
    if (info->st_uid != ::geteuid())
        return Taken::NotOwned;
    if (info->st_size > Inbox::kMaxFileBytes)
        return Taken::TooLarge;
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Taken::Unreadable;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Taken::Unreadable;
    }
    // What was opened is what was checked: swapped in the meantime, it is not the program's user's.
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0)
        return Taken::Unreadable;
    if (!S_ISREG(opened.st_mode))
        return Taken::NotPlain;
    if (opened.st_uid != ::geteuid())
        return Taken::NotOwned;
    *info = opened;
    // One byte over the limit tells a file that grew since it was looked at.
    *bytes = file.read(Inbox::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Taken::Unreadable;
    if (bytes->size() > Inbox::kMaxFileBytes) {
        bytes->clear();
        return Taken::TooLarge;
    }
    return Taken::Read;
}

// Moves the file name in folder to the first of names free in target, never over a file there;
// the name it got, or empty when it could not be moved.
QByteArray moveNoReplace(int folder, const QByteArray& name, int target, const QList<QByteArray>& names)
{
    for (const QByteArray& candidate : names) {
        if (::renameat2(folder, name.constData(), target, candidate.constData(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL)
            return QByteArray();
        // A file system without the no-replace rename: a link fails on a name taken as well.
        if (::linkat(folder, name.constData(), target, candidate.constData(), 0) == 0) {
            ::unlinkat(folder, name.constData(), 0);
            return candidate;
        }
        if (errno != EEXIST)
            return QByteArray();
    }
    return QByteArray();
}

// The names a set-aside copy may take: first, then first's stem with "-2", "-3" ... before
// suffix.
QList<QByteArray> freeNames(const QByteArray& first, const QByteArray& stem, const QByteArray& suffix)
{
    constexpr int kTries = 100;
    QList<QByteArray> names{first};
    for (int i = 2; i <= kTries; ++i)
        names.append(stem + '-' + QByteArray::number(i) + suffix);
    return names;
}

} // namespace

// Deletes the taken file; one that could not be read or cannot go is renamed aside so the next
// tick does not take it again. Returns a note for the run-log record when the file was not simply deleted.
QString Inbox::dispose(int folder, const QByteArray& name, const QString& path, bool wasRead)
{
    if (wasRead && (::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT))
        return QString();
    // An earlier copy of the same name stays: this one takes the next free name.
    const QByteArray aside =
        moveNoReplace(folder, name, folder, freeNames(name + Inbox::kAsideSuffix, name, Inbox::kAsideSuffix));
    if (!aside.isEmpty())
        return QStringLiteral(" (moved aside as %1)").arg(QFile::decodeName(aside));
    m_stuck.insert(path);
    return QStringLiteral(" (could not be deleted or moved aside; left in place)");
}

namespace {

void record(const QString& label, const QString& name, const QString& note)
{
    const QxDate now = qxNow();
    basQuilvex7::WriteLogEntry(label, now, now, QString(), QLatin1String(Inbox::kRecordPrefix) + name + note,
                               0);
}

} // namespace

// Moves a taken file into Backup/ (under a new name when one of its name is there); left in
// place, and not taken again, when it cannot be moved. Returns the note for its record.
QString Inbox::keepInBackup(int folder, const QByteArray& name, const QString& path)
{
    const QString backupPath = ProgramFolder::file(QStringLiteral("Backup"));
    QString problem;
    SafeOpen::makeFolders(backupPath, &problem);
    const SafeOpen::Descriptor backup = SafeOpen::openFolder(backupPath, &problem);
    const QFileInfo info(path);
    // A copy already there under the name, or under the dated name (one set aside in the same
    // second), is never replaced: the next free name is taken.
    const QByteArray suffix = info.suffix().isEmpty() ? QByteArray() : '.' + QFile::encodeName(info.suffix());
    const QByteArray dated = QFile::encodeName(
        info.completeBaseName() + u'-' + qxNow().toQDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    QList<QByteArray> names = freeNames(dated + suffix, dated, suffix);
    names.prepend(name);
    const QByteArray target =
        backup.valid() ? moveNoReplace(folder, name, backup.get(), names) : QByteArray();
    if (!target.isEmpty())
        return QStringLiteral("the file is kept as Backup/%1").arg(QFile::decodeName(target));
    m_stuck.insert(path);
    return QStringLiteral("the file could not be moved to Backup and is left in place");
}

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// The inbox folder, opened as a folder and never through a link, relative to the program folder
// held by descriptor, and checked on that descriptor: the program's user's, *info its state. The
// reason when it is not; empty, with *opened left closed, when it is not there at all.
QString openOwn(const QString& folder, SafeOpen::Descriptor* opened, struct stat* info)
{
    const QFileInfo where(folder);
    QString problem;
    const SafeOpen::Descriptor parent = SafeOpen::openFolder(where.absolutePath(), &problem);
    if (!parent.valid())
        return QStringLiteral("%1 cannot be examined: %2").arg(folder, problem);
    const QByteArray name = QFile::encodeName(where.fileName());
    SafeOpen::Descriptor dir(
        ::openat(parent.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) {
        const int error = errno;
        struct stat info = {};
        if (error == ENOENT)
            return QString();
        if (::fstatat(parent.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(info.st_mode))
                return QStringLiteral("%1 is a symbolic link").arg(folder);
            if (!S_ISDIR(info.st_mode))
                return QStringLiteral("%1 is not a folder").arg(folder);
        }
        return QStringLiteral("%1 cannot be examined: %2")
            .arg(folder, QString::fromLocal8Bit(strerror(error)));
    }
    if (::fstat(dir.get(), info) != 0)
        return QStringLiteral("%1 cannot be examined: %2")
            .arg(folder, QString::fromLocal8Bit(strerror(errno)));
    if (info->st_uid != geteuid())
        return QStringLiteral("%1 belongs to another user").arg(folder);
    *opened = std::move(dir);
    return QString();
}

} // namespace

// The inbox folder as openOwn opens it, and private to the program's user.
QString Inbox::openPrivate(const QString& folder, SafeOpen::Descriptor* opened)
{
    SafeOpen::Descriptor dir;
    struct stat info = {};
    const QString problem = openOwn(folder, &dir, &info);
    if (!problem.isEmpty() || !dir.valid())
        return problem;
    // Start-up made it owner-only; reading it gives nobody a way in, writing to it does.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 is writable by other users").arg(folder);
    const auto known = m_identities.constFind(identityKey(folder));
    if (known == m_identities.constEnd())
        m_identities.insert(identityKey(folder), Identity{info.st_dev, info.st_ino});
    else if (known->device != info.st_dev || known->inode != info.st_ino)
        return QStringLiteral(
                   "%1 is not the folder the program made its inbox at start-up (another folder was "
                   "put in its place); restart the program to take the folder now there")
            .arg(folder);
    *opened = std::move(dir);
    return QString();
}

// One pass: the lock test, one file, the action, the schedule saved when the action merged the
// file into it, then the file's disposal and its record. A file whose merge could not be saved is
// kept in Backup/, never deleted. The folder is opened once and checked on its descriptor; the
// file is listed, read, deleted or moved relative to that descriptor, so a folder swapped for a
// link meanwhile is never used.
void Inbox::takeOne(const QString& folder, const QString& label, bool merges,
                    const std::function<void()>& beforeTake, const Action& action)
{
    // The folder itself first: a link or another user's folder swapped in while the program
    // runs is refused, recorded once until it changes.
    SafeOpen::Descriptor dir;
    const QString problem = openPrivate(folder, &dir);
    QString& told = m_refusedFolders[folder];
    if (!problem.isEmpty()) {
        if (told != problem) {
            const QxDate now = qxNow();
            basQuilvex7::WriteLogEntry(label, now, now, QString(),
                                       QLatin1String(Inbox::kRefusedPrefix) + problem, 0);
        }
        told = problem;
        return;
    }
    told.clear();
    if (!dir.valid())
        return;
    const QByteArray name = nextFile(dir.get(), folder, m_stuck);
    if (name.isEmpty())
        return;
    const QString shownName = QFile::decodeName(name);
    const QString path = QDir(folder).filePath(shownName);
    if (beforeTake)
        beforeTake();
    QString note;
    Outcome outcome = Outcome::Done;
    // Another user's drop, a link, a FIFO or a file too large to hold is never acted on: it is
    // recorded and set aside.
    QByteArray bytes;
    struct stat info = {};
    const Taken taken = readTaken(dir.get(), name, &bytes, &info);
    const bool wasRead = taken == Taken::Read;
    if (taken == Taken::NotPlain) {
        note = QLatin1String(Inbox::kNotPlainNote);
    } else if (taken == Taken::NotOwned) {
        note = QLatin1String(Inbox::kNotOwnedNote);
    } else if (taken == Taken::TooLarge) {
        note = QStringLiteral(" (larger than the %1 bytes an inbox file may hold: not read)")
                   .arg(Inbox::kMaxFileBytes);
    } else if (!wasRead) {
        note = QStringLiteral(" (cannot be read)");
    } else {
        try {
            note = action(path, bytes, info, &outcome);
        } catch (const std::exception& e) {
            note = QStringLiteral(" (ERROR: %1)").arg(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            note = QStringLiteral(" (ERROR: the file could not be processed)");
        }
    }
    if (outcome == Outcome::Wait)
        return;
    // A file not taken, or a fragment set aside unread, changed nothing to save.
    QString saveFailure;
    if (merges && wasRead && outcome != Outcome::SetAside) {
        try {
            qxShared::SaveSchedule();
        } catch (const QxError& error) {
            saveFailure = error.description();
        }
    }
    if (!wasRead)
        note += dispose(dir.get(), name, path, false);
    else if (!saveFailure.isEmpty())
        note += QStringLiteral(" (ERROR: ") + saveFailure + QStringLiteral("; ") +
                keepInBackup(dir.get(), name, path) + u')';
    else if (outcome == Outcome::SetAside)
        note += QStringLiteral(" (") + keepInBackup(dir.get(), name, path) + u')';
    else
        note += dispose(dir.get(), name, path, true);
    record(label, shownName, note);
    MainWindowLink& window = qxShared::mainWindow();
    window.ViewTable();
    window.DisplayCaption();
}

// A Remote file without its closing tag waits for its writer; after a minute unchanged it is
// set aside. Returns true while it waits.
bool Inbox::waitForWriter(const QString& path, const struct stat& info, Outcome* outcome, QString* note)
{
    const qint64 size = info.st_size;
    const QDateTime modified =
        QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
    const auto held = m_waiting.constFind(path);
    if (held == m_waiting.constEnd() || held->size != size || held->modified != modified) {
        m_waiting.insert(path, Waiting{qxNow(), size, modified});
        *outcome = Outcome::Wait;
        return true;
    }
    if (qxNow() < held->since.addSeconds(kFragmentWaitSeconds)) {
        *outcome = Outcome::Wait;
        return true;
    }
    m_waiting.remove(path);
    *outcome = Outcome::SetAside;
    *note = QStringLiteral(" (ERROR: not a whole document, no closing </Schedule>; nothing merged)");
    return false;
}

Inbox::Inbox()
{
    // Opening a folder private to the program's user takes it as the inbox.
    for (const char* name : {kRemoteFolder, kMailFolder}) {
        SafeOpen::Descriptor dir;
        openPrivate(ProgramFolder::file(QLatin1String(name)), &dir);
    }
}

QString Inbox::makePrivate(const QString& folder)
{
    // Changed through the descriptor the check was made on: the folder cannot be swapped for a
    // link between the two.
    SafeOpen::Descriptor dir;
    struct stat info = {};
    const QString problem = openOwn(folder, &dir, &info);
    if (!problem.isEmpty())
        return problem;
    if (!dir.valid())
        return QStringLiteral("%1 cannot be examined: %2")
            .arg(folder, QString::fromLocal8Bit(strerror(ENOENT)));
    if ((info.st_mode & kOthersBits) == 0)
        return QString();
    if (::fchmod(dir.get(), S_IRWXU) != 0)
        return QStringLiteral("%1 cannot be made private: %2")
            .arg(folder, QString::fromLocal8Bit(strerror(errno)));
    if (::fstat(dir.get(), &info) != 0 || (info.st_mode & kOthersBits) != 0)
        return QStringLiteral("%1 cannot be made private").arg(folder);
    return QString();
}

void Inbox::ProcessInboxFolders()
{
    const QString remote = ProgramFolder::file(QLatin1String(kRemoteFolder));
    ProcessRemoteFolder(remote, QLatin1String(kRemoteLabel));
    const QString mail = ProgramFolder::file(QLatin1String(kMailFolder));
    ProcessMailFolder(mail, QLatin1String(kMailLabel));
}

void Inbox::ProcessRemoteFolder(const QString& folder, const QString& label)
{
    takeOne(folder, label, true, nullptr,
            [this](const QString& path, const QByteArray& bytes, const struct stat& info, Outcome* outcome) {
                QString note;
                clsSchedule& schedule = qxShared::Schedule();
                if (!schedule.MergeRemote(path, bytes)) {
                    waitForWriter(path, info, outcome, &note);
                } else {
                    m_waiting.remove(path);
                    // Whole, yet not one line the schedule reads (all of it on one line, say):
                    // nothing was merged, and the file is kept as one that cannot be read.
                    if (schedule.LinesTaken() == 0) {
                        *outcome = Outcome::SetAside;
                        note = QLatin1String(Inbox::kNothingMergedNote);
                    }
                }
                return note;
            });
}

void Inbox::ProcessMailFolder(const QString& folder, const QString& label)
{
    // One message on the wire at a time: a mail job waits while another message is being sent.
    if (MailGate::busy())
        return;
    takeOne(
        folder, label, false, [] { qxShared::StartSmtpLog(QLatin1String(kSmtpLogStart)); },
        [](const QString& path, const QByteArray& bytes, const struct stat&, Outcome*) {
            return QStringLiteral(" (") + SendMailDocument(path, bytes) + u')';
        });
}

QString Inbox::SendMailDocument(const QString& path, const QByteArray& bytes)
{
    MainWindowLink& window = qxShared::mainWindow();
    auto reader = std::make_shared<clsSMTP>();
    window.setMailJobReader(reader);
    reader->Read(path, bytes);
    if (reader->DocType() != QLatin1String(clsSMTP::kDocType)) {
        qxShared::AddSmtpLog(QLatin1String(kInvalidDocument));
        basQuilvex7::SaveSmtpLog();
        return QLatin1String(kInvalidDocument);
    }
    qxShared::AddSmtpLog(QLatin1String(kValidDocument));
    basQuilvex7::SaveSmtpLog();

    auto client = std::make_shared<clsSendMail>();
    window.setPoSendMail(client);
    QString outcome;
    clsSendMail* sender = client.get();
    QObject::connect(sender, &clsSendMail::SendFailed, sender, [&outcome](const QString& explanation) {
        qxShared::AddSmtpLog(QStringLiteral("Send Failed - ") + explanation);
        basQuilvex7::SaveSmtpLog();
        outcome = QStringLiteral("Send Failed - ") + explanation;
    });
    QObject::connect(sender, &clsSendMail::SendSuccesful, sender, [&outcome, sender] {
        qxShared::AddSmtpLog(QStringLiteral("Message sent to ") + sender->Recipient());
        basQuilvex7::SaveSmtpLog();
        outcome = QStringLiteral("Message sent to ") + sender->Recipient();
    });
    QObject::connect(sender, &clsSendMail::Status, sender,
                     [](const QString& status) { qxShared::AddSmtpLog(status); });

    client->setSMTPHostValidation(clsSendMail::HostValidation::None);
    client->setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    client->setDelimiter(QLatin1String(kListDelimiter));
    client->setSMTPHost(reader->Server());
    // The mail job's own port and login apply when the file gives them.
    if (reader->iPort() > 0)
        client->setSMTPPort(reader->iPort());
    if (reader->Authentication()) {
        client->setUseAuthentication(true);
        client->setUsername(reader->Username());
        client->setPassword(reader->Password());
    }
    client->setFrom(reader->MsgFrom());
    client->setSubject(reader->MsgSubject());
    if (!reader->MsgBody().isEmpty())
        client->setMessage(reader->MsgBody());
    if (!reader->MsgImage().isEmpty()) {
        QStringList files = reader->MsgImage().split(QStringLiteral("\r\n"));
        files.removeAll(QString());
        client->setAttachment(files.join(QLatin1String(kListDelimiter)));
    }
    const QString html = reader->MsgHTML();
    if (!html.isEmpty()) {
        client->setMessage(html);
        client->setAsHTML(true);
    }
    client->setRecipient(reader->MsgTo());
    {
        MailGate::Hold onTheWire;
        client->Send();
    }
    // The handlers above refer to this call's outcome; later events of the kept client do not.
    QObject::disconnect(sender, nullptr, sender, nullptr);
    QObject::connect(sender, &clsSendMail::Status, sender,
                     [](const QString& status) { qxShared::AddSmtpLog(status); });
    qxShared::AddSmtpLog(reader->MsgSubject() + QStringLiteral(" message sent to ") + reader->MsgTo());
    basQuilvex7::SaveSmtpLog();
    if (outcome.isEmpty())
        outcome = QStringLiteral("Send Failed - the session ended without an answer");
    return outcome;
}
