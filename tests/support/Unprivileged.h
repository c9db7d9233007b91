#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Permission cases must run in CI, which runs as root, and root reads every file. Such a test
// starts with
//   if (!runsUnprivileged())
//       return; // a child process ran it
// As root, the test runs again in a child process as an unprivileged user (setpriv, nobody /
// nogroup), whose outcome is checked here; the child, and any run that is not root, goes on with
// the test body itself, where file permissions bind.
bool runsUnprivileged();

// Runs the current test again in a child process: as the unprivileged user when this run is
// root, as this user otherwise, with the extra environment variables given (a folder the parent
// prepared, say). The test fails unless the child passed exactly that one test, not skipped: a
// child that ran no test fails too.
void runInChild(const QList<QPair<QString, QString>>& environment = {});

// True inside the child process.
bool isUnprivilegedChild();
