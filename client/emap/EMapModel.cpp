/*
 * Keeps the last reported names, texts and state bits for each connection slot and tells the bound
 * map objects when they change. The setters store a value even while the slot is out of sync; that
 * flag gates only the getters for names, texts and states, and the single notifications sent
 * through Tell. Values gathered meanwhile show up once the GUIDs match, because setting either
 * GUID makes every bound object read its slot again. The pop-up list is a separate bounded queue
 * that shares no state with the slots.
 */
#include "client/emap/EMapModel.h"

#include "client/emap/EMapItem.h"
#include "framework/NotifyWnd.h"

#include <algorithm>

namespace EMAP {

BOOL CEMapModelConn::HasDocGuid() const
{
    return m_docGuid == GUID_NULL ? FALSE : TRUE;
}

void CEMapModelConn::UpdateFlags()
{
    // Two nil GUIDs count as in sync though not connected. With a server GUID and a nil map GUID
    // the slot is connected but out of sync.
    m_bConnected = m_serverGuid == GUID_NULL ? FALSE : TRUE;
    m_bInSync = m_serverGuid == m_docGuid ? TRUE : FALSE;
}

void CEMapModelConn::SetServerGuid(const GUID& guid)
{
    m_serverGuid = guid;
    // The flags must be current before the objects are told, since the getters they may call back
    // depend on them.
    UpdateFlags();
    NotifyObjects(kChangeName);
    NotifyObjects(kChangeText);
    NotifyObjects(kChangeState);
}

void CEMapModelConn::SetDocGuid(const GUID& guid)
{
    m_docGuid = guid;
    UpdateFlags();
    NotifyObjects(kChangeName);
    NotifyObjects(kChangeText);
    NotifyObjects(kChangeState);
}

CEMapModelConn::Entry* CEMapModelConn::At(int category, int index)
{
    if (category < 0 || category >= kCategoryCount || index < 0 || index >= kItemsPerCategory)
        return nullptr;
    return &m_entries[static_cast<size_t>(category)][static_cast<size_t>(index)];
}

const CEMapModelConn::Entry* CEMapModelConn::At(int category, int index) const
{
    // Shares the range check of the other overload; nothing is written, and the result becomes
    // const again.
    return const_cast<CEMapModelConn*>(this)->At(category, index);
}

void CEMapModelConn::Tell(int what, int category, int index)
{
    const Entry* e = At(category, index);
    // Single changes stay silent while out of sync. NotifyObjects skips this test, so objects also
    // hear when the sync is lost.
    if (m_bInSync && e && e->object)
        e->object->OnModelChange(what, m_nSlot, category, index);
}

void CEMapModelConn::SetName(int category, int index, const std::string& text)
{
    Entry* e = At(category, index);
    if (!e)
        return;
    // Set once the place is known to exist, even if the text is unchanged: a repeated report still
    // proves that the server reports its items.
    m_bReported = TRUE;
    if (e->name != text)
        e->name = text;
    // Sent for an equal text too, unlike SetStateBits, which returns early when nothing changed.
    Tell(kChangeName, category, index);
}

void CEMapModelConn::SetStatusText(int category, int index, const std::string& text)
{
    Entry* e = At(category, index);
    if (!e)
        return;
    m_bReported = TRUE;
    if (e->text != text)
        e->text = text;
    Tell(kChangeText, category, index);
}

void CEMapModelConn::SetStateBits(int category, int index, DWORD bits, BOOL on)
{
    Entry* e = At(category, index);
    if (!e)
        return;
    m_bReported = TRUE;
    // Other bits survive: state 0x08 with bits 0x01 on gives 0x09, and turning 0x08 off then
    // leaves 0x01.
    const DWORD value = on ? (e->state | bits) : (e->state & ~bits);
    if (value == e->state)
        return;
    e->state = value;
    Tell(kChangeState, category, index);
}

std::string CEMapModelConn::GetName(int category, int index) const
{
    const Entry* e = At(category, index);
    return e && m_bInSync ? e->name : std::string();
}

std::string CEMapModelConn::GetStatusText(int category, int index) const
{
    const Entry* e = At(category, index);
    return e && m_bInSync ? e->text : std::string();
}

DWORD CEMapModelConn::GetState(int category, int index) const
{
    const Entry* e = At(category, index);
    return e && m_bInSync ? e->state : 0;
}

DWORD CEMapModelConn::GetServerState(int category, int index) const
{
    const Entry* e = At(category, index);
    return e ? e->state : 0;
}

CEMapItemObject* CEMapModelConn::GetObject(int category, int index) const
{
    const Entry* e = At(category, index);
    return e ? e->object : nullptr;
}

BOOL CEMapModelConn::RegisterObject(int category, int index, CEMapItemObject* object)
{
    Entry* e = At(category, index);
    if (!e)
        return FALSE;
    // Registering the same object twice succeeds; a second object is refused and the first keeps
    // the place.
    if (e->object && e->object != object)
        return FALSE;
    e->object = object;
    return TRUE;
}

// Drops only the pointers, which the model does not own; names, texts, states and GUIDs stay for
// the next map. An object must be unbound before it is destroyed, or later notifications would
// reach a dead pointer.
void CEMapModelConn::ClearObjects()
{
    for (auto& category : m_entries)
        for (auto& e : category)
            e.object = nullptr;
}

void CEMapModelConn::NotifyObjects(int what)
{
    for (int k = 0; k < kCategoryCount; ++k)
        for (int i = 0; i < kItemsPerCategory; ++i)
            if (CEMapItemObject* object = m_entries[static_cast<size_t>(k)][static_cast<size_t>(i)].object)
                object->OnModelChange(what, m_nSlot, k, i);
}

CEMapModel::CEMapModel()
{
    // The slot number is passed to the objects with each notification and would otherwise stay -1.
    for (int i = 0; i < kConnectionSlots; ++i)
        m_conns[static_cast<size_t>(i)].SetSlot(i);
}

void CEMapModel::ClearObjects()
{
    for (auto& conn : m_conns)
        conn.ClearObjects();
}

void CEMapModel::SetLoaded(int flag)
{
    if (flag == m_nLoaded)
        return;
    // Stored even without a target, so GetLoaded is right whether or not a window listens.
    m_nLoaded = flag;
    if (m_hTarget && m_nTargetMessage)
        PostToWindow(m_hTarget, m_nTargetMessage, static_cast<WPARAM>(flag), 0);
}

void CEMapModel::SetNotifyTarget(HWND window, UINT message)
{
    m_hTarget = window;
    m_nTargetMessage = message;
}

void CEMapPopupList::SetEnabled(BOOL enabled)
{
    // Reduced to TRUE or FALSE first, so that another nonzero value does not look like a change
    // and empty the list.
    const BOOL flag = enabled ? TRUE : FALSE;
    if (flag == m_bEnabled)
        return;
    m_bEnabled = flag;
    m_entries.clear();
}

void CEMapPopupList::Add(int connection, int category, int index)
{
    // A full list drops the newcomer, not the oldest entry.
    if (!m_bEnabled || m_entries.size() >= kMaxEntries)
        return;
    const auto entry = std::make_tuple(connection, category, index);
    // An item already listed keeps its place in the order.
    if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
        m_entries.push_back(entry);
}

void CEMapPopupList::Remove(int connection, int category, int index)
{
    // With four entries one removal leaves three, and the next does nothing, even for an item
    // whose alarm is over.
    if (!m_bEnabled || m_entries.size() <= kKeptEntries)
        return;
    const auto it = std::find(m_entries.begin(), m_entries.end(), std::make_tuple(connection, category, index));
    if (it != m_entries.end())
        m_entries.erase(it);
}

BOOL CEMapPopupList::PopFront(int* connection, int* category, int* index)
{
    if (!m_bEnabled || m_entries.empty())
        return FALSE;
    // The kept minimum does not apply here: popping can empty the list. On FALSE the outputs stay
    // untouched.
    std::tie(*connection, *category, *index) = m_entries.front();
    m_entries.erase(m_entries.begin());
    return TRUE;
}

} // namespace EMAP
