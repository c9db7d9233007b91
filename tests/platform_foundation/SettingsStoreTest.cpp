#include "platform/SettingsStore.h"

#include "TestSupport.h"

#include <QTemporaryDir>

namespace {

class SettingsStoreTest : public ::testing::Test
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

TEST_F(SettingsStoreTest, SetGetRemove)
{
    EXPECT_EQ(SettingsStore::get("xsSendMail", "Settings", "Server", "none"), "none");
    SettingsStore::set("xsSendMail", "Settings", "Server", "mail.example");
    EXPECT_EQ(SettingsStore::get("xsSendMail", "Settings", "Server", "none"), "mail.example");
    SettingsStore::remove("xsSendMail", "Settings", "Server");
    EXPECT_EQ(SettingsStore::get("xsSendMail", "Settings", "Server", "none"), "none");
}

} // namespace
