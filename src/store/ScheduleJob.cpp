/*
 * Gives one schedule job a typed face over the store's rows of field texts, keyed by report id
 * rather than by position. Every access goes through row(), which asks the store for the id's
 * current index and throws when it is gone, then through text() or setText(), which index m_jobs
 * by that row and the field. setText() follows each write with the store's jobsChanged(), so every
 * setter, and Dest() when it fills in a default, reports a change. Name() and DefaultLocation()
 * are the only reads answered by store methods instead of the raw field text.
 */
#include "store/ScheduleJob.h"

#include "core/NumberText.h"
#include "core/QxError.h"

namespace {
// Both steps are NumberText's; toInt16 is where a number past int16_t's range throws, and
// PrinterCopies lets that escape to its caller.
int16_t leadingInt16(const QString& text)
{
    return NumberText::toInt16(NumberText::leadingNumber(text));
}
} // namespace

// An empty id short-circuits to false without a lookup; otherwise a negative index from
// FindReportIndex means no row holds this id. Unlike row(), this never throws.
bool ScheduleJob::exists() const
{
    return !m_reportId.isEmpty() && m_store->FindReportIndex(m_reportId) >= 0;
}

// The row is looked up afresh on each call rather than cached, which keeps the handle on its own
// job after inserts, removals or sorts. An empty id is folded into -1 so it takes the same throw
// as a missing one; for id R7 the message reads "Schedule item R7 no longer exists".
int16_t ScheduleJob::row() const
{
    const int16_t row = m_reportId.isEmpty() ? int16_t(-1) : m_store->FindReportIndex(m_reportId);
    if (row < 0)
        throw QxError(QxError::OutOfRange,
                      QStringLiteral("Schedule item %1 no longer exists").arg(m_reportId));
    return row;
}

// row() throws before m_jobs is indexed, so a vanished job never reads a negative or stale row.
QString ScheduleJob::text(clsSchedule::JobField f) const
{
    return m_store->m_jobs[row()][f];
}

// Every setter funnels through here, so each single field write is followed by one jobsChanged()
// call on the store.
void ScheduleJob::setText(clsSchedule::JobField f, const QString& value)
{
    m_store->m_jobs[row()][f] = value;
    m_store->jobsChanged();
}

// Answered by the store's nameAt for the row, not by text(kName), so the result can differ from
// what setName stored.
QString ScheduleJob::Name() const
{
    return m_store->nameAt(row());
}
void ScheduleJob::setName(const QString& v)
{
    setText(clsSchedule::kName, v);
}
QString ScheduleJob::File() const
{
    return text(clsSchedule::kFile);
}
void ScheduleJob::setFile(const QString& v)
{
    setText(clsSchedule::kFile, v);
}

// Not const: reading an empty destination writes "D" back through setText, so the first such read
// changes the stored row and triggers jobsChanged(); later reads find "D" and only read.
QString ScheduleJob::Dest()
{
    if (text(clsSchedule::kDest).isEmpty())
        setText(clsSchedule::kDest, QStringLiteral("D"));
    return text(clsSchedule::kDest);
}
void ScheduleJob::setDest(const QString& v)
{
    setText(clsSchedule::kDest, v);
}
QString ScheduleJob::StoredLocation() const
{
    return text(clsSchedule::kLocation);
}

// Worked out by the store from the current row; setLocation below writes only the stored field
// that StoredLocation returns.
QString ScheduleJob::DefaultLocation() const
{
    return m_store->DefaultLocation(row());
}

void ScheduleJob::setLocation(const QString& v)
{
    setText(clsSchedule::kLocation, v);
}

