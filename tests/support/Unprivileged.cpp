/*
 * Reruns a test as another user. ChildRun starts this same test binary, filtered to the current
 * test, under setpriv as nobody/nogroup when root. It gives the child its own home, config and
 * runtime folders and a marker variable. finish then waits for the child and turns its exit and
 * output into checks of the parent test. runsUnprivileged and runInChild build on it, and
 * runAsOtherUser runs any command the same way, checking only its exit.
 */
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
constexpr auto kChildMark = "QX_UNPRIVILEGED_CHILD";
constexpr int kChildTimeoutMs = 240000;
} // namespace

bool isUnprivilegedChild()
{
    return qEnvironmentVariableIsSet(kChildMark);
}

bool runsUnprivileged()
{
    // The marker keeps the child from starting a child of its own, and a run that is not root
    // needs no detour.
    if (isUnprivilegedChild() || ::geteuid() != 0)
        return true;
    runInChild();
    return false;
}

QStringList asOtherUser(const QStringList& run)
{
    if (::geteuid() != 0)
        return run;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                       QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                       QStringLiteral("--")} +
           run;
}

ChildRun::ChildRun(const QList<QPair<QString, QString>>& environment)
{
    const bool root = ::geteuid() == 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The filter Suite.Name makes the child run just this one test.
    m_filter = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());

    // A home and a runtime folder the child may write (settings, Qt's runtime checks).
    m_home.setAutoRemove(true);
    const QByteArray homePath = m_home.path().toLocal8Bit();
    // As root, the child runs as another user and must be able to write this folder, so it is
    // handed over first. If that fails, nothing is started and finish does nothing.
    if (root && ::chown(homePath.constData(), 65534, 65534) != 0) {
        ADD_FAILURE() << "cannot hand the child's home folder over";
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : environment)
        env.insert(name, value);

    m_child.setProcessEnvironment(env);
    m_child.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList run =
        asOtherUser({QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + m_filter});
    m_child.start(run.first(), run.mid(1));
    if (!m_child.waitForStarted()) {
        ADD_FAILURE() << "the child could not be started: " << m_child.errorString().toStdString();
        return;
    }
    m_started = true;
}

ChildRun::~ChildRun()
{
    // A child that was not finished is killed and waited for, so it does not outlive the test.
    if (m_child.state() != QProcess::NotRunning) {
        m_child.kill();
        m_child.waitForFinished();
    }
}

void ChildRun::finish()
{
    if (!m_started)
        return;
    m_started = false;
    // The child gets 240000 ms, four minutes; one that takes longer is killed and counts as a
    // failure.
    if (!m_child.waitForFinished(kChildTimeoutMs)) {
        m_child.kill();
        m_child.waitForFinished();
        ADD_FAILURE() << "the child's run of " << m_filter.toStdString() << " did not end";
        return;
    }
    // Merged channels make this the child's whole output, attached to each failed check.
    const QByteArray output = m_child.readAll();
    EXPECT_EQ(m_child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(m_child.exitCode(), 0) << output.toStdString();
    // The case ran (and was not skipped) in the child.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
}

void runInChild(const QList<QPair<QString, QString>>& environment)
{
    ChildRun child(environment);
    child.finish();
}

bool runAsOtherUser(const QStringList& command)
{
    const QStringList run = asOtherUser(command);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(run.first(), run.mid(1));
    if (!process.waitForFinished(kChildTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "did not end: " << run.join(u' ').toStdString();
        return false;
    }
    // A crash and a nonzero exit both fail, with the command's output in the message.
    const bool ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran)
        ADD_FAILURE() << run.join(u' ').toStdString() << ": " << process.readAll().toStdString();
    return ran;
}
