/*
 * Holds the event listener's settings, with the object itself as their lock, and moves them to and
 * from a registry key. A typed password, whether from SetPassword or from an old key, is turned
 * into a hash record, and PasswordMatches checks candidates against that record. It remembers its
 * last answer together with the record used, so replacing the password makes the remembered answer
 * stale without any explicit clearing.
 */
#include "client/core/EventReceiverSettings.h"

#include "framework/RegStorage.h"
#include "framework/SettingsPassword.h"

#include <algorithm>

namespace {

void ReadFlag(CRegStorage& store, const char* name, BOOL& field)
{
    // Read into a local first, so a missing value leaves the caller's field with its default or
    // earlier setting.
    BOOL value = FALSE;
    if (store.ReadBool(name, &value))
        field = value ? TRUE : FALSE;
}

} // namespace

BOOL CEventReceiverSettings::Load(const std::string& keyPath)
{
    CAutoLock lock(*this);
    CRegStorage store(keyPath);
    if (!store.IsOpen())
        return FALSE;
    ReadFlag(store, "enabled", m_bEnabled);
    DWORD port = 0;
    if (store.ReadDword("port", &port))
        m_nPort = port;
    std::string password;
    // A stored empty text does replace the current password, while a missing value keeps it.
    if (store.ReadString("password", password)) {
        m_password = password;
        // An older version kept the password as typed: its hash replaces it
        // at once, and only the hash stays in memory.
        if (!password.empty() && !IsSettingsPasswordHash(password)) {
            m_password = MakeSettingsPasswordRecord(password);
            // The result is not checked: if the write fails, the hash is still used in memory and
            // the next Load converts the stored text again.
            store.WriteString("password", m_password);
        }
        std::fill(password.begin(), password.end(), '\0');
    }
    ReadFlag(store, "connect", m_bConnect);
    ReadFlag(store, "show", m_bShow);
    ReadFlag(store, "sound", m_bSound);
    ReadFlag(store, "notify", m_bNotify);
    store.ReadString("path", m_path);
    ReadFlag(store, "source_alarm", m_bSourceAlarm);
    return TRUE;
}

BOOL CEventReceiverSettings::Save(const std::string& keyPath)
{
    CAutoLock lock(*this);
    CRegStorage store(keyPath);
    if (!store.IsOpen())
        return FALSE;
    BOOL ok = store.WriteDword("enabled", m_bEnabled ? 1 : 0);
    // The write stands left of && so that it runs even after an earlier one failed. One failure
    // makes the result FALSE but does not keep the later values from being stored.
    ok = store.WriteDword("port", m_nPort) && ok;
    ok = store.WriteString("password", m_password) && ok;
    ok = store.WriteDword("connect", m_bConnect ? 1 : 0) && ok;
    ok = store.WriteDword("show", m_bShow ? 1 : 0) && ok;
    ok = store.WriteDword("sound", m_bSound ? 1 : 0) && ok;
    ok = store.WriteDword("notify", m_bNotify ? 1 : 0) && ok;
    ok = store.WriteString("path", m_path) && ok;
    ok = store.WriteDword("source_alarm", m_bSourceAlarm ? 1 : 0) && ok;
    return ok;
}

// Expands to a locked getter and setter for one flag; the setter stores any non-zero value as
// TRUE.
#define ZEM_LOCKED_FLAG(Name, field)                                                                                   \
    BOOL CEventReceiverSettings::Get##Name()                                                                           \
    {                                                                                                                  \
        CAutoLock lock(*this);                                                                                         \
        return field;                                                                                                  \
    }                                                                                                                  \
    void CEventReceiverSettings::Set##Name(BOOL value)                                                                 \
    {                                                                                                                  \
        CAutoLock lock(*this);                                                                                         \
        field = value ? TRUE : FALSE;                                                                                  \
    }

ZEM_LOCKED_FLAG(Enabled, m_bEnabled)
ZEM_LOCKED_FLAG(Connect, m_bConnect)
ZEM_LOCKED_FLAG(Show, m_bShow)
ZEM_LOCKED_FLAG(Sound, m_bSound)
ZEM_LOCKED_FLAG(Notify, m_bNotify)
ZEM_LOCKED_FLAG(SourceAlarm, m_bSourceAlarm)
#undef ZEM_LOCKED_FLAG

UINT CEventReceiverSettings::GetPort()
{
    CAutoLock lock(*this);
    return m_nPort;
}

void CEventReceiverSettings::SetPort(UINT value)
{
    CAutoLock lock(*this);
    m_nPort = value;
}

BOOL CEventReceiverSettings::HasPassword()
{
    CAutoLock lock(*this);
    return m_password.empty() ? FALSE : TRUE;
}

void CEventReceiverSettings::SetPassword(const std::string& value)
{
    // Hashed before the lock is taken, because the hash is slow and the listener thread would
    // otherwise wait for it.
    const std::string record = MakeSettingsPasswordRecord(value);
    CAutoLock lock(*this);
    m_password = record;
}

std::string CEventReceiverSettings::GetPath()
{
    CAutoLock lock(*this);
    return m_path;
}

void CEventReceiverSettings::SetPath(const std::string& value)
{
    CAutoLock lock(*this);
    m_path = value;
}

namespace {

// Compares without stopping at the first difference, so the time does not
// tell how much of a guess was right.
bool SameBytes(const std::string& a, const std::string& b)
{
    // Starts at 1 for unequal lengths, because the loop covers only the common part: "ab" against
    // "abc" finds no differing byte and must still fail.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

// Works in three steps: look for a remembered answer under the lock, hash without it, then store
// the answer under the lock again.
BOOL CEventReceiverSettings::PasswordMatches(const std::string& candidate)
{
    std::string record;
    {
        CAutoLock lock(*this);
        record = m_password;
        // Wrong candidates are remembered too, so repeating one costs no new hash. An empty
        // m_checkedRecord means that nothing usable is remembered; with no password set, each call
        // therefore goes on to CheckSettingsPassword.
        if (!m_checkedRecord.empty() && m_checkedRecord == record && SameBytes(m_checkedCandidate, candidate))
            return m_checkedMatch ? TRUE : FALSE;
    }
    // Hashed outside the lock: the GUI thread never waits for an event's check.
    const bool match = CheckSettingsPassword(record, candidate);
    CAutoLock lock(*this);
    // The password may have been replaced during the hashing. The answer then belongs to the old
    // record: it is still returned, but not remembered.
    if (m_password == record) {
        m_checkedRecord = record;
        m_checkedCandidate = candidate;
        m_checkedMatch = match;
    }
    return match ? TRUE : FALSE;
}
