/*
 * Runs the opener program detached, with the document as its only argument; an unset or empty
 * program falls back to xdg-open, and an empty document starts nothing.
 */
#include "platform/Shell.h"

#include <QProcess>

namespace qxShared {

namespace {
const QString kDefaultOpenProgram = QStringLiteral("xdg-open");
QString g_openProgram;
} // namespace

QString shellOpenProgram()
{
    return g_openProgram.isEmpty() ? kDefaultOpenProgram : g_openProgram;
}

void setShellOpenProgram(const QString& program)
{
    g_openProgram = program;
}

void ShellOpenDocument(const QString& document)
{
    if (document.isEmpty())
        return;
    QProcess::startDetached(shellOpenProgram(), {document});
}

} // namespace qxShared
