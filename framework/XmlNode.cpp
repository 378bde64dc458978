/*
 * Implements the tree node: child lookup, insertion, removal and deep copying. Each parent counts
 * its children in m_children while a child points back uncounted, so removal clears the back
 * pointer before the reference is dropped. Deep copies recurse from CopyFromUnrelated through
 * InsertCopy to CopyFrom, which takes a snapshot first when source and target lie on one branch.
 */
#include "framework/XmlNode.h"

#include "framework/InterfaceIds.h"
#include "platform/base/WString.h"

#include <string_view>

namespace {

std::u16string_view View(const WCHAR* text)
{
    // Null text becomes an empty view, so a null name given to the constructor or AssignName
    // yields an empty name.
    return text ? std::u16string_view(text, WStrLen(text)) : std::u16string_view();
}

} // namespace

CXmlNode::CXmlNode(const WCHAR* name, int type, IXmlNode* parent)
    : m_type(type), m_name(View(name)), m_pParent(parent)
{
    m_attributes.SetOuter(static_cast<IXmlNode*>(this));
}

CXmlNode::~CXmlNode()
{
    RemoveAllChildren();
}

HRESULT CXmlNode::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out,
                       {{IID_IXmlNode, static_cast<IXmlNode*>(this)},
                        {IID_IXmlDetach, static_cast<IXmlDetach*>(this)}});
}

BOOL CXmlNode::IsName(const WCHAR* name)
{
    return name && m_name.view() == View(name) ? TRUE : FALSE;
}

IXmlNode* CXmlNode::FindChild(const WCHAR* name, IXmlNode* fallback)
{
    if (!name)
        return fallback;
    // Only direct children are searched, and the node type is not checked: a text child whose text
    // equals name matches as well.
    for (const TComPtr<CXmlNode>& child : m_children)
        if (child->IsName(name))
            return child.Get();
    return fallback;
}

IXmlNode* CXmlNode::GetChild(int index)
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].Get();
}

const WCHAR* CXmlNode::GetValue()
{
    for (const TComPtr<CXmlNode>& child : m_children)
        if (child->IsText())
            return child->GetName();
    return nullptr;
}

const WCHAR* CXmlNode::GetChildValue(const WCHAR* name)
{
    IXmlNode* child = FindChild(name, nullptr);
    return child ? child->GetValue() : nullptr;
}

BOOL CXmlNode::RemoveChild(int index)
{
    if (index < 0 || index >= GetChildCount())
        return FALSE;
    // Detached before the erase, because a child that someone else still counts survives it and
    // would keep a pointer to a parent that no longer lists it.
    const auto it = m_children.begin() + index;
    (*it)->Detach();
    m_children.erase(it);
    return TRUE;
}

IXmlNode* CXmlNode::InsertChild(int index, const WCHAR* name, int type)
{
    // An index equal to the child count is allowed and appends; AppendChild relies on this.
    if (IsText() || index < 0 || index > GetChildCount())
        return nullptr;
    TComPtr<CXmlNode> child = ComNew<CXmlNode>(name, type, static_cast<IXmlNode*>(this));
    if (!child)
        return nullptr;
    // Taken before the move, which leaves child empty. The list then holds the reference, so the
    // caller gets an uncounted pointer.
    CXmlNode* raw = child.Get();
    m_children.insert(m_children.begin() + index, std::move(child));
    return raw;
}

IXmlNode* CXmlNode::AppendChild(const WCHAR* name, int type)
{
    return InsertChild(GetChildCount(), name, type);
}

IXmlNode* CXmlNode::InsertCopy(int index, IXmlNode* source)
{
    if (IsText() || !source || index < 0 || index > GetChildCount())
        return nullptr;
    // The copy already has this node as its parent, so CopyFrom sees when source is this node or
    // an ancestor of it and goes through a snapshot.
    TComPtr<CXmlNode> copy = ComNew<CXmlNode>(source->GetName(), source->GetType(), static_cast<IXmlNode*>(this));
    if (!copy)
        return nullptr;
    // The copy is made before it joins this node, so copying this node or an
    // ancestor of it into itself ends.
    copy->CopyFrom(source);
    CXmlNode* raw = copy.Get();
    m_children.insert(m_children.begin() + index, std::move(copy));
    return raw;
}

void CXmlNode::SetType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    // Only the change to text discards content. A text node turned into an element keeps its text
    // as its name.
    if (m_type == XML_NODE_TEXT) {
        RemoveAllChildren();
        m_attributes.Clear();
    }
}

BOOL CXmlNode::SetName(const WCHAR* name)
{
    if (!name || !*name)
        return FALSE;
    m_name.Assign(View(name));
    return TRUE;
}

void CXmlNode::AssignName(const WCHAR* name)
{
    m_name.Assign(View(name));
}

// Climbs from this node towards the root, looking for node.
bool CXmlNode::IsSelfOrAncestor(IXmlNode* node)
{
    for (IXmlNode* n = static_cast<IXmlNode*>(this); n; n = n->GetParent())
        if (n == node)
            return true;
    return false;
}

// Climbs from node towards its root, looking for this node; also true when both are the same.
bool CXmlNode::IsAncestorOf(IXmlNode* node)
{
    for (IXmlNode* n = node; n; n = n->GetParent())
        if (n == static_cast<IXmlNode*>(this))
            return true;
    return false;
}

BOOL CXmlNode::CopyFrom(IXmlNode* source)
{
    // Take a tree a > b > c. Copying c into b directly would release c along with b's children
    // before it was read; copying a into b would empty the very b that is part of the source.
    if (source && (IsSelfOrAncestor(source) || IsAncestorOf(source))) {
        // Emptying this node would change or free the source while it is
        // copied: copy from a snapshot instead.
        CXmlNode snapshot;
        snapshot.CopyFromUnrelated(source);
        CopyFromUnrelated(&snapshot);
        return TRUE;
    }
    CopyFromUnrelated(source);
    return TRUE;
}

void CXmlNode::CopyFromUnrelated(IXmlNode* source)
{
    RemoveAllChildren();
    m_attributes.Clear();
    // A null source leaves the node without children and attributes but with its old name and
    // type.
    if (!source)
        return;
    AssignName(source->GetName());
    m_type = source->GetType();
    if (m_type != XML_NODE_ELEMENT)
        return;
    m_attributes.CopyFrom(source->GetAttributes());
    // The count is read once, and each copy is inserted at the current end, which keeps the
    // source's order.
    const int count = source->GetChildCount();
    for (int i = 0; i < count; ++i)
        InsertCopy(GetChildCount(), source->GetChild(i));
}

// Children counted elsewhere outlive this list, also when the destructor calls this, so each loses
// its parent pointer first; otherwise it could dangle.
void CXmlNode::RemoveAllChildren()
{
    for (const TComPtr<CXmlNode>& child : m_children)
        child->Detach();
    m_children.clear();
}
