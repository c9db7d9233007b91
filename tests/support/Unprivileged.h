#pragma once

// Permission cases must run in CI, which runs as root, and root reads every file. Such a test
// starts with
//   if (!runsUnprivileged())
//       return; // a child process ran it
// As root, the test runs again in a child process as an unprivileged user (setpriv, nobody /
// nogroup), whose outcome is checked here; the child, and any run that is not root, goes on with
// the test body itself, where file permissions bind.
bool runsUnprivileged();

// True inside the child process.
bool isUnprivilegedChild();
