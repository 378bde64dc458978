/*
 * Gives each registry test an empty folder of its own under /tmp and points all hives at it
 * through ZEM_REGISTRY_DIR. Open hives keep the databases they were opened with, so SetUp closes
 * them after changing the variable, and the next registry call opens the new ones. The helpers use
 * the narrow functions, and an ASSERT that fails inside one leaves only that helper, not the test.
 */
#pragma once
// Fixture for registry tests: every test gets its own, empty registry folder.

#include "platform/reg/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/zem-reg-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        setenv("ZEM_REGISTRY_DIR", m_dir.c_str(), 1);
        RegCloseAllHives();
    }
    void TearDown() override
    {
        unsetenv("ZEM_ORDINARY_USER");
        // The databases are closed before their folder is deleted.
        RegCloseAllHives();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, &h, nullptr), ERROR_SUCCESS) << path;
        return h;
    }
    static void SetDword(HKEY h, const char* name, DWORD v)
    {
        ASSERT_EQ(RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
    }
    static void SetString(HKEY h, const char* name, const std::string& s)
    {
        // The size counts the terminating zero, so "hello" goes in as 6 bytes.
        ASSERT_EQ(RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                                 static_cast<DWORD>(s.size() + 1)),
                  ERROR_SUCCESS);
    }
    static LSTATUS GetDword(HKEY h, const char* name, DWORD* v)
    {
        DWORD size = 4, type = 0;
        const LSTATUS e = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(v), &size);
        if (e == ERROR_SUCCESS) {
            EXPECT_EQ(type, REG_DWORD);
        }
        return e;
    }
    static std::vector<std::string> SubKeys(HKEY h)
    {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD size = sizeof(name);
            // Every error ends the list, so a handle without enumeration rights looks like a key
            // without subkeys.
            if (RegEnumKeyExA(h, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, size);
        }
        return names;
    }
    static std::vector<std::string> ValueNames(HKEY h)
    {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD size = sizeof(name);
            if (RegEnumValueA(h, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, size);
        }
        return names;
    }

    std::string m_dir;
};
