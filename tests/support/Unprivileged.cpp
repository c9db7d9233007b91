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
    if (isUnprivilegedChild() || ::geteuid() != 0)
        return true;
    runInChild();
    return false;
}

void runInChild(const QList<QPair<QString, QString>>& environment)
{
    const bool root = ::geteuid() == 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());

    // A home and a runtime folder the child may write (settings, Qt's runtime checks).
    QTemporaryDir home;
    home.setAutoRemove(true);
    const QByteArray homePath = home.path().toLocal8Bit();
    if (root && ::chown(homePath.constData(), 65534, 65534) != 0) {
        ADD_FAILURE() << "cannot hand the child's home folder over";
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : environment)
        env.insert(name, value);

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList run = {QCoreApplication::applicationFilePath(),
                             QStringLiteral("--gtest_filter=") + filter};
    if (root)
        child.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                        run);
    else
        child.start(run.first(), run.mid(1));
    if (!child.waitForStarted()) {
        ADD_FAILURE() << "the child could not be started: " << child.errorString().toStdString();
        return;
    }
    if (!child.waitForFinished(kChildTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the child's run of " << filter.toStdString() << " did not end";
        return;
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The case ran (and was not skipped) in the child.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
}
