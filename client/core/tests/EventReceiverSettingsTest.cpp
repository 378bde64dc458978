/*
 * Checks the event receiver's settings against a test registry: values set on one
 * CEventReceiverSettings are saved under kKey and read back by a second object, or straight from
 * the store through CRegStorage. The password is examined from two sides, by what HasPassword and
 * PasswordMatches answer and by the form it takes in the registry. The fixture is SettingsTest
 * under another name. Its folder m_registry is walked by the last two tests, which first close the
 * hives so that they look at the files left on disk.
 */
#include "client/core/EventReceiverSettings.h"
#include "framework/RegStorage.h"
#include "framework/SettingsPassword.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/sys/testing/FileSearch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Objects and direct CRegStorage access must name the same key, since several tests plant or
// inspect single values behind the object's back.
const char kKey[] = "appc\\core\\network\\network_events";

using EventReceiverSettings = SettingsTest;

// No Load takes place, so these are the values a new object starts with. They matter beyond a
// fresh installation: Load leaves a field alone when its value is missing from the store.
TEST_F(EventReceiverSettings, DefaultsAreThoseOfAFreshInstallation)
{
    CEventReceiverSettings s;
    EXPECT_FALSE(s.GetEnabled());
    EXPECT_EQ(s.GetPort(), 8000u);
    EXPECT_FALSE(s.HasPassword());
    EXPECT_FALSE(s.GetConnect());
    EXPECT_TRUE(s.GetShow());
    EXPECT_TRUE(s.GetSound());
    EXPECT_TRUE(s.GetNotify());
    EXPECT_EQ(s.GetPath(), "sounds/zemc_alarm.wav");
    EXPECT_FALSE(s.GetSourceAlarm());
}

// Each value set here differs from its default, for example port 8123 against 8000 and show FALSE
// against TRUE. A field forgotten by Save or Load would therefore come back as its default and
// fail.
TEST_F(EventReceiverSettings, SaveThenLoadGivesEveryValueBack)
{
    CEventReceiverSettings saved;
    saved.SetEnabled(TRUE);
    saved.SetPort(8123);
    // The space and the byte E9, which is outside ASCII and no complete UTF-8 character here, have
    // to count in the comparison after the reload.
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
    EXPECT_TRUE(loaded.PasswordMatches("Pa ss\xE9"));
    EXPECT_FALSE(loaded.PasswordMatches("Pa ss"));
    EXPECT_TRUE(loaded.GetConnect());
    EXPECT_FALSE(loaded.GetShow());
    EXPECT_FALSE(loaded.GetSound());
    EXPECT_FALSE(loaded.GetNotify());
    EXPECT_EQ(loaded.GetPath(), "/sounds/bell.wav");
    EXPECT_TRUE(loaded.GetSourceAlarm());
}

