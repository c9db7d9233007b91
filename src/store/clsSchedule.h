#pragma once

#include "core/QxDate.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The schedule store: every job of the scheduler (up to 2001 rows of 41 text fields), the report
// parameter rows, the collection rows, the ten default mail domains and the program-wide settings
// kept in the schedule file. One instance lives for the whole process (qxShared::Schedule()).
//
// A run or a window works on one job through a ScheduleJob (store/ScheduleJob.h), which names
// the job by its report id and never moves the current position. The current position (Find,
// Position, the Move members) and the properties named after the fields (Name() /
// setName(...)) serve what walks the jobs in display order: the grid and the job editor's
// First/Previous/Next/Last. The settings are plain getter/setter pairs named after the
// settings (sSMTPServer() / setSSMTPServer(...)).
//
// Failures are QxError exceptions: QxError::outOfRange() for a row or index outside a table or a
// field needed without a current job, QxError::overflow() for a number too large for its target.
// A member that fails leaves the store as it was.
class clsSchedule
{
public:
    static constexpr int16_t kMaxJobs = 2001;
    static constexpr int16_t kMaxParameters = 3001;
    static constexpr int16_t kMaxCollections = 2001;
    static constexpr int16_t kDomainCount = 10;
    static constexpr int16_t kJobFieldCount = 41;
    static constexpr int16_t kParmFieldCount = 7;
    // The "If no records" rule the job editor offers first; a job added by a command gets it.
    static constexpr const char* kSendEmptyReport = "Send Empty Report";

    // Field numbers of the job table (used by ChangePreview / ChangeBulk and the row accessors).
    enum JobField : int16_t {
        kReportID = 0,
        kName,
        kFile,
        kSchedule,
        kFrequency,
        kFreqTimes,
        kDest,
        kLocation,
        kOutputFormat,
        kPrompt,
        kPrinter,
        kEmail,
        kGroup,
        kSelFormula,
        kNextRun,
        kPrinterCopies,
        kNoRecords,
        kEMailAttach,
        kHTMLPages,
        kPrinterOrient,
        kDateStamp,
        kLastRun,
        kCustomCalendarFile,
        kPageCount,
        kRptToCC,
        kRptToBCC,
        kRptSubject,
        kRptMessage,
        kRptFrom,
        kNotifyTo,
        kNotifyMsg,
        kErrorTo,
        kErrorMsg,
        kReportDescription,
        kRetainData,
        kCollectionName,
        kMultiRunLineSuccessTo,
        kMultiRunLineSuccessMsg,
        kMultiRunLineErrorTo,
        kMultiRunLineErrorMsg,
        kMailAttach,
    };

    clsSchedule();
    ~clsSchedule();
    clsSchedule(const clsSchedule&) = delete;
    clsSchedule& operator=(const clsSchedule&) = delete;

