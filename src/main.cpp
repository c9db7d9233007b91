#include "platform/MessageService.h"
#include "ui/GuiMessageService.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Offscreen means nobody can click: boxes are written to standard error instead.
    GuiMessageService gui;
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        MessageService::setInstance(&gui);
    return 0;
}
