#pragma once
// CMultiServerConnector: the one place that decides which connection slot
// serves which server. It connects a server group as a whole (exactly the
// slots the group names), disconnects everything, places the server named by
// an outside event in a slot, and sends the few requests that go to every
// connected server at once.
//
// At most 16 slots are active (connecting, connected, or failed and waiting
// for the reconnect tick) at any time. A connect that would make a 17th
// active slot is refused: ConnectAddress returns -1 and GetLastRefusal says
// why; a group's slots beyond the 16th stay idle. Taking over a slot that is
// active already does not change the count and is always allowed.
//
// GUI thread only, like the slots it drives. The requests to all servers go
// through each slot's own nodes, which send only while that slot is
// connected and its server's protocol version allows the request.

#include "client/core/Address1.h"
#include "client/core/AddressGroup.h"
#include "client/net/NetworkEventList.h"

#include <memory>
#include <vector>

class CAppcCoreNetwork;
class CConnectionStatus;
class CNetworkModel;

// What the connector drives: the network node's connection slots. Tests put
// fakes in their place.
class IConnectorSlots {
public:
    virtual ~IConnectorSlots() = default;
    virtual int GetSlotCount() = 0;
    // Null for a slot outside 0..count-1.
    virtual CConnectionStatus* GetSlotStatus(int slot) = 0;
    virtual void ConnectTo(int slot, const CAddress1& record) = 0;
    virtual void ConnectEventSource(int slot, const CNetworkEventRecord& event) = 0;
    virtual void Disconnect(int slot) = 0;
    // The requests to all servers, one slot at a time; each slot's node
    // applies its own version gate and drops the request while not connected.
    virtual void SendControl36(int slot, DWORD value) = 0;
    virtual void SendControl38(int slot, DWORD a, DWORD b) = 0;
    virtual void SendControl39(int slot, DWORD value) = 0;
    virtual void SendControl46(int slot, DWORD a, DWORD b) = 0;
    virtual void SendVideo11(int slot, DWORD value) = 0;
};

// The per-group settings sets (the program's holder in the running client).
class ISettingsSets {
public:
    virtual ~ISettingsSets() = default;
    virtual BOOL LoadSettingsSet(int number) = 0;
    virtual BOOL SaveSettingsSet(int number) = 0;
};

class CMultiServerConnector {
public:
    static constexpr int kMaxActiveSlots = 16;

    enum class Refusal {
        None,
        // Every slot is busy with servers of the book.
        NoFreeSlot,
        // 16 slots are active already.
        ActiveLimit,
    };

    // Works on the network node's slots and model, and on the program's
    // settings sets through the holder (nothing is loaded or saved without one).
    explicit CMultiServerConnector(CAppcCoreNetwork* network);
    // Everything given must outlive the connector.
    CMultiServerConnector(IConnectorSlots& slots, CNetworkModel& model, ISettingsSets& sets);
    ~CMultiServerConnector();
    CMultiServerConnector(const CMultiServerConnector&) = delete;
    CMultiServerConnector& operator=(const CMultiServerConnector&) = delete;

    // addresses: one record per slot in slot order (the group resolved
    // against the book); a record with an empty name leaves its slot idle.
    // Everything is disconnected first, then the group's settings set is
    // loaded, the group recorded in the model and slot i connected to
    // record i, up to 16 slots. FALSE when a named slot was left idle for
    // the limit.
    BOOL ConnectGroup(const CAddressGroup& group, const std::vector<CAddress1>& addresses);
    // The group's settings set is saved, every slot disconnected, the model
    // reset and set 0 loaded.
    void DisconnectAll();
    BOOL SaveGroupSettings();
    // The slot that now serves the event's server, or -1 (nothing connected;
    // GetLastRefusal tells why).
    int ConnectAddress(const CNetworkEventRecord& event);
    // The first slot connecting or connected to the event's sender address
    // and port, else -1.
    int FindConnection(const CNetworkEventRecord& event);
    Refusal GetLastRefusal() const { return m_lastRefusal; }
    // Slots that are not idle.
    int GetActiveCount();

    void SendControl36ToAll(DWORD value);
    // The chosen slot gets 38 {b, a, 1}, every other slot 39 {0, 0, 0}.
    void SelectAudio(int slot, DWORD a, DWORD b);
    // The chosen slot gets 39 {value, 0, 0}, every other slot 39 {0, 0, 0}.
    void SelectForMessage39(int slot, DWORD value);
    // When on: the chosen slot gets 46 {1, value}, every other slot 46 {0, 0}.
    void SelectForMessage46(int on, int slot, int value);
    void SendVideo11ToAll(DWORD value);

private:
    bool IsActive(int slot);
    // An event slot (mode 1) that is active, the one connected longest ago.
    int FindOldestEventSlot();
    int MatchGroupSlot(const CNetworkEventRecord& event);
    int Refuse(Refusal why, const CNetworkEventRecord& event);

    std::unique_ptr<IConnectorSlots> m_pOwnSlots;
    std::unique_ptr<ISettingsSets> m_pOwnSets;
    IConnectorSlots& m_slots;
    CNetworkModel& m_model;
    ISettingsSets& m_sets;
    Refusal m_lastRefusal = Refusal::None;
};
