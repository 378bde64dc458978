/*
 * Models the privileges of one process-wide access token on top of the Unix user identity. A token
 * handle carries only its access rights; the enabled set is a single state behind a lock, so a
 * change made through one handle is seen through the others. Names turn into LUIDs through a fixed
 * table, and checking and adjusting look entries up there by LUID. Both check the handle's rights
 * first, then take the lock and fill in the defaults before touching the set.
 */
#include "platform/sys/Privileges.h"

#include "platform/base/CodePage.h"
#include "platform/base/Errors.h"
#include "platform/sync/Handle.h"
#include "platform/sync/KernelObject.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// -1 means no override; 0 and 1 are the forced answer. Atomic, since IsUserAnAdmin reads it
// without a lock.
std::atomic<int> g_override{-1};

constexpr DWORD SE_PRIVILEGE_USED_FOR_ACCESS = 0x80000000u;

enum class Holder { Everyone, Administrators };

struct PrivilegeInfo {
    const char* name;
    DWORD luid; // the numbers Windows gives them, so logged identifiers look familiar
    Holder holder;
    bool enabledByDefault;
};

// The single list of known privileges: a LUID outside it counts as not held. The LUIDs must be
// unique, because the enabled set stores nothing else.
constexpr PrivilegeInfo kPrivileges[] = {
    {"SeBackupPrivilege", 17, Holder::Administrators, false},
    {"SeRestorePrivilege", 18, Holder::Administrators, false},
    {"SeShutdownPrivilege", 19, Holder::Everyone, false},
    {"SeDebugPrivilege", 20, Holder::Administrators, false},
    {"SeChangeNotifyPrivilege", 23, Holder::Everyone, true},
};

const PrivilegeInfo* FindByLuid(const LUID& luid)
{
    if (luid.HighPart != 0)
        return nullptr;
    for (const auto& p : kPrivileges)
        if (p.luid == luid.LowPart)
            return &p;
    return nullptr;
}

// Asked again at each check, so a privilege enabled as administrator stops counting in
// PrivilegeCheck once the administrator test says no.
bool Held(const PrivilegeInfo& p) { return p.holder == Holder::Everyone || IsUserAnAdmin(); }

// The process's one token: which privileges are enabled. Handles from
// OpenProcessToken all reach this state, as every handle to a Windows
// process token reaches the same token.
struct TokenState {
    std::mutex lock;
    bool initialised = false; // guarded by lock
    std::set<DWORD> enabled;  // guarded by lock
};

TokenState& Token()
{
    static TokenState* t = new TokenState; // used by handles that may outlive static destruction
    return *t;
}

// Must hold Token().lock.
void InitLocked(TokenState& t)
{
    if (t.initialised)
        return;
    for (const auto& p : kPrivileges)
        if (p.enabledByDefault)
            t.enabled.insert(p.luid);
    t.initialised = true;
}

class TokenObject : public zem::sync::KernelObject {
public:
    explicit TokenObject(DWORD access) : access(access) {}
    const DWORD access;
};

// Resolves a handle and demands every bit of rights. A handle opened with TOKEN_QUERY (0x08) and
// asked for TOKEN_ADJUST_PRIVILEGES (0x20) gives 0x08 & 0x20 = 0, hence ERROR_ACCESS_DENIED. The
// last error is set on failure, so callers just return FALSE.
std::shared_ptr<TokenObject> TokenOf(HANDLE h, DWORD rights)
{
    auto token = zem::sync::LookupHandleAs<TokenObject>(h);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((token->access & rights) != rights) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return token;
}

bool PlaysOrdinaryUser()
{
    const char* v = std::getenv("ZEM_ORDINARY_USER");
    return v && std::strcmp(v, "1") == 0;
}

} // namespace

// The override wins over the environment variable, which wins over the effective user id; the
// variable can only take administrator standing away.
BOOL IsUserAnAdmin()
{
    const int forced = g_override.load();
    if (forced >= 0)
        return forced ? TRUE : FALSE;
    if (PlaysOrdinaryUser())
        return FALSE;
    return geteuid() == 0 ? TRUE : FALSE;
}

void SetUserAnAdminOverride(int value) { g_override.store(value < 0 ? -1 : (value ? 1 : 0)); }

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token)
{
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = nullptr;
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    HANDLE h = zem::sync::InsertHandle(std::make_shared<TokenObject>(desiredAccess));
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *token = h;
    return TRUE;
}

