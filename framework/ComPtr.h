#pragma once
// An owning interface pointer: holds one reference and releases it when it
// goes away. Works for interfaces and for concrete framework classes alike.

#include "framework/ComBase.h"

#include <cstddef>
#include <utility>

template <class T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(std::nullptr_t) {}
    // Takes a new reference on p.
    explicit TComPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    TComPtr(const TComPtr& o) : TComPtr(o.m_p) {}
    TComPtr(TComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~TComPtr() { Reset(); }

    TComPtr& operator=(const TComPtr& o)
    {
        TComPtr(o).Swap(*this);
        return *this;
    }
    TComPtr& operator=(TComPtr&& o) noexcept
    {
        TComPtr(std::move(o)).Swap(*this);
        return *this;
    }

    // Adopts a reference the caller already holds (a creator's or a query's).
    [[nodiscard]] static TComPtr Adopt(T* p)
    {
        TComPtr r;
        r.m_p = p;
        return r;
    }
    // Gives up the reference without releasing it.
    [[nodiscard]] T* Detach() { return std::exchange(m_p, nullptr); }

    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void Swap(TComPtr& o) noexcept { std::swap(m_p, o.m_p); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For out parameters of creators and queries: releases what was held.
    T** Receive()
    {
        Reset();
        return &m_p;
    }

private:
    T* m_p = nullptr;
};

// Queries `source` for interface I; an empty pointer when it does not answer.
template <class I, class S>
TComPtr<I> ComQuery(S* source, REFIID iid)
{
    TComPtr<I> r;
    if (source)
        source->QueryInterface(iid, reinterpret_cast<void**>(r.Receive()));
    return r;
}

// A heap object of class T that lives by its count; the pointer holds the
// only reference.
template <class T, class... Args>
TComPtr<T> ComNew(Args&&... args)
{
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object)
        return {};
    object->SetDeleteOnLastRelease(TRUE);
    object->AddRef();
    return TComPtr<T>::Adopt(object);
}