// The store holds two values only, so Load must take those and leave the port and the password as
// the setters below made them.
TEST_F(EventReceiverSettings, MissingValuesKeepTheFieldAndFlagsReadAsOne)
{
    {
        // The block ends the store's lifetime before the settings object loads from the same key.
        CRegStorage store(kKey);
        // A nonzero flag other than 1: it reads as TRUE, and the Save below writes it back as 1,
        // so the 7 does not survive.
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
    EXPECT_TRUE(s.PasswordMatches("kept"));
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
    // One candidate is a character too long and one a character too short, which catches a
    // comparison that stops at the end of the shorter text.
    struct Case {
        const char* candidate;
        BOOL match;
    } cases[] = {{"Secret", TRUE}, {"secret", FALSE}, {"Secret ", FALSE}, {"Secre", FALSE}, {"", FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(s.PasswordMatches(c.candidate), c.match) << c.candidate;
    s.SetPassword("");
    EXPECT_TRUE(s.PasswordMatches(""));
}

// Events come in bursts with the same password; the answer of the last
// check is kept, and must never outlive a change of password or answer a
// different candidate.
TEST_F(EventReceiverSettings, RepeatedChecksFollowEveryChangeOfPasswordAndCandidate)
{
    CEventReceiverSettings s;
    s.SetPassword("first");
    // The rows run in order on one object, so each depends on the password and the kept answer
    // left by those before it. For example, "first" has just been accepted when the password
    // becomes "second", and the same candidate must then fail.
    struct Step {
        const char* setPassword;  // null: unchanged
        const char* candidate;
        BOOL match;
    } steps[] = {
        {nullptr, "first", TRUE},  {nullptr, "first", TRUE},  {nullptr, "First", FALSE},
        {nullptr, "First", FALSE}, {nullptr, "first", TRUE},  {"second", "first", FALSE},
        {nullptr, "second", TRUE}, {"first", "second", FALSE}, {nullptr, "first", TRUE},
        {"", "first", FALSE},      {nullptr, "", TRUE},
    };
    // Candidates repeat in the table, so the row number is needed to tell which step failed.
    int n = 0;
    for (const Step& step : steps) {
        // A null has to skip the call, not set the old password again: the repeated rows test a
        // second check with no SetPassword in between.
        if (step.setPassword)
            s.SetPassword(step.setPassword);
        EXPECT_EQ(s.PasswordMatches(step.candidate), step.match) << "step " << n << ": " << step.candidate;
        ++n;
    }
}

TEST_F(EventReceiverSettings, TheStoredPasswordIsReadableByItsOwnerOnly)
{
    // Settings kept in the user's hive (the machine's is every user's to
    // read, and holds the password hashed, as the test below shows).
    CRegStorage(HKEY_CURRENT_USER, kClientSettingsKey, std::string()).WriteDword("settings_key", 1);
    // The root is selected after settings_key is written and before Save, which must land in the
    // user's hive.
    SelectSettingsRoot(1);
    CEventReceiverSettings s;
    s.SetPassword("owner only");
    ASSERT_TRUE(s.Save(kKey));
    RegCloseAllHives();
    bool sawFile = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_registry.Path())) {
        // A search limited to position 0 is a prefix test, so companion files whose names begin
        // with current_user.db are checked as well.
        if (!entry.is_regular_file() || entry.path().filename().string().rfind("current_user.db", 0) != 0)
            continue;
        sawFile = true;
        struct stat st {};
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        // The mask keeps the group and other bits: mode 0600 gives 0 and passes, 0640 gives 040
        // and fails.
        EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
    }
    // Without a matching file the loop would check nothing and the test would pass for no reason.
    EXPECT_TRUE(sawFile);
}

// The settings may live in the machine hive, which every user reads: the
// password is kept as a salted hash only, and one an older version stored as
// typed is replaced by its hash at the first load.
TEST_F(EventReceiverSettings, ThePasswordIsNeverStoredAsTyped)
{
    const std::string typed = "Typed-Receiver-Pw-81";
    const std::string old = "Old-Receiver-Pw-82";
    {
        CEventReceiverSettings s;
        s.SetPassword(typed);
        ASSERT_TRUE(s.Save(kKey));
    }
    std::string stored;
    ASSERT_TRUE(CRegStorage(kKey).ReadString("password", stored));
    EXPECT_TRUE(IsSettingsPasswordHash(stored)) << "a hash record, not the password";

    // Puts plain text where the hash was, the state an older version leaves behind.
    ASSERT_TRUE(CRegStorage(kKey).WriteString("password", old));
    CEventReceiverSettings loaded;
    ASSERT_TRUE(loaded.Load(kKey));
    EXPECT_TRUE(loaded.PasswordMatches(old)) << "the old password still lets events in";
    // Read before the Save below, so the hash found here can only have been written by Load.
    ASSERT_TRUE(CRegStorage(kKey).ReadString("password", stored));
    EXPECT_TRUE(IsSettingsPasswordHash(stored)) << "replaced by its hash at the load";
    ASSERT_TRUE(loaded.Save(kKey));
    RegCloseAllHives();
    // Nothing of either password is left in any file of the registry.
    for (const std::string& pw : {typed, old})
        EXPECT_EQ(zem::testing::FilesHoldingText(m_registry.Path(), pw), std::vector<std::string>{}) << pw;
}

} // namespace
