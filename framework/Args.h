#pragma once
// CArgs: a list of named values of five types (32-bit and 64-bit integers,
// wide strings, byte buffers, GUIDs) that converts between its types on
// request, compares itself with another list and stores itself in the
// tagged binary stream. Names are non-empty and compared exactly; the order
// in which entries are visited is not meaningful.
//
// Pointers handed out (names, string values, buffers) stay valid while the
// entry they belong to is unchanged. No lock: one thread at a time.

#include "framework/Buffer.h"
#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/InterfaceIds.h"
#include "framework/Serializable.h"
#include "framework/StringList.h"
#include "framework/StringW.h"

#include <string_view>
#include <unordered_map>

// Entry types; 0 stands for an absent name.
inline constexpr int ARGS_TYPE_NONE = 0;
inline constexpr int ARGS_TYPE_INT = 1;
inline constexpr int ARGS_TYPE_INT64 = 2;
inline constexpr int ARGS_TYPE_STRING = 3;
inline constexpr int ARGS_TYPE_BUFFER = 4;
inline constexpr int ARGS_TYPE_GUID = 5;

// Operations that fail return 0 (or the caller's default, with the caller's
// failure flag set to 1 when given).
struct IArgs : IUnknown {
    virtual void Clear() = 0;
    virtual int GetCount() = 0;
    virtual void GetNames(IStringList* out) = 0;
    virtual BOOL Has(const WCHAR* name) = 0;
    virtual int GetType(const WCHAR* name) = 0;
    virtual BOOL Remove(const WCHAR* name) = 0;
    virtual void Assign(IArgs* other) = 0;
    virtual void CopyFrom(IArgs* other) = 0;
    virtual BOOL SetInt(const WCHAR* name, LONG value) = 0;
    virtual BOOL SetInt64(const WCHAR* name, LONGLONG value) = 0;
    // Holds a reference to that same buffer, no copy.
    virtual BOOL SetBuffer(const WCHAR* name, IBuffer* buffer) = 0;
    virtual BOOL SetString(const WCHAR* name, const WCHAR* text) = 0;
    virtual BOOL SetGuid(const WCHAR* name, const GUID* guid) = 0;
    virtual LONG GetInt(const WCHAR* name, LONG defaultValue, int* failed) = 0;
    virtual LONGLONG GetInt64(const WCHAR* name, LONGLONG defaultValue, int* failed) = 0;
    // Not AddRef'ed. A string entry is decoded from hexadecimal.
    virtual IBuffer* GetBuffer(const WCHAR* name, IBuffer* defaultValue) = 0;
    virtual const WCHAR* GetString(const WCHAR* name, const WCHAR* defaultValue) = 0;
    virtual const GUID* GetGuidValue(const WCHAR* name, int* failed) = 0;
    virtual BOOL StringEquals(const WCHAR* name, const WCHAR* text) = 0;
    virtual BOOL CopyToAsStrings(IArgs* target) = 0;
    virtual BOOL IsEqual(IArgs* other) = 0;
};

class CArgs : public TComImpl<IArgs, ISerializable> {
public:
    CArgs();

    void Clear() override;
    int GetCount() override;
    void GetNames(IStringList* out) override;
    BOOL Has(const WCHAR* name) override;
    int GetType(const WCHAR* name) override;
    BOOL Remove(const WCHAR* name) override;
    void Assign(IArgs* other) override;
    void CopyFrom(IArgs* other) override;
    BOOL SetInt(const WCHAR* name, LONG value) override;
    BOOL SetInt64(const WCHAR* name, LONGLONG value) override;
    BOOL SetBuffer(const WCHAR* name, IBuffer* buffer) override;
    BOOL SetString(const WCHAR* name, const WCHAR* text) override;
    BOOL SetGuid(const WCHAR* name, const GUID* guid) override;
    LONG GetInt(const WCHAR* name, LONG defaultValue, int* failed) override;
    LONGLONG GetInt64(const WCHAR* name, LONGLONG defaultValue, int* failed) override;
    IBuffer* GetBuffer(const WCHAR* name, IBuffer* defaultValue) override;
    const WCHAR* GetString(const WCHAR* name, const WCHAR* defaultValue) override;
    const GUID* GetGuidValue(const WCHAR* name, int* failed) override;
    BOOL StringEquals(const WCHAR* name, const WCHAR* text) override;
    BOOL CopyToAsStrings(IArgs* target) override;
    ~CArgs() override;
    BOOL IsEqual(IArgs* other) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // ISerializable: the count (tag 1), then per entry its name (tag 4), its
    // type (tag 1) and its value.
    const GUID* GetGuid() override;
    LONG Reserved(LONG value) override;
    BOOL Load(IStreamR* stream) override;
    BOOL Save(IStreamW* stream) override;

private:
    struct Entry {
        int type = ARGS_TYPE_NONE;
        LONG i32 = 0;
        LONGLONG i64 = 0;
        // The value of a string entry; a cache of the text of other types.
        CImplStringW<32> str;
        // The value of a buffer entry; the decoded bytes of a string entry.
        TComPtr<IBuffer> buffer;
        GUID guid{};

        void Reset(int newType);
    };
    using Name = TInlineStringW<16>;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>{}(s); }
        size_t operator()(const Name& s) const noexcept { return (*this)(s.view()); }
    };
    struct NameEq {
        using is_transparent = void;
        static std::u16string_view V(std::u16string_view s) { return s; }
        static std::u16string_view V(const Name& s) { return s.view(); }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return V(a) == V(b);
        }
    };

    Entry* Find(const WCHAR* name);
    bool ReadInteger(const WCHAR* name, long long lo, long long hi, long long* out);
    // The entry for a valid name, emptied and given the type; null for a null
    // or empty name.
    Entry* Put(const WCHAR* name, int type);

    std::unordered_map<Name, Entry, NameHash, NameEq> m_entries;
};
