/*
 * Runs the operations of the object tree that pass through a node's children. Init and Load go
 * first to last, Uninit and Save last to first, so later children may rely on earlier ones. A
 * failing child does not stop the pass; it only turns the combined result to FALSE.
 */
#include "client/core/AppObject.h"

#include "platform/base/CodePage.h"

#include <cstdio>
#include <new>

void CAppObjectList::Add(IAppObject* child)
{
    try {
        // The reference is added only after the list has grown, so a failed Add leaves the child's
        // count untouched.
        m_items.push_back(child);
    } catch (const std::bad_alloc&) {
        throw HRESULT(E_OUTOFMEMORY);
    }
    if (child)
        child->AddRef();
}

IAppObject* CAppObjectList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[index];
}

BOOL CAppObjectList::InitAll()
{
    BOOL result = TRUE;
    for (IAppObject* child : m_items)
        result &= child->Init() ? TRUE : FALSE;
    m_bInitialized = TRUE;
    return result;
}

BOOL CAppObjectList::UninitAll()
{
    m_bInitialized = FALSE;
    BOOL result = TRUE;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        result &= (*it)->Uninit() ? TRUE : FALSE;
    return result;
}

BOOL CAppObjectList::LoadAll(const WCHAR* path)
{
    const std::u16string base = path ? path : u"";
    BOOL result = TRUE;
    for (IAppObject* child : m_items) {
        // "set001" and a child "core" give "set001\core"; the default path "" gives "\core", which
        // IsSettingsSetPath rejects.
        const std::u16string childPath = base + u"\\" + child->GetName();
        result &= child->Load(childPath.c_str()) ? TRUE : FALSE;
    }
    return result;
}

BOOL CAppObjectList::SaveAll(const WCHAR* path)
{
    const std::u16string base = path ? path : u"";
    BOOL result = TRUE;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        const std::u16string childPath = base + u"\\" + (*it)->GetName();
        result &= (*it)->Save(childPath.c_str()) ? TRUE : FALSE;
    }
    return result;
}

void CAppObjectList::Clear()
{
    // Calls into each child, so the children must still exist here, even those whose Release does
    // nothing.
    for (IAppObject* child : m_items)
        if (child)
            child->Release();
    m_items.clear();
    m_items.shrink_to_fit();
}

CAppNode::CAppNode(IAppObject* parent, CAppEnvironment* environment, std::u16string name)
    : m_pParent(parent), m_pEnvironment(environment), m_name(std::move(name))
{
}

HRESULT CAppNode::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOINTERFACE;
}

BOOL CAppNode::Init()
{
    const BOOL result = m_children.InitAll();
    m_bInitialized = TRUE;
    return result;
}

BOOL CAppNode::Uninit()
{
    m_bInitialized = FALSE;
    return m_children.UninitAll();
}

std::u16string NumberedNodeName(const char* prefix, int number)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s%03d", prefix, number);
    return AnsiToWide(text);
}

bool IsSettingsSetPath(const WCHAR* path)
{
    // The tests stop at the first mismatch, so a path shorter than three characters is not read
    // past its terminating zero.
    return path && path[0] == u's' && path[1] == u'e' && path[2] == u't';
}

std::string NodePathToKey(const WCHAR* path) { return path ? WideToAnsi(path) : std::string(); }

void BuildAppObjectPath(std::string& out, IAppObject* node)
{
    out.clear();
    // Walks upwards and prepends: "\module", "\core\module", "\appc\core\module". A null node
    // gives an empty text.
    for (IAppObject* n = node; n; n = n->GetParent())
        out = "\\" + WideToAnsi(n->GetName()) + out;
}
