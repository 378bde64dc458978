/*
 * Owns one server object per configuration entry and starts them in that order, so a failure
 * leaves the later ones unstarted.
 */
#include "tools/simulator/Simulator.h"

namespace zem::sim {

Simulator::Simulator(const SimConfig& cfg)
{
    for (const auto& s : cfg.servers)
        m_servers.push_back(std::make_unique<SimServer>(s));
}

Simulator::~Simulator()
{
    Stop();
}

bool Simulator::Start(std::string* error)
{
    for (auto& s : m_servers) {
        std::string why;
        if (!s->Start(&why)) {
            if (error)
                *error = s->Name() + ": " + why;
            // This also reaches the failed server and those never started, so SimServer::Stop must
            // accept both.
            Stop();
            return false;
        }
    }
    return true;
}

void Simulator::Stop()
{
    for (auto& s : m_servers)
        s->Stop();
}

// With duplicate names the first configured server wins.
SimServer* Simulator::Find(const std::string& name)
{
    for (auto& s : m_servers)
        if (s->Name() == name)
            return s.get();
    return nullptr;
}

} // namespace zem::sim
