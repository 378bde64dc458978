// The process token's privileges and environment references in text.
#include "platform/base/CodePage.h"
#include "platform/base/Errors.h"
#include "platform/sync/Handle.h"
#include "platform/sys/Environment.h"
#include "platform/sys/Privileges.h"
#include "platform/sys/SpecialFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fixes the answer to whether the user is an administrator for one scope, 1 for yes and 0 for no,
// so the tests do not depend on who runs them. The destructor passes -1 even when an ASSERT leaves
// the test early, so the choice does not reach the next test.
struct AdminOverride {
    explicit AdminOverride(int v) { SetUserAnAdminOverride(v); }
    ~AdminOverride() { SetUserAnAdminOverride(-1); }
};

// A TOKEN_PRIVILEGES with room for n entries.
struct PrivilegeList {
    // The Windows structure ends in an array declared with a fixed size, so the bytes are counted
    // up to that array and then one entry is added for each LUID. All entries get the same
    // attributes.
    explicit PrivilegeList(std::vector<LUID> luids, DWORD attributes)
        : bytes(offsetof(TOKEN_PRIVILEGES, Privileges) + luids.size() * sizeof(LUID_AND_ATTRIBUTES))
    {
        auto* tp = get();
        tp->PrivilegeCount = static_cast<DWORD>(luids.size());
        for (size_t i = 0; i < luids.size(); ++i)
            tp->Privileges[i] = LUID_AND_ATTRIBUTES{luids[i], attributes};
    }
    // Points into the vector, so it is valid only while the list lives.
    TOKEN_PRIVILEGES* get() { return reinterpret_cast<TOKEN_PRIVILEGES*>(bytes.data()); }
    std::vector<BYTE> bytes;
};

LUID Lookup(const char16_t* name)
{
    LUID luid{};
    EXPECT_TRUE(LookupPrivilegeValueW(nullptr, name, &luid)) << std::string(name, name + 3);
    return luid;
}

// With PRIVILEGE_SET_ALL_NECESSARY the answer is true only if every listed privilege is enabled,
// so a false answer for two does not tell which one is off.
BOOL Enabled(HANDLE token, std::vector<LUID> luids)
{
    std::vector<BYTE> bytes(offsetof(PRIVILEGE_SET, Privilege) + luids.size() * sizeof(LUID_AND_ATTRIBUTES));
    auto* set = reinterpret_cast<PRIVILEGE_SET*>(bytes.data());
    set->PrivilegeCount = static_cast<DWORD>(luids.size());
    set->Control = PRIVILEGE_SET_ALL_NECESSARY;
    for (size_t i = 0; i < luids.size(); ++i)
        set->Privilege[i] = LUID_AND_ATTRIBUTES{luids[i], 0};
    // Starts as neither TRUE nor FALSE, so a test that expects FALSE cannot pass on a result that
    // was not stored.
    BOOL result = -7;
    EXPECT_TRUE(PrivilegeCheck(token, set, &result));
    return result;
}

class TokenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &m_token));
    }
    void TearDown() override
    {
        // The privileges belong to the process token and not to this handle, so what a test
        // enabled would still be on in the next one. Passing TRUE disables them all and needs no
        // list.
        AdjustTokenPrivileges(m_token, TRUE, nullptr, 0, nullptr, nullptr);
        CloseHandle(m_token);
    }
    HANDLE m_token = nullptr;
};

