/*
 * Implements a hash map whose entries each carry one typed value under a name. Setters go through
 * Put, which finds or creates the entry and wipes it before the new value is stored; getters go
 * through Find and convert on request. Conversions to text and from hexadecimal are kept in the
 * entry beside its value, so even a read can modify an entry. Copying and comparing reach the
 * other list through IArgs alone, so it need not be a CArgs. Save and Load follow the same item
 * sequence and must change together.
 */
#include "framework/Args.h"

#include "framework/Uuid.h"

#include <cstdio>
#include <limits>
#include <string>

namespace {

// Space plus codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
bool IsBlank(WCHAR c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Gives 0 to 15 for a digit in either case and -1 for anything else; HexPairValue uses the -1 to
// know where the number stops.
int HexDigit(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A whole text read as a base-10 integer within [lo, hi], the way the C
// library reads it (leading blanks and a sign allowed), accepted only when
// at least one digit was read, nothing follows and it is in range.
bool ParseDecimal(std::u16string_view s, long long lo, long long hi, long long* out)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    // Remembered so that a text without digits, such as a lone "-", can be told from a real 0
    // after the loop.
    const size_t firstDigit = i;
    // Magnitudes up to 2^63 are exact in an unsigned accumulator.
    unsigned long long magnitude = 0;
    // The largest magnitude allowed for the sign found. Negating lo in unsigned arithmetic avoids
    // signed overflow when lo is the smallest long long, where the result is 2^63.
    const unsigned long long limit = negative ? 0ull - static_cast<unsigned long long>(lo) : static_cast<unsigned long long>(hi);
    // Stays set once a digit is refused: a later, smaller digit may still be added to the
    // magnitude, so only this flag tells that the number was too big.
    bool overflow = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        const unsigned digit = s[i] - u'0';
        // Tested before multiplying, so the accumulator never wraps. With limit 2147483647 and
        // magnitude 214748364, digit 7 passes because (2147483647 - 7) / 10 is 214748364, while
        // digit 8 gives 214748363 and is refused.
        if (magnitude > (limit - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    // All checks come before the store, so *out keeps its old value on failure. A trailing blank
    // fails too, as in "12 ". The negative result is formed by unsigned wraparound, which lets
    // 2^63 become the smallest long long.
    if (i == firstDigit || i != s.size() || overflow)
        return false;
    *out = negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// Two characters read as a base-16 number the way wcstol reads a string of
// its own: leading blanks, a sign and "0x" allowed, stopping at the first
// character that is not a digit; no digits give 0.
long HexPairValue(WCHAR a, WCHAR b)
{
    // Examples: "1f" gives 31, " 5" gives 5, "0x" gives 0 because the x ends the number after the
    // zero, and "-5" gives -5, which GetBuffer refuses.
    const WCHAR s[2] = {a, b};
    size_t i = 0;
    while (i < 2 && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < 2 && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    long value = 0;
    for (; i < 2 && HexDigit(s[i]) >= 0; ++i)
        value = value * 16 + HexDigit(s[i]);
    return negative ? -value : value;
}

// A zero-terminated string's text; readers see stored strings up to their
// first zero code unit.
std::u16string_view Text(const WCHAR* s)
{
    // Null becomes an empty view, because building a string_view from a null pointer is undefined.
    return s ? std::u16string_view(s) : std::u16string_view();
}

// Widens each char to one code unit, which is right only for 7-bit text; both uses pass
// std::to_string output, made of digits and a minus sign.
std::u16string Ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

} // namespace

// Clears every slot, not just the one the new type uses, because str and buffer may hold
// conversions of the old value.
void CArgs::Entry::Reset(int newType)
{
    type = newType;
    i32 = 0;
    i64 = 0;
    str.Assign(std::u16string_view());
    buffer.Reset();
    guid = GUID_NULL;
}

CArgs::CArgs()
{
    // With one entry allowed per bucket and at least eight buckets, the first eight names go in
    // without a rehash.
    m_entries.max_load_factor(1.0f);
    m_entries.rehash(8);
}

CArgs::~CArgs() = default;

// Looks up by string_view without building a Name, which the transparent hash and equality permit.
// The pointer survives the adding of other names, since unordered_map does not move its elements,
// but not the removal of its own entry.
CArgs::Entry* CArgs::Find(const WCHAR* name)
{
    if (!name)
        return nullptr;
    const auto it = m_entries.find(std::u16string_view(name));
    return it == m_entries.end() ? nullptr : &it->second;
}

// An existing entry keeps its key and loses its value. A setter whose argument may belong to that
// same entry must therefore copy or hold it before calling here.
CArgs::Entry* CArgs::Put(const WCHAR* name, int type)
{
    if (!name || !*name)
        return nullptr;
    Entry* e = Find(name);
    if (!e)
        e = &m_entries.try_emplace(Name(std::u16string_view(name))).first->second;
    e->Reset(type);
    return e;
}

void CArgs::Clear()
{
    m_entries.clear();
}

int CArgs::GetCount()
{
    return static_cast<int>(m_entries.size());
}

// Adds to out without clearing it first, in the map's own order.
void CArgs::GetNames(IStringList* out)
{
    if (!out)
        return;
    for (const auto& [name, entry] : m_entries)
        out->Add(name.c_str());
}

// Relies on Put being given non-zero types only, so that 0 can come only from a missing name.
BOOL CArgs::Has(const WCHAR* name)
{
    return GetType(name) != ARGS_TYPE_NONE;
}

int CArgs::GetType(const WCHAR* name)
{
    const Entry* e = Find(name);
    return e ? e->type : ARGS_TYPE_NONE;
}

BOOL CArgs::Remove(const WCHAR* name)
{
    if (!name)
        return FALSE;
    const auto it = m_entries.find(std::u16string_view(name));
    if (it == m_entries.end())
        return FALSE;
    m_entries.erase(it);
    return TRUE;
}

// Replaces the whole contents, where CopyFrom merges. The self test must precede Clear, which
// would otherwise empty the source; a null source leaves this list empty.
void CArgs::Assign(IArgs* other)
{
    if (other == static_cast<IArgs*>(this))
        return;
    Clear();
    CopyFrom(other);
}

// Names present in both lists take the other list's type and value; names found only here stay.
void CArgs::CopyFrom(IArgs* other)
{
    // Copying a list onto itself changes nothing; the names handed out would
    // also point into the entries being set.
    if (!other || other == static_cast<IArgs*>(this))
        return;
    CStringListTmp names;
    other->GetNames(&names);
    for (int i = 0; i < names.GetCount(); ++i) {
        const WCHAR* name = names.GetAt(i);
        // Asking the type first means each value is fetched in its own type, so the getters have
        // nothing to convert and their defaults do not matter.
        switch (other->GetType(name)) {
        case ARGS_TYPE_INT:
            SetInt(name, other->GetInt(name, 0, nullptr));
            break;
        case ARGS_TYPE_INT64:
            SetInt64(name, other->GetInt64(name, 0, nullptr));
            break;
        case ARGS_TYPE_STRING:
            SetString(name, other->GetString(name, nullptr));
            break;
        case ARGS_TYPE_BUFFER: {
            // A copy of its own, so the two lists never share a buffer.
            TComPtr<CBuffer> copy = ComNew<CBuffer>();
            if (copy) {
                copy->CopyFrom(other->GetBuffer(name, nullptr));
                SetBuffer(name, copy.Get());
            }
            break;
        }
        case ARGS_TYPE_GUID:
            SetGuid(name, other->GetGuidValue(name, nullptr));
            break;
        default:
            break;
        }
    }
}

BOOL CArgs::SetInt(const WCHAR* name, LONG value)
{
    Entry* e = Put(name, ARGS_TYPE_INT);
    if (!e)
        return FALSE;
    e->i32 = value;
    return TRUE;
}

BOOL CArgs::SetInt64(const WCHAR* name, LONGLONG value)
{
    Entry* e = Put(name, ARGS_TYPE_INT64);
    if (!e)
        return FALSE;
    e->i64 = value;
    return TRUE;
}

BOOL CArgs::SetBuffer(const WCHAR* name, IBuffer* buffer)
{
    // Refused before Put, so an existing entry keeps its value when the call fails.
    if (!buffer)
        return FALSE;
    TComPtr<IBuffer> hold(buffer); // the entry may have held this very buffer
    Entry* e = Put(name, ARGS_TYPE_BUFFER);
    if (!e)
        return FALSE;
    e->buffer = std::move(hold);
    return TRUE;
}

BOOL CArgs::SetString(const WCHAR* name, const WCHAR* text)
{
    // The same test as in Put, made early so that Put's result needs no null check below.
    if (!name || !*name)
        return FALSE;
    // Copied first: the text may be this entry's own cached value.
    const std::u16string copy(Text(text));
    Entry* e = Put(name, ARGS_TYPE_STRING);
    e->str.Assign(std::u16string_view(copy));
    return TRUE;
}

BOOL CArgs::SetGuid(const WCHAR* name, const GUID* guid)
{
    if (!guid)
        return FALSE;
    // Taken before Put because guid may point into this very entry, as a pointer from GetGuidValue
    // does, and Put zeroes that field.
    const GUID copy = *guid;
    Entry* e = Put(name, ARGS_TYPE_GUID);
    if (!e)
        return FALSE;
    e->guid = copy;
    return TRUE;
}

// An integer entry or a decimal string, when it lies in lo..hi.
bool CArgs::ReadInteger(const WCHAR* name, long long lo, long long hi, long long* out)
{
    const Entry* e = Find(name);
    if (!e)
        return false;
    // Buffers and GUIDs have no integer reading. *out may already hold an out-of-range value when
    // false is returned, so callers use it only after true.
    switch (e->type) {
    case ARGS_TYPE_INT:
        *out = e->i32;
        return *out >= lo && *out <= hi;
    case ARGS_TYPE_INT64:
        *out = e->i64;
        // A stored 3000000000 fails here when GetInt asks for the LONG range, instead of being cut
        // to 32 bits.
        return *out >= lo && *out <= hi;
    case ARGS_TYPE_STRING:
        return ParseDecimal(Text(e->str.View().data()), lo, hi, out);
    default:
        return false;
    }
}

// The flag is set to 1 on failure but not cleared on success, so the caller sets it to 0 first;
// one flag can then cover a series of reads.
LONG CArgs::GetInt(const WCHAR* name, LONG defaultValue, int* failed)
{
    long long v = 0;
    if (!ReadInteger(name, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), &v)) {
        if (failed)
            *failed = 1;
        return defaultValue;
    }
    return static_cast<LONG>(v);
}

LONGLONG CArgs::GetInt64(const WCHAR* name, LONGLONG defaultValue, int* failed)
{
    long long v = 0;
    // The bounds are the full range, so a stored integer always passes; a missing name, another
    // type or an unreadable string still fails.
    if (!ReadInteger(name, std::numeric_limits<LONGLONG>::min(), std::numeric_limits<LONGLONG>::max(),
                     &v)) {
        if (failed)
            *failed = 1;
        return defaultValue;
    }
    return v;
}

IBuffer* CArgs::GetBuffer(const WCHAR* name, IBuffer* defaultValue)
{
    Entry* e = Find(name);
    if (!e)
        return defaultValue;
    // Hands out the very object given to SetBuffer, so changes made through it show in the list.
    if (e->type == ARGS_TYPE_BUFFER)
        return e->buffer.Get();
    if (e->type != ARGS_TYPE_STRING)
        return defaultValue;

    // Hexadecimal text to bytes, two characters a byte; the decoded buffer
    // is kept in the entry, whose type stays a string.
    const std::u16string_view text = Text(e->str.View().data());
    TComPtr<CBuffer> bytes = ComNew<CBuffer>();
    if (!bytes)
        return defaultValue;
    // An odd last character is dropped: "abc" gives the single byte 0xab.
    const LONG n = static_cast<LONG>(text.size() / 2);
    bytes->SetSize(n);
    // SetSize returns nothing, so a failed allocation shows only as a size other than the one
    // asked for.
    if (bytes->GetSize() != n)
        return defaultValue;
    // Replaces the buffer from an earlier call, since a string entry is decoded afresh each time.
    // If a pair below is refused, the half-filled buffer stays here but is not handed out.
    e->buffer = TComPtr<IBuffer>(bytes.Get());
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const long v = HexPairValue(text[i], text[i + 1]);
        // Only a minus sign can lead outside the range, since two hexadecimal digits reach at most
        // 255. A pair such as "zz" counts as 0 and does not fail.
        if (v < 0 || v > 255)
            return defaultValue;
        bytes->GetData()[i / 2] = static_cast<BYTE>(v);
    }
    return e->buffer.Get();
}

// Renders other types into the entry's str and returns a pointer to that text, leaving type and
// value as they are. The default is used only for a missing name, not for a failed conversion.
const WCHAR* CArgs::GetString(const WCHAR* name, const WCHAR* defaultValue)
{
    Entry* e = Find(name);
    if (!e)
        return defaultValue;
    switch (e->type) {
    case ARGS_TYPE_INT:
        e->str.Assign(std::u16string_view(Ascii(std::to_string(e->i32))));
        break;
    case ARGS_TYPE_INT64:
        e->str.Assign(std::u16string_view(Ascii(std::to_string(e->i64))));
        break;
    case ARGS_TYPE_BUFFER: {
        static const char kDigits[] = "0123456789abcdef";
        std::u16string hex;
        const LONG size = e->buffer ? e->buffer->GetSize() : 0;
        const BYTE* data = e->buffer ? e->buffer->GetData() : nullptr;
        hex.reserve(static_cast<size_t>(size) * 2);
        for (LONG i = 0; i < size; ++i) {
            // High half first, so byte 0x1f becomes "1f", the order GetBuffer decodes.
            hex.push_back(static_cast<WCHAR>(kDigits[data[i] >> 4]));
            hex.push_back(static_cast<WCHAR>(kDigits[data[i] & 15]));
        }
        e->str.Assign(std::u16string_view(hex));
        break;
    }
    case ARGS_TYPE_GUID:
        e->str.Assign(std::u16string_view(UuidToTextW(e->guid)));
        break;
    default:
        break;
    }
    return e->str.GetString();
}

// The result is never null: without a GUID entry it is a shared zero GUID, which is why IsEqual
// can dereference it unchecked. Text is not parsed into a GUID.
const GUID* CArgs::GetGuidValue(const WCHAR* name, int* failed)
{
    const Entry* e = Find(name);
    if (e && e->type == ARGS_TYPE_GUID)
        return &e->guid;
    if (failed)
        *failed = 1;
    static const GUID kNil = GUID_NULL;
    return &kNil;
}

// Does not convert: an integer entry 5 does not equal the text "5".
BOOL CArgs::StringEquals(const WCHAR* name, const WCHAR* text)
{
    Entry* e = Find(name);
    if (!text || !e || e->type != ARGS_TYPE_STRING)
        return FALSE;
    return Text(e->str.GetString()) == Text(text);
}

BOOL CArgs::CopyToAsStrings(IArgs* target)
{
    if (!target)
        return FALSE;
    if (target == static_cast<IArgs*>(this)) {
        // Turning this list's own entries into strings: one pass over a
        // snapshot of the names, since each set replaces an entry's value.
        std::vector<std::u16string> names;
        for (const auto& [name, entry] : m_entries)
            names.emplace_back(name.view());
        for (const std::u16string& name : names) {
            const std::u16string text(Text(GetString(name.c_str(), nullptr)));
            if (!SetString(name.c_str(), text.c_str()))
                return FALSE;
        }
        return TRUE;
    }
    // GetString only fills a slot inside an existing entry, so the map keeps its shape during the
    // walk. A refused set ends the copy, and target keeps what it received so far.
    for (const auto& [name, entry] : m_entries) {
        if (!target->SetString(name.c_str(), GetString(name.c_str(), nullptr)))
            return FALSE;
    }
    return TRUE;
}

// Equal counts, with every name of the other list found here, mean the same set of names, since
// names are unique within a list. Types must match as well: integer 5 and text "5" differ.
BOOL CArgs::IsEqual(IArgs* other)
{
    if (!other || other->GetCount() != GetCount())
        return FALSE;
    CStringListTmp names;
    other->GetNames(&names);
    for (int i = 0; i < names.GetCount(); ++i) {
        const WCHAR* name = names.GetAt(i);
        Entry* e = Find(name);
        if (!e || e->type != other->GetType(name))
            return FALSE;
        bool same = false;
        switch (e->type) {
        case ARGS_TYPE_INT:
            same = e->i32 == other->GetInt(name, 0, nullptr);
            break;
        case ARGS_TYPE_INT64:
            same = e->i64 == other->GetInt64(name, 0, nullptr);
            break;
        case ARGS_TYPE_STRING:
            same = Text(e->str.GetString()) == Text(other->GetString(name, nullptr));
            break;
        case ARGS_TYPE_BUFFER:
            // Compares contents, not pointers, so a list equals its copy although each holds its
            // own buffer.
            same = e->buffer && e->buffer->IsEqual(other->GetBuffer(name, nullptr));
            break;
        case ARGS_TYPE_GUID:
            same = e->guid == *other->GetGuidValue(name, nullptr);
            break;
        default:
            break;
        }
        if (!same)
            return FALSE;
    }
    return TRUE;
}

const GUID* CArgs::GetGuid()
{
    return &IID_IArgs;
}

LONG CArgs::Reserved(LONG)
{
    return -1;
}

BOOL CArgs::Save(IStreamW* stream)
{
    if (!stream)
        return FALSE;
    if (!stream->WriteInt32(static_cast<LONG>(m_entries.size())))
        return FALSE;
    // Only the value belonging to the entry's type is written; cached conversions are not.
    for (auto& [name, e] : m_entries) {
        CImplStringW<16> nameText(name.view());
        if (!stream->WriteString(&nameText) || !stream->WriteInt32(e.type))
            return FALSE;
        BOOL ok = FALSE;
        switch (e.type) {
        case ARGS_TYPE_INT:
            ok = stream->WriteInt32(e.i32);
            break;
        case ARGS_TYPE_INT64:
            ok = stream->WriteInt64(e.i64);
            break;
        case ARGS_TYPE_STRING:
            ok = stream->WriteString(&e.str);
            break;
        case ARGS_TYPE_BUFFER: {
            // Asked for at run time because SetBuffer accepts any IBuffer; one that cannot
            // serialize itself makes the whole save fail.
            TComPtr<ISerializable> saver = ComQuery<ISerializable>(e.buffer.Get(), IID_ISerializable);
            ok = saver && saver->Save(stream);
            break;
        }
        case ARGS_TYPE_GUID:
            ok = stream->WriteGuid(&e.guid);
            break;
        default:
            break;
        }
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

BOOL CArgs::Load(IStreamR* stream)
{
    if (!stream)
        return FALSE;
    // Cleared before the first read, so the old contents are gone even if loading fails. A later
    // failure keeps the entries read so far.
    Clear();
    LONG count = 0;
    if (!stream->ReadInt32(&count))
        return FALSE;
    // The count comes from the stream: nothing is reserved for it, and a
    // count larger than the items that follow ends at the first failed read.
    for (LONG i = 0; i < count; ++i) {
        CImplStringW<16> name;
        LONG type = 0;
        if (!stream->ReadString(&name) || !*name.GetString())
            return FALSE;
        // The type decides which read follows, so it is checked before the value is touched.
        if (!stream->ReadInt32(&type) || type < ARGS_TYPE_INT || type > ARGS_TYPE_GUID)
            return FALSE;
        BOOL ok = FALSE;
        // Values go in through the setters, so a name that occurs twice ends up with its last type
        // and value.
        switch (type) {
        case ARGS_TYPE_INT: {
            LONG v = 0;
            ok = stream->ReadInt32(&v) && SetInt(name.GetString(), v);
            break;
        }
        case ARGS_TYPE_INT64: {
            LONGLONG v = 0;
            ok = stream->ReadInt64(&v) && SetInt64(name.GetString(), v);
            break;
        }
        case ARGS_TYPE_STRING: {
            CImplStringW<32> v;
            ok = stream->ReadString(&v) && SetString(name.GetString(), v.GetString());
            break;
        }
        case ARGS_TYPE_BUFFER: {
            TComPtr<CBuffer> v = ComNew<CBuffer>();
            ok = v && v->Load(stream) && SetBuffer(name.GetString(), v.Get());
            break;
        }
        case ARGS_TYPE_GUID: {
            GUID v = GUID_NULL;
            ok = stream->ReadGuid(&v) && SetGuid(name.GetString(), &v);
            break;
        }
        default:
            break;
        }
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

// Each interface base may have its own address within the object, and void** hides a wrong one
// from the compiler, so every pointer is cast explicitly.
HRESULT CArgs::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out,
                       {{IID_IArgs, static_cast<IArgs*>(this)},
                        {IID_IGuid, static_cast<ISerializable*>(this)},
                        {IID_ISerializable, static_cast<ISerializable*>(this)}});
}
