#pragma once

#include "store/clsSchedule.h"

#include <QString>

#include <cstdint>

// One job of the schedule store, named by its report id: what a run and a window hold to read and
// write their own job. Every access finds the job's row again by id, so adding, removing or
// sorting jobs, and anyone moving the store's current position, never turns a handle onto another
// job. When the job is gone every field access throws QxError (number QxError::OutOfRange, the
// text naming the id); exists() asks first.
//
// The properties read and write the job fields of the same name (clsSchedule::JobField).
class ScheduleJob
{
public:
    ScheduleJob(clsSchedule& store, const QString& reportId) : m_store(&store), m_reportId(reportId) {}

    const QString& ReportID() const { return m_reportId; }
    bool exists() const;

    QString Name() const; // the file title of File() when empty
    void setName(const QString& v);
    QString File() const;
    void setFile(const QString& v);
    QString Dest(); // an empty destination is stored as "D" and returned so
    void setDest(const QString& v);
    QString StoredLocation() const;  // as stored, empty when the run works out the default
    QString DefaultLocation() const; // Location's default: the report file's title in the Output folder
    void setLocation(const QString& v);
    int16_t PrinterCopies() const;     // at least 1; throws for a number past the type's range
    QString PrinterCopiesText() const; // as stored
    void setPrinterCopies(int16_t v);  // 0 is stored as an empty text
    void setPageCount(int16_t v);
    QString Schedule() const;
    void setSchedule(const QString& v);
    QString Frequency() const;
    void setFrequency(const QString& v);
    QString FreqTimes() const;
    void setFreqTimes(const QString& v);
    QString OutputFormat() const;
    void setOutputFormat(const QString& v);
    QString Prompt() const;
    void setPrompt(const QString& v);
    QString Printer() const;
    void setPrinter(const QString& v);
    QString Email() const;
    void setEmail(const QString& v);
    QString NextRun() const;
    void setNextRun(const QString& v);
    QString NoRecords() const;
    void setNoRecords(const QString& v);
    QString EMailAttach() const;
    void setEMailAttach(const QString& v);
    QString HTMLPages() const;
    void setHTMLPages(const QString& v);
    QString PrinterOrient() const;
    void setPrinterOrient(const QString& v);
    QString DateStamp() const;
    void setDateStamp(const QString& v);
    void setLastRun(const QString& v);
    QString CustomCalendarFile() const;
    void setCustomCalendarFile(const QString& v);
    QString RptToCC() const;
    void setRptToCC(const QString& v);
    QString RptToBCC() const;
    void setRptToBCC(const QString& v);
    QString RptSubject() const;
    void setRptSubject(const QString& v);
    QString RptMessage() const;
    void setRptMessage(const QString& v);
    QString RptFrom() const;
    void setRptFrom(const QString& v);
    QString NotifyTo() const;
    void setNotifyTo(const QString& v);
    QString NotifyMsg() const;
    void setNotifyMsg(const QString& v);
    QString ErrorTo() const;
    void setErrorTo(const QString& v);
    QString ErrorMsg() const;
    void setErrorMsg(const QString& v);
    QString ReportDescription() const;
    void setReportDescription(const QString& v);
    QString RetainData() const;
    void setRetainData(const QString& v);
    QString CollectionName() const;
    void setCollectionName(const QString& v);
    QString MultiRunLineSuccessTo() const;
    void setMultiRunLineSuccessTo(const QString& v);
    QString MultiRunLineSuccessMsg() const;
    void setMultiRunLineSuccessMsg(const QString& v);
    QString MultiRunLineErrorTo() const;
    void setMultiRunLineErrorTo(const QString& v);
    QString MultiRunLineErrorMsg() const;
    void setMultiRunLineErrorMsg(const QString& v);
    QString MailAttach() const;
    void setMailAttach(const QString& v);

private:
    int16_t row() const; // throws when the job is gone
    QString text(clsSchedule::JobField f) const;
    void setText(clsSchedule::JobField f, const QString& value);

    clsSchedule* m_store;
    QString m_reportId;
};
