/*
 * Checks SettingsStore's get and set against a settings file under the test's config home. A key
 * that is not stored yet yields the default passed in, and setting a value equal to the stored one
 * leaves the file untouched. Whether the file was written is judged by its modification time,
 * which the test moves far into the past before each step.
 */
#include "platform/SettingsStore.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace {

class SettingsStoreTest : public ConfigHomeTest
{
};

TEST_F(SettingsStoreTest, SetGet)
{
    // Before any set, the fourth argument comes back as the default.
    EXPECT_EQ(SettingsStore::get("xsSendMail", "Settings", "Server", "none"), "none");
    SettingsStore::set("xsSendMail", "Settings", "Server", "mail.example");
    EXPECT_EQ(SettingsStore::get("xsSendMail", "Settings", "Server", "none"), "mail.example");
}

// A value equal to the stored text is no change: the file is not written again. Several values go
// in one save, the changed ones only.
TEST_F(SettingsStoreTest, OnlyAChangedValueWritesTheFile)
{
    const QString ini = SettingsStore::filePath("QuilvexMANAGER");
    const QDateTime longAgo(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Sets the file's modification time to the start of 2000 UTC, so written() turns true only if
    // something changes the file after this point.
    const auto makeOld = [&] {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    };
    const auto written = [&] { return QFileInfo(ini).lastModified() != longAgo; };
    // The leading blank in " 9210" is part of the value, and the later get expects it back
    // unchanged.
    SettingsStore::set("QuilvexMANAGER", "Viewer", "Width", " 9210");
    makeOld();
    SettingsStore::set("QuilvexMANAGER", "Viewer", "Width", " 9210");
    SettingsStore::set("QuilvexMANAGER", "Viewer", {{"Width", " 9210"}});
    EXPECT_FALSE(written());
    // Height is not stored yet, so this batch must write the file even though Width matches what
    // is stored.
    SettingsStore::set("QuilvexMANAGER", "Viewer", {{"Width", " 9210"}, {"Height", " 4545"}});
    EXPECT_TRUE(written());
    EXPECT_EQ(SettingsStore::get("QuilvexMANAGER", "Viewer", "Width"), " 9210");
    EXPECT_EQ(SettingsStore::get("QuilvexMANAGER", "Viewer", "Height"), " 4545");
    makeOld();
    SettingsStore::set("QuilvexMANAGER", "Viewer", "Width", " 9211");
    EXPECT_TRUE(written());
    EXPECT_EQ(SettingsStore::get("QuilvexMANAGER", "Viewer", "Width"), " 9211");
}

} // namespace
