#pragma once
// Checks what a client sent against the rules a client must keep: each
// message type with its exact length on its own connection, nothing but
// logins and keep-alives before both channels are logged in, and no request
// that the server's protocol version does not allow. Tests of the client run
// it over a server's log; an empty result means the client kept the rules.

#include "tools/simulator/MessageLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zem::sim {

struct CheckOptions {
    std::uint32_t version = 40; // the version the server announced
    bool streams = false;       // the client uses per-camera stream connections
};

std::vector<std::string> CheckClientMessages(const std::vector<Record>& records, const CheckOptions& options);

} // namespace zem::sim
