#pragma once
// The items of an e-map: a node is one site plan (a background picture and an
// ordered list of child items: further plans and objects), an object is one
// icon for a camera, sound channel, alarm input or relay output of one
// connection slot.
//
// Items read and write their records of the e-map file (CEMapStream), bind
// themselves to the live model while their document is active (Attach), and
// turn clicks into calls of the action interface. A node owns its children;
// an item lives in exactly one node or is a document's root.
//
// GUI thread only, like the model they are bound to.

#include "client/emap/EMapModel.h"
#include "platform/base/Guid.h"
#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace EMAP {

class CEMapDoc;
class CEMapIfAction;
class CEMapItemNode;
class CEMapStream;

// Kind bytes written before each child, and the records' tags.
inline constexpr BYTE kKindNode = 1;
inline constexpr BYTE kKindObject = 2;
inline constexpr BYTE kTagNode = 18;
inline constexpr BYTE kTagObject = 17;

// Icon types; a node shows kIconNode.
inline constexpr int kIconCameraUp = 0;
inline constexpr int kIconDome = 8;
inline constexpr int kIconSound = 9;
inline constexpr int kIconInput = 10;
inline constexpr int kIconOutputLeft = 11;
inline constexpr int kIconOutputRight = 12;
inline constexpr int kIconNode = 13;
inline constexpr int kIconUnknown = 14;

class CEMapItem {
public:
    CEMapItem() = default;
    virtual ~CEMapItem() = default;
    CEMapItem(const CEMapItem&) = delete;
    CEMapItem& operator=(const CEMapItem&) = delete;

    virtual int GetKind() const = 0;
    // The icon type for a cell (0..8, row by row) of the 3 x 3 direction
    // grid; -1 when the cell is not offered.
    virtual int GetIconForCell(int cell) const = 0;
    // Binds (attach) or unbinds the item to doc's live model; FALSE when an
    // object could not claim its place.
    virtual BOOL Attach(BOOL attach, CEMapDoc* doc);
    virtual void OnClick(CEMapIfAction*) {}
    virtual void OnDoubleClick(CEMapIfAction*) {}
    virtual void OnModelChange(int what, int connection, int category, int index);
    virtual void SetConnection(int) {}
    virtual void Read(CEMapStream& stream);
    virtual void Write(CEMapStream& stream) const;
    virtual void SetParent(CEMapItemNode* node);
    virtual void RemoveFromParent(CEMapItemNode* node);
    virtual void MakeRoot();
    virtual void ResetParent();

    // Each tells the document of a change (while it is active); SetState also
    // lets the parents recompute theirs, up to the root.
    void SetName(const std::string& name);
    void SetStatusText(const std::string& text);
    void SetState(DWORD state);
    void SetPosition(const POINT& point) { m_position = point; }
    void SetIconType(int type) { m_nIconType = type; }
    void SetTreeHandle(DWORD handle) { m_dwTreeHandle = handle; }

    int GetIconType() const { return m_nIconType; }
    POINT GetPosition() const { return m_position; }
    DWORD GetState() const { return m_dwState; }
    DWORD GetTreeHandle() const { return m_dwTreeHandle; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetStatusText() const { return m_statusText; }
    CEMapDoc* GetDocument() const { return m_pDoc; }
    CEMapItemNode* GetParent() const { return m_pParent; }
    BOOL IsRoot() const { return m_bRoot; }
    BOOL IsNode() const { return m_bNode; }
    BOOL IsBound() const { return m_bBound; }

protected:
    int m_nIconType = 6;
    POINT m_position{32, 32};
    DWORD m_dwState = 0;
    DWORD m_dwTreeHandle = 0;
    std::string m_name;
    std::string m_statusText;
    CEMapDoc* m_pDoc = nullptr;
    CEMapItemNode* m_pParent = nullptr;
    BOOL m_bRoot = FALSE;
    BOOL m_bNode = FALSE;
    BOOL m_bBound = FALSE;
};

class CEMapItemNode : public CEMapItem {
public:
    CEMapItemNode();
    ~CEMapItemNode() override;

    int GetKind() const override { return kKindNode; }
    int GetIconForCell(int cell) const override { return cell == 4 ? kIconNode : -1; }
    BOOL Attach(BOOL attach, CEMapDoc* doc) override;
    void OnClick(CEMapIfAction* action) override;
    void OnDoubleClick(CEMapIfAction* action) override;
    void Read(CEMapStream& stream) override;
    void Write(CEMapStream& stream) const override;
    // A child's state changed: the node's own follows.
    virtual void UpdateState(CEMapItem* child);

    void AddChild(std::unique_ptr<CEMapItem> item);
    void InsertChild(int index, std::unique_ptr<CEMapItem> item);
    void RemoveChild(int index);
    void RemoveAllChildren();
    // index outside 0..count-1 throws std::out_of_range.
    CEMapItem* GetChild(int index) const { return m_children.at(static_cast<size_t>(index)).get(); }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    void MoveChildTowardEnd(int index);
    void MoveChildTowardFront(int index);

    void SetBackground(const GUID& guid) { m_background = guid; }
    const GUID& GetBackground() const { return m_background; }
    // The OR over the monitored children (bit 3) of their state AND 13.
    DWORD ComputeState() const;

private:
    GUID m_background = GUID_NULL;
    std::vector<std::unique_ptr<CEMapItem>> m_children;
};

class CEMapItemObject : public CEMapItem {
public:
    CEMapItemObject();
    CEMapItemObject(int connection, int category, int index);

    int GetKind() const override { return kKindObject; }
    int GetIconForCell(int cell) const override;
    BOOL Attach(BOOL attach, CEMapDoc* doc) override;
    void OnClick(CEMapIfAction* action) override;
    void OnDoubleClick(CEMapIfAction* action) override;
    void OnModelChange(int what, int connection, int category, int index) override;
    void SetConnection(int connection) override { m_nConnection = connection; }
    void Read(CEMapStream& stream) override;
    void Write(CEMapStream& stream) const override;

    int GetConnection() const { return m_nConnection; }
    int GetCategory() const { return m_nCategory; }
    int GetIndex() const { return m_nIndex; }
    // " C3 " style: the category's letter and index + 1, a blank each side;
    // empty for an unknown category.
    void GetShortName(std::string& out) const;

private:
    // The model record of the object's slot while attached to a document
    // with a model, else null.
    CEMapModelConn* Record() const;

    int m_nConnection = 0;
    int m_nCategory = 0;
    int m_nIndex = 0;
};

// 1 a node, 2 an object (default constructed), anything else null.
std::unique_ptr<CEMapItem> CreateEMapItem(BYTE kind);

// The background of every node of the document whose background is set, the
// root first, depth first in child order; once per node.
void CollectBackgroundIds(std::vector<GUID>& out, const CEMapDoc& doc);
void CollectBackgroundIds(std::vector<GUID>& out, const CEMapItemNode& node);
// Removes the objects that the slot's server reports absent (bit 3 clear in
// what it reported, whether or not the slot is in sync with the map bound to
// the model), and the plans left empty by that. Objects of a slot the model
// has no report of are kept: nothing says they are gone.
void PruneInactive(CEMapItemNode& node, const CEMapModel& model);
// Every object below the node gets the connection slot.
void SetConnectionAll(CEMapItemNode& node, int connection);

} // namespace EMAP
