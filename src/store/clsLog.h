#pragma once

#include "core/QxDate.h"
#include "store/XMLCode.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace CommonFile {
class StatusPage;
}

// The run log: one record per job run, inbox file and housekeeping event, kept in
// QuilvexLog.XML in the program folder. Writers clear the store, load the file, add their record
// and save (basQuilvex7::WriteLogEntry, through AppendRecord); every Save rewrites the log status
// page. Between records the running program holds none of them: they stay in the file.
//
// Field members work on the current record and throw QxError::outOfRange() when there is none.
class clsLog
{
public:
    static constexpr int16_t kMaxRecords = 10000; // the full-log rule empties the log here
    static constexpr int kFieldCount = 6;

    clsLog();

    // Settings kept in the file's header.
    QString WebLogSetting() const { return m_webLogSetting; } // "Today", "This Week", "Last 7 Days"
    void setWebLogSetting(const QString& v);
    QxDate dtDeleteLog() const { return m_dtDeleteLog; } // next day the retention rule runs
    void setDtDeleteLog(const QxDate& v);
    // After the clock went back to today: the retention rule's next day brought back by steps
    // of its rule to its first day after today; nothing when it needs no move.
    std::optional<QxDate> DeleteDateBroughtBack(const QxDate& today) const;
    QString sCheckRetain() const { return m_sCheckRetain; } // "D", "W" or "M"
    void setSCheckRetain(const QString& v);
    int32_t vDeleteLog() const { return m_vDeleteLog; } // age in days of records removed
    void setVDeleteLog(int32_t v);

    void AddNew(); // appends an empty record and makes it current (after the full-log rule)
    void Clear();

    QString ReportID() const;
    void setReportID(const QString& v);
    QxDate LogDate() const; // the zero date when the start is not a date
    QString LogDateTxt() const;
    void setLogDate(const QxDate& v);
    QString FinishDateTxt() const;
    void setFinishDate(const QxDate& v);
    QString NextDate() const;
    void setNextDate(const QString& v);
    QString LogText() const;
    void setLogText(const QString& v);
    int32_t Pages() const; // throws QxError::Overflow for a stored count past its range
    // The page count as windows and exports show it: Pages() as a number, or the stored text
    // when it is past the range of Pages(), so such a record never stops a window.
    QString PagesText() const;
    void setPages(int32_t v); // 0 is stored as empty text

    int16_t Count() const { return m_count; }
    void Locate(int16_t index) { m_position = index; }

    // Marks records started at or before the cut-off "DEL" and adds a "LOG" record counting them.
    void Remove(const QxDate& cutOff);
    // Rewrites Web/logstat.htm; a page that cannot be written costs one log record instead.
    void SaveWeb();
    void Load(const QString& fileName); // adds the file's records to the store
    // After a Load (LoadHeldBack included) of a file that did not read whole: the file, why, and
    // the copy kept of it in Backup/. The store holds the records read; taken once.
    std::optional<XMLCode::KeptFile> takeLoadDamage();
    // What start-up needs of the file: its header settings, whether it holds records and the
    // start of its last one, read without keeping its records (a full log is a few megabytes
    // that nothing needs until the log window opens; a job's record reads them only when the
    // file is not as the last record left it). The store is then empty; AddNew or Save reads
    // the file's records first.
    void LoadHeader(const QString& fileName);
    // After LoadHeader: reads the file's records, the settings kept as they are here; nothing
    // once the records are read.
    void LoadHeldBack();
    // Whether the store holds records or, after LoadHeader, the file does.
    bool HasRecords() const { return m_headerOnly ? m_fileRecords > 0 : m_count > 0; }
    // Clear, then Load of the file. When the store holds what it last loaded whole from that
    // file or saved to it, and neither has changed since, the store is made what loading the
    // file would make of it without reading the file again: a full log costs every job's
    // record nothing but its save.
    void Reload(const QString& fileName);
    // The start of the last record written (the last in the file's order), when it is a date;
    // after LoadHeader, that of the file's last record.
    std::optional<QxDate> LastRecordStart() const;
    // Applies the retention rule, rewrites QuilvexLog.XML, then the log status page. A log file
    // that cannot be written throws QxError::fileSave (the file as it was stays).
    void Save();

    // One record as a writer adds it.
    struct NewRecord
    {
        QString reportId;
        QxDate start;
        QxDate finish;
        QString nextRun;
        QString text;
        int32_t pages = 0;
    };
    // Reload, AddNew with the record's fields and Save, writing the same files; then Release.
    // When the file is as the last such add left it, the records are not read: the file's lines
    // are copied into the new file and the page is made from it, so the add costs no memory that
    // grows with the log. Throws as Reload and Save do (the file as it was then stays).
    void AppendRecord(const QString& fileName, const NewRecord& record);
    // Drops the records from the store, which then stands as after LoadHeader (the settings kept,
    // the records read from the file when something needs them: LoadHeldBack).
    void Release();

    // The first date whose records the log page shows.
    QxDate WebStartDate() const;

private:
    enum Column { kReportID = 0, kStart, kFinish, kNextRun, kMessage, kPages };
    // One record's fields in one text, with where each field ends: a full log holds one string
    // per record rather than one per field, a few megabytes less for every job's process.
    class Record
    {
    public:
        QStringView operator[](int column) const
        {
            return QStringView(m_text).sliced(startOf(column), m_ends[column] - startOf(column));
        }
        QString text(int column) const { return (*this)[column].toString(); }
        void set(int column, QStringView value);
        void fill(const QString& value); // every field that text (RecordRows empties rows so)
        // Every field from the texts in column order, the room of the record's text kept.
        void assign(const std::array<QString, kFieldCount>& values)
        {
            m_text.resize(0);
            for (int column = 0; column < kFieldCount; ++column) {
                m_text.append(values[column]);
                m_ends[column] = m_text.size();
            }
        }

