#pragma once

#include "core/QxDate.h"
#include "platform/SafeOpen.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

#include <sys/types.h>

struct stat;

// The two inbox folders other programs drop files into. "Remote" takes command files in the
// schedule-file format, merged into the running schedule; "Mail" takes mail job files, sent with
// the program's SMTP client. Each pass takes at most one "*.xml" file and none while a "*.lck"
// file is in the folder; every file taken is deleted (or, when it cannot be read or deleted, is no
// plain file of the program's user or is over kMaxFileBytes, moved aside with a ".bad" ending,
// unread) and recorded in the run log under "REMOTE" or "MAIL". A file taken while the schedule
// file cannot be written is moved to Backup/ instead, as is a Remote file that merged nothing
// (kNothingMergedNote), and a Remote file without its closing </Schedule> waits for its writer, to
// be set aside in Backup/ after a minute. A copy set aside never replaces an earlier one: it takes
// the next free name. Each inbox is the folder it was when the object was made (device and inode;
// the heartbeat's inbox is made at start-up, once start-up made the folders private), or when a
// pass first found it: another folder found under its name later is refused.
//
// The heartbeat holds the one inbox of the program; what a pass remembers for the next (the
// folders' identities, the refusals recorded, the fragments waiting for their writer, the files
// that could not be moved) lives in it.
class Inbox
{
public:
    static constexpr auto kRemoteFolder = "Remote";
    static constexpr auto kMailFolder = "Mail";
    static constexpr auto kRemoteLabel = "REMOTE";
    static constexpr auto kMailLabel = "MAIL";
    static constexpr auto kRecordPrefix = "Process Remote command file: ";
    static constexpr auto kAsideSuffix = ".bad";
    static constexpr auto kSmtpLogStart = "QuilvexMAIL processing inside QuilvexMANAGER";
    static constexpr auto kInvalidDocument = "Invalid XML document - cannot find QuilvexMAILDoc";
    static constexpr auto kValidDocument = "Valid XML document";

    static constexpr auto kNotOwnedNote = " (not owned by the program's user: not processed)";
    static constexpr auto kNotPlainNote = " (not a plain file: not processed)";
    static constexpr auto kNothingMergedNote =
        " (ERROR: no line holds an element the schedule reads, one element to a line; nothing merged)";
    // An inbox file larger than this is set aside unread, so a large drop cannot fill the memory.
    static constexpr qint64 kMaxFileBytes = qint64(4) * 1024 * 1024;

    static constexpr auto kRefusedPrefix = "ERROR: inbox not processed: ";

    // Takes the program folder's inbox folders as they are now as the inboxes.
    Inbox();
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // What is dropped into the inboxes can add jobs that run programs and mail files, so only the
    // program's user may drop there. Makes the folder private (owner only) when it is not; the
    // reason when it is not the program's user's own folder or cannot be made private, else empty.
    static QString makePrivate(const QString& folder);

    // The Remote pass, then the Mail pass, on the program folder's inboxes.
    void ProcessInboxFolders();
    void ProcessRemoteFolder(const QString& folder, const QString& label);
    void ProcessMailFolder(const QString& folder, const QString& label);

    // Takes one mail job file, as read by the pass, and sends its message through the main window's
    // SMTP client. Returns the outcome as the run log tells it: "Message sent to ...", "Send Failed -
    // ..." or the invalid document line.
    static QString SendMailDocument(const QString& path, const QByteArray& bytes);

private:
    // What becomes of a taken file.
    enum class Outcome {
        Done,     // deleted (or moved aside when it cannot go)
        Wait,     // left for a later tick, nothing recorded
        SetAside, // moved to Backup/
    };
    // What a pass does with a file it took: the file's name for messages, its bytes and its state.
    using Action = std::function<QString(const QString& path, const QByteArray& bytes,
                                         const struct stat& info, Outcome* outcome)>;

    // A folder as found: its device and inode.
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
    };
    // A Remote file found without its closing tag: when first seen, and as what (size and time),
    // so a file its writer still changes waits afresh.
    struct Waiting
    {
        QxDate since;
        qint64 size = 0;
        QDateTime modified;
    };

    QString openPrivate(const QString& folder, SafeOpen::Descriptor* opened);
    void takeOne(const QString& folder, const QString& label, bool merges,
                 const std::function<void()>& beforeTake, const Action& action);
    QString dispose(int folder, const QByteArray& name, const QString& path, bool wasRead);
    QString keepInBackup(int folder, const QByteArray& name, const QString& path);
    bool waitForWriter(const QString& path, const struct stat& info, Outcome* outcome, QString* note);

    // Files that could neither be deleted nor moved aside: taken once, then left alone.
    QSet<QString> m_stuck;
    // Each inbox as this object first found it private, by absolute path.
    QHash<QString, Identity> m_identities;
    // The reason an inbox folder was last refused for, so a lasting refusal is recorded once.
    QHash<QString, QString> m_refusedFolders;
    // Remote files waiting for their writer, by path.
    QHash<QString, Waiting> m_waiting;
};
