/*
 * Assigns servers to connection slots and passes requests on to all slots. The connector works
 * through three interfaces: the slots, the network model and the settings sets; the two adapters
 * below tie the first and last to the running program. Group connects go through DisconnectAll
 * first, while an event tries its group slot, then an idle slot, then the oldest event slot.
 * Activity is counted afresh from the slot states each time, so no separate counter has to be kept
 * in step.
 */
#include "client/core/MultiServerConnector.h"

#include "client/core/Appc.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/NetworkModel.h"
#include "framework/LogWrapper.h"

#include <algorithm>

namespace {

// The network node's 64 slots.
class CNetworkConnectorSlots : public IConnectorSlots {
public:
    // The network is borrowed, not owned, and must outlive this adapter.
    explicit CNetworkConnectorSlots(CAppcCoreNetwork* network) : m_pNetwork(network) {}

    int GetSlotCount() override { return m_pNetwork->GetConnectionCount(); }
    CConnectionStatus* GetSlotStatus(int slot) override
    {
        // A missing connection gives a null status here, and the sending methods below skip such a
        // slot silently.
        CAppcCoreConnection* connection = m_pNetwork->GetConnection(slot);
        return connection ? connection->GetStatus() : nullptr;
    }
    void ConnectTo(int slot, const CAddress1& record) override
    {
        if (CAppcCoreConnection* connection = m_pNetwork->GetConnection(slot))
            connection->ConnectTo(record);
    }
    void ConnectEventSource(int slot, const CNetworkEventRecord& event) override
    {
        if (CAppcCoreConnection* connection = m_pNetwork->GetConnection(slot))
            connection->ConnectEventSource(event);
    }
    void Disconnect(int slot) override
    {
        if (CAppcCoreConnection* connection = m_pNetwork->GetConnection(slot))
            connection->Disconnect();
    }
    void SendControl36(int slot, DWORD value) override
    {
        if (CAppcCoreAudio* audio = Audio(slot))
            audio->SendControl36(value);
    }
    void SendControl38(int slot, DWORD a, DWORD b) override
    {
        if (CAppcCoreAudio* audio = Audio(slot))
            audio->SendControl38(a, b);
    }
    void SendControl39(int slot, DWORD value) override
    {
        if (CAppcCoreAudio* audio = Audio(slot))
            audio->SendControl39(value);
    }
    void SendControl46(int slot, DWORD a, DWORD b) override
    {
        if (CAppcCoreConnection* connection = m_pNetwork->GetConnection(slot))
            connection->SendControl46(a, b);
    }
    void SendVideo11(int slot, DWORD value) override
    {
        if (CAppcCoreConnection* connection = m_pNetwork->GetConnection(slot))
            connection->GetState()->GetVideo()->SendVideoMessage11(value);
    }

private:
    CAppcCoreAudio* Audio(int slot)
    {
        // Shared by the three audio requests, so that the check for a missing connection is made
        // in one place.
        CAppcCoreConnection* connection = m_pNetwork->GetConnection(slot);
        return connection ? connection->GetState()->GetAudio() : nullptr;
    }

    CAppcCoreNetwork* m_pNetwork;
};

// The program's settings sets, through its holder.
class CHolderSettingsSets : public ISettingsSets {
public:
    BOOL LoadSettingsSet(int number) override
    {
        // The holder is looked up on each call instead of being kept, so the result follows
        // whatever holder exists at that moment; without one the call returns FALSE.
        CAppcHolder* holder = GetAppCoreHolder();
        return holder ? holder->LoadSettingsSet(number) : FALSE;
    }
    BOOL SaveSettingsSet(int number) override
    {
        CAppcHolder* holder = GetAppCoreHolder();
        return holder ? holder->SaveSettingsSet(number) : FALSE;
    }
};

} // namespace

// The reference members bind to the objects owned by the two pointers. Members are initialised in
// declaration order, so the pointers must stay declared before the references. The network is
// dereferenced here and must not be null.
CMultiServerConnector::CMultiServerConnector(CAppcCoreNetwork* network)
    : m_pOwnSlots(std::make_unique<CNetworkConnectorSlots>(network)),
      m_pOwnSets(std::make_unique<CHolderSettingsSets>()), m_slots(*m_pOwnSlots), m_model(*network->GetModel()),
      m_sets(*m_pOwnSets)
{
}

// The owning pointers stay empty here; the references go straight to the caller's objects.
CMultiServerConnector::CMultiServerConnector(IConnectorSlots& slots, CNetworkModel& model, ISettingsSets& sets)
    : m_slots(slots), m_model(model), m_sets(sets)
{
}