BOOL LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid)
{
    if (!name || !luid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (systemName && *systemName) {
        // Other machines' privileges would need their own administration.
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    for (const auto& p : kPrivileges) {
        if (strcasecmp(p.name, name) == 0) {
            *luid = LUID{p.luid, 0};
            return TRUE;
        }
    }
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
}

BOOL LookupPrivilegeValueW(const WCHAR* systemName, const WCHAR* name, LUID* luid)
{
    // A null system name becomes an empty one, which the narrow version takes as the local system;
    // that version also checks luid.
    const std::string system = systemName ? WideToUtf8(systemName) : std::string();
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return LookupPrivilegeValueA(system.c_str(), WideToUtf8(name).c_str(), luid);
}

BOOL PrivilegeCheck(HANDLE token, PRIVILEGE_SET* requiredPrivileges, BOOL* result)
{
    if (!requiredPrivileges || !result) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!TokenOf(token, TOKEN_QUERY))
        return FALSE;
    TokenState& t = Token();
    std::lock_guard lock(t.lock);
    InitLocked(t);
    DWORD enabledCount = 0;
    for (DWORD i = 0; i < requiredPrivileges->PrivilegeCount; ++i) {
        LUID_AND_ATTRIBUTES& entry = requiredPrivileges->Privilege[i];
        const PrivilegeInfo* p = FindByLuid(entry.Luid);
        const bool on = p && Held(*p) && t.enabled.count(p->luid);
        if (on) {
            entry.Attributes |= SE_PRIVILEGE_USED_FOR_ACCESS;
            ++enabledCount;
        }
    }
    // With an empty set the all-necessary test gives TRUE (0 == 0) and the other one FALSE (0 >
    // 0).
    const bool all = requiredPrivileges->Control & PRIVILEGE_SET_ALL_NECESSARY;
    *result = (all ? enabledCount == requiredPrivileges->PrivilegeCount : enabledCount > 0) ? TRUE : FALSE;
    return TRUE;
}

// Works on a copy of the enabled set and stores it last, so a failure on the way, such as a short
// buffer, leaves the token unchanged.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                           DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength)
{
    if (!disableAllPrivileges && !newState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!TokenOf(token, TOKEN_ADJUST_PRIVILEGES))
        return FALSE;
    if (previousState && !TokenOf(token, TOKEN_QUERY))
        return FALSE;
    TokenState& t = Token();
    std::lock_guard lock(t.lock);
    InitLocked(t);

    // Which privileges change, and to what.
    std::set<DWORD> next = t.enabled;
    bool allAssigned = true;
    if (disableAllPrivileges) {
        next.clear();
    } else {
        for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = newState->Privileges[i];
            const PrivilegeInfo* p = FindByLuid(entry.Luid);
            // An entry that is unknown or not held is skipped and the rest still apply. When a
            // LUID is listed twice, the later entry decides.
            if (!p || !Held(*p)) {
                allAssigned = false;
                continue;
            }
            if (entry.Attributes & SE_PRIVILEGE_ENABLED)
                next.insert(p->luid);
            else
                next.erase(p->luid);
        }
    }

    // The earlier state of what changed, when the caller asked for it.
    std::set<DWORD> changed;
    // Compares before and after rather than reading the request, so enabling what is already
    // enabled reports nothing. Disabling all on a fresh token changes only LUID 23; with 4-byte
    // DWORD and LONG, needed is then 4 + 1 * 12 = 16 bytes.
    for (const auto& p : kPrivileges)
        if (t.enabled.count(p.luid) != next.count(p.luid))
            changed.insert(p.luid);
    const DWORD needed =
        static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) + changed.size() * sizeof(LUID_AND_ATTRIBUTES));
    if (previousState) {
        if (returnLength)
            *returnLength = needed;
        if (bufferLength < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        previousState->PrivilegeCount = static_cast<DWORD>(changed.size());
        DWORD i = 0;
        for (DWORD luid : changed)
            previousState->Privileges[i++] = LUID_AND_ATTRIBUTES{LUID{luid, 0}, t.enabled.count(luid) ? SE_PRIVILEGE_ENABLED : 0u};
    }
    t.enabled = std::move(next);
    // Set on success too: a partial adjustment also returns TRUE, and only this value tells it
    // from a full one.
    SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}
