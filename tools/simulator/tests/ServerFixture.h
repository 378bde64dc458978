#pragma once
// One simulator server for a test: shape `cfg`, then StartServer() listens on
// free loopback ports. The server stops when the fixture goes.

#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace zem::sim::test {

class ServerFixture : public ::testing::Test {
protected:
    void StartServer()
    {
        server = std::make_unique<SimServer>(cfg);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    void StartServer(ServerConfig config)
    {
        cfg = std::move(config);
        StartServer();
    }

    ServerConfig cfg;
    std::unique_ptr<SimServer> server;
};

} // namespace zem::sim::test
