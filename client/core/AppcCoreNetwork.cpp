#include "client/core/AppcCoreNetwork.h"

#include "client/core/AppcCore.h"

CAppcCoreNetworkEvents::CAppcCoreNetworkEvents(IAppObject* network)
    : CAppNode(network, nullptr, u"network_events")
{
}

CAppcCoreNetwork::CAppcCoreNetwork(CAppcCore* core, CAppEnvironment* environment)
    : CAppNode(core, environment, u"network"), m_pCore(core),
      m_pEvents(std::make_unique<CAppcCoreNetworkEvents>(this))
{
    m_children.Add(m_pEvents.get());
    for (int i = 0; i < kConnectionCount; ++i) {
        m_connections[i] = std::make_unique<CAppcCoreConnection>(i, this, environment);
        m_children.Add(m_connections[i].get());
    }
}

CAppcCoreNetwork::~CAppcCoreNetwork()
{
    m_children.Clear();
    for (auto& connection : m_connections)
        connection.reset();
    m_pEvents.reset();
}

CAppcCoreConnection* CAppcCoreNetwork::GetConnection(int index)
{
    return index < 0 || index >= kConnectionCount ? nullptr : m_connections[index].get();
}

BOOL CAppcCoreNetwork::Load(const WCHAR* path)
{
    if (!IsSettingsSetPath(path)) {
        m_book.Load();
        m_groups.Load();
        m_groups.CreateFromAddressBook(m_book);
    }
    return m_children.LoadAll(path);
}

BOOL CAppcCoreNetwork::Save(const WCHAR* path)
{
    if (!IsSettingsSetPath(path)) {
        m_book.Save();
        m_groups.Save();
    }
    return m_children.SaveAll(path);
}
