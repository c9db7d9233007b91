#include "platform/SettingsStore.h"

#include "TestSupport.h"

namespace {

class SettingsStoreTest : public ConfigHomeTest
{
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
