/*
 * Gives the tests a temporary folder and a way to run a helper program and see what it reports. A
 * test either runs the helper to its end with RunHelper and then reads the report file with
 * ReadOut, or starts it with StartHelper on a FIFO and waits for a line with ReadFifoLine while
 * the child is still alive. For the second way MakeFifo has to come first, because it opens the
 * descriptor that ReadFifoLine polls.
 */
#pragma once
// Temporary folder and the child program for platform/sys tests.

#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "platform/sys/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class SysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zem-sys-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw for a file it cannot delete, so cleaning up
        // does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // The helper is looked for beside the running test program, so the tests work from any current
    // folder.
    static std::string BinDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }
    static std::string Helper() { return BinDir() + "/platform_sys_helper"; }

    // Starts the helper with a command; its report goes to m_dir/out.
    PROCESS_INFORMATION StartHelper(const std::string& cmd, std::vector<std::string> args = {},
                                    const std::string& secret = {}, const std::string& out = {})
    {
        ProcessStartInfo info;
        info.program = Helper();
        // The helper gets the command first, then the path to report to, then the test's own
        // arguments.
        info.arguments = {cmd, out.empty() ? Out() : out};
        info.arguments.insert(info.arguments.end(), args.begin(), args.end());
        info.secret = secret;
        PROCESS_INFORMATION pi{};
        // A failed start is recorded but does not stop the test. On success the caller owns both
        // handles in the result and has to close them.
        EXPECT_EQ(StartProcess(info, &pi), ERROR_SUCCESS);
        return pi;
    }
    // Runs the helper to its end; returns its exit code.
    DWORD RunHelper(const std::string& cmd, std::vector<std::string> args = {}, const std::string& secret = {})
    {
        PROCESS_INFORMATION pi = StartHelper(cmd, std::move(args), secret);
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 0xDEAD;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        return code;
    }
    std::string Out() const { return m_dir + "/out"; }
    std::string ReadOut() const
    {
        std::ifstream in(Out(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // A FIFO the helper reports into, and a wait for its first line.
    std::string MakeFifo()
    {
        const std::string path = m_dir + "/fifo";
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Opening for reading and writing also succeeds at once, without waiting for a writer.
        m_fifo = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); // read-write: never sees a hang-up
        EXPECT_GE(m_fifo, 0);
        return path;
    }
    std::string ReadFifoLine()
    {
        std::string line;
        while (line.empty() || line.back() != '\n') {
            pollfd p{m_fifo, POLLIN, 0};
            // The 30 seconds count for each wait, not for the whole line. On a timeout the text so
            // far comes back with a mark, so the comparison in the test fails and shows what did
            // arrive.
            if (poll(&p, 1, 30000) != 1)
                return line + "<timeout>";
            char buf[64];
            const ssize_t n = ::read(m_fifo, buf, sizeof(buf));
            // A line may come in pieces, for example 70 bytes as 64 and 6. A read that gives
            // nothing just goes round to the next wait.
            if (n > 0)
                line.append(buf, static_cast<size_t>(n));
        }
        return line;
    }

    std::string m_dir;
    int m_fifo = -1;
};
