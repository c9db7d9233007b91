#pragma once

#include <QString>

namespace qxShared {

// Opens a document, folder or web address with the desktop's usual program (xdg-open). The
// path is passed as one argument, never through a shell; the outcome is not examined.
void ShellOpenDocument(const QString& document);

// The program that opens documents; "xdg-open" unless set.
QString shellOpenProgram();
// Test hook: points the opener at a stand-in.
void setShellOpenProgram(const QString& program);

} // namespace qxShared
