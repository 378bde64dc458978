#pragma once
// An XML document as a tree of reference-counted nodes: elements with a
// wide-string name, typed attributes and ordered children, and text nodes
// whose name is their text. The value of an element is the name of its first
// text child. CXmlStorage (XmlStorage.h) converts trees to and from XML text.
//
// A child made by its parent lives on the heap and is held by the parent's
// list (and by anyone else who AddRefs it); a root is usually a local
// variable. Pointers returned by the getters are not AddRef'ed: they stay
// valid while the tree holds the node. No lock: one thread uses a tree.

#include "framework/Args.h"
#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/StringW.h"

#include <vector>

inline constexpr int XML_NODE_ELEMENT = 0;
inline constexpr int XML_NODE_TEXT = 1;

struct IXmlNode : IUnknown {
    virtual IXmlNode* GetParent() = 0;
    // The element's name, or a text node's text.
    virtual const WCHAR* GetName() = 0;
    virtual BOOL IsName(const WCHAR* name) = 0;
    virtual int GetChildCount() = 0;
    // The first child of that exact name, else fallback.
    virtual IXmlNode* FindChild(const WCHAR* name, IXmlNode* fallback) = 0;
    // Null outside 0 .. count - 1.
    virtual IXmlNode* GetChild(int index) = 0;
    // The name of the first text child; null when there is none.
    virtual const WCHAR* GetValue() = 0;
    virtual const WCHAR* GetChildValue(const WCHAR* name) = 0;
    virtual IArgs* GetAttributes() = 0;
    virtual BOOL IsText() = 0;
    virtual BOOL IsElement() = 0;
    virtual int GetType() = 0;
    virtual BOOL RemoveChild(int index) = 0;
    // Null on a text node or for an index outside 0 .. count.
    virtual IXmlNode* InsertChild(int index, const WCHAR* name, int type) = 0;
    virtual IXmlNode* AppendChild(const WCHAR* name, int type) = 0;
    // A deep copy of source inserted at index; null as InsertChild, or for a
    // null source.
    virtual IXmlNode* InsertCopy(int index, IXmlNode* source) = 0;
    // Becoming a text node removes all children and attributes.
    virtual void SetType(int type) = 0;
    // A null or empty name is refused.
    virtual BOOL SetName(const WCHAR* name) = 0;
    // Removes all children and attributes, then takes the source's name,
    // type, attributes and a deep copy of its children.
    virtual BOOL CopyFrom(IXmlNode* source) = 0;
    virtual void RemoveAllChildren() = 0;
};

struct IXmlDetach : IUnknown {
    // Forgets the parent.
    virtual void Detach() = 0;
};

class CXmlNode : public TComImpl<IXmlNode, IXmlDetach> {
public:
    explicit CXmlNode(const WCHAR* name = nullptr, int type = XML_NODE_ELEMENT, IXmlNode* parent = nullptr);
    ~CXmlNode() override;

    IXmlNode* GetParent() override { return m_pParent; }
    const WCHAR* GetName() override { return m_name.c_str(); }
    BOOL IsName(const WCHAR* name) override;
    int GetChildCount() override { return static_cast<int>(m_children.size()); }
    IXmlNode* FindChild(const WCHAR* name, IXmlNode* fallback) override;
    IXmlNode* GetChild(int index) override;
    const WCHAR* GetValue() override;
    const WCHAR* GetChildValue(const WCHAR* name) override;
    IArgs* GetAttributes() override { return &m_attributes; }
    BOOL IsText() override { return m_type == XML_NODE_TEXT; }
    BOOL IsElement() override { return m_type == XML_NODE_ELEMENT; }
    int GetType() override { return m_type; }
    BOOL RemoveChild(int index) override;
    IXmlNode* InsertChild(int index, const WCHAR* name, int type) override;
    IXmlNode* AppendChild(const WCHAR* name, int type) override;
    IXmlNode* InsertCopy(int index, IXmlNode* source) override;
    void SetType(int type) override;
    BOOL SetName(const WCHAR* name) override;
    BOOL CopyFrom(IXmlNode* source) override;
    void RemoveAllChildren() override;
    void Detach() override { m_pParent = nullptr; }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Sets the name without the non-empty rule (the loader fills nodes that
    // were appended with an empty name).
    void AssignName(const WCHAR* name);

private:
    bool IsSelfOrAncestor(IXmlNode* node);
    bool IsAncestorOf(IXmlNode* node);
    // Copies source (which is not this node or an ancestor of it).
    void CopyFromUnrelated(IXmlNode* source);

    int m_type;
    TInlineStringW<16> m_name;
    // Held but not used by any operation.
    TInlineStringW<16> m_value;
    // Not counted: the parent holds this node, not the other way round.
    IXmlNode* m_pParent;
    // Aggregated: counts and queries go to this node.
    CArgs m_attributes;
    std::vector<TComPtr<CXmlNode>> m_children;
};
