/*
 * Copies the job editor's fields into a stored job in one pass. It writes the fields every
 * destination shares, then the group for the destination code in force, then the four options. A
 * value the user left untouched is skipped by its Changed flag, so what the job already holds
 * stays.
 */
#include "engine/JobFieldMap.h"

#include "engine/JobFieldRules.h"
#include "store/ScheduleJob.h"

namespace JobFieldMap {

void save(const Fields& fields, ScheduleJob& job)
{
    job.setName(JobFieldRules::savedName(fields.name, fields.file));
    job.setFile(fields.file);
    if (fields.whenChanged) {
        job.setSchedule(fields.schedule);
        job.setNextRun(fields.nextRun);
    }

    job.setReportDescription(fields.description);
    job.setFreqTimes(fields.freqTimes);
    job.setFrequency(fields.frequency);
    // A stored code the list does not name wins over the list's choice. A job stored as "X" keeps
    // "X", even though the groups below follow the destination in force.
    job.setDest(fields.keptDestination.isEmpty() ? fields.destination : fields.keptDestination);
    job.setLocation(fields.location);
    job.setOutputFormat(fields.outputFormat);
    job.setNoRecords(fields.noRecords);
    job.setNotifyTo(fields.notifyTo);
    job.setNotifyMsg(fields.notifyMsg);
    job.setErrorTo(fields.errorTo);
    job.setErrorMsg(fields.errorMsg);

    // The groups below go by the list's code, not by the kept one.
    const QString& dest = fields.destination;
    if (dest == u"P" || dest == u"M") {
        job.setPrinter(fields.printer);
        if (fields.copiesChanged)
            job.setPrinterCopies(fields.copies);
        job.setPrinterOrient(fields.orientation);
    }
    if (dest == u"E") {
        job.setEmail(fields.email);
        job.setRptToCC(fields.cc);
        job.setRptToBCC(fields.bcc);
        job.setRptFrom(fields.from);
        job.setRptSubject(fields.subject);
        job.setRptMessage(fields.message);
        job.setMailAttach(fields.attachments);
    } else if (dest == u"M") {
        job.setPrompt(fields.definitionFile);
        job.setMailAttach(fields.multiRunAttachments);
        job.setMultiRunLineSuccessTo(fields.lineSuccessTo);
        job.setMultiRunLineSuccessMsg(fields.lineSuccessMsg);
        job.setMultiRunLineErrorTo(fields.lineErrorTo);
        job.setMultiRunLineErrorMsg(fields.lineErrorMsg);
    } else if (dest != u"D" && dest != u"P") {
        job.setLocation(QString());
    }

    if (fields.attachedChanged)
        job.setEMailAttach(
            QLatin1String(fields.attached ? JobFieldRules::kAttached : JobFieldRules::kInBody));
    if (fields.onePageChanged)
        job.setHTMLPages(
            QLatin1String(fields.onePage ? JobFieldRules::kOnePage : JobFieldRules::kSeparatePages));
    if (fields.retainDataChanged)
        job.setRetainData(fields.retainData ? QStringLiteral("Yes") : QString());
    if (fields.dateStampChanged)
        job.setDateStamp(fields.dateStamp ? QStringLiteral("Y") : QStringLiteral("N"));
}

} // namespace JobFieldMap
