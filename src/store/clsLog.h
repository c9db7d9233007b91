#pragma once

#include "core/QxDate.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The run log: one record per job run, inbox file and housekeeping event, kept in
// QuilvexLog.XML in the program folder. Writers clear the store, load the file, add their record
// and save (basQuilvex7::WriteLogEntry); every Save rewrites the log status page.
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
    void setWebLogSetting(const QString& v) { m_webLogSetting = v; }
    QxDate dtDeleteLog() const { return m_dtDeleteLog; } // next day the retention rule runs
    void setDtDeleteLog(const QxDate& v) { m_dtDeleteLog = v; }
    QString sCheckRetain() const { return m_sCheckRetain; } // "D", "W" or "M"
    void setSCheckRetain(const QString& v) { m_sCheckRetain = v; }
    int32_t vDeleteLog() const { return m_vDeleteLog; } // age in days of records removed
    void setVDeleteLog(int32_t v) { m_vDeleteLog = v; }

    void AddNew(); // appends an empty record and makes it current (after the full-log rule)
    void Clear();

    QString ReportID() const;
    void setReportID(const QString& v);
    QxDate LogDate() const; // the zero date when the start is not a date
    QString LogDateTxt() const;
    void setLogDate(const QxDate& v);
    QxDate FinishDate() const; // the zero date when there is no finish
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
    int16_t Position() const { return m_position; }

    // Marks records started at or before the cut-off "DEL" and adds a "LOG" record counting them.
    void Remove(const QxDate& cutOff);
    // Rewrites Web/logstat.htm; a page that cannot be written costs one log record instead.
    void SaveWeb();
    void Load(const QString& fileName); // adds the file's records to the store
    // Applies the retention rule, rewrites QuilvexLog.XML, then the log status page. A log file
    // that cannot be written throws QxError::fileSave (the file as it was stays).
    void Save();

    // The first date whose records the log page shows.
    QxDate WebStartDate() const;

private:
    enum Column { kReportID = 0, kStart, kFinish, kNextRun, kMessage, kPages };
    using Record = std::array<QString, kFieldCount>;

    const QString& field(Column column) const;
    void setField(Column column, const QString& value);
    void appendRecord(); // a new empty current record, without the full-log rule
    void ReadTags(QString& line);
    void applyRetentionRule();
    std::optional<QxDate> latestFileRecord() const; // the latest start of the records Load read
    void writeFile();

    std::vector<Record> m_records;
    int16_t m_count = 0;
    int16_t m_fileCount = 0; // the records that the last Load left in the store
    int16_t m_position = -1;
    QString m_webLogSetting;
    QxDate m_dtDeleteLog;
    QString m_sCheckRetain;
    int32_t m_vDeleteLog = 0;
};

namespace qxShared {
clsLog& Log(); // the process-wide run log
} // namespace qxShared
