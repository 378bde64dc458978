#pragma once
// Several simulated recording servers in one process, each on its own pair of
// ports, built from one configuration.

#include "tools/simulator/SimConfig.h"
#include "tools/simulator/SimServer.h"

#include <memory>
#include <string>
#include <vector>

namespace zem::sim {

class Simulator {
public:
    explicit Simulator(const SimConfig& cfg);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts every server; on failure stops those already started.
    bool Start(std::string* error = nullptr);
    void Stop();

    std::size_t Count() const { return m_servers.size(); }
    SimServer& Server(std::size_t i) { return *m_servers.at(i); }
    SimServer* Find(const std::string& name);

private:
    std::vector<std::unique_ptr<SimServer>> m_servers;
};

} // namespace zem::sim
