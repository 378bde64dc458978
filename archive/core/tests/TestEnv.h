/*
 * Gives a test its own folder, removed again when the object dies, and a registry kept in such a
 * folder through an environment variable. The closed hives and reset settings root keep one test's
 * settings from reaching the next.
 */
#pragma once
// A temporary folder tree and a throw-away registry for one test.

#include "framework/SettingsRoot.h"
#include "platform/reg/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace archtest {

class TempFolder {
public:
    TempFolder()
    {
        // current_test_info() is null outside a running test, so create this object in a test body
        // or fixture, not as a global.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::temp_directory_path() /
                 ("zem-archtool-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    ~TempFolder() { std::filesystem::remove_all(m_root); }
    std::string Path(const std::string& name = {}) const { return name.empty() ? m_root.string() : (m_root / name).string(); }

private:
    std::filesystem::path m_root;
};

// Points the registry at a fresh folder for the test's life.
class ScopedRegistry {
public:
    ScopedRegistry() : m_dir(m_folder.Path("registry"))
    {
        std::filesystem::create_directories(m_dir);
        setenv("ZEM_REGISTRY_DIR", m_dir.c_str(), 1);
        RegCloseAllHives();
        ResetSettingsRoot();
    }
    ~ScopedRegistry()
    {
        RegCloseAllHives();
        unsetenv("ZEM_REGISTRY_DIR");
        ResetSettingsRoot();
    }

private:
    // Must stay declared before m_dir, whose initializer calls m_folder.Path().
    TempFolder m_folder;
    std::string m_dir;
};

} // namespace archtest
