#pragma once
// The operator account the link tests give a simulated recording server, and
// the server entry that logs in to such a server over loopback.

#include "client/core/Address1.h"
#include "tools/simulator/SimServer.h"

#include <string>

inline constexpr const char* kSimOperator = "operator";
inline constexpr const char* kSimPassword = "secret";

inline CAddress1 SimServerRecord(const zem::sim::SimServer& server, const std::string& name = "sim")
{
    CAddress1 record;
    record.m_name = name;
    record.m_host = "127.0.0.1";
    record.m_port = std::to_string(server.VideoPort());
    record.m_login = kSimOperator;
    record.m_password = kSimPassword;
    return record;
}
