#pragma once
// Restarting and shutting down the machine, in place of the shutdown
// privilege and InitiateSystemShutdown. The request goes to a replaceable
// power service: the real one asks systemd (systemctl reboot / poweroff,
// which checks the user's right to do so itself); tests install a fake that
// only records the requests, so no test can take the machine down.
//
// Any thread. Nothing waits for the shutdown: the call returns and the
// system ends the program.

#include "platform/base/Types.h"

#include <vector>

class ISystemPowerService {
public:
    virtual ~ISystemPowerService() = default;
    // True when the request was handed to the system.
    virtual bool RequestShutdown(bool reboot) = 0;
};

// Records requests; never touches the machine.
class CFakeSystemPower final : public ISystemPowerService {
public:
    bool RequestShutdown(bool reboot) override
    {
        requests.push_back(reboot);
        return answer;
    }
    std::vector<bool> requests; // true: restart
    bool answer = true;
};

// Replaces the power service for its lifetime.
class CScopedSystemPower {
public:
    explicit CScopedSystemPower(ISystemPowerService* replacement);
    ~CScopedSystemPower();
    CScopedSystemPower(const CScopedSystemPower&) = delete;
    CScopedSystemPower& operator=(const CScopedSystemPower&) = delete;

private:
    ISystemPowerService* m_previous;
};

// The local machine only (machine null); the message and time-out are not
// used. FALSE when the request could not be handed over.
BOOL InitiateSystemShutdownA(const char* machine, const char* message, DWORD timeout, BOOL forceAppsClosed,
                             BOOL reboot);
