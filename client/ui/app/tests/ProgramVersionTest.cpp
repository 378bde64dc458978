// The program file carries its version note, so the launcher reads ZEM-C's
// version without running it, and the note agrees with the version the
// program's own resources give the about box.
#include "client/ui/resources/ClientResources.h"
#include "platform/sys/FileVersion.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProgramVersion, TheProgramFileCarriesTheResourcesVersion)
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string version = GetFileVersionText((folder / "ZEM-C").string());
    EXPECT_EQ(version, "1.0.0.0");
    EXPECT_EQ(version, ClientResources()->FileVersion());
}

} // namespace
