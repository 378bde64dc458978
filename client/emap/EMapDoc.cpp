/*
 * Holds one e-map in memory and moves it between the file layout, the live model and the windows
 * that are told of changes. Loading, saving and copying all run through Read and Write, so a
 * change to the layout has to be made in both. SetActive fills the model's connection records from
 * the slots and then attaches the tree; deactivation detaches the tree first and leaves no current
 * plan. The current plan is a bare pointer into the tree that the root owns, so code that replaces
 * the root must move it too.
 */
#include "client/emap/EMapDoc.h"

#include "client/emap/EMapModel.h"
#include "framework/ZureIni.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>

namespace EMAP {
namespace {

constexpr BYTE kMagic[6] = {0xFF, 0x01, 'E', 'M', 'A', 'P'};
constexpr BYTE kEnd = 0xFF;
// The slot count a reader accepts; records beyond the 64 slotCount are read
// past and dropped.
constexpr int kMaxSlotCount = 99999;

bool IsSlot(int slot)
{
    return slot >= 0 && slot < CEMapDoc::kSlots;
}

} // namespace

CEMapDoc::CEMapDoc() : m_pRoot(std::make_unique<CEMapItemNode>())
{
    m_pRoot->MakeRoot();
    m_pCurrent = m_pRoot.get();
}

CEMapDoc::~CEMapDoc()
{
    m_pRoot->ResetParent();
}

BOOL CEMapDoc::Write(CEMapStream& stream) const
{
    const int slotCount = GetZureClientInt("emap.export_old_format", 0) != 0 ? kOldFormatSlots : kSlots;
    return WriteSlots(stream, slotCount);
}

BOOL CEMapDoc::WriteSlots(CEMapStream& stream, int slotCount) const
{
    stream.Reset();
    stream.WriteBytes(kMagic, sizeof kMagic);
    // Clamped before it is written, so the count in the header equals the number of records that
    // follow: a request for 100 writes 64 and 64 records.
    slotCount = std::clamp(slotCount, 0, kSlots);
    stream.WriteU32(static_cast<DWORD>(slotCount));
    stream.WriteU32(0);
    stream.WriteString(m_name);
    for (int i = 0; i < slotCount; ++i) {
        stream.WriteGuid(m_slots[static_cast<size_t>(i)].guid);
        stream.WriteString(m_slots[static_cast<size_t>(i)].name);
    }
    m_pRoot->Write(stream);
    stream.WriteByte(kEnd);
    return stream.IsOk();
}

BOOL CEMapDoc::ReadSlotsAndRoot(CEMapStream& stream, int count)
{
    // A count of 100 stores records 0 to 63 and still reads 64 to 99, because the root plan starts
    // only after the last record. A record cut short is not stored, so its slot keeps the GUID and
    // name it had.
    for (int i = 0; i < count && stream.IsOk(); ++i) {
        GUID guid = GUID_NULL;
        std::string name;
        bool whole = true;
        stream.ReadGuid(&guid);
        whole = stream.IsOk();
        stream.ReadString(&name);
        whole = whole && stream.IsOk();
        if (!IsSlot(i) || !whole)
            continue;
        m_slots[static_cast<size_t>(i)] = {guid, name};
    }
    m_pRoot->Read(stream);
    stream.ExpectByte(kEnd);
    return stream.IsOk();
}

BOOL CEMapDoc::Read(CEMapStream& stream)
{
    for (BYTE b : kMagic)
        stream.ExpectByte(b);
    int count = 0;
    int reserved = 0;
    stream.ReadIntClamped(&count, 0, kMaxSlotCount);
    stream.ReadIntClamped(&reserved, 0, 0);
    stream.ReadString(&m_name);
    if (!stream.IsOk() || count != 0)
        return ReadSlotsAndRoot(stream, count);

    // Files without a slot count hold 16 or 64 slotCount: the first reading that
    // gets through to the end byte holds.
    const int start = stream.GetPosition();
    if (ReadSlotsAndRoot(stream, kOldFormatSlots))
        return TRUE;
    // The failed 16-slot reading left the error set and the position somewhere past the start.
    // Both must go back before the 64-slot reading, which then overwrites the slots the first try
    // filled.
    stream.ClearError();
    stream.Seek(start);
    return ReadSlotsAndRoot(stream, kSlots);
}

BOOL CEMapDoc::LoadFile(const std::string& path)
{
    CEMapStream stream;
    if (!stream.LoadFile(path))
        return FALSE;
    return Read(stream);
}

BOOL CEMapDoc::SaveFile(const std::string& path) const
{
    CEMapStream stream;
    if (!Write(stream))
        return FALSE;
    return stream.SaveFile(path);
}

BOOL CEMapDoc::CopyFrom(const CEMapDoc& source)
{
    // The copy goes through the file layout in memory, so only the name, slots and tree are
    // carried over; the model, the action sink, the targets and the active flag stay this
    // document's own. Writing leaves the position at the end, hence the seek before reading.
    CEMapStream stream;
    source.Write(stream);
    stream.Seek(0);
    return Read(stream);
}

BOOL CEMapDoc::SetActive(BOOL active)
{
    // Callers may pass any non-zero value; reduced to TRUE it can be compared with m_bActive,
    // where a raw 5 would look like a change.
    const BOOL flag = active ? TRUE : FALSE;
    if (flag == m_bActive)
        return TRUE;
    BOOL result = TRUE;
    if (!flag) {
        // The items detach while the model's objects still exist. m_bActive is still TRUE here, so
        // item notifications raised on the way are sent.
        result = m_pRoot->Attach(FALSE, this);
        if (m_pModel)
            m_pModel->ClearObjects();
        m_pCurrent = nullptr;
        m_bActive = FALSE;
    } else {
        if (m_pModel) {
            m_pModel->ClearObjects();
            // The connection records get their names and GUIDs before Attach, so the items bind to
            // a model that already carries this map's servers.
            for (int i = 0; i < kSlots; ++i) {
                CEMapModelConn& record = m_pModel->GetConn(i);
                record.SetDocName(m_slots[static_cast<size_t>(i)].name);
                record.SetDocGuid(m_slots[static_cast<size_t>(i)].guid);
            }
        }
        m_pCurrent = m_pRoot.get();
        m_bActive = TRUE;
        result = m_pRoot->Attach(TRUE, this);
    }
    // Send is called directly because NotifyActive would drop the message after a deactivation,
    // when m_bActive is already FALSE.
    Send(2, kNotifyActive, reinterpret_cast<LPARAM>(this));
    return result;
}

BOOL CEMapDoc::SetCurrent(CEMapItemNode* node)
{
    if (!node)
        return FALSE;
    if (node == m_pCurrent)
        return TRUE;
    // Climbs to the topmost parent to prove membership: a node from another document, or from a
    // root already taken away, ends at a different top and is refused.
    const CEMapItem* top = node;
    while (top->GetParent())
        top = top->GetParent();
    if (top != m_pRoot.get())
        return FALSE;
    m_pCurrent = node;
    if (m_bActive)
        Send(3, kNotifyCurrent, reinterpret_cast<LPARAM>(node));
    return TRUE;
}

std::unique_ptr<CEMapItemNode> CEMapDoc::TakeRoot()
{
    std::unique_ptr<CEMapItemNode> old = std::move(m_pRoot);
    old->ResetParent();
    m_pRoot = std::make_unique<CEMapItemNode>();
    m_pRoot->MakeRoot();
    // The current plan must not point into the tree that left.
    if (m_pCurrent)
        m_pCurrent = m_pRoot.get();
    return old;
}

BOOL CEMapDoc::Clear()
{
    // Replacing the root of an active document would drop attached items without the Attach(FALSE)
    // that SetActive performs.
    if (m_bActive)
        return FALSE;
    TakeRoot();
    m_name.clear();
    for (Slot& slot : m_slots)
        slot = Slot{};
    return TRUE;
}

void CEMapDoc::SetServerGuid(int slot, const GUID& guid)
{
    if (IsSlot(slot))
        m_slots[static_cast<size_t>(slot)].guid = guid;
}

void CEMapDoc::SetServerName(int slot, const std::string& name)
{
    if (IsSlot(slot))
        m_slots[static_cast<size_t>(slot)].name = name;
}

GUID CEMapDoc::GetServerGuid(int slot) const
{
    return IsSlot(slot) ? m_slots[static_cast<size_t>(slot)].guid : GUID_NULL;
}

std::string CEMapDoc::GetServerName(int slot) const
{
    return IsSlot(slot) ? m_slots[static_cast<size_t>(slot)].name : std::string();
}

void CEMapDoc::NotifyActive(WPARAM code, CEMapItem* item)
{
    if (m_bActive)
        Send(2, code, reinterpret_cast<LPARAM>(item));
}

void CEMapDoc::Send(int targetCount, WPARAM code, LPARAM value)
{
    for (int i = 0; i < targetCount; ++i) {
        // SendMessage returns only after the window has handled the message, and the handler may
        // call back into this document. The local copy keeps window and message consistent even if
        // the handler changes the target.
        const Target t = m_targets[static_cast<size_t>(i)];
        if (t.window && t.message)
            SendMessage(t.window, t.message, code, value);
    }
}

} // namespace EMAP
