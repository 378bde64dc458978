/*
 * Holds one shared copy of the connection state and the operator's choices, which setters change
 * and getters hand out as copies. A setter that finds its value unchanged returns early; otherwise
 * it stores first and notifies second, so a handler that reads the model back sees the new value.
 */
#include "client/core/NetworkModel.h"

// m_state begins at 0, which is neither state, so this first Reset takes the full path and leaves
// 2.
CNetworkModel::CNetworkModel() { Reset(); }

int CNetworkModel::GetState()
{
    CAutoLock lock(m_lock);
    return m_state;
}

CAddressGroup CNetworkModel::GetGroup()
{
    CAutoLock lock(m_lock);
    return m_group;
}

std::string CNetworkModel::GetGroupName()
{
    CAutoLock lock(m_lock);
    return m_group.GetName();
}

std::vector<CAddress1> CNetworkModel::GetAddresses()
{
    CAutoLock lock(m_lock);
    return m_addresses;
}

int CNetworkModel::GetToggleOption()
{
    CAutoLock lock(m_lock);
    return m_option;
}

void CNetworkModel::SetToggleOption(int value)
{
    CAutoLock lock(m_lock);
    if (m_option == value)
        return;
    m_option = value;
    m_optionNotify.Notify();
}

int CNetworkModel::GetSelectedSlot()
{
    CAutoLock lock(m_lock);
    return m_selectedSlot;
}

void CNetworkModel::SetSelectedSlot(int slot)
{
    CAutoLock lock(m_lock);
    if (m_selectedSlot == slot)
        return;
    m_selectedSlot = slot;
    m_slotNotify.Notify();
}

int CNetworkModel::GetSelectionOn()
{
    CAutoLock lock(m_lock);
    return m_selectionOn;
}

int CNetworkModel::GetSelectionSlot()
{
    CAutoLock lock(m_lock);
    return m_selectionSlot;
}

int CNetworkModel::GetSelectionValue()
{
    CAutoLock lock(m_lock);
    return m_selectionValue;
}

void CNetworkModel::SetSelection(int on, int slot, int value)
{
    CAutoLock lock(m_lock);
    // All three must match to skip: going from 1, 3, 5 to 1, 3, 6 still notifies, once for the
    // set.
    if (m_selectionOn == on && m_selectionSlot == slot && m_selectionValue == value)
        return;
    m_selectionOn = on;
    m_selectionSlot = slot;
    m_selectionValue = value;
    m_selectionNotify.Notify();
}

void CNetworkModel::SetGroup(const CAddressGroup& group, const std::vector<CAddress1>& addresses)
{
    CAutoLock lock(m_lock);
    m_group = group;
    m_addresses = addresses;
    // Moving from one group straight to another replaces the data without a state notification;
    // only the step from state 2 (or 0) to 1 fires.
    if (m_state == kStateGroupConnected)
        return;
    m_state = kStateGroupConnected;
    m_stateNotify.Notify();
}

void CNetworkModel::Reset()
{
    CAutoLock lock(m_lock);
    m_addresses.clear();
    m_group = CAddressGroup();
    // Because the selection returns to zeros, sending the same non-zero selection after a reset
    // counts as a change and notifies again.
    m_selectionOn = 0;
    m_selectionSlot = 0;
    m_selectionValue = 0;
    if (m_state == kStateNoGroup)
        return;
    m_state = kStateNoGroup;
    m_stateNotify.Notify();
}
