#pragma once
// Test surroundings for the settings code: a registry in a fresh folder
// (ZEM_REGISTRY_DIR) and a program folder of its own for zure.ini, both
// removed afterwards, and a log sink that keeps the lines it receives.

#include "framework/InterfaceIds.h"
#include "framework/LogWrapper.h"
#include "framework/SettingsRoot.h"
#include "framework/ZureIni.h"
#include "platform/reg/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class CTempFolder {
public:
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zem-settings-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_path = made;
    }
    ~CTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string file = m_path + "/" + name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::string m_path;
};

// A fresh registry and program folder for each test; the settings root is
// back at its start-up state.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_registry.Path().empty());
        ASSERT_FALSE(m_program.Path().empty());
        RegCloseAllHives();
        setenv("ZEM_REGISTRY_DIR", m_registry.Path().c_str(), 1);
        SetProgramFolderOverride(m_program.Path());
        ResetSettingsRoot();
    }
    void TearDown() override
    {
        RegCloseAllHives();
        unsetenv("ZEM_REGISTRY_DIR");
        SetProgramFolderOverride(std::string());
        ResetSettingsRoot();
    }
    void WriteZureIni(const std::string& text) const { m_program.Write("zure.ini", text); }

    CTempFolder m_registry;
    CTempFolder m_program;
};

// Keeps every line it receives.
class CKeepLinesSink : public TComImpl<IAppLog> {
public:
    BOOL Log(LONG, const char* text, const char*, const char*) override
    {
        m_lines.push_back(text ? text : "");
        return TRUE;
    }
    BOOL LogEvent(LONG, const WCHAR*, LONG, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override { return TRUE; }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IAppLog, static_cast<IAppLog*>(this)}});
    }
    std::vector<std::string> m_lines;
};

// Installs a CKeepLinesSink on the process log for the scope.
class CLogCapture {
public:
    CLogCapture() { GetAppLog().SetSink(&m_sink); }
    ~CLogCapture() { GetAppLog().SetSink(nullptr); }
    bool Contains(const std::string& piece) const
    {
        for (const std::string& line : m_sink.m_lines)
            if (line.find(piece) != std::string::npos)
                return true;
        return false;
    }

private:
    CKeepLinesSink m_sink;
};