    // ---- Program-wide settings and run state --------------------------------------------------
    QString xmlDir() const { return m_xmlDir; }
    void setXmlDir(const QString& v) { m_xmlDir = v; }
    QString sSMTPServer() const { return m_sSMTPServer; }
    void setSSMTPServer(const QString& v) { m_sSMTPServer = v; }
    QString sSMTPFrom() const { return m_sSMTPFrom; }
    void setSSMTPFrom(const QString& v) { m_sSMTPFrom = v; }
    int32_t SMTPPort() const { return m_SMTPPort; }
    void setSMTPPort(int32_t v) { m_SMTPPort = v; }
    QString sSMTPMessage() const { return m_sSMTPMessage; }
    void setSSMTPMessage(const QString& v) { m_sSMTPMessage = v; }
    int16_t SMTPDelay() const { return m_SMTPDelay; }
    void setSMTPDelay(int16_t v) { m_SMTPDelay = v; }
    QString SMTPMethod() const { return m_SMTPMethod; }
    void setSMTPMethod(const QString& v) { m_SMTPMethod = v; }
    QString SMTPApplication() const { return m_SMTPApplication; }
    void setSMTPApplication(const QString& v) { m_SMTPApplication = v; }
    QString SMTPAuthentication() const { return m_SMTPAuthentication; }
    void setSMTPAuthentication(const QString& v) { m_SMTPAuthentication = v; }
    QString SMTPUser() const { return m_SMTPUser; }
    void setSMTPUser(const QString& v) { m_SMTPUser = v; }
    QString SMTPPassword() const { return m_SMTPPassword; } // plain in memory
    void setSMTPPassword(const QString& v) { m_SMTPPassword = v; }
    // The password as the schedule file keeps it, scrambled. While the password is the one the
    // file gave, the text read is written back as it was; a changed one is scrambled once, so
    // saving again changes no byte.
    QString SMTPPasswordScrambled() const;
    void setSMTPPasswordScrambled(const QString& stored);
    QString TestMessageTo() const { return m_TestMessageTo; }
    void setTestMessageTo(const QString& v) { m_TestMessageTo = v; }
    QString ExcelFormat() const { return m_ExcelFormat; }
    void setExcelFormat(const QString& v) { m_ExcelFormat = v; }
    QString TextFormatCPI() const { return m_TextFormatCPI; }
    void setTextFormatCPI(const QString& v) { m_TextFormatCPI = v; }
    QString TextFormatPage() const { return m_TextFormatPage; }
    void setTextFormatPage(const QString& v) { m_TextFormatPage = v; }
    QString CrystalFormat() const { return m_CrystalFormat; }
    void setCrystalFormat(const QString& v) { m_CrystalFormat = v; }
    // Whether jobs run now. A window may hold the schedule for a while (an editor pauses it):
    // that changes only this, never the state the file keeps.
    bool bRunning() const { return m_bRunning; }
    void setBRunning(bool v) { m_bRunning = v; }
    // The user's last Start or Stop choice (the menu commands, the timed start and stop, the
    // file's "Schedule_State"): what the file keeps and the next start sees. Sets both states.
    bool bChosenActive() const { return m_bChosenActive; }
    void chooseRunning(bool v)
    {
        m_bChosenActive = v;
        m_bRunning = v;
    }
    bool Found() const { return m_Found; }
    QString LastReportID() const { return m_LastReportID; }
    void setLastReportID(const QString& v) { m_LastReportID = v; }
    QString LastReport() const { return m_LastReport; }
    void setLastReport(const QString& v) { m_LastReport = v; }
    QxDate LastReportTime() const { return m_LastReportTime; }
    void setLastReportTime(const QxDate& v) { m_LastReportTime = v; }
    QString LastReportMsg() const { return m_LastReportMsg; }
    void setLastReportMsg(const QString& v) { m_LastReportMsg = v; }
    QString ErrorReportMsg() const { return m_ErrorReportMsg; }
    void setErrorReportMsg(const QString& v) { m_ErrorReportMsg = v; }
    QString CurrentlyProcessing() const { return m_CurrentlyProcessing; }
    void setCurrentlyProcessing(const QString& v) { m_CurrentlyProcessing = v; }
    QString CurrentlyProcessingName() const { return m_CurrentlyProcessingName; }
    void setCurrentlyProcessingName(const QString& v) { m_CurrentlyProcessingName = v; }
    int16_t NextReportRunID() const { return m_NextReportRunID; }
    void setNextReportRunID(int16_t v) { m_NextReportRunID = v; }
    void setSystemStart(const QxDate& v) { m_SystemStart = v; }
    bool bAutoRun() const { return m_bAutoRun; }
    void setBAutoRun(bool v) { m_bAutoRun = v; }
    QString BusinessWeek() const { return m_BusinessWeek; }
    void setBusinessWeek(const QString& v) { m_BusinessWeek = v; }
    QString BusinessMonth() const { return m_BusinessMonth; }
    void setBusinessMonth(const QString& v) { m_BusinessMonth = v; }
    QString HolList() const { return m_HolList; }
    void setHolList(const QString& v) { m_HolList = v; }
    int16_t BusinessStartHr() const { return m_BusinessStartHr; }
    void setBusinessStartHr(int16_t v) { m_BusinessStartHr = v; }
    int16_t BusinessStartMin() const { return m_BusinessStartMin; }
    void setBusinessStartMin(int16_t v) { m_BusinessStartMin = v; }
    int16_t BusinessEndHr() const { return m_BusinessEndHr; }
    void setBusinessEndHr(int16_t v) { m_BusinessEndHr = v; }
    int16_t BusinessEndMin() const { return m_BusinessEndMin; }
    void setBusinessEndMin(int16_t v) { m_BusinessEndMin = v; }
    int16_t BusinessSchedule() const { return m_BusinessSchedule; }
    void setBusinessSchedule(int16_t v) { m_BusinessSchedule = v; }
    int16_t AdjToday() const { return m_AdjToday; }
    void setAdjToday(int16_t v) { m_AdjToday = v; }
    int16_t WeekStart() const { return m_WeekStart; }
    void setWeekStart(int16_t v) { m_WeekStart = v; }
    int16_t MonthLen() const { return m_MonthLen; }
    void setMonthLen(int16_t v) { m_MonthLen = v; }
    QxDate Period1() const { return m_Period1; }
    void setPeriod1(const QxDate& v) { m_Period1 = v; }
    QxDate YearStart() const { return m_YearStart; }
    void setYearStart(const QxDate& v) { m_YearStart = v; }
    QString StartTime() const { return m_StartTime; }
    void setStartTime(const QString& v) { m_StartTime = v; }
    QString StopTime() const { return m_StopTime; }
    void setStopTime(const QString& v) { m_StopTime = v; }
    QxDate BackupDate() const { return m_BackupDate; }
    void setBackupDate(const QxDate& v) { m_BackupDate = v; }
    QString BackupFrequency() const { return m_BackupFrequency; }
    void setBackupFrequency(const QString& v) { m_BackupFrequency = v; }
    QString BackupPrevious() const { return m_BackupPrevious; }
    void setBackupPrevious(const QString& v) { m_BackupPrevious = v; }
    QString BackupPreviousFile() const { return m_BackupPreviousFile; }
    void setBackupPreviousFile(const QString& v) { m_BackupPreviousFile = v; }
    int16_t BackupPurge() const { return m_BackupPurge; }
    void setBackupPurge(int16_t v) { m_BackupPurge = v; }
    QString BackupLastPurge() const { return m_BackupLastPurge; }
    void setBackupLastPurge(const QString& v) { m_BackupLastPurge = v; }
    QString BackupManualDate() const { return m_BackupManualDate; }
    void setBackupManualDate(const QString& v) { m_BackupManualDate = v; }
    QString BackupManualFile() const { return m_BackupManualFile; }
    void setBackupManualFile(const QString& v) { m_BackupManualFile = v; }

