/*
 * Implements the tree of map items: nodes own their children, and objects stand for one camera,
 * sound channel, input or output of a connection. Attach binds a tree to a document; objects then
 * copy their values from the model record and register there, and OnModelChange passes later
 * changes to the setters. A changed state is reported to the document and climbs through the
 * parents, each of which combines the states of its children. Read and Write must keep the same
 * field order, since the format is purely sequential. The free functions at the end walk a tree to
 * collect picture ids, prune it or assign a connection.
 */
#include "client/emap/EMapItem.h"

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapIfAction.h"
#include "client/emap/EMapStream.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace EMAP {
namespace {

// The base record is 17 bytes: the byte 1, x, y and two zero words, which CEMapItem::Read skips.
// Negative coordinates survive the unsigned form: -1 is stored as 0xFFFFFFFF and cast back.
void WriteBase(CEMapStream& stream, const POINT& position)
{
    stream.WriteByte(1);
    stream.WriteU32(static_cast<DWORD>(position.x));
    stream.WriteU32(static_cast<DWORD>(position.y));
    stream.WriteU32(0);
    stream.WriteU32(0);
}

} // namespace

// ---------------------------------------------------------------- base item

BOOL CEMapItem::Attach(BOOL attach, CEMapDoc* doc)
{
    m_pDoc = attach ? doc : nullptr;
    return TRUE;
}

void CEMapItem::OnModelChange(int, int, int, int) {}

void CEMapItem::Read(CEMapStream& stream)
{
    stream.ExpectByte(1);
    // Starting from the current position means that a read which leaves x or y untouched keeps the
    // old coordinate.
    DWORD x = static_cast<DWORD>(m_position.x);
    DWORD y = static_cast<DWORD>(m_position.y);
    DWORD unused = 0;
    stream.ReadU32(&x);
    stream.ReadU32(&y);
    stream.ReadU32(&unused);
    stream.ReadU32(&unused);
    m_position = {static_cast<LONG>(x), static_cast<LONG>(y)};
}

void CEMapItem::Write(CEMapStream& stream) const
{
    WriteBase(stream, m_position);
}

void CEMapItem::SetParent(CEMapItemNode* node)
{
    m_pParent = node;
    m_bRoot = FALSE;
}

void CEMapItem::RemoveFromParent(CEMapItemNode*)
{
    m_pParent = nullptr;
    m_bRoot = FALSE;
}

void CEMapItem::MakeRoot()
{
    m_pParent = nullptr;
    m_bRoot = TRUE;
}

void CEMapItem::ResetParent()
{
    m_pParent = nullptr;
    m_bRoot = FALSE;
}

void CEMapItem::SetName(const std::string& name)
{
    // Leaving on an equal name keeps repeated reports from the core from notifying the document
    // each time.
    if (name == m_name)
        return;
    m_name = name;
    if (m_pDoc)
        m_pDoc->NotifyItemName(this);
}

void CEMapItem::SetStatusText(const std::string& text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    if (m_pDoc)
        m_pDoc->NotifyItemText(this);
}

// The parent recomputes its own state and calls this method in turn, so a change climbs the tree.
// It stops at the first node whose combined state stays the same, or at the root.
void CEMapItem::SetState(DWORD state)
{
    if (state == m_dwState)
        return;
    m_dwState = state;
    if (m_pDoc)
        m_pDoc->NotifyItemState(this);
    if (m_pParent)
        m_pParent->UpdateState(this);
}

// --------------------------------------------------------------------- node

CEMapItemNode::CEMapItemNode()
{
    m_nIconType = kIconNode;
    m_bNode = TRUE;
}

CEMapItemNode::~CEMapItemNode()
{
    RemoveAllChildren();
}

void CEMapItemNode::RemoveAllChildren()
{
    while (!m_children.empty()) {
        // The child is detached first, because the erase destroys it.
        m_children.front()->RemoveFromParent(this);
        m_children.erase(m_children.begin());
    }
}

BOOL CEMapItemNode::Attach(BOOL attach, CEMapDoc* doc)
{
    CEMapItem::Attach(attach, doc);
    BOOL all = TRUE;
    for (const auto& child : m_children)
        all = child->Attach(attach, doc) && all;
    if (!attach) {
        m_bBound = FALSE;
        return all;
    }
    // Assigned directly, not through SetState: binding reports nothing to the document or the
    // parent. The children are attached by now, so their states are current, and a parent node
    // computes its own state after this one.
    m_dwState = ComputeState();
    m_bBound = all;
    return all;
}

void CEMapItemNode::OnClick(CEMapIfAction* action)
{
    if (action)
        action->OnNodeClick(this);
}