    private:
        qsizetype startOf(int column) const { return column == 0 ? 0 : m_ends[column - 1]; }

        QString m_text;
        std::array<qsizetype, kFieldCount> m_ends{};
    };

    QString field(Column column) const;
    void setField(Column column, const QString& value);
    void appendRecord(); // a new empty current record, without the full-log rule
    void ReadTags(QString& line);
    bool readHeader(const QString& tag, const QString& value); // false for no header element
    void keepAsLoaded(const QString& fileName);                // the store now matches the file
    void applyRetentionRule();
    std::optional<QxDate> latestFileRecord() const; // the latest start of the records Load read
    void writeHeader();                             // opens the file and writes its header
    void writeFile();
    // Writes the first records' lines as the last save wrote them, from that file; false (nothing
    // written) when the file is no longer as that save left it.
    bool copyWrittenRecords(int records);
    static void putRecord(const Record& record);      // a record's lines, as a save writes them
    static Record newRecord(const NewRecord& record); // as AddNew and the field writes make it
    static void asLoaded(Record& record);             // the dates and page count as a load reads them

    // The log status page: `records` hands each record whose finish `shown` accepts to `row`,
    // false when it could not read them (the page is then not written).
    using PageShown = std::function<bool(QStringView finish)>;
    using PageRow = std::function<void(const Record&)>;
    using PageRecords = std::function<bool(const PageShown&, const PageRow&)>;
    enum class PageOutcome { Written, NotWritten, RecordsUnread };
    // keepRows: the records are those of the file, so a page made again for a record added can
    // take the rows this one writes; copy: the rows of such an earlier page, written before
    // those of `records`.
    struct PageRows;
    PageOutcome writePage(const PageRecords& records, QString* error, bool keepRows,
                          const PageRows* copy = nullptr);
    static bool copyPageRows(const PageRows& rows, CommonFile::StatusPage& page);
    void recordPageFailure(const QString& error); // SaveWeb's record of a page not written

    // What the file a load or save left whole looks like, to know it unchanged.
    struct FileStamp
    {
        QString path;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& fileName);

    std::vector<Record> m_records;
    // Every change of the store counts here; m_loadedRevision is its count when the store last
    // matched the file of m_loadedStamp (none: m_loadedStamp.path empty).
    quint64 m_revision = 0;
    quint64 m_loadedRevision = 0;
    FileStamp m_loadedStamp;
    // The last save's file and, for each record it wrote that was as loaded (the first ones,
    // whose next save writes the same lines), where its lines end in that file.
    struct WrittenFile
    {
        FileStamp stamp;
        qint64 recordsFrom = 0; // where the first record's lines start
        std::vector<qint64> recordEnds;
    };
    WrittenFile m_written;
    // After Release of a store that matched the file its last save wrote, what an add copies:
    // the file's records from recordsFrom, those to copiedTo as a save writes them after a load,
    // then `rest`, a few records that a save writes otherwise (kept here as a load reads them).
    struct StreamedFile
    {
        bool valid = false;
        FileStamp stamp;
        quint64 revision = 0; // the store's, which must not change for the file to be taken so
        qint64 recordsFrom = 0;
        qint64 copiedTo = 0;
        std::vector<Record> rest;
    };
    StreamedFile m_streamed;
    // The rows of the log page written last for the file's records: where they are in that page
    // and the first day it shows.
    struct PageRows
    {
        bool valid = false;
        FileStamp stamp;
        qint64 from = 0;
        qint64 to = 0;
        QxDate firstDay;
    };
    PageRows m_pageRows;
    bool appendStreamed(const QString& fileName, const NewRecord& record);
    // The file of `base` written again with `added` after its records; nothing when that file is
    // no longer as `base` tells (nothing is then put in place). Throws as Save does.
    std::optional<StreamedFile> writeStreamed(const StreamedFile& base, const std::vector<Record>& added);
    // The page's records read from the streamed file, then `added`.
    bool streamedPageRecords(const std::vector<Record>& added, const PageShown& shown,
                             const PageRow& row) const;
    // The first records of the store that are those of m_written, read back without reading
    // the file (a reload of the file as that save left it); none otherwise.
    int m_writtenKept = 0;
    std::optional<XMLCode::KeptFile> m_loadDamage; // of the last Load that did not read whole
    // The file's header elements as read or written, in order, so a reload without reading
    // takes them as a load would.
    std::vector<std::pair<QString, QString>> m_headerRead;
    bool m_loading = false;
    // After LoadHeader: the records are in the file only; what start-up asks of them.
    bool m_headerOnly = false;
    int m_fileRecords = 0;
    std::optional<QxDate> m_fileLastStart;
    bool m_logFullWhileLoading = false;
    int16_t m_count = 0;
    int16_t m_fileCount = 0; // the records that the last Load left in the store
    // The first records, as a load or reload of the file left them (dates and page counts in
    // their loaded form) and unchanged since.
    int16_t m_asLoadedCount = 0;
    int16_t m_position = -1;
    QString m_webLogSetting;
    QxDate m_dtDeleteLog;
    QString m_sCheckRetain;
    int32_t m_vDeleteLog = 0;
};

namespace qxShared {
clsLog& Log(); // the process-wide run log
} // namespace qxShared
