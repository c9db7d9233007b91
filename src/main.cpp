#include "engine/ManagerMain.h"
#include "engine/RunStatus.h"
#include "platform/InstanceLock.h"
#include "platform/MessageService.h"
#include "platform/ProcessTuning.h"
#include "platform/ProgramFolder.h"
#include "ui/GuiMessageService.h"
#include "ui/ManagerApplication.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSMTPSendMail.h"
#include "ui/main/frmStatus.h"

#include <QDir>

namespace {
constexpr int kRefusedExitCode = 1;
} // namespace

int main(int argc, char* argv[])
{
    ProcessTuning::apply();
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
