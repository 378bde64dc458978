#pragma once
// IStringW carries one wide (UTF-16) string across an interface; CImplStringW
// is its implementation. The string may hold any code units, zeros included;
// readers of GetString see it up to the first zero.
//
// No lock: an instance belongs to one thread at a time.

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"

#include <cstring>
#include <string>
#include <string_view>

struct IStringW : IUnknown {
    // The string becomes count / 2 code units copied from bytes (an odd last
    // byte is ignored). Null bytes or a negative count fail.
    virtual BOOL SetData(const void* bytes, int count) = 0;
    // A copy of text; null gives the empty string.
    virtual void Assign(const WCHAR* text) = 0;
    // Valid until the next change of the string; never null.
    virtual const WCHAR* GetString() = 0;
};

// A wide string that keeps up to N code units inside the object and goes to
// the heap only for longer text (N = 0: always a plain heap string).
template <size_t N>
class TInlineStringW {
public:
    TInlineStringW() = default;
    explicit TInlineStringW(std::u16string_view text) { Assign(text); }

    // The text may be this string's own (s.Assign(s.GetString())): it is
    // copied before the storage it may live in is cleared.
    void Assign(std::u16string_view text)
    {
        if (N > 0 && text.size() <= N) {
            if (!text.empty())
                std::memmove(m_inline, text.data(), text.size() * sizeof(WCHAR));
            m_inline[text.size()] = 0;
            m_heap.clear();
            m_onHeap = false;
        } else {
            m_heap.assign(text.data(), text.size()); // safe for a part of m_heap itself
            m_onHeap = true;
        }
        m_len = text.size();
    }
    const WCHAR* c_str() const { return m_onHeap ? m_heap.c_str() : m_inline; }
    size_t size() const { return m_len; }
    bool empty() const { return m_len == 0; }
    std::u16string_view view() const { return {c_str(), m_len}; }

    friend bool operator==(const TInlineStringW& a, const TInlineStringW& b) { return a.view() == b.view(); }

private:
    WCHAR m_inline[N + 1] = {};
    std::u16string m_heap;
    size_t m_len = 0;
    bool m_onHeap = false;
};

template <size_t N>
struct std::hash<TInlineStringW<N>> {
    size_t operator()(const TInlineStringW<N>& s) const noexcept { return std::hash<std::u16string_view>{}(s.view()); }
};

// IStringW over a TInlineStringW<N>: 16 for names and keys, 32 for values,
// 64 for temporary copies, 0 for a plain wide string.
template <size_t N>
class CImplStringW : public TComImpl<IStringW> {
public:
    CImplStringW() = default;
    explicit CImplStringW(std::u16string_view text) { m_text.Assign(text); }

    BOOL SetData(const void* bytes, int count) override
    {
        if (!bytes || count < 0)
            return FALSE;
        const size_t units = static_cast<size_t>(count) / 2;
        std::u16string copy(units, u'\0');
        if (units)
            std::memcpy(copy.data(), bytes, units * sizeof(WCHAR));
        m_text.Assign(copy);
        return TRUE;
    }
    void Assign(const WCHAR* text) override { m_text.Assign(text ? std::u16string_view(text) : std::u16string_view()); }
    const WCHAR* GetString() override { return m_text.c_str(); }
    ~CImplStringW() override = default;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IStringW, static_cast<IStringW*>(this)}});
    }

    void Assign(std::u16string_view text) { m_text.Assign(text); }
    // The whole content, embedded zeros included.
    std::u16string_view View() const { return m_text.view(); }

private:
    TInlineStringW<N> m_text;
};
