#pragma once
// What the control and video connection tests share: a simulator on
// loopback that knows the user "operator" with the password "secret", the
// endpoint that reaches it, a recording link, and the socket thread under
// test, stopped (and the server after it) at the end of each test.

#include "client/net/ConnectionLink.h"
#include "client/net/SocketThreadStop.h"
#include "client/net/tests/RecordingLink.h"
#include "framework/WinThread.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The tests' user at a running simulator (speed 2, no login option).
inline ServerEndpoint SimEndpoint(const zem::sim::SimServer& sim)
{
    return ServerEndpoint{"127.0.0.1", std::to_string(sim.VideoPort()), "operator", "secret", 0, 2};
}

// The MD5 response of a challenge login (messages 31 and 44): 32 UTF-16LE
// units at 96.
inline std::u16string ChallengeResponseIn(const zem::sim::Record& login)
{
    std::u16string response;
    for (size_t i = 0; i < 32; ++i)
        response.push_back(static_cast<char16_t>(login.body[96 + 2 * i] | login.body[97 + 2 * i] << 8));
    return response;
}

class SimConnectionTest : public ::testing::Test {
protected:
    // Starts `server` from cfg, with the tests' user, in the given login mode.
    void StartServer(zem::sim::LoginMode mode)
    {
        cfg.login = mode;
        cfg.users["operator"] = "secret";
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        address = SimEndpoint(*server);
    }

    void TearDown() override
    {
        EXPECT_TRUE(StopSocketThread(std::move(thread)));
        if (server)
            server->Stop();
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    ServerEndpoint address;
    RecordingLink link;
    std::unique_ptr<CWinThread> thread;
};
