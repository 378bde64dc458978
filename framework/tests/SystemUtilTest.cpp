// System utilities on a registry of the test's own, and restart and
// shutdown against the fake power service (the machine stays up).
#include "framework/SystemUtil.h"

#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/base/Errors.h"
#include "platform/sys/SystemPower.h"

namespace {

class SystemUtilTest : public SettingsTest {};

TEST_F(SystemUtilTest, WinlogonShellIsWrittenAndAnEmptyTextRemovesIt)
{
    // Starts with text in it, to show that a missing value clears the output instead of leaving it
    // alone.
    std::string shell = "unchanged";
    GetWinlogonShell(shell);
    EXPECT_EQ(shell, "") << "missing value";
    SetWinlogonShell("/opt/zem/ZEM-C");
    GetWinlogonShell(shell);
    EXPECT_EQ(shell, "/opt/zem/ZEM-C");
    SetWinlogonShell("");
    GetWinlogonShell(shell);
    EXPECT_EQ(shell, "");
    // Reads the registry directly, because GetWinlogonShell gives an empty text both for a missing
    // value and for an empty one.
    CRegStorage store(HKEY_LOCAL_MACHINE, std::string(), "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");
    std::string raw;
    EXPECT_FALSE(store.ReadString("Shell", raw)) << "the value is gone, not emptied";
}

TEST_F(SystemUtilTest, TaskManagerPolicy)
{
    EXPECT_TRUE(IsTaskManagerEnabled()) << "value absent";
    SetTaskManagerEnabled(FALSE);
    EXPECT_FALSE(IsTaskManagerEnabled());
    // The stored flag is the reverse of the argument: disabling writes 1, and enabling writes 0
    // instead of deleting the value. Absent and 0 both mean enabled.
    CRegStorage store(HKEY_CURRENT_USER, std::string(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");
    DWORD value = 0;
    ASSERT_TRUE(store.ReadDword("DisableTaskMgr", &value));
    EXPECT_EQ(value, 1u);
    SetTaskManagerEnabled(TRUE);
    EXPECT_TRUE(IsTaskManagerEnabled());
    ASSERT_TRUE(store.ReadDword("DisableTaskMgr", &value));
    EXPECT_EQ(value, 0u);
}

TEST_F(SystemUtilTest, RestartAndShutdownGoThroughThePlatformWithoutAPowerLibrary)
{
    CFakeSystemPower power;
    // Must be in place before the two calls, since it routes them to the fake, which records true
    // for a restart and false for a shutdown.
    CScopedSystemPower scope(&power);
    RestartSystem();
    ShutdownSystem();
    EXPECT_EQ(power.requests, (std::vector<bool>{true, false}));
}

TEST_F(SystemUtilTest, ErrorTexts)
{
    std::string text;
    FormatErrorText(text, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, "The system cannot find the file specified.\r\n");
    // A code without a text empties the output, which still holds the previous message at this
    // point.
    FormatErrorText(text, 0x7FFF1234);
    EXPECT_EQ(text, "");
    SetLastError(ERROR_ACCESS_DENIED);
    FormatLastErrorText(text);
    EXPECT_EQ(text, "Access is denied.\r\n");
}

} // namespace
