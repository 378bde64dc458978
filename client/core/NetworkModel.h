#pragma once
// Which server group is connected and the operator's current choices for all
// servers (the toggle option, the slot selected for sound, the selection sent
// with control message 46), with a notifier for each.
//
// State 1: a group is connected; 2: none. Every operation takes the model's
// recursive lock; notifiers fire inside it. Read from the GUI thread and from
// the sound and display nodes.

#include "client/core/Address1.h"
#include "client/core/AddressGroup.h"
#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

#include <string>
#include <vector>

class CNetworkModel {
public:
    static constexpr int kStateGroupConnected = 1;
    static constexpr int kStateNoGroup = 2;

    CNetworkModel();
    CNetworkModel(const CNetworkModel&) = delete;
    CNetworkModel& operator=(const CNetworkModel&) = delete;

    int GetState();
    CAddressGroup GetGroup();
    std::string GetGroupName();
    std::vector<CAddress1> GetAddresses();
    int GetToggleOption();
    void SetToggleOption(int value);
    int GetSelectedSlot();
    void SetSelectedSlot(int slot);
    int GetSelectionOn();
    int GetSelectionSlot();
    int GetSelectionValue();
    // Fires once when any of the three differs.
    void SetSelection(int on, int slot, int value);
    // Stores both; state 1 (notified when it was not 1).
    void SetGroup(const CAddressGroup& group, const std::vector<CAddress1>& addresses);
    // Addresses emptied, default group, selection 0, 0, 0 (not notified),
    // state 2 (notified when it was not 2); the option and slot stay.
    void Reset();

    CNotify& GetStateNotify() { return m_stateNotify; }
    CNotify& GetSlotNotify() { return m_slotNotify; }
    CNotify& GetOptionNotify() { return m_optionNotify; }
    CNotify& GetSelectionNotify() { return m_selectionNotify; }

private:
    CCriticalSection m_lock;
    CNotify m_stateNotify;
    CNotify m_slotNotify;
    CNotify m_optionNotify;
    CNotify m_selectionNotify;
    // Guarded by m_lock:
    int m_state = 0;
    CAddressGroup m_group;
    std::vector<CAddress1> m_addresses;
    int m_option = 1;
    int m_selectedSlot = -1;
    int m_selectionOn = 0;
    int m_selectionSlot = 0;
    int m_selectionValue = 0;
};
