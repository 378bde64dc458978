#pragma once
// IStringList carries a list of wide strings across an interface without
// copying them: CStringListTmp holds pointers to strings owned elsewhere
// (typically the names inside a CArgs), which must outlive the list's use.
// Elements may be null.
//
// No lock: an instance belongs to one thread at a time.

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"

#include <vector>

struct IEnum : IUnknown {
    virtual int GetCount() = 0;
    // The element, or a pointer to an empty string for an index outside the
    // list (never null for that case).
    virtual const WCHAR* GetAt(int index) = 0;
};

struct IStringList : IEnum {
    // 1 when other holds as many elements and each pair is equal code unit
    // by code unit (two nulls are equal, a null and a string are not).
    virtual BOOL IsEqual(IStringList* other) = 0;
    // Clears this list and adds the source's pointers in order.
    virtual void CopyFrom(IStringList* source) = 0;
    virtual void Clear() = 0;
    virtual void Add(const WCHAR* text) = 0;
    // An invalid index does nothing.
    virtual void SetAt(int index, const WCHAR* text) = 0;
    // An invalid index does nothing.
    virtual void RemoveAt(int index) = 0;
};

class CStringListTmp : public TComImpl<IStringList> {
public:
    int GetCount() override;
    const WCHAR* GetAt(int index) override;
    BOOL IsEqual(IStringList* other) override;
    void CopyFrom(IStringList* source) override;
    void Clear() override;
    void Add(const WCHAR* text) override;
    void SetAt(int index, const WCHAR* text) override;
    void RemoveAt(int index) override;
    ~CStringListTmp() override = default;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

private:
    bool Valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_items.size(); }

    std::vector<const WCHAR*> m_items;
};
