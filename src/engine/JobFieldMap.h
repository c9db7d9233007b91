#pragma once

#include <QString>

#include <cstdint>

class ScheduleJob;

// What the job editor writes into its job on a save. The fields every destination has are always
// written; of the destination fields, only those of the destination in force: a job switched from
// e-mail to disk keeps its stored addresses for a switch back.
namespace JobFieldMap {

// The editor's fields as a save takes them: the texts shown, and for a list that kept a stored
// value the user did not change, that value.
struct Fields
{
    QString name; // as typed: empty takes the default name of a collection or a command file
    QString file;
    // The run state and the next run are written only when the user changed them, so a next run a
    // run wrote meanwhile stays.
    bool whenChanged = false;
    QString schedule; // "Y", "C" or "N"
    QString nextRun;  // empty unless scheduled
    QString description;
    QString freqTimes;
    QString frequency;
    QString destination; // the code in force: "D", "E", "P" or "M"
    // A stored code the list does not name, written back as it was until the user picks one;
    // the fields are still those of the destination in force.
    QString keptDestination;
    QString location;
    QString outputFormat;
    QString noRecords;
    QString notifyTo;
    QString notifyMsg;
    QString errorTo;
    QString errorMsg;
    // The printer, for "P" and "M".
    QString printer;
    int16_t copies = 0;
    bool copiesChanged = true; // copies are written only when the user changed them
    QString orientation;
    // The e-mail, for "E".
    QString email;
    QString cc;
    QString bcc;
    QString from;
    QString subject;
    QString message;
    QString attachments;
    // The multi-run, for "M".
    QString definitionFile;
    QString multiRunAttachments;
    QString lineSuccessTo;
    QString lineSuccessMsg;
    QString lineErrorTo;
    QString lineErrorMsg;
    // The options. Each is written only when the user changed it (its flag), so a stored value
    // the boxes show only approximately (an empty one, "No") stays as it was.
    bool attached = false; // the report goes as an attachment, not in the message body
    bool onePage = false;  // HTML output on one page
    bool retainData = false;
    bool dateStamp = false;
    bool attachedChanged = true;
    bool onePageChanged = true;
    bool retainDataChanged = true;
    bool dateStampChanged = true;
};

// Writes the fields into the job (which must exist).
void save(const Fields& fields, ScheduleJob& job);

} // namespace JobFieldMap
