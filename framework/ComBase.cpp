/*
 * Routes the IUnknown operations either to an outer object or to this object's own count and
 * table. With an outer object set, counting always goes to it, while queries do so only if
 * delegation is on. Otherwise the derived class answers a query by passing its table to
 * AnswerQuery.
 */
#include "framework/ComBase.h"

#include "framework/InterfaceIds.h"

HRESULT CComBase::ComQueryInterface(REFIID iid, void** out)
{
    if (m_pOuter && m_bDelegateQueries)
        return m_pOuter->QueryInterface(iid, out);
    return NonDelegatingQueryInterface(iid, out);
}

ULONG CComBase::ComAddRef()
{
    if (m_pOuter)
        return m_pOuter->AddRef();
    return static_cast<ULONG>(++m_cRef);
}

ULONG CComBase::ComRelease()
{
    const LONG count = m_pOuter ? static_cast<LONG>(m_pOuter->Release()) : --m_cRef;
    // An aggregated member's own count is never used, so only a counted
    // object of its own reaches the end of its life here.
    if (count == 0 && !m_pOuter && m_bDeleteOnRelease) {
        // The object may be gone after either call, so the return value comes from the local
        // count.
        if (m_pOwner)
            m_pOwner->OnObjectReleased(this);
        else
            delete this;
    }
    return static_cast<ULONG>(count);
}

HRESULT CComBase::AnswerQuery(REFIID iid, void** out, std::initializer_list<ComInterfaceEntry> table)
{
    if (!out)
        return E_POINTER;
    IUnknown* found = nullptr;
    if (table.size() > 0 && iid == IID_IUnknown)
        found = table.begin()->itf;
    for (const ComInterfaceEntry& e : table) {
        if (found)
            break;
        if (e.iid == iid)
            found = e.itf;
    }
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = found;
    // Counted through the interface handed out, so an aggregated member's reference lands on its
    // outer object.
    found->AddRef();
    return S_OK;
}
