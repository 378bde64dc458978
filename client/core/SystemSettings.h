#pragma once
// The client's global system settings: automatic connect at start, the
// default folder and the archive questions of the settings dialogs. Stored
// in the default pass under the system node's chain key (\appc\core\module).
//
// Every accessor takes the settings' recursive lock.

#include "platform/sync/CriticalSection.h"

#include <string>

class CSystemSettings {
public:
    static constexpr size_t kArchFilesChars = 31;
    static constexpr const char* kDefaultDir = "c:\\zureVideoBase0";

    CSystemSettings() = default;
    CSystemSettings(const CSystemSettings&) = delete;
    CSystemSettings& operator=(const CSystemSettings&) = delete;

    // A missing value keeps the field, except "ArchFiles", which a missing or
    // damaged record empties.
    void Load(const std::string& key);
    void Save(const std::string& key);

    BOOL GetArchQuestion();
    void SetArchQuestion(BOOL value);
    std::string GetArchFiles();
    // Kept to 31 characters.
    void SetArchFiles(const std::string& text);
    BOOL GetAutoConnect();
    void SetAutoConnect(BOOL value);
    std::string GetDefaultDir();
    void SetDefaultDir(const std::string& dir);
    BOOL GetArchCreateQuestion();
    void SetArchCreateQuestion(BOOL value);
    DWORD GetArchMonitor();
    void SetArchMonitor(DWORD value);
    BOOL GetCmdAutoApply();
    void SetCmdAutoApply(BOOL value);

private:
    CCriticalSection m_lock;
    // Guarded by m_lock:
    BOOL m_bArchQuestion = FALSE;
    std::string m_archFiles;
    BOOL m_bAutoConnect = FALSE;
    std::string m_defaultDir = kDefaultDir;
    BOOL m_bArchCreateQuestion = TRUE;
    DWORD m_archMonitor = 0;
    BOOL m_bCmdAutoApply = TRUE;
};
