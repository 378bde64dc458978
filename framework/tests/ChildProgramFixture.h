#pragma once
// A program folder of its own with the tests' child program copied in under
// the name a test needs, and the FIFO through which the child reports.

#include "framework/ZureIni.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class ChildProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zem-child-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        ASSERT_EQ(mkfifo((m_folder + "/report.fifo").c_str(), 0600), 0);
        // Opened now without blocking, so the child's open for writing succeeds.
        m_fifo = ::open((m_folder + "/report.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_fifo, 0);
        // A writer of our own keeps the FIFO from reporting a hang-up between
        // children.
        m_keepOpen = ::open((m_folder + "/report.fifo").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(m_keepOpen, 0);
        SetProgramFolderOverride(m_folder);
    }
    void TearDown() override
    {
        SetProgramFolderOverride(std::string());
        if (m_fifo >= 0)
            ::close(m_fifo);
        if (m_keepOpen >= 0)
            ::close(m_keepOpen);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    void InstallChild(const std::string& name) const
    {
        std::filesystem::copy_file(kFwTestChild, m_folder + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The child's report up to its closing "END" line; what came so far
    // when none comes within 30 s.
    std::string ReadReport() const
    {
        std::string text;
        while (text.find("END\n") == std::string::npos) {
            pollfd p{m_fifo, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0)
                break;
            char buf[512];
            const ssize_t n = ::read(m_fifo, buf, sizeof buf);
            if (n > 0)
                text.append(buf, static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN)
                break;
        }
        const size_t end = text.find("END\n");
        return end == std::string::npos ? text : text.substr(0, end);
    }

    std::string m_folder;
    int m_fifo = -1;
    int m_keepOpen = -1;
};
