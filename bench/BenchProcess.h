#pragma once

// Starting a reference or child program of a bench and measuring it.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <vector>

extern char** environ;

namespace Bench {

// One run of a program: wall time and peak resident memory.
struct Run
{
    double ms = 0;
    double peakMb = 0;
    bool ok = false;
};

// Peak memory comes from GNU time: a child started straight from here would count this
// process's own memory in its peak (the kernel keeps the larger of the two across exec).
inline const QByteArray kTimeProgram = "/usr/bin/time";

// Runs the command (standard output into output when one is given) and waits for it; scratch
// takes GNU time's note of the peak.
// The command run under GNU time, which notes its peak memory in peakFile, when GNU time is
// there; else the command alone.
inline std::vector<QByteArray> measuredCommand(const std::vector<QByteArray>& command,
                                               const QByteArray& peakFile)
{
    std::vector<QByteArray> arguments = command;
    if (QFileInfo(QString::fromLatin1(kTimeProgram)).isExecutable())
        arguments.insert(arguments.begin(), {kTimeProgram, "-f", "%M", "-o", peakFile});
    return arguments;
}

// The argument vector of arguments for exec, pointing into them.
inline std::vector<char*> argvOf(const std::vector<QByteArray>& arguments)
{
    std::vector<char*> argv;
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    return argv;
}

inline Run spawn(const std::vector<QByteArray>& command, const QString& output, const QString& scratch)
{
    const QByteArray peakFile = QFile::encodeName(scratch) + "/peak.txt";
    const bool measured = QFileInfo(QString::fromLatin1(kTimeProgram)).isExecutable();
    const std::vector<QByteArray> arguments = measuredCommand(command, peakFile);
    std::vector<char*> argv = argvOf(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(output);
    if (!output.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Run run;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        QFile peak(QFile::decodeName(peakFile));
        if (measured && peak.open(QIODevice::ReadOnly))
            run.peakMb = peak.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!run.ok)
        std::fprintf(stderr, "%s failed\n", argv[0]);
    return run;
}

} // namespace Bench
