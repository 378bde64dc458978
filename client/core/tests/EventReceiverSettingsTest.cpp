#include "client/core/EventReceiverSettings.h"
#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const char kKey[] = "appc\\core\\network\\network_events";

using EventReceiverSettings = SettingsTest;

TEST_F(EventReceiverSettings, DefaultsAreThoseOfAFreshInstallation)
{
    CEventReceiverSettings s;
    EXPECT_FALSE(s.GetEnabled());
    EXPECT_EQ(s.GetPort(), 8000u);
    EXPECT_EQ(s.GetPassword(), "");
    EXPECT_FALSE(s.GetConnect());
    EXPECT_TRUE(s.GetShow());
    EXPECT_TRUE(s.GetSound());
    EXPECT_TRUE(s.GetNotify());
    EXPECT_EQ(s.GetPath(), "sounds/zemc_alarm.wav");
    EXPECT_FALSE(s.GetSourceAlarm());
}

TEST_F(EventReceiverSettings, SaveThenLoadGivesEveryValueBack)
{
    CEventReceiverSettings saved;
    saved.SetEnabled(TRUE);
    saved.SetPort(8123);
    saved.SetPassword("Pa ss\xE9");
    saved.SetConnect(TRUE);
    saved.SetShow(FALSE);
    saved.SetSound(FALSE);
    saved.SetNotify(FALSE);
    saved.SetPath("/sounds/bell.wav");
    saved.SetSourceAlarm(TRUE);
    ASSERT_TRUE(saved.Save(kKey));

    CEventReceiverSettings loaded;
    ASSERT_TRUE(loaded.Load(kKey));
    EXPECT_TRUE(loaded.GetEnabled());
    EXPECT_EQ(loaded.GetPort(), 8123u);
    EXPECT_EQ(loaded.GetPassword(), "Pa ss\xE9");
    EXPECT_TRUE(loaded.GetConnect());
    EXPECT_FALSE(loaded.GetShow());
    EXPECT_FALSE(loaded.GetSound());
    EXPECT_FALSE(loaded.GetNotify());
    EXPECT_EQ(loaded.GetPath(), "/sounds/bell.wav");
    EXPECT_TRUE(loaded.GetSourceAlarm());
}

TEST_F(EventReceiverSettings, MissingValuesKeepTheFieldAndFlagsReadAsOne)
{
    {
        CRegStorage store(kKey);
        ASSERT_TRUE(store.WriteDword("enabled", 7));
        ASSERT_TRUE(store.WriteDword("show", 0));
    }
    CEventReceiverSettings s;
    s.SetPort(9000);
    s.SetPassword("kept");
    ASSERT_TRUE(s.Load(kKey));
    EXPECT_TRUE(s.GetEnabled());
    EXPECT_FALSE(s.GetShow());
    EXPECT_EQ(s.GetPort(), 9000u);
    EXPECT_EQ(s.GetPassword(), "kept");
    ASSERT_TRUE(s.Save(kKey));
    DWORD enabled = 0;
    CRegStorage store(kKey);
    ASSERT_TRUE(store.ReadDword("enabled", &enabled));
    EXPECT_EQ(enabled, 1u);
}

TEST_F(EventReceiverSettings, PasswordComparisonIsExactAndCaseSensitive)
{
    CEventReceiverSettings s;
    s.SetPassword("Secret");
    struct Case {
        const char* candidate;
        BOOL match;
    } cases[] = {{"Secret", TRUE}, {"secret", FALSE}, {"Secret ", FALSE}, {"Secre", FALSE}, {"", FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(s.PasswordMatches(c.candidate), c.match) << c.candidate;
    s.SetPassword("");
    EXPECT_TRUE(s.PasswordMatches(""));
}

TEST_F(EventReceiverSettings, TheStoredPasswordIsReadableByItsOwnerOnly)
{
    CEventReceiverSettings s;
    s.SetPassword("owner only");
    ASSERT_TRUE(s.Save(kKey));
    RegCloseAllHives();
    bool sawFile = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_registry.Path())) {
        if (!entry.is_regular_file())
            continue;
        sawFile = true;
        struct stat st {};
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
    }
    EXPECT_TRUE(sawFile);
}

} // namespace
