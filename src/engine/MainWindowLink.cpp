#include "engine/MainWindowLink.h"

#include "engine/HeadlessMainWindow.h"

namespace {
MainWindowLink* g_window = nullptr;
}

MainWindowLink& qxShared::mainWindow()
{
    if (g_window)
        return *g_window;
    static HeadlessMainWindow headless;
    return headless;
}

void qxShared::setMainWindow(MainWindowLink* window)
{
    g_window = window;
}