    // ---- Jobs: table, cursor, find, display order ----------------------------------------------
    void AddNew();    // appends an empty job with the next free id and makes it current
    void Duplicate(); // appends a copy of the current job under the next free id; makes it current
    void Delete(const QString& reportId);
    void Find(const QString& reportId);
    bool Confirm(const QString& reportId) const;
    void setPosition(int32_t row); // outside 0..Count()-1: no current job
    int16_t Position() const { return m_position; }
    int16_t Count() const { return m_count; }
    int32_t NextReportID() const;

    void LoadSortIndexArray(const QString& reportIdsJoinedByBar);
    void MoveFirst();
    void MoveNext(const QString& reportId);
    void MovePrior(const QString& reportId);
    void MoveLast();

    // Row-level access that does not move the cursor (row 0..2000, field 0..40); for members
    // that walk every job and must leave the current position alone.
    QString rowField(int32_t row, int32_t field) const;
    void setRowField(int32_t row, int32_t field, const QString& value);

    // ---- Fields of the current job --------------------------------------------------------------
    QString ReportID() const; // empty without a current job
    QString Name() const;     // the file title of File() when empty; empty without a current job
    void setName(const QString& v);
    QString File() const; // empty without a current job
    void setFile(const QString& v);
    QString Schedule() const;
    void setSchedule(const QString& v);
    QString Frequency() const;
    void setFrequency(const QString& v);
    QString FreqTimes() const;
    void setFreqTimes(const QString& v);
    QString DestName() const;
    QString NextRun() const;
    void setNextRun(const QString& v);
    void setPrinterCopies(int16_t v); // 0 is stored as an empty text
    void setNoRecords(const QString& v);
    QString LastRun() const;
    QString CustomCalendarFile() const;
    void setCustomCalendarFile(const QString& v); // does nothing without a current job

    // ---- Collections -------------------------------------------------------------------------
    void NewCollectionItem();
    void CollectionDeleteRow(int32_t row);
    void CollectionSwap(int32_t rowA, int32_t rowB);
    QString CollectionID() const;
    QString CollectionNextRun(const QString& reportId) const;
    QString CollectionDescription(const QString& reportId) const;
    void CollectionPosition(int32_t row); // no range test; the field properties test it
    int16_t CollectionCount() const { return m_collectionCount; }
    void setCollectionID(const QString& v);
    QString CollectionItem() const;
    void setCollectionItem(const QString& v);
    QString CollectionReport() const; // "Missing" when the member job does not exist
    void CollectionSetReport();
    QString CollectionFile() const; // "Lost Report" when the member job does not exist

