#pragma once
// The network node ("network") and its network-events node
// ("network_events").
//
// The network node holds the 64 connection slots and owns what concerns all
// servers together: the address book and the server groups (loaded and
// saved in the default pass), the dial-up connection, the reachability
// table, the multi-server connector that decides which slot serves which
// server, and the network model with the connected group and the
// operator's choices.
//
// The network-events node receives events from outside systems: it runs the
// event receiver's listener thread from Init to Uninit and switches
// listening on and off by the receiver settings' "enabled"; the accepted
// events land in its event list, whose notifications reach the main window.
//
// Init, Uninit, Load and Save run on the GUI thread. The tree is fixed after
// construction, so the getters may be called from any thread.

#include "client/core/AddressBook1.h"
#include "client/core/AddressGroup.h"
#include "client/core/AppObject.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/MultiServerConnector.h"
#include "client/core/NetworkModel.h"
#include "client/core/EventReceiverSettings.h"
#include "client/core/SynopticView.h"
#include "client/net/NetworkEventList.h"
#include "framework/NotifyWnd.h"
#include "framework/RasDialer.h"

#include <array>
#include <memory>

class CAppcCore;
class CAppcCoreVideoCamera;
class CEventThread;
class CSynopticTable;

class CAppcCoreNetworkEvents : public CAppNode {
public:
    explicit CAppcCoreNetworkEvents(IAppObject* network);
    ~CAppcCoreNetworkEvents() override;

    // Starts the listener thread, then listening as "enabled" says.
    BOOL Init() override;
    // Stops the listener thread (waiting for it) before the children.
    BOOL Uninit() override;
    // The receiver settings in the default pass only (the node's chain key
    // below the settings root); a load applies "enabled" again.
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    // Any thread: tells the listener thread to start (on) or stop listening;
    // nothing while the thread is not running.
    void SetListening(BOOL on);
    CNetworkEventList* GetEventList() { return &m_eventList; }
    CEventReceiverSettings* GetReceiverSettings() { return &m_settings; }
    // The port listened on now, 0 while not listening (for tests and the log).
    UINT GetListeningPort() const;

private:
    CEventReceiverSettings m_settings;
    CNetworkEventList m_eventList;
    // Owned; handed to StopAndDelete, which deletes it.
    std::unique_ptr<CEventThread> m_pThread;
};

class CAppcCoreNetwork : public CAppNode, private CNotifyTarget2 {
public:
    static constexpr int kConnectionCount = 64;

    CAppcCoreNetwork(CAppcCore* core, CAppEnvironment* environment);
    ~CAppcCoreNetwork() override;

    // The events node and the slots, then the node's window.
    BOOL Init() override;
    BOOL Uninit() override;
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    CAppcCore* GetCore() const { return m_pCore; }
    int GetConnectionCount() const { return kConnectionCount; }
    // Null for an index outside 0..63.
    CAppcCoreConnection* GetConnection(int index);
    CAppcCoreNetworkEvents* GetNetworkEvents() { return m_pEvents.get(); }
    CAddressBook1* GetAddressBook() { return &m_book; }
    CAddressGroupList* GetGroups() { return &m_groups; }
    CRasDialer* GetDialer() { return &m_dialer; }
    CMultiServerConnector* GetConnector() { return m_pConnector.get(); }
    CNetworkModel* GetModel() { return &m_model; }
    CSynopticTable* GetSynopticTable() { return m_pSynoptic.get(); }
    // The reachability table as the windows see it.
    CSynopticView GetSynoptic() { return CSynopticView(m_pSynoptic.get()); }
    // Null for a connection outside 0..63 or a camera outside 0..31.
    CAppcCoreVideoCamera* GetCamera(int connection, int camera);

private:
    // The node's window takes no message of its own.
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 1; }

    CAppcCore* m_pCore;
    CAddressBook1 m_book;
    CAddressGroupList m_groups;
    CRasDialer m_dialer;
    CNetworkModel m_model;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    std::unique_ptr<CAppcCoreNetworkEvents> m_pEvents;
    std::unique_ptr<CMultiServerConnector> m_pConnector;
    std::array<std::unique_ptr<CAppcCoreConnection>, kConnectionCount> m_connections;
    // Made last: it reads the book, which must be there first.
    std::unique_ptr<CSynopticTable> m_pSynoptic;
};
