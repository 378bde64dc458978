/*
 * Passes a shutdown or restart request to whichever power service is current, held in one atomic
 * pointer. That is the systemd one unless a scoped replacement is alive.
 */
#include "platform/sys/SystemPower.h"

#include "platform/base/Errors.h"
#include "platform/sync/Handle.h"
#include "platform/sys/Process.h"

#include <atomic>

namespace {

class CSystemdPower final : public ISystemPowerService {
public:
    bool RequestShutdown(bool reboot) override
    {
        ProcessStartInfo info;
        info.program = "/usr/bin/systemctl";
        info.arguments = {reboot ? "reboot" : "poweroff"};
        PROCESS_INFORMATION pi{};
        if (StartProcess(info, &pi) != 0)
            return false;
        // Closing the handles does not end systemctl. True therefore means that it was started,
        // not that the system accepted the request.
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        return true;
    }
};

CSystemdPower g_systemd;
std::atomic<ISystemPowerService*> g_power{&g_systemd};

} // namespace

// The pointer is borrowed, so the replacement must outlive this object. Nested scopes must end in
// reverse order, as each restores the service it found.
CScopedSystemPower::CScopedSystemPower(ISystemPowerService* replacement) : m_previous(g_power.exchange(replacement)) {}

CScopedSystemPower::~CScopedSystemPower()
{
    g_power.store(m_previous);
}

BOOL InitiateSystemShutdownA(const char* machine, const char* /*message*/, DWORD /*timeout*/,
                             BOOL /*forceAppsClosed*/, BOOL reboot)
{
    if (machine && *machine) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return g_power.load()->RequestShutdown(reboot != FALSE) ? TRUE : FALSE;
}
