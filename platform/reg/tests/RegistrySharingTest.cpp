// Who may read which hive, what a replaced value leaves behind, and what
// becomes of a hive that cannot be read.
#include "RegTestSupport.h"

#include "platform/sys/testing/FileSearch.h"
#include "platform/sys/testing/OtherUser.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

namespace {

std::string HelperPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "platform_reg_helper").string();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

// The machine hive as a real other user sees it: he reads every committed
// value (the address book and settings an administrator keeps there) and
// is refused every write.
TEST_F(RegistryTest, AnotherUserReadsTheMachineHiveAndIsRefusedWrites)
{
    const std::string reason = zem::testing::OtherUserSkipReason(HelperPath());
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // The test's own folder stands for the path down to the registry folder.
    ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
    setenv("ZEM_REGISTRY_DIR", (m_dir + "/registry").c_str(), 1);
    RegCloseAllHives();
    const mode_t old = umask(077);
    HKEY h = Create(HKEY_LOCAL_MACHINE, "Software\\Zemora\\AddressBook");
    umask(old);
    SetString(h, "Name", "first");

    std::string out;
    EXPECT_EQ(zem::testing::RunAsOtherUser({HelperPath(), "get", "HKLM\\Software\\Zemora\\AddressBook", "Name"}, &out),
              0)
        << out;
    EXPECT_EQ(out, "first");
    // A write committed while the hive is open here is seen by the next read.
    SetString(h, "Name", "second");
    EXPECT_EQ(zem::testing::RunAsOtherUser({HelperPath(), "get", "HKLM\\Software\\Zemora\\AddressBook", "name"}, &out),
              0)
        << out;
    EXPECT_EQ(out, "second");
    for (const char* key : {"HKLM\\Software\\Zemora\\AddressBook", "HKLM\\Software\\New"}) {
        EXPECT_NE(zem::testing::RunAsOtherUser({HelperPath(), "set", key, "Name", "intruder"}, &out), 0) << key;
        EXPECT_EQ(out, "error 5") << key;
    }
    char buf[32] = {};
    DWORD size = sizeof(buf);
    ASSERT_EQ(RegQueryValueExA(h, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "second");
    RegCloseKey(h);
}

// An installation whose machine hive an older version kept owner-only is
// opened up the first time its owner opens it.
TEST_F(RegistryTest, MachineHiveKeptOwnerOnlyIsOpenedUpByItsOwner)
{
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\P"));
    RegCloseAllHives();
    const std::string db = m_dir + "/local_machine.db";
    ASSERT_EQ(chmod(db.c_str(), 0600), 0);
    ASSERT_EQ(chmod(m_dir.c_str(), 0700), 0);
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\P", 0, KEY_READ, &h), ERROR_SUCCESS);
    RegCloseKey(h);
    EXPECT_EQ(ModeOf(db), 0644u);
    EXPECT_EQ(ModeOf(m_dir), 0755u);
}

// A value written over or deleted leaves none of its bytes in the database
// or its journal files: an old password replaced by its digest is gone. The
// user's write-ahead log holds the page images written since it last
// restarted, its owner's only, until the checkpoint at close; the machine
// hive has no such log and is clean at once.
TEST_F(RegistryTest, ReplacedAndDeletedValuesLeaveNoBytesBehind)
{
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY h = Create(root, "Software\\Secrets");
        SetString(h, "replaced", "Old-Secret-Replaced-4711");
        SetString(h, "deleted", "Old-Secret-Deleted-4712");
        for (int i = 0; i < 50; ++i)
            SetDword(h, ("filler" + std::to_string(i)).c_str(), static_cast<DWORD>(i));
        SetString(h, "replaced", "x");
        ASSERT_EQ(RegDeleteValueA(h, "deleted"), ERROR_SUCCESS);
        RegCloseKey(h);
    }
    // Looked at both while open and once closed.
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* old : {"Old-Secret-Replaced-4711", "Old-Secret-Deleted-4712"})
            for (const std::string& file : zem::testing::FilesHolding(m_dir, zem::testing::Utf16Le(old)))
                EXPECT_TRUE(pass == 0 && file.find("current_user.db") != std::string::npos)
                    << file << " holds " << old;
        RegCloseAllHives();
    }
}

// A user hive that cannot be read (cut short, overwritten in part or whole,
// its header destroyed) is moved aside under a time-stamped name, bytes as
// they were, and a fresh hive takes writes at once; the move is reported
// once.
TEST_F(RegistryTest, DamagedHiveIsKeptAsideAndAFreshWritableOneStarted)
{
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;
    };
    std::mt19937 rng(7);
    const std::vector<Case> cases = {
        {"cut in half", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        {"header overwritten", [](std::string b) { return b.replace(0, 100, std::string(100, 'x')); }},
        {"pages overwritten",
         [](std::string b) { return b.replace(b.size() / 2, b.size() / 4, std::string(b.size() / 4, '\xFF')); }},
        {"random bytes",
         [&rng](const std::string& b) {
             std::string r(b.size(), '\0');
             for (char& c : r)
                 c = static_cast<char>(rng());
             return r;
         }},
        {"another database", [](const std::string&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegCloseAllHives();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        HKEY h = Create(HKEY_CURRENT_USER, "Software\\Zemora");
        for (int i = 0; i < 400; ++i)
            SetString(h, ("value" + std::to_string(i)).c_str(), std::string(100, static_cast<char>('a' + i % 26)));
        RegCloseKey(h);
        EXPECT_TRUE(RegTakeDamagedHives().empty());
        RegCloseAllHives();
        const std::string db = m_dir + "/current_user.db";
        std::string damaged = c.damage(ReadAll(db));
        if (damaged.empty()) {
            // A database that is not a registry at all.
            std::filesystem::copy_file(db, db + ".x");
            damaged = ReadAll(db);
            damaged.replace(damaged.find("zemora-registry"), 15, "someone-else-db");
        }
        WriteAll(db, damaged);

        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zemora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                  nullptr),
                  ERROR_SUCCESS);
        SetString(h, "after", "kept");
        RegCloseKey(h);
        const std::vector<RegDamagedHive> report = RegTakeDamagedHives();
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(report[0].path, db);
        EXPECT_NE(report[0].keptAs.find("current_user.db.damaged-"), std::string::npos) << report[0].keptAs;
        EXPECT_EQ(ReadAll(report[0].keptAs), damaged) << "the damaged file is kept as it was";
        EXPECT_TRUE(RegTakeDamagedHives().empty()) << "reported once";
        // The fresh hive holds what was written since, and opens cleanly next time.
        RegCloseAllHives();
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zemora", 0, KEY_READ, &h), ERROR_SUCCESS);
        char buf[16] = {};
        DWORD size = sizeof(buf);
        EXPECT_EQ(RegQueryValueExA(h, "after", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
        EXPECT_STREQ(buf, "kept");
        RegCloseKey(h);
        EXPECT_TRUE(RegTakeDamagedHives().empty());
    }
}

// A hive this process cannot write stays where it is: nothing is moved, the
// hive reads as empty and refuses writes, as before.
TEST_F(RegistryTest, DamagedHiveThatCannotBeMovedIsLeftAlone)
{
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\P"));
    RegCloseAllHives();
    const std::string db = m_dir + "/local_machine.db";
    WriteAll(db, std::string(8192, 'z'));
    setenv("ZEM_ORDINARY_USER", "1", 1);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\P", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RegTakeDamagedHives().empty());
    EXPECT_EQ(ReadAll(db), std::string(8192, 'z'));
}
