/*
 * Builds, starts and tears down the network tree: the events node with its listener thread, the
 * connection slots and the objects they share. Init, Uninit, Load and Save do the node's own part
 * and pass the call to the children; the path decides whether the node's own data takes part. The
 * events node's thread pointer is null unless the thread was started, and the listening methods
 * test it for that reason.
 */
#include "client/core/AppcCoreNetwork.h"

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreVideo.h"
#include "client/net/EventThread.h"
#include "client/net/SynopticTable.h"

CAppcCoreNetworkEvents::CAppcCoreNetworkEvents(IAppObject* network)
    : CAppNode(network, nullptr, u"network_events")
{
}

CAppcCoreNetworkEvents::~CAppcCoreNetworkEvents()
{
    // The thread refers to the list and the settings: it ends first.
    if (m_pThread)
        m_pThread.release()->StopAndDelete();
}

BOOL CAppcCoreNetworkEvents::Init()
{
    const BOOL result = m_children.InitAll();
    auto thread = std::make_unique<CEventThread>(m_eventList, m_settings);
    // The member is set only once the thread has started. On failure the local pointer deletes the
    // object, and Init still returns just the children's result.
    if (thread->CreateThread())
        m_pThread = std::move(thread);
    else
        GetAppLog().LogAlwaysF("Event receiver: the listener thread did not start");
    // A Load that ran before the thread existed could not switch listening, so the stored setting
    // is applied here.
    SetListening(m_settings.GetEnabled());
    m_bInitialized = TRUE;
    return result;
}

BOOL CAppcCoreNetworkEvents::Uninit()
{
    m_bInitialized = FALSE;
    // The pointer is released first because StopAndDelete deletes the thread; keeping it would
    // delete the object twice.
    if (m_pThread)
        m_pThread.release()->StopAndDelete();
    return m_children.UninitAll();
}

BOOL CAppcCoreNetworkEvents::Load(const WCHAR* path)
{
    if (!IsSettingsSetPath(path)) {
        std::string key;
        BuildAppObjectPath(key, this);
        m_settings.Load(key);
        SetListening(m_settings.GetEnabled());
    }
    return m_children.LoadAll(path);
}

BOOL CAppcCoreNetworkEvents::Save(const WCHAR* path)
{
    if (!IsSettingsSetPath(path)) {
        std::string key;
        BuildAppObjectPath(key, this);
        m_settings.Save(key);
    }
    return m_children.SaveAll(path);
}

void CAppcCoreNetworkEvents::SetListening(BOOL on)
{
    if (m_pThread)
        m_pThread->SetActive(on);
}

UINT CAppcCoreNetworkEvents::GetListeningPort() const
{
    return m_pThread ? m_pThread->GetListeningPort() : 0;
}

// The events node and the connector receive this pointer before the slot array is constructed, so
// their constructors must not ask for a slot.
CAppcCoreNetwork::CAppcCoreNetwork(CAppcCore* core, CAppEnvironment* environment)
    : CAppNode(core, environment, u"network"), m_pCore(core),
      m_pEvents(std::make_unique<CAppcCoreNetworkEvents>(this)),
      m_pConnector(std::make_unique<CMultiServerConnector>(this))
{
    m_children.Add(m_pEvents.get());
    for (int i = 0; i < kConnectionCount; ++i) {
        m_connections[i] = std::make_unique<CAppcCoreConnection>(i, this, environment);
        m_children.Add(m_connections[i].get());
    }
    m_pSynoptic = std::make_unique<CSynopticTable>(m_book);
}

CAppcCoreNetwork::~CAppcCoreNetwork()
{
    // Member order alone would destroy the synoptic table first. Here the slots go first, so while
    // they are destroyed the connector, the events node, the table and the book still exist.
    m_children.Clear();
    for (auto& connection : m_connections)
        connection.reset();
    m_pConnector.reset();
    m_pEvents.reset();
    m_pSynoptic.reset();
}

BOOL CAppcCoreNetwork::Init()
{
    const BOOL result = m_children.InitAll();
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    m_bInitialized = TRUE;
    return result;
}

BOOL CAppcCoreNetwork::Uninit()
{
    m_bInitialized = FALSE;
    // The target is cleared first so that messages sent during DestroyWindow no longer reach this
    // node. The test lets Uninit run without a preceding Init.
    if (m_pWindow) {
        m_pWindow->SetTarget(nullptr);
        m_pWindow->DestroyWindow();
        m_pWindow.reset();
    }
    return m_children.UninitAll();
}

CAppcCoreConnection* CAppcCoreNetwork::GetConnection(int index)
{
    return index < 0 || index >= kConnectionCount ? nullptr : m_connections[index].get();
}

CAppcCoreVideoCamera* CAppcCoreNetwork::GetCamera(int connection, int camera)
{
    CAppcCoreConnection* slot = GetConnection(connection);
    // Connection 64 gives null before any slot is touched; the camera index is left to the video
    // node.
    return slot ? slot->GetState()->GetVideo()->GetCamera(camera) : nullptr;
}

BOOL CAppcCoreNetwork::Load(const WCHAR* path)
{
    // A settings set does not replace the book or the groups. In the default pass the book loads
    // first, because the last step builds groups from it.
    if (!IsSettingsSetPath(path)) {
        m_book.Load();
        m_groups.Load();
        m_groups.CreateFromAddressBook(m_book);
    }
    // The children get both kinds of path, since the inputs further down react only to a settings
    // set.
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
