#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// The same child, started without waiting: the test goes on beside it (another user racing the
// program) and ends with finish(), which checks the child's outcome as runInChild() does. A child
// not finished is killed when this goes.
class ChildRun
{
public:
    explicit ChildRun(const QList<QPair<QString, QString>>& environment = {});
    ~ChildRun();
    void finish();

private:
    QTemporaryDir m_home;
    QProcess m_child;
    QString m_filter;
    bool m_started = false;
};

// Runs a program as the unprivileged user when this run is root, as this user otherwise: what
// another user does to files the test prepared (a link planted in a folder anyone can write). True
// when it ran and ended with 0; a failure of the test otherwise.
bool runAsOtherUser(const QStringList& command);

// The command line that runs command as runAsOtherUser() runs it, for a program of the other user
// that the test keeps running beside it (one holding a lock, say).
QStringList asOtherUser(const QStringList& command);

// True inside the child process.
bool isUnprivilegedChild();