    // ---- Next-run computation and schedule timing ----------------------------------------------
    // Defined in clsScheduleTiming.cpp (the calendar area).
    void SaveNextTime(const QxDate& asOf);
    QxDate NextReportRun();      // sets NextReportRunID
    int16_t ActiveCount() const; // kept between changes of the jobs: the caption reads it every tick
    // The count of jobs due before asOf; with advance, the count of those moved past it by
    // their own rules as if they had just run then (jobs that could not be moved, and are now
    // off, are named in *notMoved and not counted).
    int16_t AdvanceSchedule(const QxDate& asOf, bool advance, QStringList* notMoved = nullptr);
    // After the clock went back to now: every job whose next run lies more than one step of its
    // own repeat (minutes, hours, days, weeks, months) after now got there while the clock was
    // ahead, and is brought back by whole steps to its first run after now. Returns one text
    // per job moved ("name: old next run -> new next run"); the caller saves the schedule.
    QStringList BringBackNextRuns(const QxDate& now);
    // The same for the next backup, by steps of its frequency: "old date -> new date" when it
    // moved, else empty; the caller saves the schedule.
    QString BringBackBackup(const QxDate& now);
    // The latest last run of the jobs; nothing when no job holds one.
    std::optional<QxDate> LatestLastRun() const;
    void SetNextBackup();
    // The elements the schedule file holds in Current_Version and in each Report, as Save
    // writes them.
    static const std::vector<QString>& SettingElementNames();
    static const std::vector<QString>& JobElementNames();
    QxDate StartTimedt() const;
    QxDate StopTimedt() const;

    // ---- Bulk change and notice addresses ----------------------------------------------------
    QStringList NotifyEmailList() const;
    int16_t ChangeBulk(int32_t field, const QString& search, const QString& replacement,
                       const QString& caseFlag);
    int16_t ChangePreview(int32_t field, const QString& search, const QString& caseFlag) const;

    // ---- Status page ---------------------------------------------------------------------------
    // Defined in clsScheduleWeb.cpp (the status-page area): rewrites Web/livestat.htm.
    void SaveWeb(bool shuttingDown);

    // ---- Schedule file ------------------------------------------------------------------------
    // Merges the file into the store. A file that did not load whole (not in the form this
    // program writes, cut short, a report id given twice) is kept in Backup/ first
    // (XMLCode::keepPartialFile).
    void Load(const QString& fileName);
    // A Remote fragment already read (from an inbox descriptor): as Load, except that a
    // parameter container naming a job and parameter already held updates that row instead of
    // adding another. False, with nothing merged, for a fragment that does not end with its
    // closing </Schedule> (one still being written). fileName names it in messages and its copy.
    bool MergeRemote(const QString& fileName, const QByteArray& bytes);
    // How many lines of the last file loaded or merged held an element the schedule reads (one
    // to a line): none for a fragment written all on one line, which merged nothing.
    int LinesTaken() const { return m_linesTaken; }
    // Rewrites the whole file. A file that cannot be written throws
    // QxError::fileSave (the file as it was stays); the store is unchanged either way.
    void Save(const QString& fileName);
    void SaveBackup(const QString& fileName);
    void AddFolder2Schedule(const QString& pathInFolder);

    // ---- Parameters ---------------------------------------------------------------------------
    void ParmAddNew(); // reuses a row whose report id was emptied, else appends
    int16_t ParmCount() const { return m_parmCount; }
    void ParmLocate(int32_t row);
    QString ParmReportID() const;
    QString ParmName() const;
    QString ParmValue() const;
    void ParmRemove(const QString& reportId);
    void ParmUpdate(const QString& reportId, const QString& name, const QString& valueType,
                    const QString& value, const QString& prompt);
    // Whether ParmUpdate can take every one of these names for the job: the rows it would add
    // still fit the parameter table.
    bool ParmUpdateFits(const QString& reportId, const QStringList& names) const;
    void ParmDuplicate(const QString& sourceId, const QString& targetId);
    void SetCollectionParm(const QString& sourceId, const QString& targetId);

    // ---- Default mail domains -----------------------------------------------------------------
    QString Domain(int32_t number) const;
    void SaveDomain(int32_t number, const QString& domain);

private:
    friend class ScheduleJob;
    using JobRow = std::array<QString, kJobFieldCount>;
    using ParmRow = std::array<QString, kParmFieldCount>;
    using CollectionRow = std::array<QString, 2>;
    struct LoadState;