TEST_F(TokenTest, AdministratorEnablesBackupAndRestoreAndDisablesThemAgain)
{
    AdminOverride admin(1);
    const LUID backup = Lookup(u"SeBackupPrivilege");
    const LUID restore = Lookup(u"SeRestorePrivilege");
    EXPECT_FALSE(Enabled(m_token, {backup, restore}));
    // The order differs from that in the checks, since entries are matched by LUID and not by
    // position.
    PrivilegeList list({restore, backup}, SE_PRIVILEGE_ENABLED);
    // A successful call must set the last error to ERROR_SUCCESS itself, because callers tell full
    // from partial success by it. The 77 shows if it was left alone.
    SetLastError(77);
    ASSERT_TRUE(AdjustTokenPrivileges(m_token, FALSE, list.get(), 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(Enabled(m_token, {backup, restore}));
    // Another handle reaches the same token.
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &second));
    EXPECT_TRUE(Enabled(second, {backup}));
    CloseHandle(second);
    ASSERT_TRUE(AdjustTokenPrivileges(m_token, TRUE, nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(Enabled(m_token, {backup}));
}

TEST_F(TokenTest, OrdinaryUserIsNotAssignedWhatHeDoesNotHold)
{
    AdminOverride user(0);
    const LUID backup = Lookup(u"SeBackupPrivilege");
    const LUID debug = Lookup(u"SeDebugPrivilege");
    const LUID shutdown = Lookup(u"SeShutdownPrivilege");
    PrivilegeList list({backup, debug, shutdown}, SE_PRIVILEGE_ENABLED);
    // The call succeeds, as on Windows; what was refused shows in the last error.
    ASSERT_TRUE(AdjustTokenPrivileges(m_token, FALSE, list.get(), 0, nullptr, nullptr));
    // A refused entry does not hold back the others: shutdown is enabled by the same call that
    // leaves backup and debug off.
    EXPECT_EQ(GetLastError(), ERROR_NOT_ALL_ASSIGNED);
    EXPECT_FALSE(Enabled(m_token, {backup}));
    EXPECT_FALSE(Enabled(m_token, {debug}));
    EXPECT_TRUE(Enabled(m_token, {shutdown}));
    // This privilege was not in the list, so it must be enabled from the start.
    EXPECT_TRUE(Enabled(m_token, {Lookup(u"SeChangeNotifyPrivilege")}));
}

TEST_F(TokenTest, PlayingAnOrdinaryUserTakesTheAdministratorsPrivilegesAway)
{
    // No AdminOverride is used here, so the variable alone has to make the user an ordinary one,
    // even when the tests run as root.
    setenv("ZEM_ORDINARY_USER", "1", 1);
    EXPECT_FALSE(IsUserAnAdmin());
    PrivilegeList list({Lookup(u"SeRestorePrivilege")}, SE_PRIVILEGE_ENABLED);
    ASSERT_TRUE(AdjustTokenPrivileges(m_token, FALSE, list.get(), 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ALL_ASSIGNED);
    unsetenv("ZEM_ORDINARY_USER");
}

TEST_F(TokenTest, PreviousStateListsWhatChanged)
{
    AdminOverride admin(1);
    const LUID debug = Lookup(u"SeDebugPrivilege");
    PrivilegeList list({debug}, SE_PRIVILEGE_ENABLED);
    // Has room for two entries and says so in its count. The call must overwrite that with 1, the
    // number of privileges it changed.
    PrivilegeList previous({LUID{}, LUID{}}, 0);
    DWORD length = 0;
    ASSERT_TRUE(AdjustTokenPrivileges(m_token, FALSE, list.get(), static_cast<DWORD>(previous.bytes.size()),
                                      previous.get(), &length));
    ASSERT_EQ(previous.get()->PrivilegeCount, 1u);
    EXPECT_EQ(previous.get()->Privileges[0].Luid.LowPart, debug.LowPart);
    // The attributes are those from before the call, when the privilege was still disabled, so
    // passing this list back would undo the change.
    EXPECT_EQ(previous.get()->Privileges[0].Attributes, 0u);
    // The length covers the one entry that was stored, not the larger buffer that was offered.
    EXPECT_EQ(length, offsetof(TOKEN_PRIVILEGES, Privileges) + sizeof(LUID_AND_ATTRIBUTES));
}

TEST(Token, ErrorsOfTheCalls)
{
    LUID luid{};
    EXPECT_FALSE(LookupPrivilegeValueW(nullptr, u"SeNoSuchPrivilege", &luid));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_PRIVILEGE);
    // A system name other than the local one is refused, even for a privilege that exists.
    EXPECT_FALSE(LookupPrivilegeValueW(u"elsewhere", u"SeBackupPrivilege", &luid));
    EXPECT_TRUE(LookupPrivilegeValueA("", "sebackupprivilege", &luid));
    EXPECT_EQ(luid.LowPart, 17u);

    HANDLE queryOnly = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &queryOnly));
    // Uses the LUID from the successful lookup above, so the failures below come from the handle
    // and not from the list.
    PrivilegeList list({luid}, SE_PRIVILEGE_ENABLED);
    // A handle opened only for queries may not change the token. Once it is closed, the same call
    // reports an invalid handle instead.
    EXPECT_FALSE(AdjustTokenPrivileges(queryOnly, FALSE, list.get(), 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(queryOnly);
    EXPECT_FALSE(AdjustTokenPrivileges(queryOnly, FALSE, list.get(), 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE other = nullptr;
    EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(1234), TOKEN_QUERY, &other));
}

std::u16string Expanded(const std::u16string& text)
{
    // The first call has no buffer and only asks for the size, which includes the terminator. For
    // "avalueb" that is 8, the second call must return 8 again, and the string is then cut to 7.
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    std::u16string out(n, u'\0');
    EXPECT_EQ(ExpandEnvironmentStringsW(text.c_str(), out.data(), n), n);
    out.resize(n - 1);
    return out;
}

TEST(Environment, ReferencesExpand)
{
    setenv("ZEM_TEST_VAR", "value", 1);
    unsetenv("ZEM_TEST_UNSET");
    // The folder is asked for and not written out, so the last case holds wherever the program
    // folder is set to be.
    const std::u16string pf = Utf8ToWide(GetSpecialFolderPath(CSIDL_PROGRAM_FILES));
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"a%ZEM_TEST_VAR%b", u"avalueb"},
        {u"%zem_test_var%", u"value"},                 // names ignore case
        {u"%ZEM_TEST_UNSET%", u"%ZEM_TEST_UNSET%"},     // unset: as written
        {u"%ZEM_TEST_UNSET%ZEM_TEST_VAR%", u"%ZEM_TEST_UNSETvalue"}, // the closing % opens the next
        {u"50% off", u"50% off"},
        {u"%%", u"%%"},
        {u"", u""},
        {u"%ProgramFiles%\\x", pf + u"\\x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expanded(c.in), c.out) << std::string(c.in.begin(), c.in.end());
    unsetenv("ZEM_TEST_VAR");
}

TEST(Environment, BufferRulesOfTheExpansion)
{
    setenv("ZEM_TEST_VAR", "value", 1);
    char small[4] = {'x', 'x', 'x', 'x'};
    // The return value is the size needed, five letters and the terminator, and not the number
    // stored. A caller sees from 6 being larger than 4 that the text did not fit.
    EXPECT_EQ(ExpandEnvironmentStringsA("%ZEM_TEST_VAR%", small, sizeof(small)), 6u);
    EXPECT_EQ(small[0], 'x'); // too small: nothing stored
    char big[6];
    EXPECT_EQ(ExpandEnvironmentStringsA("%ZEM_TEST_VAR%", big, sizeof(big)), 6u);
    EXPECT_STREQ(big, "value");
    EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    unsetenv("ZEM_TEST_VAR");
}

TEST(Environment, PathsGetTheLongestFolderReference)
{
    // These settings fix the folders the references stand for. With the Windows variables unset,
    // the application data folder follows XDG_CONFIG_HOME and the profile folder follows HOME.
    setenv("HOME", "/home/op", 1);
    setenv("XDG_CONFIG_HOME", "/home/op/.config", 1);
    unsetenv("APPDATA");
    unsetenv("USERPROFILE");
    unsetenv("ProgramFiles");
    unsetenv("SystemRoot");
    // The first path lies in both the home and the configuration folder, and the longer match
    // wins, so it becomes %APPDATA% and not %USERPROFILE%/.config.
    const struct {
        std::u16string in;
        bool ok;
        std::u16string out;
    } cases[] = {
        {u"/home/op/.config/zemora/x.ini", true, u"%APPDATA%/zemora/x.ini"},
        {u"/home/op/notes", true, u"%USERPROFILE%/notes"},
        {u"/home/op", true, u"%USERPROFILE%"},
        {u"/home/operator/x", false, u""}, // a folder ends at "/"
        {u"/opt/zemora/ZEM-C", true, u"%ProgramFiles%/zemora/ZEM-C"},
        {u"/usr/share/fonts", true, u"%SystemRoot%/share/fonts"},
        {u"/srv/data", false, u""},
    };
    for (const auto& c : cases) {
        WCHAR buffer[261] = {};
        EXPECT_EQ(PathUnExpandEnvStringsW(c.in.c_str(), buffer, 260), c.ok ? TRUE : FALSE)
            << std::string(c.in.begin(), c.in.end());
        // The text is compared only on success; for a path in none of the folders just the FALSE
        // counts.
        if (c.ok) {
            EXPECT_EQ(std::u16string(buffer), c.out);
        }
    }
    WCHAR tiny[8];
    // The reference would apply, but "%ProgramFiles%/zemora/ZEM-C" has 27 characters and the
    // buffer holds 8, so the call fails instead of giving a cut path.
    EXPECT_FALSE(PathUnExpandEnvStringsW(u"/opt/zemora/ZEM-C", tiny, 8));
}

} // namespace
