#pragma once
// The network node ("network"): the network-events node and the 64
// connection slots, the address book and server groups, and the network
// model. Loads and saves the book and the groups in the default pass.
// The multi-server connector, the dial-up connection and the reachability
// table are added with their code.

#include "client/core/AddressBook1.h"
#include "client/core/AddressGroup.h"
#include "client/core/AppObject.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/NetworkModel.h"

#include <array>
#include <memory>

class CAppcCore;

// Receives events from outside systems; the receiver is added with its code.
class CAppcCoreNetworkEvents : public CAppNode {
public:
    explicit CAppcCoreNetworkEvents(IAppObject* network);
};

class CAppcCoreNetwork : public CAppNode {
public:
    static constexpr int kConnectionCount = 64;

    CAppcCoreNetwork(CAppcCore* core, CAppEnvironment* environment);
    ~CAppcCoreNetwork() override;

    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    CAppcCore* GetCore() const { return m_pCore; }
    int GetConnectionCount() const { return kConnectionCount; }
    // Null for an index outside 0..63.
    CAppcCoreConnection* GetConnection(int index);
    CAppcCoreNetworkEvents* GetNetworkEvents() { return m_pEvents.get(); }
    CAddressBook1* GetAddressBook() { return &m_book; }
    CAddressGroupList* GetGroups() { return &m_groups; }
    CNetworkModel* GetModel() { return &m_model; }

private:
    CAppcCore* m_pCore;
    std::array<std::unique_ptr<CAppcCoreConnection>, kConnectionCount> m_connections;
    std::unique_ptr<CAppcCoreNetworkEvents> m_pEvents;
    CAddressBook1 m_book;
    CAddressGroupList m_groups;
    CNetworkModel m_model;
};
