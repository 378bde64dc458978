#pragma once
// The object model every framework object follows: interfaces in the manner
// of COM, named by 16-byte interface ids, objects kept alive by an interlocked
// reference count.
//
// A class implements its interfaces by deriving from TComImpl<I1, I2, ...>
// (I1 is its primary interface) and answers queries in its own
// NonDelegatingQueryInterface through AnswerQuery. The base supplies the
// three IUnknown operations with the rules below; they may be called from any
// thread. Nothing else of an object is made thread-safe here.
//
// Lifetimes:
// - Heap objects come from ComCreate/ComNew: they destroy themselves (or go
//   back to their owner) when the count drops to 0.
// - Members and locals keep "delete on last release" off: Release never
//   destroys them; their container or scope does.
// - An aggregated member has its container as outer object: AddRef/Release
//   count on the container and queries are answered by it.

#include "platform/base/Errors.h"
#include "platform/base/Guid.h"
#include "platform/base/Types.h"

#include <atomic>
#include <initializer_list>
#include <new>
#include <utility>

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class CComBase;

// Receives an object whose count reached 0 instead of it being destroyed; the
// owner decides whether to destroy or reuse it (pools of frames and buffers).
struct IComOwner {
    virtual void OnObjectReleased(CComBase* object) = 0;

protected:
    ~IComOwner() = default;
};

// One row of a class's query table: an interface id and the interface of the
// object that answers it.
struct ComInterfaceEntry {
    const IID& iid;
    IUnknown* itf;
};

// The bookkeeping every framework object carries and the rules of
// QueryInterface, AddRef and Release. Derive through TComImpl.
class CComBase {
public:
    CComBase() = default;
    CComBase(const CComBase&) = delete;
    CComBase& operator=(const CComBase&) = delete;
    virtual ~CComBase() = default;

    // Answers from this object's own table, never from an outer object.
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) = 0;

    // These four are set before the object is shared and never change later.
    void SetOwner(IComOwner* owner) { m_pOwner = owner; }
    void SetOuter(IUnknown* outer) { m_pOuter = outer; }
    void SetDeleteOnLastRelease(BOOL on) { m_bDeleteOnRelease = on; }
    void SetDelegateQueries(BOOL on) { m_bDelegateQueries = on; }

    LONG GetRefCount() const { return m_cRef.load(); }

protected:
    HRESULT ComQueryInterface(REFIID iid, void** out);
    ULONG ComAddRef();
    ULONG ComRelease();

    // The query rules for a class's table. The first entry is the primary
    // interface: it also answers the IUnknown id. An id of a base interface
    // is listed with the derived interface that answers it.
    static HRESULT AnswerQuery(REFIID iid, void** out, std::initializer_list<ComInterfaceEntry> table);

private:
    std::atomic<LONG> m_cRef{0};
    IComOwner* m_pOwner = nullptr;
    IUnknown* m_pOuter = nullptr;
    BOOL m_bDeleteOnRelease = FALSE;
    BOOL m_bDelegateQueries = TRUE;
};

// Implements the IUnknown operations of every listed interface at once.
template <class... Interfaces>
class TComImpl : public Interfaces..., public CComBase {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override { return ComQueryInterface(iid, out); }
    ULONG AddRef() override { return ComAddRef(); }
    ULONG Release() override { return ComRelease(); }
};

// Makes a heap object that lives by its count, hands the caller the interface
// it asked for (the only reference) and returns the query's result.
template <class T, class... Args>
HRESULT ComCreate(REFIID iid, void** out, Args&&... args)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object)
        return E_OUTOFMEMORY;
    object->SetDeleteOnLastRelease(TRUE);
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}
