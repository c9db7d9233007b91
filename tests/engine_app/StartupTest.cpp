#include "AppTestSupport.h"
#include "engine/ManagerMain.h"
#include "platform/InstanceLock.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class StartupTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // A first start: no work folder yet.
        for (const char* name : {"Backup", "Web", "Remote", "Mail", "Output", "SMTP"})
            QDir(pathOf(QLatin1String(name))).removeRecursively();
        m_hooks.showMainForm = [this] {
            m_steps.append(QStringLiteral("main window"));
            m_window.setCaption(QStringLiteral("shown"));
        };
        m_hooks.showSmtpSettings = [this] { m_steps.append(QStringLiteral("smtp settings")); };
        m_messages.answer = [this](const MessageService::Box& box) {
            m_steps.append(QStringLiteral("box ") + box.title);
            return box.defaultAnswer;
        };
    }
    void TearDown() override
    {
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        AppFolderTest::TearDown();
    }

    QTemporaryDir m_config;
    QByteArray m_oldConfig;
    ManagerMain::Hooks m_hooks;
    QStringList m_steps;
    InstanceLock m_lock;
};

TEST_F(StartupTest, FirstStartMakesTheWorkFoldersShowsTheWindowThenAsksForMailSettings)
{
    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    for (const QString& name : ManagerMain::workFolders())
        EXPECT_TRUE(QFileInfo(pathOf(name)).isDir()) << name.toStdString();
    for (const char* name : {"Remote", "Mail"})
        EXPECT_EQ(QFileInfo(pathOf(QLatin1String(name))).permissions() & 0x0077, 0) << name << " is private";
    m_steps.removeAll(QStringLiteral("box Printer Setup")); // depends on the machine's printers
    EXPECT_EQ(m_steps, (QStringList{QStringLiteral("main window"), QStringLiteral("box SMTP Server settings"),
                                    QStringLiteral("smtp settings")}));
    const clsViewer& viewer = qxShared::Viewer();
    EXPECT_EQ(viewer.lTop, 840);
    EXPECT_EQ(viewer.lColRun, 1980);
    EXPECT_EQ(qxShared::Schedule().xmlDir(), folder());
    EXPECT_EQ(DTReg::GetSharedAppValue(QStringLiteral("Scheduler")), QStringLiteral("QuilvexMANAGER"));
    EXPECT_EQ(DTReg::GetSharedAppValue(QStringLiteral("Mailbox")), folder() + QStringLiteral("/Mail"));
    EXPECT_EQ(DTReg::GetSharedAppValue(QStringLiteral("LogFolder")), folder() + QStringLiteral("/Remote"));
}

TEST_F(StartupTest, StoredValuesWinOverTheStartUpDefaults)
{
    writeText(QStringLiteral("Form.XML"),
              "<?xml version=\"1.0\"?>\r\n<ViewerSettingsDoc>\r\n<ViewerSettings>\r\n"
              "<Viewer-Top>100</Viewer-Top>\r\n</ViewerSettings>\r\n</ViewerSettingsDoc>\r\n");
    writeText(QStringLiteral("Quilvex.XML"),
              "<Schedule>\r\n<Current_Version>\r\n<SMTP-Port>2525</SMTP-Port>\r\n"
              "<SMTPDelay>7</SMTPDelay>\r\n<SMTP-Server>mail.example.com</SMTP-Server>\r\n"
              "</Current_Version>\r\n</Schedule>\r\n");
    qxShared::Log().setVDeleteLog(90);
    qxShared::Log().setSCheckRetain(QStringLiteral("M"));
    qxShared::Log().Save(); // a run log whose stored retention is 90 days, monthly
    qxShared::Log().setVDeleteLog(0);

    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    EXPECT_EQ(qxShared::Viewer().lTop, 100);
    EXPECT_EQ(qxShared::Viewer().lColDate, 1980);
    EXPECT_EQ(qxShared::Schedule().SMTPPort(), 2525);
    EXPECT_EQ(qxShared::Schedule().SMTPDelay(), 7);
    EXPECT_EQ(qxShared::Log().vDeleteLog(), 90);
    EXPECT_EQ(qxShared::Log().sCheckRetain(), QStringLiteral("M"));
}

TEST_F(StartupTest, ASecondInstanceIsRefusedAfterPublishingAndWritesNothing)
{
    InstanceLock running;
    ASSERT_TRUE(running.tryLock(folder()));
    DTReg::SaveSharedAppValue(QStringLiteral("Scheduler"), QStringLiteral("OtherScheduler"));
    const QStringList before =
        QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    EXPECT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::AlreadyRunning);
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].text, QLatin1String(ManagerMain::kAlreadyRunningText));
    EXPECT_EQ(m_messages.shown[0].icon, MessageService::Critical);
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_FALSE(m_steps.contains(QStringLiteral("main window")));
    EXPECT_FALSE(DTReg::GetSharedAppValue(QStringLiteral("QuilvexMANAGER")).isEmpty());
    EXPECT_EQ(DTReg::GetSharedAppValue(QStringLiteral("Scheduler")), QStringLiteral("OtherScheduler"));
    EXPECT_TRUE(DTReg::GetSharedAppValue(QStringLiteral("Mailbox")).isEmpty());

    running.unlock();
    EXPECT_TRUE(m_lock.tryLock(folder())) << "free again once the first instance is gone";
}

} // namespace