// A result below 1 falls back to 1, so a value of 0 or -4 gives 1, while 3 gives 3.
int16_t ScheduleJob::PrinterCopies() const
{
    const int16_t copies = leadingInt16(text(clsSchedule::kPrinterCopies));
    return copies < 1 ? int16_t(1) : copies;
}
QString ScheduleJob::PrinterCopiesText() const
{
    return text(clsSchedule::kPrinterCopies);
}
// Only 0 is special: it clears the field, while any other value, negatives included, is written as
// its digits, so -2 is stored as "-2" and PrinterCopies then reports 1.
void ScheduleJob::setPrinterCopies(int16_t v)
{
    setText(clsSchedule::kPrinterCopies, v == 0 ? QString() : QString::number(v));
}
// Unlike setPrinterCopies, 0 is written as "0" rather than an empty text.
void ScheduleJob::setPageCount(int16_t v)
{
    setText(clsSchedule::kPageCount, QString::number(v));
}

// The accessors from here down are plain pass-throughs to text() and setText() for the field of
// the same name; each call repeats the row lookup, so a run of reads costs one lookup per field.
QString ScheduleJob::Schedule() const
{
    return text(clsSchedule::kSchedule);
}
void ScheduleJob::setSchedule(const QString& v)
{
    setText(clsSchedule::kSchedule, v);
}
QString ScheduleJob::Frequency() const
{
    return text(clsSchedule::kFrequency);
}
void ScheduleJob::setFrequency(const QString& v)
{
    setText(clsSchedule::kFrequency, v);
}
QString ScheduleJob::FreqTimes() const
{
    return text(clsSchedule::kFreqTimes);
}
void ScheduleJob::setFreqTimes(const QString& v)
{
    setText(clsSchedule::kFreqTimes, v);
}
QString ScheduleJob::OutputFormat() const
{
    return text(clsSchedule::kOutputFormat);
}
void ScheduleJob::setOutputFormat(const QString& v)
{
    setText(clsSchedule::kOutputFormat, v);
}
QString ScheduleJob::Prompt() const
{
    return text(clsSchedule::kPrompt);
}
void ScheduleJob::setPrompt(const QString& v)
{
    setText(clsSchedule::kPrompt, v);
}
QString ScheduleJob::Printer() const
{
    return text(clsSchedule::kPrinter);
}
void ScheduleJob::setPrinter(const QString& v)
{
    setText(clsSchedule::kPrinter, v);
}
QString ScheduleJob::Email() const
{
    return text(clsSchedule::kEmail);
}
void ScheduleJob::setEmail(const QString& v)
{
    setText(clsSchedule::kEmail, v);
}
QString ScheduleJob::NextRun() const
{
    return text(clsSchedule::kNextRun);
}
void ScheduleJob::setNextRun(const QString& v)
{
    setText(clsSchedule::kNextRun, v);
}
QString ScheduleJob::NoRecords() const
{
    return text(clsSchedule::kNoRecords);
}
void ScheduleJob::setNoRecords(const QString& v)
{
    setText(clsSchedule::kNoRecords, v);
}
QString ScheduleJob::EMailAttach() const
{
    return text(clsSchedule::kEMailAttach);
}
void ScheduleJob::setEMailAttach(const QString& v)
{
    setText(clsSchedule::kEMailAttach, v);
}
QString ScheduleJob::HTMLPages() const
{
    return text(clsSchedule::kHTMLPages);
}
void ScheduleJob::setHTMLPages(const QString& v)
{
    setText(clsSchedule::kHTMLPages, v);
}
QString ScheduleJob::PrinterOrient() const
{
    return text(clsSchedule::kPrinterOrient);
}
void ScheduleJob::setPrinterOrient(const QString& v)
{
    setText(clsSchedule::kPrinterOrient, v);
}
QString ScheduleJob::DateStamp() const
{
    return text(clsSchedule::kDateStamp);
}
void ScheduleJob::setDateStamp(const QString& v)
{
    setText(clsSchedule::kDateStamp, v);
}
// Write-only here: the last run has no getter on this handle.
void ScheduleJob::setLastRun(const QString& v)
{
    setText(clsSchedule::kLastRun, v);
}
QString ScheduleJob::CustomCalendarFile() const
{
    return text(clsSchedule::kCustomCalendarFile);
}
void ScheduleJob::setCustomCalendarFile(const QString& v)
{
    setText(clsSchedule::kCustomCalendarFile, v);
}
QString ScheduleJob::RptToCC() const
{
    return text(clsSchedule::kRptToCC);
}
void ScheduleJob::setRptToCC(const QString& v)
{
    setText(clsSchedule::kRptToCC, v);
}
QString ScheduleJob::RptToBCC() const
{
    return text(clsSchedule::kRptToBCC);
}
void ScheduleJob::setRptToBCC(const QString& v)
{
    setText(clsSchedule::kRptToBCC, v);
}
QString ScheduleJob::RptSubject() const
{
    return text(clsSchedule::kRptSubject);
}
void ScheduleJob::setRptSubject(const QString& v)
{
    setText(clsSchedule::kRptSubject, v);
}
QString ScheduleJob::RptMessage() const
{
    return text(clsSchedule::kRptMessage);
}
void ScheduleJob::setRptMessage(const QString& v)
{
    setText(clsSchedule::kRptMessage, v);
}
QString ScheduleJob::RptFrom() const
{
    return text(clsSchedule::kRptFrom);
}
void ScheduleJob::setRptFrom(const QString& v)
{
    setText(clsSchedule::kRptFrom, v);
}
QString ScheduleJob::NotifyTo() const
{
    return text(clsSchedule::kNotifyTo);
}
void ScheduleJob::setNotifyTo(const QString& v)
{
    setText(clsSchedule::kNotifyTo, v);
}
QString ScheduleJob::NotifyMsg() const
{
    return text(clsSchedule::kNotifyMsg);
}
void ScheduleJob::setNotifyMsg(const QString& v)
{
    setText(clsSchedule::kNotifyMsg, v);
}
QString ScheduleJob::ErrorTo() const
{
    return text(clsSchedule::kErrorTo);
}
void ScheduleJob::setErrorTo(const QString& v)
{
    setText(clsSchedule::kErrorTo, v);
}
QString ScheduleJob::ErrorMsg() const
{
    return text(clsSchedule::kErrorMsg);
}
void ScheduleJob::setErrorMsg(const QString& v)
{
    setText(clsSchedule::kErrorMsg, v);
}
QString ScheduleJob::ReportDescription() const
{
    return text(clsSchedule::kReportDescription);
}
void ScheduleJob::setReportDescription(const QString& v)
{
    setText(clsSchedule::kReportDescription, v);
}
QString ScheduleJob::RetainData() const
{
    return text(clsSchedule::kRetainData);
}
void ScheduleJob::setRetainData(const QString& v)
{
    setText(clsSchedule::kRetainData, v);
}
QString ScheduleJob::CollectionName() const
{
    return text(clsSchedule::kCollectionName);
}
void ScheduleJob::setCollectionName(const QString& v)
{
    setText(clsSchedule::kCollectionName, v);
}
QString ScheduleJob::MultiRunLineSuccessTo() const
{
    return text(clsSchedule::kMultiRunLineSuccessTo);
}
void ScheduleJob::setMultiRunLineSuccessTo(const QString& v)
{
    setText(clsSchedule::kMultiRunLineSuccessTo, v);
}
QString ScheduleJob::MultiRunLineSuccessMsg() const
{
    return text(clsSchedule::kMultiRunLineSuccessMsg);
}
void ScheduleJob::setMultiRunLineSuccessMsg(const QString& v)
{
    setText(clsSchedule::kMultiRunLineSuccessMsg, v);
}
QString ScheduleJob::MultiRunLineErrorTo() const
{
    return text(clsSchedule::kMultiRunLineErrorTo);
}
void ScheduleJob::setMultiRunLineErrorTo(const QString& v)
{
    setText(clsSchedule::kMultiRunLineErrorTo, v);
}
QString ScheduleJob::MultiRunLineErrorMsg() const
{
    return text(clsSchedule::kMultiRunLineErrorMsg);
}
void ScheduleJob::setMultiRunLineErrorMsg(const QString& v)
{
    setText(clsSchedule::kMultiRunLineErrorMsg, v);
}
QString ScheduleJob::MailAttach() const
{
    return text(clsSchedule::kMailAttach);
}
void ScheduleJob::setMailAttach(const QString& v)
{
    setText(clsSchedule::kMailAttach, v);
}
