#include "engine/ManagerMain.h"
#include "engine/RunStatus.h"
#include "platform/InstanceLock.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "ui/GuiMessageService.h"
#include "ui/ManagerApplication.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSMTPSendMail.h"
#include "ui/main/frmStatus.h"

#include <QDir>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
constexpr int kRefusedExitCode = 1;

// The C library's heap, set before anything allocates. Drawing a PDF page allocates and frees
// buffers of a few megabytes (the page's content and its compressed copy) once per page. Left to
// itself glibc hands each back to the system: above its mmap threshold by munmap, at the top of
// the heap by trimming it, and takes it again, faulting the pages in, on the next page. Each of
// the three settings alone is not enough: naming one threshold fixes all of them (the dynamic
// threshold stops), and a high mmap threshold with the default trim threshold moves the cost
// to trimming. Measured on a 100,000-row report written to PDF by a scheduled job: about 2.5x
// 2.5-3x faster with all three, peak memory unchanged (75 MB); a trim threshold of 16 MB was
// as slow as none. The heap keeps at most the trim threshold free.
void tuneHeap()
{
#if defined(__GLIBC__)
    constexpr int kMmapThreshold = 32 << 20; // the largest glibc takes on 64-bit systems
    constexpr int kTrimThreshold = 64 << 20;
    constexpr int kTopPad = 4 << 20;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
#endif
}

// The local zone, read once. With TZ unset the C library checks /etc/localtime again on every
// local-time conversion (a stat and a lock for each date and time value a report reads); named
// as the same file, it reads it once. TZ set by the user is left as it is.
void readZoneOnce()
{
    if (std::getenv("TZ") == nullptr)
        setenv("TZ", ":/etc/localtime", 0);
}
} // namespace

int main(int argc, char* argv[])
{
    tuneHeap();
    readZoneOnce();
    ManagerApplication app(argc, argv);
    // Offscreen means nobody can click: boxes are written to standard error instead.
    GuiMessageService gui;
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        MessageService::setInstance(&gui);

    // Job files named without a folder are found in the program folder.
    QDir::setCurrent(ProgramFolder::path());

    InstanceLock lock;
    ManagerMain::Hooks hooks;
    hooks.showMainForm = [](const QString& clockNote) {
        frmMain& window = basQXMgr::ShowMainForm();
        window.heartbeat().setClockNote(clockNote);
        window.DisplayCaption();
        // Mail progress and multi-run progress show in their windows once the main window is up.
        frmSMTPSendMail::install();
        RunStatus::install(&frmStatus::instance());
    };
    hooks.showSmtpSettings = [] {
        auto* dialog = new frmSMTP;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    };
    if (ManagerMain::Main(hooks, lock) != ManagerMain::Outcome::Started)
        return kRefusedExitCode;
    return app.exec();
}