CMultiServerConnector::~CMultiServerConnector() = default;

BOOL CMultiServerConnector::ConnectGroup(const CAddressGroup& group, const std::vector<CAddress1>& addresses)
{
    // Must come first: it saves the old group's settings under the old number and resets the
    // model, which would wipe a group recorded earlier. The arguments are read after that reset,
    // so they must not be objects it changes.
    DisconnectAll();
    m_sets.LoadSettingsSet(group.GetNumber());
    m_model.SetGroup(group, addresses);
    // Records beyond the last slot are ignored and do not make the result FALSE.
    const int count = std::min(m_slots.GetSlotCount(), static_cast<int>(addresses.size()));
    BOOL all = TRUE;
    for (int i = 0; i < count; ++i) {
        const CAddress1& record = addresses[static_cast<size_t>(i)];
        if (record.m_name.empty())
            continue;
        // The count is taken anew for each record, so slots started earlier in this loop are
        // included. With 20 named records and 16 slots active after the first 16, records 16 to 19
        // are logged and skipped, and the result is FALSE.
        if (!IsActive(i) && GetActiveCount() >= kMaxActiveSlots) {
            GetAppLog().LogAlwaysF("Group \"%s\": server \"%s\" of slot %d not connected, %d connections are active",
                                   group.GetName().c_str(), record.m_name.c_str(), i, kMaxActiveSlots);
            all = FALSE;
            continue;
        }
        m_slots.ConnectTo(i, record);
    }
    return all;
}

void CMultiServerConnector::DisconnectAll()
{
    // The group's own number is read before the model forgets the group; the
    // default group has number 0, so without a group set 0 is saved.
    m_sets.SaveSettingsSet(m_model.GetGroup().GetNumber());
    for (int i = 0; i < m_slots.GetSlotCount(); ++i)
        m_slots.Disconnect(i);
    m_model.Reset();
    // Comes after the save above, so the loaded default values cannot end up in the group's set.
    m_sets.LoadSettingsSet(0);
}

BOOL CMultiServerConnector::SaveGroupSettings()
{
    return m_sets.SaveSettingsSet(m_model.GetGroup().GetNumber());
}

int CMultiServerConnector::ConnectAddress(const CNetworkEventRecord& event)
{
    // Cleared on each call, so GetLastRefusal speaks only of the latest ConnectAddress;
    // ConnectGroup does not set it.
    m_lastRefusal = Refusal::None;
    // A server of the current group goes to its own slot, even if other slots are idle.
    const int matched = MatchGroupSlot(event);
    if (matched >= 0) {
        const CAddress1 current = m_slots.GetSlotStatus(matched)->GetAddress();
        // The login counts as well: the same host and port under another login makes the slot
        // connect again with the event's data.
        const bool same = current.m_host == event.senderAddress &&
                          current.GetPortNumber() == static_cast<int>(event.port) && current.m_login == event.login;
        // An idle slot with the same record still needs its link.
        if (same && IsActive(matched))
            return matched;
        // Only waking an idle slot raises the count, so an active one is taken over even with 16
        // in use.
        if (!IsActive(matched) && GetActiveCount() >= kMaxActiveSlots)
            return Refuse(Refusal::ActiveLimit, event);
        m_slots.ConnectEventSource(matched, event);
        return matched;
    }
    // With 16 active slots the idle ones are passed over, since using one would make a 17th.
    if (GetActiveCount() < kMaxActiveSlots) {
        for (int i = 0; i < m_slots.GetSlotCount(); ++i) {
            if (m_slots.GetSlotStatus(i)->GetState() == CConnectionStatus::kStateIdle) {
                m_slots.ConnectEventSource(i, event);
                return i;
            }
        }
    }
    // Reuses a slot that an earlier event filled; group connections are not displaced. If event
    // slots 2, 5 and 7 have connect times 500, 200 and 900, slot 5 is taken and the active count
    // stays the same.
    const int oldest = FindOldestEventSlot();
    if (oldest >= 0) {
        m_slots.ConnectEventSource(oldest, event);
        return oldest;
    }
    // Below the limit, this point is reached only when no slot is idle, which needs fewer than 16
    // slots in total; otherwise the reason is the limit.
    return Refuse(GetActiveCount() >= kMaxActiveSlots ? Refusal::ActiveLimit : Refusal::NoFreeSlot, event);
}

int CMultiServerConnector::FindConnection(const CNetworkEventRecord& event)
{
    // Searches all slots, not just those of the group, and the lowest matching one wins.
    for (int i = 0; i < m_slots.GetSlotCount(); ++i) {
        if (m_slots.GetSlotStatus(i)->IsLinkTo(event.senderAddress, static_cast<int>(event.port)))
            return i;
    }
    return -1;
}

