/*
 * Moves the settings between the fields and one registry key. Load reads value after value over
 * the current fields, Save writes them all, and a macro generates most of the getter and setter
 * pairs. Load and Save hold the lock across the registry access, so an accessor called meanwhile
 * waits for the whole set.
 */
#include "client/core/SystemSettings.h"

#include "framework/RegStorage.h"

#include <cstring>

namespace {
// Maps any nonzero value to 1, so a setter given 5 stores TRUE and a later comparison with TRUE
// holds.
BOOL Truth(BOOL v) { return v ? TRUE : FALSE; }
} // namespace

void CSystemSettings::Load(const std::string& key)
{
    CAutoLock lock(m_lock);
    CRegStorage store(key);
    // Shared by the flag reads below. It is copied to a field only after a successful read, so
    // what an earlier read left in it never reaches another setting.
    BOOL flag = FALSE;
    if (store.ReadBool("auto_connect", &flag))
        m_bAutoConnect = flag;
    std::string text;
    if (store.ReadString("default_dir", text))
        m_defaultDir = text;
    DWORD value = 0;
    if (store.ReadDword("arch_monitor", &value))
        m_archMonitor = value;
    if (store.ReadBool("ArchCreateQuestion", &flag))
        m_bArchCreateQuestion = flag;
    if (store.ReadBool("ArchQuestion", &flag))
        m_bArchQuestion = flag;
    if (store.ReadBool("CmdAutoApply", &flag))
        m_bCmdAutoApply = flag;
    // The extra byte stays zero, so a record that uses all 31 bytes still ends as a C string when
    // it is assigned below.
    char buffer[kArchFilesChars + 1] = {};
    store.ReadBinaryChecked("ArchFiles", buffer, kArchFilesChars, nullptr);
    m_archFiles = buffer;
}

void CSystemSettings::Save(const std::string& key)
{
    CAutoLock lock(m_lock);
    CRegStorage store(key);
    store.WriteBool("auto_connect", m_bAutoConnect);
    store.WriteString("default_dir", m_defaultDir);
    store.WriteDword("arch_monitor", m_archMonitor);
    store.WriteBool("ArchCreateQuestion", m_bArchCreateQuestion);
    store.WriteBool("ArchQuestion", m_bArchQuestion);
    store.WriteBool("CmdAutoApply", m_bCmdAutoApply);
    char buffer[kArchFilesChars + 1] = {};
    // The record always has 31 bytes: "abc" is stored as three characters and 28 zeros, and the
    // minimum keeps the copy inside the buffer.
    std::memcpy(buffer, m_archFiles.data(), std::min(m_archFiles.size(), kArchFilesChars));
    store.WriteBinaryChecked("ArchFiles", buffer, kArchFilesChars);
}

// Convert is applied on the way in only: Truth normalises the flags, while DWORD is a plain cast
// that keeps the number.
#define ZEM_SETTING(Type, Get, Set, Field, Convert)                                                              \
    Type CSystemSettings::Get()                                                                                  \
    {                                                                                                            \
        CAutoLock lock(m_lock);                                                                                  \
        return Field;                                                                                            \
    }                                                                                                            \
    void CSystemSettings::Set(Type value)                                                                        \
    {                                                                                                            \
        CAutoLock lock(m_lock);                                                                                  \
        Field = Convert(value);                                                                                  \
    }

ZEM_SETTING(BOOL, GetArchQuestion, SetArchQuestion, m_bArchQuestion, Truth)
ZEM_SETTING(BOOL, GetAutoConnect, SetAutoConnect, m_bAutoConnect, Truth)
ZEM_SETTING(BOOL, GetArchCreateQuestion, SetArchCreateQuestion, m_bArchCreateQuestion, Truth)
ZEM_SETTING(DWORD, GetArchMonitor, SetArchMonitor, m_archMonitor, DWORD)
ZEM_SETTING(BOOL, GetCmdAutoApply, SetCmdAutoApply, m_bCmdAutoApply, Truth)
#undef ZEM_SETTING

std::string CSystemSettings::GetArchFiles()
{
    CAutoLock lock(m_lock);
    return m_archFiles;
}

void CSystemSettings::SetArchFiles(const std::string& text)
{
    CAutoLock lock(m_lock);
    // Without a zero byte find returns npos, and the minimum turns that into 31. Cutting at the
    // first zero keeps the field equal to what a Save and Load would give back: "ab", a zero and
    // "cd" become "ab".
    m_archFiles = text.substr(0, std::min(text.find('\0'), kArchFilesChars));
}

std::string CSystemSettings::GetDefaultDir()
{
    CAutoLock lock(m_lock);
    return m_defaultDir;
}

void CSystemSettings::SetDefaultDir(const std::string& dir)
{
    CAutoLock lock(m_lock);
    m_defaultDir = dir;
}
