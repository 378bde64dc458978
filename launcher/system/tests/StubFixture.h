#pragma once
// A program folder of stub programs under the names the launcher uses, a
// registry of its own, and the log the stubs write their arguments into.

#include "platform/reg/Registry.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "platform/sys/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class StubFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zem-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_log = m_dir + "/stub.log";
        std::filesystem::create_directories(m_dir + "/registry");
        setenv("ZEM_REGISTRY_DIR", (m_dir + "/registry").c_str(), 1);
        setenv("ZEM_STUB_LOG", m_log.c_str(), 1);
        unsetenv("ZEM_STUB_MODE");
        unsetenv("ZEM_ORDINARY_USER");
        RegCloseAllHives();
    }
    void TearDown() override
    {
        for (HANDLE h : m_started) {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 10000);
            CloseHandle(h);
        }
        unsetenv("ZEM_ORDINARY_USER");
        RegCloseAllHives();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    static std::string BinDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

    // Copies a stub (version 2 or 3) to path, folders included. A copy, not
    // a link, so the process shows under the new name.
    std::string PlaceStub(const std::string& path, int version = 3)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(BinDir() + "/launcher_stub_v" + std::to_string(version), path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    // Starts a stub in a mode of its own; the test's teardown ends it.
    HANDLE StartStub(const std::string& path, const std::string& mode, const std::string& title = {})
    {
        ProcessStartInfo info;
        info.program = path;
        info.environment = {"ZEM_STUB_MODE=" + mode, "ZEM_STUB_TITLE=" + title};
        PROCESS_INFORMATION pi{};
        EXPECT_EQ(StartProcess(info, &pi), 0u) << path;
        CloseHandle(pi.hThread);
        m_started.push_back(pi.hProcess);
        return pi.hProcess;
    }

    // Waits until the stubs have written n lines (they log first thing).
    std::vector<std::string> WaitForLog(size_t n)
    {
        for (int i = 0; i < 1000; ++i) {
            const auto lines = LogLines();
            if (lines.size() >= n)
                return lines;
            WaitForSingleObject(m_pause, 10);
        }
        return LogLines();
    }

    std::vector<std::string> LogLines() const
    {
        std::ifstream in(m_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string m_dir;
    std::string m_log;
    std::vector<HANDLE> m_started;
    HANDLE m_pause = CreateEventA(nullptr, TRUE, FALSE, nullptr); // never set: a wait that only times out
};
