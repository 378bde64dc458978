// Several processes on one registry: visibility and crash safety.
#include "RegTestSupport.h"

#include "platform/sys/testing/OtherUser.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

extern char** environ;

namespace {

std::string HelperPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "platform_reg_helper").string();
}

// Runs the helper to its end; returns its exit code and what it printed.
int RunHelper(std::vector<std::string> args, std::string* out = nullptr)
{
    args.insert(args.begin(), HelperPath());
    return zem::testing::RunProgram(std::move(args), out);
}

std::string GetString(HKEY h, const char* name)
{
    char buf[256] = {};
    DWORD size = sizeof(buf) - 1;
    if (RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
        return "<missing>";
    return buf;
}

} // namespace

TEST_F(RegistryTest, TwoProcessesSeeEachOthersWritesAtOnce)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Shared");
    SetString(h, "Value", "from parent");
    std::string out;
    ASSERT_EQ(RunHelper({"get", "Software\\Shared", "value"}, &out), 0);
    EXPECT_EQ(out, "from parent");
    // The open handle sees the other process's write without reopening.
    ASSERT_EQ(RunHelper({"set", "SOFTWARE\\shared", "VALUE", "from child"}), 0);
    EXPECT_EQ(GetString(h, "Value"), "from child");
    SetString(h, "Value", "parent again");
    ASSERT_EQ(RunHelper({"get", "Software\\Shared", "Value"}, &out), 0);
    EXPECT_EQ(out, "parent again");
    // The child kept the parent's spelling of the value name.
    char name[32];
    DWORD size = sizeof(name);
    ASSERT_EQ(RegEnumValueA(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Value");
    RegCloseKey(h);
}

TEST_F(RegistryTest, KilledWriterLeavesEveryCommittedValue)
{
    std::string helper = HelperPath();
    std::vector<std::string> args = {helper, "burst", "Software\\Burst", "1000000"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);

    // Let it commit a few hundred values, then kill it in the middle of the burst.
    std::string acks;
    char buf[4096];
    while (std::count(acks.begin(), acks.end(), '\n') < 300) {
        pollfd p{fds[0], POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 60000), 1) << "writer made no progress";
        const ssize_t n = read(fds[0], buf, sizeof(buf));
        ASSERT_GT(n, 0) << "writer ended early";
        acks.append(buf, static_cast<size_t>(n));
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        acks.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    long last = -1;
    for (size_t pos = 0, nl; (nl = acks.find('\n', pos)) != std::string::npos; pos = nl + 1)
        last = std::stol(acks.substr(pos, nl - pos));
    ASSERT_GE(last, 299);

    // A fresh open of the database finds every value that was reported.
    RegCloseAllHives();
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Burst", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    for (long i = 0; i <= last; ++i) {
        DWORD v = 0;
        const std::string name = "v" + std::to_string(i);
        ASSERT_EQ(GetDword(h, name.c_str(), &v), ERROR_SUCCESS) << name;
        ASSERT_EQ(v, static_cast<DWORD>(i * 7 + 1)) << name;
    }
    // And the database still takes writes.
    SetDword(h, "after", 1);
    RegCloseKey(h);
}

TEST_F(RegistryTest, ProcessesWritingOneKeyTogetherLoseNothing)
{
    // Two writers and this process interleave their transactions on one key.
    std::string outA, outB;
    std::thread a([&] { EXPECT_EQ(RunHelper({"burst", "Software\\Together", "300", "a"}, &outA), 0); });
    std::thread b([&] { EXPECT_EQ(RunHelper({"burst", "Software\\Together", "300", "b"}, &outB), 0); });
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Together");
    for (int i = 0; i < 300; ++i)
        SetDword(h, ("c" + std::to_string(i)).c_str(), static_cast<DWORD>(i));
    a.join();
    b.join();
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 900u);
    DWORD v = 0;
    EXPECT_EQ(GetDword(h, "b299", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 299u * 7 + 1);
    RegCloseKey(h);
}