    const QString& field(JobField f) const;          // current job; outOfRange when none
    void setField(JobField f, const QString& value); // current job; outOfRange when none
    void setFieldIfCurrent(JobField f, const QString& value);
    bool hasCurrent() const { return m_position >= 0 && m_position < m_count; }
    int16_t FindReportIndex(const QString& reportId) const;
    int16_t FindSortIndex(const QString& reportId) const;
    QString DefaultLocation(int16_t row) const;
    // The derived fields of one row, for the current-job properties and for ScheduleJob.
    QString nameAt(int16_t row) const;
    QString destNameAt(int16_t row) const;
    // How a job's next run is found: after a run (the rules that count from today or from now
    // use the clock), or as its first run after a point (Advance), every rule from the point.
    enum class NextRunFrom { RunNow, Point };
    void moveNextRun(const QxDate& asOf, NextRunFrom from);
    int16_t nextFreeParmRow();
    int32_t freedParmRows() const;
    ParmRow& currentParm();
    const ParmRow& currentParm() const;
    CollectionRow& currentCollection();
    const CollectionRow& currentCollection() const;
    static void MergeAddressList(QString& list, const QString& addition);
    void WriteReport(int16_t row);
    void WriteParameter();
    bool loadText(const QString& path, QByteArray bytes, bool merging);
    void commitPendingParameter();
    void readReportID(const QString& reportId);
    // The line's value is cut out of its own storage: a long line is never held twice.
    void applyLine(QString rawLine);
    QString readBlockValue(QString rawLine, const QString& name);

    // Every change of a job row goes through jobsChanged(), which drops the kept active count.
    void jobsChanged() { m_activeCount = -1; }

    std::vector<JobRow> m_jobs;
    int16_t m_count = 0;
    mutable int16_t m_activeCount = -1; // -1: count again
    int16_t m_position = -1;
    std::vector<ParmRow> m_parms;
    int16_t m_parmCount = 0;
    // Rows emptied by ParmRemove, reused by later additions. A row added and not yet given a
    // report id is not free: two additions in a row make two rows.
    std::set<int16_t> m_parmFreed;
    int16_t m_parmRow = 0;
    std::vector<CollectionRow> m_collections;
    int16_t m_collectionCount = 0;
    int16_t m_collectionRow = -1;
    std::array<QString, kDomainCount> m_domains;
    QStringList m_sortIndex;
    std::unique_ptr<LoadState> m_load; // the input being read while Load runs
    int m_linesTaken = 0;

    QString m_xmlDir;
    QString m_sSMTPServer;
    QString m_sSMTPFrom;
    int32_t m_SMTPPort = 25;
    QString m_sSMTPMessage;
    int16_t m_SMTPDelay = 0;
    QString m_SMTPMethod;
    QString m_SMTPApplication;
    QString m_SMTPAuthentication;
    QString m_SMTPUser;
    QString m_SMTPPassword;
    mutable std::optional<QString> m_SMTPPasswordScrambled; // the file's text for m_SMTPPassword
    QString m_TestMessageTo;
    QString m_ExcelFormat;
    QString m_TextFormatCPI;
    QString m_TextFormatPage;
    QString m_CrystalFormat;
    bool m_bRunning = false;
    bool m_bChosenActive = false;
    bool m_Found = false;
    QString m_LastReportID;
    QString m_LastReport;
    QxDate m_LastReportTime;
    QString m_LastReportMsg;
    QString m_ErrorReportMsg;
    QString m_CurrentlyProcessing;
    QString m_CurrentlyProcessingName;
    int16_t m_NextReportRunID = 0;
    QxDate m_SystemStart;
    bool m_bAutoRun = false;
    QString m_BusinessWeek;
    QString m_BusinessMonth;
    QString m_HolList;
    int16_t m_BusinessStartHr = 0;
    int16_t m_BusinessStartMin = 0;
    int16_t m_BusinessEndHr = 0;
    int16_t m_BusinessEndMin = 0;
    int16_t m_BusinessSchedule = 0;
    int16_t m_AdjToday = 0;
    int16_t m_WeekStart = 0;
    int16_t m_MonthLen = 0;
    QxDate m_Period1;
    QxDate m_YearStart;
    QString m_StartTime;
    QString m_StopTime;
    QxDate m_BackupDate;
    QString m_BackupFrequency;
    QString m_BackupPrevious;
    QString m_BackupPreviousFile;
    int16_t m_BackupPurge = 30;
    QString m_BackupLastPurge;
    QString m_BackupManualDate;
    QString m_BackupManualFile;
};