void CEMapItemNode::OnDoubleClick(CEMapIfAction* action)
{
    if (action)
        action->OnNodeDoubleClick(this);
}

void CEMapItemNode::UpdateState(CEMapItem*)
{
    SetState(ComputeState());
}

// An absent child adds nothing, whatever its other bits say. With one child present and in alarm
// and another active but absent, the result is present and alarm. Other bits, such as
// kStateRelayOn, do not pass upward, and a node without children gives 0.
DWORD CEMapItemNode::ComputeState() const
{
    DWORD state = 0;
    for (const auto& child : m_children)
        if (child->GetState() & kStatePresent)
            state |= child->GetState() & (kStatePresent | kStateAlarm | kStateActive);
    return state;
}

void CEMapItemNode::AddChild(std::unique_ptr<CEMapItem> item)
{
    // The raw pointer is taken before the move, which leaves item null. The node owns the child
    // from here on; item must not be null.
    CEMapItem* raw = item.get();
    m_children.push_back(std::move(item));
    raw->SetParent(this);
}

void CEMapItemNode::InsertChild(int index, std::unique_ptr<CEMapItem> item)
{
    CEMapItem* raw = item.get();
    // The index is limited to the valid range: with 4 children, -3 inserts at the front and 10
    // appends at 4.
    const size_t at = std::min(static_cast<size_t>(std::max(index, 0)), m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    raw->SetParent(this);
}

// The index must be valid. The child is destroyed, and the siblings behind it move down by one.
void CEMapItemNode::RemoveChild(int index)
{
    CEMapItem* child = GetChild(index);
    child->RemoveFromParent(this);
    m_children.erase(m_children.begin() + index);
}

void CEMapItemNode::MoveChildTowardEnd(int index)
{
    // Only the order changes; parent and ownership stay. The last child and an index out of range
    // are left alone.
    if (index >= 0 && index < GetChildCount() - 1)
        std::swap(m_children[static_cast<size_t>(index)], m_children[static_cast<size_t>(index) + 1]);
}

void CEMapItemNode::MoveChildTowardFront(int index)
{
    if (index > 0 && index < GetChildCount())
        std::swap(m_children[static_cast<size_t>(index)], m_children[static_cast<size_t>(index) - 1]);
}

void CEMapItemNode::Read(CEMapStream& stream)
{
    RemoveAllChildren();
    // Paired with LeaveNode at the end. If the stream refuses to enter, the node is left without
    // children.
    if (!stream.EnterNode())
        return;
    CEMapItem::Read(stream);
    stream.ExpectByte(kTagNode);
    stream.ReadString(&m_name);
    DWORD unused = 0;
    stream.ReadU32(&unused);
    stream.ReadU32(&unused);
    stream.ReadGuid(&m_background);
    int count = 0;
    stream.ReadIntClamped(&count, 0, 65535);
    // The loop also ends when the stream fails, so a count larger than the data does not go on
    // producing empty children.
    for (int i = 0; i < count && stream.IsOk(); ++i) {
        BYTE kind = 0;
        stream.ReadByte(&kind);
        // Taken before the length is read, because the length counts its own bytes. With the
        // length at position 100 and a value of 30, the next child starts at 130.
        const int lengthAt = stream.GetPosition();
        int length = 0;
        stream.ReadIntClamped(&length, 0, 65535);
        std::unique_ptr<CEMapItem> item = CreateEMapItem(kind);
        if (!item) {
            // A kind this reader does not know: its length leads to the next child.
            stream.Seek(lengthAt + length);
            continue;
        }
        item->Read(stream);
        AddChild(std::move(item));
    }
    stream.LeaveNode();
}

void CEMapItemNode::Write(CEMapStream& stream) const
{
    CEMapItem::Write(stream);
    stream.WriteByte(kTagNode);
    stream.WriteString(m_name);
    stream.WriteU32(0);
    stream.WriteU32(0);
    stream.WriteGuid(m_background);
    stream.WriteU32(static_cast<DWORD>(m_children.size()));
    for (const auto& child : m_children) {
        stream.WriteByte(static_cast<BYTE>(child->GetKind()));
        // The length counts from its own first byte to the end of the record.
        const int lengthAt = stream.GetPosition();
        // The length is not known until the child is written, so a zero holds its place and is
        // then overwritten. For a length field at 40 and a record ending at 90, 50 is stored. The
        // last seek returns to the end, or the next child would overwrite this one.
        stream.WriteU32(0);
        child->Write(stream);
        const int end = stream.GetPosition();
        stream.Seek(lengthAt);
        stream.WriteU32(static_cast<DWORD>(end - lengthAt));
        stream.Seek(end);
    }
}

// ------------------------------------------------------------------- object

namespace {

int IconOfCategory(int category)
{
    switch (category) {
    case kCategorySound: return kIconSound;
    case kCategoryInput: return kIconInput;
    case kCategoryOutput: return kIconOutputRight;
    // Cameras take this branch, and so does a category outside the known ones.
    default: return kIconDome;
    }
}

} // namespace

CEMapItemObject::CEMapItemObject()
{
    m_nIconType = kIconDome;
}

CEMapItemObject::CEMapItemObject(int connection, int category, int index)
    : m_nConnection(connection), m_nCategory(category), m_nIndex(index)
{
    m_nIconType = IconOfCategory(category);
}

// Gives the icon that a cell of the 3 by 3 grid selects, or -1 if the cell offers none for this
// category. Cameras fill all nine cells, sound and input only the centre, and outputs only the
// left and right ones.
int CEMapItemObject::GetIconForCell(int cell) const
{
    // Cells row by row: up-left, up, up-right, left, centre, right,
    // down-left, down, down-right.
    static constexpr int kCamera[9] = {1, 0, 7, 2, 8, 6, 3, 4, 5};
    if (cell < 0 || cell > 8)
        return -1;
    switch (m_nCategory) {
    case kCategoryCamera: return kCamera[cell];
    case kCategorySound: return cell == 4 ? kIconSound : -1;
    case kCategoryInput: return cell == 4 ? kIconInput : -1;
    case kCategoryOutput: return cell == 3 ? kIconOutputLeft : cell == 5 ? kIconOutputRight : -1;
    default: return -1;
    }
}

// Gives null while the item is detached, the document has no model or the slot is out of range;
// callers have to test for it.
CEMapModelConn* CEMapItemObject::Record() const
{
    if (!m_pDoc || !m_pDoc->GetModel() || !CEMapModel::IsSlot(m_nConnection))
        return nullptr;
    return &m_pDoc->GetModel()->GetConn(m_nConnection);
}

BOOL CEMapItemObject::Attach(BOOL attach, CEMapDoc* doc)
{
    CEMapItem::Attach(attach, doc);
    // The document pointer is already cleared here, so Record gives null and a later OnModelChange
    // has no effect.
    if (!attach) {
        m_bBound = FALSE;
        return TRUE;
    }
    CEMapModelConn* record = Record();
    if (!record) {
        m_bBound = FALSE;
        return FALSE;
    }
    // State, text and name are written straight to the fields, so binding sends no notifications.
    // The object counts as bound only if the record accepts its registration.
    m_dwState = record->GetState(m_nCategory, m_nIndex);
    m_statusText = record->GetStatusText(m_nCategory, m_nIndex);
    m_bBound = record->RegisterObject(m_nCategory, m_nIndex, this);
    std::string shortName;
    GetShortName(shortName);
    m_name = shortName + record->GetName(m_nCategory, m_nIndex);
    return m_bBound;
}

// The arguments tell only what changed; the value itself is read from the record again. The
// setters then notify the document, and only if the value differs.
void CEMapItemObject::OnModelChange(int what, int, int category, int)
{
    CEMapModelConn* record = Record();
    if (!record)
        return;
    switch (what) {
    case kChangeState: SetState(record->GetState(category, m_nIndex)); break;
    case kChangeName: {
        std::string shortName;
        GetShortName(shortName);
        SetName(shortName + record->GetName(category, m_nIndex));
        break;
    }
    case kChangeText: SetStatusText(record->GetStatusText(category, m_nIndex)); break;
    default: break;
    }
}

void CEMapItemObject::OnClick(CEMapIfAction* action)
{
    if (!action)
        return;
    switch (m_nCategory) {
    case kCategoryCamera: action->OnCameraClick(m_nConnection, m_nIndex); break;
    case kCategorySound: action->OnSoundClick(m_nConnection, m_nIndex); break;
    case kCategoryInput: action->OnInputClick(m_nConnection, m_nIndex); break;
    case kCategoryOutput: action->OnOutputClick(m_nConnection, m_nIndex); break;
    default: break;
    }
}

void CEMapItemObject::OnDoubleClick(CEMapIfAction* action)
{
    if (!action)
        return;
    switch (m_nCategory) {
    case kCategoryCamera: action->OnCameraDoubleClick(m_nConnection, m_nIndex); break;
    case kCategorySound: action->OnSoundDoubleClick(m_nConnection, m_nIndex); break;
    case kCategoryInput: action->OnInputDoubleClick(m_nConnection, m_nIndex); break;
    case kCategoryOutput: action->OnOutputDoubleClick(m_nConnection, m_nIndex); break;
    default: break;
    }
}

void CEMapItemObject::GetShortName(std::string& out) const
{
    // The letters are indexed by category, so their order must match the category numbers.
    // Category 2 with index 4 gives " I5 ", as the number shown counts from 1. An unknown category
    // gives an empty string.
    static constexpr char kLetters[kCategoryCount] = {'C', 'S', 'I', 'O'};
    out.clear();
    if (m_nCategory < 0 || m_nCategory >= kCategoryCount)
        return;
    char text[32];
    std::snprintf(text, sizeof text, " %c%d ", kLetters[m_nCategory], m_nIndex + 1);
    out = text;
}

void CEMapItemObject::Read(CEMapStream& stream)
{
    CEMapItem::Read(stream);
    stream.ExpectByte(kTagObject);
    // The order is icon, category, index, connection, as in Write. Each value is read with the
    // limits of its table, since category, index and connection later select model entries.
    stream.ReadIntClamped(&m_nIconType, 0, kIconUnknown);
    stream.ReadIntClamped(&m_nCategory, 0, kCategoryCount - 1);
    stream.ReadIntClamped(&m_nIndex, 0, kItemsPerCategory - 1);
    stream.ReadIntClamped(&m_nConnection, 0, kConnectionSlots - 1);
    DWORD unused = 0;
    stream.ReadU32(&unused);
    stream.ReadU32(&unused);
}

void CEMapItemObject::Write(CEMapStream& stream) const
{
    CEMapItem::Write(stream);
    stream.WriteByte(kTagObject);
    stream.WriteU32(static_cast<DWORD>(m_nIconType));
    stream.WriteU32(static_cast<DWORD>(m_nCategory));
    stream.WriteU32(static_cast<DWORD>(m_nIndex));
    stream.WriteU32(static_cast<DWORD>(m_nConnection));
    stream.WriteU32(0);
    stream.WriteU32(0);
}

// -------------------------------------------------------------------- walks

std::unique_ptr<CEMapItem> CreateEMapItem(BYTE kind)
{
    if (kind == kKindNode)
        return std::make_unique<CEMapItemNode>();
    if (kind == kKindObject)
        return std::make_unique<CEMapItemObject>();
    return nullptr;
}

// Appends to out without clearing it, a node's own picture before those of its sub-nodes. Nodes
// without a picture are skipped, and a picture used twice is listed twice.
void CollectBackgroundIds(std::vector<GUID>& out, const CEMapItemNode& node)
{
    if (node.GetBackground() != GUID_NULL)
        out.push_back(node.GetBackground());
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (const auto* child = dynamic_cast<const CEMapItemNode*>(node.GetChild(i)))
            CollectBackgroundIds(out, *child);
}

void CollectBackgroundIds(std::vector<GUID>& out, const CEMapDoc& doc)
{
    // Cleared here and not in the recursive version, which would lose the ids collected so far.
    out.clear();
    CollectBackgroundIds(out, *doc.GetRoot());
}

void PruneInactive(CEMapItemNode& node, const CEMapModel& model)
{
    // Runs backwards, because a removal shifts only the children behind it, and those have been
    // handled already.
    for (int i = node.GetChildCount() - 1; i >= 0; --i) {
        CEMapItem* child = node.GetChild(i);
        if (auto* sub = dynamic_cast<CEMapItemNode*>(child)) {
            // Pruning the sub-node first lets emptiness travel upward: a node that loses its last
            // child goes too, and then perhaps its parent. The node passed in by the caller stays
            // even when empty.
            PruneInactive(*sub, model);
            if (sub->GetChildCount() == 0)
                node.RemoveChild(i);
            continue;
        }
        // The cast relies on a child that is not a node being an object, the only other kind
        // CreateEMapItem makes.
        const auto* object = static_cast<const CEMapItemObject*>(child);
        const int slot = object->GetConnection();
        if (!CEMapModel::IsSlot(slot)) {
            node.RemoveChild(i);
            continue;
        }
        // What the server reports, not what the map bound to the model
        // shows: a slot out of sync with that map reads as empty there.
        const CEMapModelConn& conn = model.GetConn(slot);
        // A slot without reports keeps its objects, since nothing is known about them yet. Once
        // there are reports, an object whose server state lacks kStatePresent is removed.
        if (conn.HasReports() && !(conn.GetServerState(object->GetCategory(), object->GetIndex()) & kStatePresent))
            node.RemoveChild(i);
    }
}

// Sets the connection on the objects at every depth; for a sub-node it only descends.
void SetConnectionAll(CEMapItemNode& node, int connection)
{
    for (int i = 0; i < node.GetChildCount(); ++i) {
        CEMapItem* child = node.GetChild(i);
        if (auto* sub = dynamic_cast<CEMapItemNode*>(child))
            SetConnectionAll(*sub, connection);
        else
            child->SetConnection(connection);
    }
}

} // namespace EMAP
