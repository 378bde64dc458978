#include "client/core/EventReceiverSettings.h"

#include "framework/RegStorage.h"

namespace {

void ReadFlag(CRegStorage& store, const char* name, BOOL& field)
{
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
    store.ReadString("password", m_password);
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

std::string CEventReceiverSettings::GetPassword()
{
    CAutoLock lock(*this);
    return m_password;
}

void CEventReceiverSettings::SetPassword(const std::string& value)
{
    CAutoLock lock(*this);
    m_password = value;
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

BOOL CEventReceiverSettings::PasswordMatches(const std::string& candidate)
{
    const std::string expected = GetPassword();
    if (expected.size() != candidate.size())
        return FALSE;
    unsigned char diff = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ candidate[i]);
    return diff == 0 ? TRUE : FALSE;
}
