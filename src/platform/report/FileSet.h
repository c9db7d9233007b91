#pragma once

#include "platform/SafeOpen.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Files of one folder written as one set (the pages of an export): each goes to a temporary file
// beside its target, and only once every one of them is written are they made durable, with one
// sync of the folder's file system for the whole set rather than one per file, and put in place.
// Until then the old set stays as it was; a set dropped before commit() leaves no temporary file,
// and the temporary files of a run that never ended (the process killed) are removed when the set
// is next written. The temporary files are the program user's alone until they take their place.
// A file's name that is a link is followed, or refused, as SaveFile treats it (SafeOpen); a file
// gets its permissions as SaveFile gives them (SaveFiles::keptMode()).
class FileSet
{
public:
    // The set's files by number, from 1, all in one folder; the numbers past the set's last name
    // the files of a longer old set.
    explicit FileSet(std::function<QString(int)> fileName);
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // Starts the next file of the set; the one before is closed. Throws ReportError
    // (ExportFailed).
    void add();
    // Appends to the current file; throws ReportError (ExportFailed).
    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // The current file's bytes not yet written, to append to; flushIfFull() writes them out once
    // they are many.
    std::string& buffer() { return m_buffer; }
    void flushIfFull()
    {
        if (m_buffer.size() >= kBufferBytes)
            flush();
    }
    // Syncs the set, puts every file in place, then removes the old set's files past the new
    // set's last, each in turn until one is not there. Throws ReportError (ExportFailed).
    void commit();

private:
    // How a file of the set took its place: traded names with the old file, took a name no file
    // had, or replaced the old file with no way back.
    enum class Placed : quint8 { Traded, New, Replaced };
    static constexpr size_t kBufferBytes = 1 << 16; // a file's bytes are written this many at a time

    // Where a file goes: a folder (a descriptor) and the file's name in it.
    struct Spot
    {
        int folder;
        QByteArray name;
    };

    QByteArray nameOf(int number) const;                   // the file's name in the set's folder
    Spot spotOf(int number) const;                         // where it goes: there, or a link's target
    Spot temporaryOf(int number) const;                    // its temporary file
    void removeLeftovers();                                // an unended earlier run's temporary files
    void givePermissions();                                // each file's own, just before it is placed
    void putBack(const std::vector<Placed>& placed) const; // the old set back, as far as it can
    void flush();                                          // the current file's buffered bytes, written out
    void closeCurrent();
    [[noreturn]] static void fail(const QString& file, const QString& why);

    std::function<QString(int)> m_fileName;
    QString m_folderPath;
    SafeOpen::Descriptor m_folder; // the set's folder, opened with its first file
    QByteArray m_mark;             // the set's own ending of its temporary files' names
    int m_count = 0;
    int m_placed = 0;                        // the files already put in place
    SafeOpen::Descriptor m_current;          // the file being written
    std::string m_buffer;                    // its bytes not yet written
    std::vector<bool> m_wasNew;              // by number: no file had the file's name when it was made
    std::vector<mode_t> m_modes;             // by number: the permissions it takes when it is placed
    std::vector<ino_t> m_inodes;             // by number: its temporary file
    mode_t m_newMode = 0;                    // a new file's permissions
    std::map<int, SafeOpen::Place> m_linked; // by number: the files whose name is a link, followed
};
