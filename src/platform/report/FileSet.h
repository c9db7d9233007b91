#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Files of one folder written as one set (the pages of an export): each goes to a temporary file
// beside its target, and only once every one of them is written are they made durable, with one
// sync of the folder's file system for the whole set rather than one per file, and put in place.
// Until then the old set stays as it was; a set dropped before commit() leaves no temporary file.
class FileSet
{
public:
    FileSet();
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // Starts the next file of the set, to take path's place; the one before is closed. All
    // files of a set lie in one folder. Throws ReportError (ExportFailed).
    void add(const QString& path);
    // Appends to the current file; throws ReportError (ExportFailed).
    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Syncs the set, puts every file in place, then removes the old files `stale` gives: it is
    // asked for the files after the set's own (1, 2, ...) and each removed in turn until one is
    // not there, so a longer old set leaves none of its files beside the new one. Throws
    // ReportError (ExportFailed).
    void commit(const std::function<QString(int)>& stale);

private:
    void closeCurrent();
    [[noreturn]] void fail(const QString& file, const QString& why);

    QString m_folder;
    QStringList m_targets;
    QStringList m_temporaries; // written and closed, or current; not yet in place
    std::unique_ptr<QFile> m_current;
};
