/*
 * Holds helpers shared by the tests. ProgramFolderTest points the program folder, clock and
 * message service at per-test instances in SetUp and resets them in TearDown. File helpers copy
 * data and samples into that folder. errorNumberOf and waitUntil turn thrown QxErrors and delayed
 * conditions into plain values, and ConfigHome saves and restores XDG_CONFIG_HOME.
 */
#include "TestSupport.h"

#include "core/QxError.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

QString testDataPath(const QString& name)
{
    return QStringLiteral(QX_TEST_DATA_DIR) + u'/' + name;
}

QString testEnv(const char* name)
{
    return qEnvironmentVariable(name);
}

void ProgramFolderTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    ProgramFolder::setPath(m_dir->path());
    Clock::setInstance(&m_clock);
    MessageService::setInstance(&m_messages);
}

void ProgramFolderTest::TearDown()
{
    // Undone in reverse order of SetUp; the temporary folder goes last, once the program folder no
    // longer points at it.
    MessageService::setInstance(nullptr);
    Clock::setInstance(nullptr);
    ProgramFolder::setPath(QString());
    m_dir.reset();
}

void ProgramFolderTest::setNow(int y, int mo, int d, int h, int mi, int s)
{
    m_clock.set(QxDate::fromParts(y, mo, d, h, mi, s));
}

QString sampleFolder()
{
    return QStringLiteral(QX_SOURCE_DIR "/sample");
}

void copyTree(const QString& from, const QString& to)
{
    QFileInfo info(from);
    if (info.isDir()) {
        QDir().mkpath(to);
        for (const QString& e : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            copyTree(from + u'/' + e, to + u'/' + e);
    } else {
        // QFile::copy does not overwrite an existing file, so the target is removed first. The
        // owner read-write bits let tests edit and remove copies of read-only sources.
        QFile::remove(to);
        QFile::copy(from, to);
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

int errorNumberOf(const std::function<void()>& step, QString* description)
{
    try {
        step();
    } catch (const QxError& error) {
        if (description)
            *description = error.description();
        // Only QxError is caught; any other exception leaves the step and reaches the test.
        return error.number();
    }
    return 0;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // A condition that already holds returns true at once. Otherwise events are processed between
    // 5 ms sleeps until it holds or the time is past.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

void ProgramFolderTest::copyData(const QString& dataName, const QString& targetName)
{
    // With no target name, the data keeps its last path part: "mail/in.txt" lands as in.txt.
    QString target = targetName.isEmpty() ? QFileInfo(dataName).fileName() : targetName;
    copyTree(testDataPath(dataName), pathOf(target));
}

void ProgramFolderTest::copySample(const QString& subfolder)
{
    copyTree(sampleFolder() + u'/' + subfolder, pathOf(subfolder));
}

void ProgramFolderTest::writeText(const QString& name, const QByteArray& content)
{
    QString p = pathOf(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray ProgramFolderTest::readFile(const QString& name) const
{
    QFile f(pathOf(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList shownTexts(const ScriptedMessageService& messages, QStringView titleSeparator)
{
    QStringList texts;
    for (const MessageService::Box& box : messages.shown)
        texts << (titleSeparator.isEmpty() ? box.text : box.title + titleSeparator.toString() + box.text);
    return texts;
}

namespace {
constexpr auto kConfigHome = "XDG_CONFIG_HOME";
} // namespace

void ConfigHome::set(const QString& folder)
{
    // Only the first set remembers the earlier value, so repeated sets still restore what was
    // there before.
    if (!m_set) {
        m_hadOld = qEnvironmentVariableIsSet(kConfigHome);
        m_old = qgetenv(kConfigHome);
        m_set = true;
    }
    qputenv(kConfigHome, folder.toUtf8());
}

void ConfigHome::restore()
{
    if (!m_set)
        return;
    if (m_hadOld)
        qputenv(kConfigHome, m_old);
    else
        qunsetenv(kConfigHome);
    m_set = false;
}
