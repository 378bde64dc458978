/*
 * Keeps the process-wide pair of registry hive and key path, together with the replaceable client
 * key, in one state object behind a mutex. SelectSettingsRoot works out the pair through
 * ResolveSettingsRoot and stores it; GetSettingsRoot hands out a copy. A replaced client key
 * reaches the current root only through a later selection of mode 1, so SetClientSettingsKey has
 * to come before it.
 */
#include "framework/SettingsRoot.h"

#include "framework/RegStorage.h"
#include "framework/ZureIni.h"

#include <mutex>

namespace {

// Indexed by the server instance, so the order matters; entry 0 also serves as the fallback.
const char* const kServerSettingsKeys[] = {
    "Software\\KESTRO\\Zemora-S\\2.0",
    "Software\\KESTRO\\Zemora-S\\2.1",
    "Software\\KESTRO\\Zemora-S\\2.2",
    "Software\\KESTRO\\Zemora-S\\2.3",
};

struct SettingsRootState {
    std::mutex lock;
    // Guarded by lock:
    HKEY hive = HKEY_LOCAL_MACHINE;
    std::string path = kServerSettingsKeys[0];
    std::string clientKey = kClientSettingsKey;
};

SettingsRootState& State()
{
    // Built on first use, so it is ready even when another static initialiser calls in; C++ makes
    // that first construction thread-safe.
    static SettingsRootState state;
    return state;
}

} // namespace

int ReadSettingsKeyMode()
{
    // Always the fixed client key of the user's hive, whatever key "reg_key"
    // chose: the value says where the client's settings live.
    CRegStorage store(HKEY_CURRENT_USER, kClientSettingsKey, std::string());
    DWORD value = 0;
    // The DWORD is unsigned, so one comparison covers the range: 3 is returned as 3, while 4 or
    // 0xFFFFFFFF gives 1.
    if (!store.ReadDword("settings_key", &value) || value > 3)
        return 1;
    return static_cast<int>(value);
}

void SetClientSettingsKey(const std::string& path)
{
    SettingsRootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.clientKey = path;
}

std::string GetClientSettingsKey()
{
    SettingsRootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.clientKey;
}

std::string GetServerSettingsKey()
{
    const int instance = GetServerInstance();
    return kServerSettingsKeys[instance >= 0 && instance <= 3 ? instance : 0];
}

bool ResolveSettingsRoot(int mode, HKEY& hive, std::string& path)
{
    switch (mode) {
    case 0:
        hive = HKEY_LOCAL_MACHINE;
        path = GetServerSettingsKey();
        return true;
    case 1:
        // The values 0, 2 and 3 lead to the machine's hive.
        hive = ReadSettingsKeyMode() == 1 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        path = GetClientSettingsKey();
        return true;
    case 2:
        hive = HKEY_CURRENT_USER;
        path = kCommonSettingsKey;
        return true;
    default:
        return false;
    }
}

void SelectSettingsRoot(int mode)
{
    HKEY hive = nullptr;
    std::string path;
    // Resolved before the lock is taken: mode 1 calls GetClientSettingsKey, which locks the same
    // non-recursive mutex and would deadlock if it were already held.
    const bool known = ResolveSettingsRoot(mode, hive, path);
    SettingsRootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (known)
        s.hive = hive;
    s.path = known ? path : kServerSettingsKeys[0];
}

void GetSettingsRoot(HKEY& hive, std::string& path)
{
    SettingsRootState& s = State();
    // Hive and path are copied under one lock, so a caller cannot get the hive of one selection
    // with the path of another.
    std::lock_guard<std::mutex> guard(s.lock);
    hive = s.hive;
    path = s.path;
}

void ResetSettingsRoot()
{
    SettingsRootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.hive = HKEY_LOCAL_MACHINE;
    s.path = kServerSettingsKeys[0];
    s.clientKey = kClientSettingsKey;
}