int CMultiServerConnector::GetActiveCount()
{
    int active = 0;
    for (int i = 0; i < m_slots.GetSlotCount(); ++i)
        active += IsActive(i) ? 1 : 0;
    return active;
}

void CMultiServerConnector::SendControl36ToAll(DWORD value)
{
    for (int i = 0; i < m_slots.GetSlotCount(); ++i)
        m_slots.SendControl36(i, value);
}

void CMultiServerConnector::SelectAudio(int slot, DWORD a, DWORD b)
{
    // A slot number that matches nothing, such as -1, sends the 39 request to every slot and so
    // leaves none chosen. The number is still recorded in the model.
    for (int i = 0; i < m_slots.GetSlotCount(); ++i) {
        if (i == slot)
            m_slots.SendControl38(i, a, b);
        else
            m_slots.SendControl39(i, 0);
    }
    m_model.SetSelectedSlot(slot);
}

void CMultiServerConnector::SelectForMessage39(int slot, DWORD value)
{
    for (int i = 0; i < m_slots.GetSlotCount(); ++i)
        m_slots.SendControl39(i, i == slot ? value : 0);
    m_model.SetSelectedSlot(slot);
}

void CMultiServerConnector::SelectForMessage46(int on, int slot, int value)
{
    for (int i = 0; i < m_slots.GetSlotCount(); ++i) {
        // When on is 0 no slot is chosen and all of them get 0, 0, yet the model below still
        // records the slot and value passed in.
        const bool chosen = on && i == slot;
        m_slots.SendControl46(i, chosen ? 1 : 0, chosen ? static_cast<DWORD>(value) : 0);
    }
    m_model.SetSelection(on, slot, value);
}

void CMultiServerConnector::SendVideo11ToAll(DWORD value)
{
    for (int i = 0; i < m_slots.GetSlotCount(); ++i)
        m_slots.SendVideo11(i, value);
}

bool CMultiServerConnector::IsActive(int slot)
{
    CConnectionStatus* status = m_slots.GetSlotStatus(slot);
    // A slot without a status counts as inactive, which lets callers pass a number outside the
    // range.
    return status && status->GetState() != CConnectionStatus::kStateIdle;
}

int CMultiServerConnector::FindOldestEventSlot()
{
    int oldest = -1;
    INT64 oldestTime = 0;
    for (int i = 0; i < m_slots.GetSlotCount(); ++i) {
        CConnectionStatus* status = m_slots.GetSlotStatus(i);
        // Only active slots: taking over an idle one would add an active
        // slot, which the idle-slot step has ruled out.
        if (!IsActive(i) || status->GetMode() != CAppcCoreConnection::kModeEvent)
            continue;
        const INT64 time = status->GetConnectTime();
        // The first candidate is accepted whatever its time is; after that only a strictly smaller
        // time wins, so on a tie the lower slot is kept.
        if (oldest < 0 || time < oldestTime) {
            oldest = i;
            oldestTime = time;
        }
    }
    return oldest;
}

int CMultiServerConnector::MatchGroupSlot(const CNetworkEventRecord& event)
{
    const std::vector<CAddress1> addresses = m_model.GetAddresses();
    const int count = std::min(m_slots.GetSlotCount(), static_cast<int>(addresses.size()));
    for (int i = 0; i < count; ++i) {
        const CAddress1& record = addresses[static_cast<size_t>(i)];
        // Records with an empty name are skipped, as in ConnectGroup, because they leave their
        // slot unused. The login is not compared here; ConnectAddress does that to decide whether
        // to reconnect.
        if (!record.m_name.empty() && record.m_host == event.senderAddress &&
            record.GetPortNumber() == static_cast<int>(event.port))
            return i;
    }
    return -1;
}

int CMultiServerConnector::Refuse(Refusal why, const CNetworkEventRecord& event)
{
    // Records the reason and returns -1, so that ConnectAddress can hand the result straight back
    // to its caller.
    m_lastRefusal = why;
    if (why == Refusal::ActiveLimit)
        GetAppLog().LogAlwaysF("Server %s:%u of an event not connected: %d connections are active already",
                               event.senderAddress.c_str(), static_cast<unsigned>(event.port), kMaxActiveSlots);
    else
        GetAppLog().LogAlwaysF("Server %s:%u of an event not connected: every connection is in use",
                               event.senderAddress.c_str(), static_cast<unsigned>(event.port));
    return -1;
}
