#pragma once
// Every test gets its own, empty registry folder.

#include "launcher/registry/UniRegistry.h"

#include "platform/reg/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class LauncherRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zem-launcher-reg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        setenv("ZEM_REGISTRY_DIR", m_dir.c_str(), 1);
        unsetenv("ZEM_ORDINARY_USER");
        RegCloseAllHives();
    }
    void TearDown() override
    {
        unsetenv("ZEM_ORDINARY_USER");
        RegCloseAllHives();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // From here on the process sees the registry as an ordinary user does.
    static void PlayOrdinaryUser()
    {
        setenv("ZEM_ORDINARY_USER", "1", 1);
        RegCloseAllHives();
    }
    // A key of HKEY_CURRENT_USER opened with all rights.
    zem::launcher::UniRegistry::Ptr UserKey(const std::u16string& path)
    {
        m_factory = zem::launcher::UniRegistry::Create();
        auto key = m_factory->Path(zem::launcher::UniRoot::CurrentUser, path, KEY_ALL_ACCESS);
        EXPECT_NE(key, nullptr);
        return key;
    }
    // The stored type and bytes of a value, read past the classes.
    static std::vector<BYTE> Stored(HKEY root, const char16_t* path, const char16_t* name, DWORD* type)
    {
        HKEY h = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return {};
        DWORD size = 0;
        std::vector<BYTE> data;
        if (RegQueryValueExW(h, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
            data.resize(size);
            RegQueryValueExW(h, name, nullptr, type, data.data(), &size);
        }
        RegCloseKey(h);
        return data;
    }

    std::string m_dir;
    zem::launcher::UniRegistry::Ptr m_factory;
};
