/*
 * Renders a report to a temporary PDF, submits it to a named CUPS queue, and asks the server for
 * the state of a job. print() applies any forced orientation to a copy of the table, writes the
 * PDF, then sends copies and orientation as IPP options. progress() maps the job-state attribute
 * onto the Progress codes.
 */
#include "platform/report/CupsPrint.h"

#include "platform/report/PdfExport.h"

#include <QDir>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <algorithm>

namespace {

constexpr char kPortraitValue[] = "3";  // IPP orientation-requested: portrait
constexpr char kLandscapeValue[] = "4"; // IPP orientation-requested: landscape

// Sets the optional error text and returns false, so each failure path is a single return.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

namespace CupsPrint {

bool print(const ReportTable& table, const PrintRequest& request, int* jobId, QString* error)
{
    // Cleared first, so a failed call never leaves an earlier job id in place.
    if (jobId)
        *jobId = 0;
    if (request.printer.isEmpty())
        return fail(error, QStringLiteral("No printer named"));

    // kOrientationDefault, or any other code, keeps the table's own landscape flag.
    ReportTable pages = table; // rows are shared, not copied
    if (request.orientation == kOrientationPortrait)
        pages.landscape = false;
    else if (request.orientation == kOrientationLandscape)
        pages.landscape = true;

    // The temporary file is removed when pdf leaves scope at the end of print(). It is closed once
    // created so that only its name is passed on.
    QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/quilvex-print-XXXXXX.pdf"));
    if (!pdf.open())
        return fail(error, QStringLiteral("Cannot create the print file: %1").arg(pdf.errorString()));
    pdf.close();
    QString renderError;
    if (!PdfExport::write(pages, pdf.fileName(), &renderError))
        return fail(error, renderError);

    // A copy count below 1 is sent as 1.
    const QByteArray copies = QByteArray::number(std::max(1, request.copies));
    cups_option_t* options = nullptr;
    int count = 0;
    count = cupsAddOption("copies", copies.constData(), count, &options);
    // The orientation sent follows the final landscape flag, so a default request still names the
    // report's own orientation.
    count = cupsAddOption("orientation-requested", pages.landscape ? kLandscapeValue : kPortraitValue, count,
                          &options);
    const QByteArray printer = request.printer.toUtf8();
    const QByteArray file = QFile::encodeName(pdf.fileName());
    const QByteArray title =
        (table.title.isEmpty() ? QStringLiteral("QuilvexMANAGER report") : table.title).toUtf8();
    // An id of 0 or less counts as a failure and is reported with the library's last error
    // message.
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.constData(), file.constData(), title.constData(),
                                  count, options);
    cupsFreeOptions(count, options);
    if (id <= 0)
        return fail(error, QStringLiteral("Could not print to %1: %2")
                               .arg(request.printer, QString::fromUtf8(cupsLastErrorString())));
    if (jobId)
        *jobId = id;
    return true;
}

int progress(const QString& printer, int jobId)
{
    Q_UNUSED(printer); // job ids are unique on the server
    if (jobId <= 0)
        return kProgressFailed;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    // The job is addressed by its URI on the local server, with the current user as the requester;
    // cupsDoRequest frees the request.
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const kWanted[] = {"job-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, kWanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int result = kProgressFailed; // a job the server no longer knows cannot be shown to have printed
    if (response) {
        if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
            // States such as processing or stopped fall to the default and read as in progress.
            switch (ippGetInteger(state, 0)) {
            case IPP_JSTATE_COMPLETED:
                result = kProgressCompleted;
                break;
            case IPP_JSTATE_ABORTED:
                result = kProgressFailed;
                break;
            case IPP_JSTATE_CANCELED:
                result = kProgressCancelled;
                break;
            case IPP_JSTATE_PENDING:
            case IPP_JSTATE_HELD:
                result = kProgressNotStarted;
                break;
            default:
                result = kProgressInProgress;
            }
        }
        // The response is freed here; with no response, or no job-state in it, the result stays
        // kProgressFailed.
        ippDelete(response);
    }
    return result;
}

} // namespace CupsPrint
