#include "platform/sys/Privileges.h"

#include <atomic>
#include <unistd.h>

namespace {
std::atomic<int> g_override{-1};
}

BOOL IsUserAnAdmin()
{
    const int forced = g_override.load();
    if (forced >= 0)
        return forced ? TRUE : FALSE;
    return geteuid() == 0 ? TRUE : FALSE;
}

void SetUserAnAdminOverride(int value) { g_override.store(value < 0 ? -1 : (value ? 1 : 0)); }
