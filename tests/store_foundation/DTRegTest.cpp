/*
 * Checks DTReg, the settings layer over SettingsStore. Text values are trimmed, and an empty one
 * is stored as a single blank. Numbers are stored with a leading blank when not negative, and read
 * back with rounding and an optional range. Shared values go to an "Applications" store, and the
 * settings folder and files are made owner-only. ConfigHomeTest gives each test a fresh settings
 * folder under m_dir.
 */
#include "platform/SettingsStore.h"
#include "store/DTReg.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

class DTRegTest : public ConfigHomeTest
{
};

TEST_F(DTRegTest, TextValuesAreTrimmedAndEmptyIsABlank)
{
    DTReg::SaveAppSetting("frmMain", "Empty", "");
    // The stored blank reads back trimmed to empty, which GetAppSetting treats as unset and
    // answers with the default.
    EXPECT_EQ(SettingsStore::get("QuilvexMANAGER", "frmMain", "Empty"), " ");
    EXPECT_EQ(DTReg::GetAppSetting("frmMain", "Empty", "fallback"), "fallback");

    DTReg::SaveAppSetting("frmMain", "Padded", "  word  ");
    EXPECT_EQ(DTReg::GetAppSetting("frmMain", "Padded", "x"), "word");
    EXPECT_EQ(DTReg::GetAppSetting("frmMain", "Missing", " def "), "def");
    EXPECT_EQ(DTReg::GetAppSetting("NoSuchSection", "Missing", "def"), "def");

    // Settings files land in a vendor folder inside the fixture's folder.
    EXPECT_TRUE(
        SettingsStore::filePath("QuilvexMANAGER").startsWith(m_dir.path() + "/Dornwick Technologies/"));
}

TEST_F(DTRegTest, NumbersKeepTheClassicText)
{
    struct Case
    {
        const char* name;
        int32_t saved;
        const char* stored;
    };
    // A value that is not negative gets a leading blank, and a negative one only its minus sign.
    const Case saved[] = {{"positive", 120, " 120"}, {"negative", -5, "-5"}, {"zero", 0, " 0"}};
    for (const Case& c : saved) {
        SCOPED_TRACE(c.name);
        DTReg::SaveAppSettingNumber("Numbers", c.name, c.saved);
        EXPECT_EQ(SettingsStore::get("QuilvexMANAGER", "Numbers", c.name), QString::fromUtf8(c.stored));
        EXPECT_EQ(DTReg::GetAppSettingNumber("Numbers", c.name, 99), c.saved);
    }

    struct Read
    {
        const char* name;
        const char* stored; // nullptr: not stored
        int32_t result;
    };
    // Text without digits reads as 0, not the default. Fractions round half to even, so 2.5 gives
    // 2 and 3.5 gives 4. A missing value, a blank value or one beyond 32 bits gives the default 7.
    const Read reads[] = {
        {"no digits", "abc", 0},         {"half down to even", "2.5", 2}, {"half up to even", "3.5", 4},
        {"leading blank", " 120", 120},  {"missing", nullptr, 7},         {"blank", " ", 7},
        {"too large", "99999999999", 7},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        if (r.stored)
            SettingsStore::set("QuilvexMANAGER", "Read", r.name, QString::fromUtf8(r.stored));
        EXPECT_EQ(DTReg::GetAppSettingNumber("Read", r.name, 7), r.result);
    }
    // A reader that names its range gets the default for anything outside it: a wait of more
    // seconds than milliseconds fit in 32 bits never reaches its timer.
    const Read ranged[] = {
        {"in range", "300", 300}, {"lowest", "1", 1},    {"highest", "86400", 86400},
        {"zero", "0", 7},         {"negative", "-5", 7}, {"overflows as milliseconds", "2200000", 7},
    };
    for (const Read& r : ranged) {
        SCOPED_TRACE(r.name);
        SettingsStore::set("QuilvexMANAGER", "Ranged", r.name, QString::fromUtf8(r.stored));
        // Both bounds are inclusive, so 1 and 86400 pass while 0 and -5 fall below. 2200000 fits
        // in 32 bits, but 2200000 × 1000 is past 2147483647, so it is rejected.
        EXPECT_EQ(DTReg::GetAppSettingNumber("Ranged", r.name, 7, 1, 86400), r.result);
    }
}

TEST_F(DTRegTest, SharedValuesLiveUnderApplications)
{
    EXPECT_EQ(DTReg::GetSharedAppValue("QuilvexGLOBAL"), "");
    DTReg::SaveSharedAppValue("Scheduler", "QuilvexMANAGER");
    EXPECT_EQ(DTReg::GetSharedAppValue("QuilvexGLOBAL"), "");
    EXPECT_EQ(DTReg::GetSharedAppValue("Scheduler"), "QuilvexMANAGER");
    // Shared values are kept in the Applications store under an empty section.
    EXPECT_EQ(SettingsStore::get("Applications", "", "Scheduler"), "QuilvexMANAGER");
    // A missing value under the Applications path reads as empty, but under an unknown path it
    // gives the trimmed default.
    EXPECT_EQ(DTReg::RegReadString("Software\\Dornwick Technologies\\Applications", "Nothing", "d"), "");
    EXPECT_EQ(DTReg::RegReadString("Software\\Dornwick Technologies\\Unknown", "Nothing", " d "), "d");
}

// The settings name programs the user runs: under any umask their folder and files are the
// user's alone, whether the folder is made now or was left open before.
TEST_F(DTRegTest, SettingsAreThePrivateOfTheUserWhateverTheUmask)
{
    // A zero umask masks nothing, so the modes checked below come only from the code under test.
    const mode_t oldMask = ::umask(0);
    const QString folder = m_dir.path() + "/Dornwick Technologies";
    struct Case
    {
        const char* name;
        bool folderLeftOpen;
    };
    for (const Case& c : {Case{"folder made now", false}, Case{"folder left open", true}}) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        if (c.folderLeftOpen) {
            // The folder is made open to everyone first, to check that an existing folder is
            // narrowed as well.
            ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0777), 0);
        }
        DTReg::SaveSharedAppValue("QuilvexGLOBAL", "QuilvexMANAGER");
        DTReg::SaveAppSetting("System", "SystemInfo", "/usr/bin/info");
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // Only the owner may read, write or enter the folder, and each file below is the owner's
        // to read and write alone.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        for (const char* application : {"Applications", "QuilvexMANAGER"}) {
            ASSERT_EQ(::stat(QFile::encodeName(SettingsStore::filePath(application)).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600u) << application;
        }
    }
    ::umask(oldMask);
}
