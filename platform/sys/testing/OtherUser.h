#pragma once
// Tests that must show what another local user sees (a file's permissions,
// a database another user owns) run a program as that user: nobody, with
// nogroup and no supplementary groups, through setpriv. Only a superuser can
// change user, which the tests are in CI; elsewhere OtherUserSkipReason says
// why a test cannot, for GTEST_SKIP.
//
// Header only: each test binary that needs it includes it.

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace zem::testing {

// Runs argv (found on PATH) to its end, in this process's environment;
// returns the exit code (-1 when it did not start or ended by a signal) and,
// in out, what it printed on both streams.
inline int RunProgram(std::vector<std::string> args, std::string* out = nullptr)
{
    std::vector<char*> raw;
    for (auto& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, raw[0], &fa, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof(buf))) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                text.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (out)
        *out = text;
    if (rc != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// RunProgram as nobody.
inline int RunAsOtherUser(const std::vector<std::string>& argv, std::string* out = nullptr)
{
    std::vector<std::string> args = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    args.insert(args.end(), argv.begin(), argv.end());
    return RunProgram(std::move(args), out);
}

// "" when the program can be run as nobody; otherwise why not.
inline std::string OtherUserSkipReason(const std::string& program)
{
    if (geteuid() != 0)
        return "the test does not run as root, so it cannot run a program as another user";
    if (RunAsOtherUser({"true"}) != 0)
        return "setpriv cannot run a program as nobody:nogroup here";
    if (RunAsOtherUser({"test", "-x", program}) != 0)
        return "the user nobody cannot reach " + program + " (a folder on the way is closed to others)";
    return std::string();
}

} // namespace zem::testing
