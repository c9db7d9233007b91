#pragma once

#include "core/Clock.h"
#include "ScriptedMessageService.h"
#include "platform/MessageService.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A fresh program folder for each test, a fixed clock and scripted message boxes; everything is
// put back when the test ends.
class ProgramFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString folder() const { return m_dir->path(); }
    QString pathOf(const QString& name) const { return m_dir->path() + u'/' + name; }
    void setNow(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);

    // Copies a file or folder from tests/data into the program folder.
    void copyData(const QString& dataName, const QString& targetName = QString());
    // Copies a folder of the shipped sample (e.g. "Reports") into the program folder; the whole
    // sample when the name is empty.
    void copySample(const QString& subfolder);
    void writeText(const QString& name, const QByteArray& content);
    QByteArray readFile(const QString& name) const;

    FixedClock m_clock{QxDate::fromParts(2026, 12, 14, 9, 0)};
    ScriptedMessageService m_messages;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QString testDataPath(const QString& name);

// The sample program folder shipped with the source (sample/).
QString sampleFolder();

// Copies a file, or a folder with everything below it; the copies are the test user's to read and
// write whatever the originals allow.
void copyTree(const QString& from, const QString& to);

// The number of the QxError (a ReportError too) the step throws, with its description when asked;
// 0 when it throws none.
int errorNumberOf(const std::function<void()>& step, QString* description = nullptr);

// Waits in the event loop until the condition holds or the time is up; false when it never held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

// Value of an environment variable that the test scripts set for a server; empty when unset.
QString testEnv(const char* name);

// The texts of the message boxes shown so far, in order; with a separator, each box's title
// comes first ("Not Saved|The file ...").
QStringList shownTexts(const ScriptedMessageService& messages, QStringView titleSeparator = {});

// Points the per-user settings (XDG_CONFIG_HOME) at a folder of the test and puts the old value
// back, on restore() or at the latest when the fixture ends.
class ConfigHome
{
public:
    ConfigHome() = default;
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;
    ~ConfigHome() { restore(); }

    void set(const QString& folder);
    void restore();

private:
    bool m_set = false;
    bool m_hadOld = false;
    QByteArray m_old;
};

// A test whose per-user settings live in a temporary folder of its own (m_dir).
class ConfigHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_configHome.set(m_dir.path());
    }
    void TearDown() override { m_configHome.restore(); }

    QTemporaryDir m_dir;
    ConfigHome m_configHome;
};
