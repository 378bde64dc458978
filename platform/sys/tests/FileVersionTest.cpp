// The version note of program files, read without running them.
#include "SysTestSupport.h"

#include "platform/sys/FileVersion.h"

#include <fstream>
#include <iterator>

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SysTest, ProgramsCarryTheirVersionNote)
{
    EXPECT_EQ(GetFileVersionText(Helper()), "9.8.7.6");
    EXPECT_EQ(GetFileVersionText("/proc/self/exe"), ""); // this test program has none
    EXPECT_EQ(GetFileVersionText("/no/such/file"), "");
    char tmpl[] = "/tmp/zem-version-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    const char script[] = "#!/bin/sh\necho 1.0.0.0\n";
    ASSERT_EQ(write(fd, script, sizeof(script) - 1), static_cast<ssize_t>(sizeof(script) - 1));
    close(fd);
    EXPECT_EQ(GetFileVersionText(tmpl), "");
    unlink(tmpl);
}

TEST_F(SysTest, DamagedProgramImagesGiveNoVersion)
{
    const auto image = ReadAll(Helper());
    ASSERT_GT(image.size(), 4096u);
    // Cut anywhere: the section table or the note falls outside.
    for (size_t keep : {size_t{0}, size_t{16}, size_t{64}, image.size() / 2, image.size() - 1}) {
        const std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_EQ(FileVersionFromImage(cut), "") << keep;
    }
    // A section table offset pointing past the end.
    auto bad = image;
    for (int i = 0; i < 8; ++i)
        bad[0x28 + i] = 0xFF; // e_shoff
    EXPECT_EQ(FileVersionFromImage(bad), "");
}

} // namespace
