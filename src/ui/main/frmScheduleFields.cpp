// The job editor's field map: a job loaded into the controls, and the controls saved into the job.
#include "ui/main/frmSchedule.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/QxError.h"
#include "engine/JobFieldMap.h"
#include "engine/JobFieldRules.h"
#include "engine/OutputFileRules.h"
#include "platform/MessageService.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "store/ScheduleJob.h"
#include "store/clsSchedule.h"
#include "ui/WindowSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

const QString kCaptionPrefix = QStringLiteral("Edit schedule for Item ");
const QColor kMissingFileColour(255, 0, 0); // colour value 255
const QColor kPresentFileColour(255, 255, 255);

void fill(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
}

} // namespace

void frmSchedule::showText(QPlainTextEdit* box, const QString& stored)
{
    m_storedTexts.insert(box, stored);
    box->setPlainText(stored);
}

QString frmSchedule::savedText(const QPlainTextEdit* box) const
{
    // Stored texts break lines with CR LF; an untouched box gives its stored text back as it was.
    const QString stored = m_storedTexts.value(box);
    QString text = box->toPlainText();
    QString storedShown = stored;
    storedShown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (text == storedShown)
        return stored;
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

// ---- Lists and load -----------------------------------------------------------------------------

void frmSchedule::FillLists()
{
    const bool loading = m_bLoading;
    m_bLoading = true;
    fill(m_cmbDest, JobFieldRules::destinationItems());
    fill(m_cmbWhen, JobFieldRules::frequencyItems());
    fill(m_cmbNoRecs, JobFieldRules::noRecordsItems());
    fill(m_cmbFormat, JobFieldRules::formatItems());
    QStringList printers;
    for (const PrinterInfo& printer : Printers::installed())
        printers.append(printer.deviceName);
    fill(m_cmbPrinter, JobFieldRules::printerItems(printers));
    fill(m_cmbHour, JobFieldRules::hourItems());
    fill(m_cmbMin, JobFieldRules::minuteItems());
    fill(m_cmbOrient, JobFieldRules::orientationItems());
    const QStringList addresses = schedule().NotifyEmailList();
    for (QComboBox* box : {m_cmbNotifyTo, m_cmbErrorTo, m_cmbMultiSuccessTo, m_cmbMultiErrorTo})
        fill(box, addresses);
    m_tbOutput->setCurrentIndex(TabEmail);
    m_bLoading = loading;
}

void frmSchedule::ResetEditor()
{
    m_txtReportName->clear();
    m_txtReportFile->clear();
    m_txtOutput->clear();
    m_txtMail->clear();
    m_optRun[0]->setChecked(true);
    const QxDate now = qxNow();
    m_dtDay->setDate(now.date());
    SetTimeLists(now.hour(), now.minute());
    m_txtEvery->setText(QStringLiteral("1"));
    m_cmbWhen->setCurrentIndex(1);
    m_chkDateStamp->hide();
}

void frmSchedule::SetTimeLists(int hour, int minute)
{
    m_cmbHour->setCurrentIndex(hour);
    m_cmbMin->setCurrentIndex(minute);
}

void frmSchedule::showChoice(QComboBox* box, const QStringList& items, const QString& stored, int emptyIndex,
                             KeptValue* kept)
{
    // An extra item of an earlier job goes.
    while (box->count() > items.size())
        box->removeItem(box->count() - 1);
    const JobFieldRules::Choice choice = box == m_cmbWhen
                                             ? JobFieldRules::frequencyChoice(items, stored)
                                             : JobFieldRules::keptChoice(items, stored, emptyIndex);
    if (choice.index >= 0) {
        box->setCurrentIndex(choice.index);
    } else if (!choice.extra.isEmpty()) {
        box->addItem(choice.extra);
        box->setCurrentIndex(box->count() - 1);
    } else {
        box->setCurrentIndex(-1); // an empty value the list has no item for shows empty
    }
    if (kept) {
        // An empty value shows the list's default item but is saved back empty until the user
        // picks an item; an unknown value is its own extra item.
        kept->keep = stored.isEmpty() && choice.index >= 0 && items.value(choice.index) != stored;
        kept->value = stored;
    }
}

QString frmSchedule::savedChoice(const QComboBox* box, const KeptValue& kept)
{
    return kept.keep ? kept.value : box->currentText();
}

void frmSchedule::showJob(const QString& reportId)
{
    ScheduleJob job(schedule(), reportId);
    m_bLoading = true;
    ResetEditor();
    m_reportId = reportId;
    setWindowTitle(kCaptionPrefix + m_reportId);

    m_txtReportName->setText(job.Name());
    const QString file = job.File();
    m_txtReportFile->setText(file);
    m_txtReportFile->setToolTip(file);
    showText(m_txtDesc, job.ReportDescription());
    bool present = false;
    if (file == QLatin1String(JobFieldRules::kCollectionFile))
        present = true;
    else if (!file.isEmpty())
        present = QFileInfo(ProgramFolder::locate(file)).isFile();
    QPalette palette = m_txtReportFile->palette();
    palette.setColor(QPalette::Base, present ? kPresentFileColour : kMissingFileColour);
    m_txtReportFile->setPalette(palette);

    const QString state = job.Schedule();
    if (state == u"Y") {
        m_optRun[1]->setChecked(true);
        QxDate next;
        if (!DateText::parse(job.NextRun(), &next))
            next = qxNow();
        m_dtDay->setDate(next.date());
        SetTimeLists(next.hour(), next.minute());
    } else if (state == u"C") {
        m_optRun[2]->setChecked(true);
    } else {
        m_optRun[0]->setChecked(true);
    }
    m_chkRetain->setChecked(job.RetainData() == u"Yes");

    m_txtEvery->setText(job.FreqTimes());
    showChoice(m_cmbWhen, JobFieldRules::frequencyItems(), job.Frequency(), 0, &m_keptFrequency);

    m_cmbDest->setCurrentIndex(
        JobFieldRules::destinationIndex(JobFieldRules::destinationItems(), job.Dest()));
    // A code the list does not name shows "Disk File" and is saved back as stored until the
    // user picks a destination: the run does with it what it did before.
    m_keptDest.value = job.Dest();
    m_keptDest.keep =
        !m_keptDest.value.isEmpty() && !m_cmbDest->currentText().startsWith(m_keptDest.value.at(0));
    showChoice(m_cmbFormat, JobFieldRules::formatItems(), job.OutputFormat(), 0, &m_keptFormat);
    // An empty location shows the default path the run works out, greyed; it is written only
    // when the user types or browses one.
    m_txtOutput->setText(job.StoredLocation());
    m_txtOutput->setPlaceholderText(OutputFileRules::defaultOutputFile(job, job.OutputFormat()));
    m_locationStoredEmpty = m_txtOutput->text().isEmpty();

    m_txtMail->setText(job.Email());
    m_txtMailCC->setText(job.RptToCC());
    m_txtMailBCC->setText(job.RptToBCC());
    m_txtMailFrom->setText(job.RptFrom());
    m_txtMailSubject->setText(job.RptSubject());
    showText(m_txtMailMessage, job.RptMessage());
    // The notice lists are refilled for each job so that addresses added meanwhile are offered;
    // a value that is no single item (several addresses, or one the list lacks) is shown as typed.
    const QStringList addresses = schedule().NotifyEmailList();
    const auto showNotice = [&addresses](QComboBox* box, const QString& stored) {
        fill(box, addresses);
        const int index = JobFieldRules::exactItem(addresses, stored);
        box->setCurrentIndex(index);
        if (index < 0)
            box->setEditText(stored);
    };
    showNotice(m_cmbNotifyTo, job.NotifyTo());
    showNotice(m_cmbErrorTo, job.ErrorTo());
    showNotice(m_cmbMultiSuccessTo, job.MultiRunLineSuccessTo());
    showNotice(m_cmbMultiErrorTo, job.MultiRunLineErrorTo());
    showText(m_txtNotifyMsg, job.NotifyMsg());
    showText(m_txtErrorMsg, job.ErrorMsg());
    showText(m_txtAttachFiles, job.MailAttach());
    showText(m_txtAttachfilesMR, job.MailAttach());

    // A stored count past the range of a number of copies is shown as stored, not refused at load.
    QString copies;
    try {
        copies = QString::number(job.PrinterCopies());
    } catch (const QxError& error) {
        if (error.number() != QxError::Overflow)
            throw;
        copies = job.PrinterCopiesText();
    }
    m_txtPRCopies->setText(copies);
    showChoice(m_cmbOrient, JobFieldRules::orientationItems(), job.PrinterOrient(), 0, &m_keptOrient);
    {
        // Printer rule: an installed printer, a kept stored one (a list-file reference or a
        // printer not installed here), or the first printer for an empty value.
        QStringList installed;
        for (const PrinterInfo& printer : Printers::installed())
            installed.append(printer.deviceName);
        // An empty printer shows the first item but stays empty until the user picks one.
        showChoice(m_cmbPrinter, JobFieldRules::printerItems(installed), job.Printer(), 0, &m_keptPrinter);
        m_cmbPrinter->setToolTip(m_cmbPrinter->currentText());
    }

    SetDestination(m_cmbDest->currentText().left(1));

    // An empty rule shows empty: the run then sends nothing and logs the rule as invalid.
    showChoice(m_cmbNoRecs, JobFieldRules::noRecordsItems(), job.NoRecords(), -1, &m_keptNoRecs);
    (job.EMailAttach() == QLatin1String(JobFieldRules::kInBody) ? m_optBody : m_optAttach)->setChecked(true);
    (job.HTMLPages() == QLatin1String(JobFieldRules::kOnePage) ? m_optOnePage : m_optSepPage)
        ->setChecked(true);
    m_chkDateStamp->setChecked(job.DateStamp() == u"Y");
    ShowOutputOptions();

    m_lblView8->setText(m_reportId);
    showText(m_txtMultiSuccessMsg, job.MultiRunLineSuccessMsg());
    showText(m_txtMultiErrorMsg, job.MultiRunLineErrorMsg());

    m_shownChecked.take({m_txtEvery, m_cmbWhen, m_txtPRCopies, m_cmbDest});
    m_shownOptions.take({m_optAttach, m_optOnePage, m_chkRetain, m_chkDateStamp});
    WindowSupport::showSavedJob(m_reportId);
    m_whenTouched = false;
    m_bLoading = false;
    runStateChanged();
    refreshPreview();
    takeShownState();
}

// ---- Save ---------------------------------------------------------------------------------------

ScheduleJob frmSchedule::ownJob() const
{
    return ScheduleJob(schedule(), m_reportId);
}

bool frmSchedule::ownJobExists() const
{
    return !m_reportId.isEmpty() && schedule().Confirm(m_reportId);
}

void frmSchedule::saveChangedFields(const JobFieldMap::Fields& fields)
{
    ScheduleJob job = ownJob();
    clsSchedule& store = schedule();
    int row = -1;
    for (int r = 0; r < store.Count() && row < 0; ++r) {
        if (store.rowField(r, clsSchedule::kReportID) == m_reportId)
            row = r;
    }
    if (row < 0 || m_savedFields.size() != clsSchedule::kJobFieldCount) {
        JobFieldMap::save(fields, job);
        return;
    }
    // The fields are written over the job as the window loaded it; a field that comes out as it
    // was loaded is one the user did not change, and keeps what the store holds now (another
    // window's or a run's change). All of it in one step: nothing runs in between.
    QStringList now;
    for (int f = 0; f < clsSchedule::kJobFieldCount; ++f) {
        now << store.rowField(row, f);
        store.setRowField(row, f, m_savedFields.at(f));
    }
    JobFieldMap::save(fields, job);
    for (int f = 0; f < clsSchedule::kJobFieldCount; ++f) {
        if (store.rowField(row, f) == m_savedFields.at(f))
            store.setRowField(row, f, now.at(f));
    }
}

bool frmSchedule::SaveSchedule()
{
    JobFieldRules::SaveInput input;
    input.jobExists = ownJobExists();
    input.reportId = m_reportId;
    input.reportFile = m_txtReportFile->text();
    input.destination = m_sDest;
    // A location stored empty runs to the default path: only a box the user emptied is blank.
    input.outputFile = m_txtOutput->text().isEmpty() && m_locationStoredEmpty ? m_txtOutput->placeholderText()
                                                                              : m_txtOutput->text();
    input.mailAddress = m_txtMail->text();
    input.frequency = m_cmbWhen->currentText();
    input.repeatCount = m_txtEvery->text();
    input.copies = m_txtPRCopies->text();
    input.repeatCountEdited = m_shownChecked.changed(m_txtEvery) || m_shownChecked.changed(m_cmbWhen);
    input.copiesEdited = m_shownChecked.changed(m_txtPRCopies) || m_shownChecked.changed(m_cmbDest);
    const QString refused = JobFieldRules::refusal(input);
    if (!refused.isEmpty()) {
        Messages::show(QLatin1String(JobFieldRules::kRefusalTitle), refused, MessageService::Critical);
        return false;
    }

    m_fgCollection->hide();
    JobFieldMap::Fields fields;
    fields.name = m_txtReportName->text();
    fields.file = m_txtReportFile->text();
    fields.whenChanged = m_whenTouched;
    if (m_optRun[1]->isChecked()) {
        fields.schedule = QStringLiteral("Y");
        fields.nextRun = JobFieldRules::composeNextRun(QxDate::fromQDate(m_dtDay->date()),
                                                       m_cmbHour->currentIndex(), m_cmbMin->currentIndex());
    } else {
        fields.schedule = m_optRun[2]->isChecked() ? QStringLiteral("C") : QStringLiteral("N");
    }
    fields.description = savedText(m_txtDesc);
    fields.freqTimes = m_txtEvery->text();
    fields.frequency = savedChoice(m_cmbWhen, m_keptFrequency);
    fields.destination = m_sDest;
    if (m_keptDest.keep)
        fields.keptDestination = m_keptDest.value;
    fields.location = m_txtOutput->text();
    fields.outputFormat = savedChoice(m_cmbFormat, m_keptFormat);
    fields.noRecords = savedChoice(m_cmbNoRecs, m_keptNoRecs);
    fields.notifyTo = m_cmbNotifyTo->currentText();
    fields.notifyMsg = savedText(m_txtNotifyMsg);
    fields.errorTo = m_cmbErrorTo->currentText();
    fields.errorMsg = savedText(m_txtErrorMsg);

    int16_t copies = 0;
    JobFieldRules::copiesValue(m_txtPRCopies->text(), &copies); // checked above for P and M
    fields.printer = savedChoice(m_cmbPrinter, m_keptPrinter);
    fields.copies = copies;
    fields.copiesChanged = input.copiesEdited;
    fields.orientation = savedChoice(m_cmbOrient, m_keptOrient);
    fields.email = m_txtMail->text();
    fields.cc = m_txtMailCC->text();
    fields.bcc = m_txtMailBCC->text();
    fields.from = m_txtMailFrom->text();
    fields.subject = m_txtMailSubject->text();
    fields.message = savedText(m_txtMailMessage);
    fields.attachments = savedText(m_txtAttachFiles);
    fields.definitionFile = m_txtMRFile->text();
    fields.multiRunAttachments = savedText(m_txtAttachfilesMR);
    fields.lineSuccessTo = m_cmbMultiSuccessTo->currentText();
    fields.lineSuccessMsg = savedText(m_txtMultiSuccessMsg);
    fields.lineErrorTo = m_cmbMultiErrorTo->currentText();
    fields.lineErrorMsg = savedText(m_txtMultiErrorMsg);

    fields.attached = m_optAttach->isChecked();
    fields.onePage = m_optOnePage->isChecked();
    fields.retainData = m_chkRetain->isChecked();
    fields.dateStamp = m_chkDateStamp->isChecked();
    fields.attachedChanged = m_shownOptions.changed(m_optAttach);
    fields.onePageChanged = m_shownOptions.changed(m_optOnePage);
    fields.retainDataChanged = m_shownOptions.changed(m_chkRetain);
    fields.dateStampChanged = m_shownOptions.changed(m_chkDateStamp);
    saveChangedFields(fields);

    if (!WindowSupport::saveSchedule(this))
        return false;
    m_whenTouched = false;
    m_shownChecked.take({m_txtEvery, m_cmbWhen, m_txtPRCopies, m_cmbDest});
    m_shownOptions.take({m_optAttach, m_optOnePage, m_chkRetain, m_chkDateStamp});
    takeShownState();
    // A kept value stays kept: the store holds it as before, and the next save writes it again
    // unless the user picks an item meanwhile.
    return true;
}
