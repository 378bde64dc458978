// The value members of UniRegistry: typed reads and writes, Value,
// PropertyBag and the small value queries.
#include "launcher/registry/UniRegistry.h"

#include "platform/base/Errors.h"
#include "platform/sys/Environment.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace zem::launcher {

namespace {

// Stands in for an empty element inside a stored string list, where two zeros in a row would read
// as the end of the list. An element whose own text is just this unit cannot be told apart from
// the marker when it is read back.
constexpr char16_t kEmptyElement = 0xFFFF;

const BYTE* BytesOf(const void* p) { return static_cast<const BYTE*>(p); }

// Copies at most bytes bytes, and no more than data holds, as whole UTF-16 units. An odd byte at
// the end is dropped, so 7 bytes give 3 units.
std::u16string UnitsOf(const std::vector<BYTE>& data, size_t bytes)
{
    std::u16string s(std::min(bytes, data.size()) / 2, u'\0');
    if (!s.empty())
        std::memcpy(s.data(), data.data(), s.size() * 2);
    return s;
}

} // namespace

// Works in two passes: the first joins the elements, the second marks the empty ones. The list a,
// empty, b is first a 0 0 b 0 and then a 0 FFFF 0 b 0 0. A list without elements and a list of one
// empty string both come out as two zeros, which DecodeMultiString turns into one empty element.
std::u16string EncodeMultiString(const VbArray<std::u16string>& list)
{
    std::u16string t;
    const auto& items = list.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            t.push_back(u'\0');
        t += items[i];
    }
    // Closes the last element before the marking pass, so that an empty last element also shows up
    // as a pair of zeros. The list a, empty gives a 0 0 here and a 0 FFFF 0 0 in the end.
    t.push_back(u'\0');
    std::u16string out;
    for (size_t i = 0; i < t.size();) {
        if (t[i] == u'\0' && i + 1 < t.size() && t[i + 1] == u'\0') {
            out += std::u16string{u'\0', kEmptyElement, u'\0'};
            i += 2;
        } else {
            out.push_back(t[i++]);
        }
    }
    // The list's own terminator, added after the marking pass so that it is never taken for half
    // of an empty element.
    out.push_back(u'\0');
    return out;
}

// Undoes EncodeMultiString from the outside in: drop the list's closing zero, turn each marker
// back into a pair of zeros, drop the last element's zero, then split at the zeros that remain.
// The units a 0 b 0 0 shrink to a 0 b, which splits into a and b.
VbArray<std::u16string> DecodeMultiString(const std::vector<BYTE>& data)
{
    const std::u16string r = UnitsOf(data, data.size() >= 2 ? data.size() - 2 : 0);
    std::u16string t;
    for (size_t i = 0; i < r.size();) {
        if (r[i] == u'\0' && i + 2 < r.size() && r[i + 1] == kEmptyElement && r[i + 2] == u'\0') {
            t += std::u16string{u'\0', u'\0'};
            i += 3;
        } else {
            t.push_back(r[i++]);
        }
    }
    // The last zero ends an element rather than separating two. Left in, it would make SplitText
    // return an extra empty element at the end.
    if (!t.empty())
        t.pop_back();
    return UniRegistry::SplitText(t, std::u16string(1, u'\0'));
}

namespace {

// The value's bytes in memory order, which on Windows is little-endian, as REG_DWORD and REG_QWORD
// are stored.
template <class T>
std::vector<BYTE> RawBytes(const T& v)
{
    std::vector<BYTE> b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

// Reverses the byte order, 0x12345678 to 0x78563412. It is its own inverse, so the big-endian
// reads and writes share it.
DWORD Reverse4(DWORD v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

// The first four bytes as a little-endian number; missing bytes are zero.
DWORD First4(const std::vector<BYTE>& b)
{
    DWORD v = 0;
    std::memcpy(&v, b.data(), std::min<size_t>(4, b.size()));
    return v;
}

} // namespace

// Needs an open key and the right to query values; its callers see to both before the call. It
// returns the status without reporting it, so each caller can report under its own name or, as
// Value does, treat a missing value as no error. type may be null.
LSTATUS UniRegistry::ReadRaw(const std::u16string& name, std::vector<BYTE>* data, DWORD* type)
{
    DWORD size = 0;
    LSTATUS e = RegQueryValueExW(m_key, name.c_str(), nullptr, type, nullptr, &size);
    if (e != ERROR_SUCCESS)
        return e;
    data->assign(size, 0);
    DWORD got = size;
    // Checked: a value that grew since the size query must not pass for
    // what was read.
    e = RegQueryValueExW(m_key, name.c_str(), nullptr, type, data->data(), &got);
    if (e != ERROR_SUCCESS)
        return e;
    // The value may have shrunk between the two calls, so the length is cut to what the second
    // call delivered.
    data->resize(got);
    return ERROR_SUCCESS;
}

// Copies the stored bytes straight into data without looking at the stored type. A value longer
// than T fails with ERROR_MORE_DATA; a shorter one fills only the first bytes of data and leaves
// the rest as the caller set it. Without an open key the result is false and no error is recorded.
template <class T>
bool UniRegistry::ReadScalar(T& data, const std::u16string& name, const char16_t* source)
{
    if (!m_key)
        return false;
    // Comes before m_key is used, because widening the mask reopens the key and can replace the
    // handle.
    Widen(KEY_QUERY_VALUE);
    DWORD size = sizeof(T);
    const LSTATUS e = RegQueryValueExW(m_key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
    if (e != ERROR_SUCCESS) {
        ReportError(e, source);
        return false;
    }
    return true;
}

// valueType is only the label stored beside the bytes. Nothing is converted to suit it, and the
// length is always the size of T.
template <class T>
bool UniRegistry::WriteScalar(const T& data, const std::u16string& name, LONG valueType, const char16_t* source)
{
    if (!m_key)
        return false;
    Widen(KEY_SET_VALUE);
    const LSTATUS e =
        RegSetValueExW(m_key, name.c_str(), 0, static_cast<DWORD>(valueType), BytesOf(&data), sizeof(T));
    if (e != ERROR_SUCCESS) {
        ReportError(e, source);
        return false;
    }
    return true;
}

// The stored value carries neither an element type nor a count: the count is the byte length
// divided by the size of T. Ten bytes read as LONG give 2 elements. On failure data keeps its old
// contents.
template <class T>
bool UniRegistry::ReadArray(VbArray<T>& data, const std::u16string& name, const char16_t* source)
{
    if (!m_key)
        return false;
    Widen(KEY_QUERY_VALUE);
    std::vector<BYTE> raw;
    const LSTATUS e = ReadRaw(name, &raw, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, source);
        return false;
    }
    if (raw.empty()) {
        data = VbArray<T>(); // no elements, no storage
        return true;
    }
    // Whole elements only: trailing bytes that do not fill one are left out.
    std::vector<T> items(raw.size() / sizeof(T));
    if (!items.empty())
        std::memcpy(items.data(), raw.data(), items.size() * sizeof(T));
    data = VbArray<T>(std::move(items));
    return true;
}

template <class T>
bool UniRegistry::WriteArray(const VbArray<T>& data, const std::u16string& name, LONG valueType,
                             const char16_t* source)
{
    if (!m_key)
        return false;
    Widen(KEY_SET_VALUE);
    const size_t bytes = data.Count() * sizeof(T);
    // An array without elements is not written. The result is false with no error recorded, and a
    // value already stored under the name stays.
    if (!data.IsAllocated() || bytes == 0)
        return false;
    const LSTATUS e = RegSetValueExW(m_key, name.c_str(), 0, static_cast<DWORD>(valueType),
                                     BytesOf(data.Items().data()), static_cast<DWORD>(bytes));
    if (e != ERROR_SUCCESS) {
        ReportError(e, source);
        return false;
    }
    return true;
}

// Writes exactly the units given, so the caller must already have added the terminating zeros. The
// text ab with its zero is 3 units and 6 bytes.
bool UniRegistry::StoreText(const std::u16string& units, const std::u16string& name, LONG valueType,
                            const char16_t* source)
{
    if (!m_key)
        return false;
    Widen(KEY_SET_VALUE);
    const LSTATUS e = RegSetValueExW(m_key, name.c_str(), 0, static_cast<DWORD>(valueType), BytesOf(units.data()),
                                     static_cast<DWORD>(units.size() * 2));
    if (e != ERROR_SUCCESS) {
        ReportError(e, source);
        return false;
    }
    return true;
}

// ---- reads ----

bool UniRegistry::GetLong(LONG& data, const std::u16string& name) { return ReadScalar(data, name, u"GetLong"); }
// Takes the four stored bytes as the bits of a float. A REG_DWORD holding the number 1 therefore
// does not read as 1.0.
bool UniRegistry::GetSingle(float& data, const std::u16string& name) { return ReadScalar(data, name, u"GetSingle"); }
bool UniRegistry::GetDouble(double& data, const std::u16string& name) { return ReadScalar(data, name, u"GetDouble"); }
bool UniRegistry::GetCurrency(VbCurrency& data, const std::u16string& name)
{
    return ReadScalar(data.scaled, name, u"GetCurrency");
}
bool UniRegistry::GetDate(VbDate& data, const std::u16string& name) { return ReadScalar(data.days, name, u"GetDate"); }

bool UniRegistry::GetLongBigEndian(LONG& data, const std::u16string& name)
{
    if (!ReadScalar(data, name, u"GetLongBigEndian"))
        return false;
    // Runs only after a successful read, so a failed one does not reverse the caller's own value.
    data = static_cast<LONG>(Reverse4(static_cast<DWORD>(data)));
    return true;
}

bool UniRegistry::GetString(std::u16string& data, const std::u16string& name)
{
    if (!m_key)
        return false;
    Widen(KEY_QUERY_VALUE);
    std::vector<BYTE> raw;
    // Cleared before the read, so a failed read leaves an empty text, whereas the array members
    // leave the caller's data alone. With no open key the old text stays.
    data.clear();
    const LSTATUS e = ReadRaw(name, &raw, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"GetString");
        return false;
    }
    // The stored text less its last character, the terminating zero.
    if (raw.size() > 2)
        data = UnitsOf(raw, raw.size() - 2);
    return true;
}

// Reads the text as GetString does, then replaces its %name% references from the process
// environment. The stored type is not checked, so a plain REG_SZ is expanded too.
bool UniRegistry::GetExpandString(std::u16string& data, const std::u16string& name)
{
    if (!m_key)
        return false;
    Widen(KEY_QUERY_VALUE);
    std::vector<BYTE> raw;
    data.clear();
    const LSTATUS e = ReadRaw(name, &raw, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"GetExpandString");
        return false;
    }
    if (raw.size() <= 2)
        return true;
    const std::u16string text = UnitsOf(raw, raw.size() - 2);
    // The first call only measures: n counts the units of the expanded text with its terminating
    // zero. If %TEMP% is C:\T, then %TEMP%\a becomes the 6 units C:\T\a and n is 7.
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (n == 0) {
        ReportError(static_cast<LONG>(GetLastError()), u"GetExpandString");
        return false;
    }
    std::u16string out(n, u'\0');
    // A different count means that the expansion failed or no longer has the measured length, so
    // the buffer is not used.
    if (ExpandEnvironmentStringsW(text.c_str(), out.data(), n) != n) {
        ReportError(static_cast<LONG>(GetLastError()), u"GetExpandString");
        return false;
    }
    // Cuts off the terminating zero that the system call wrote, since the string keeps its own
    // length.
    out.resize(n - 1);
    data = std::move(out);
    return true;
}

bool UniRegistry::GetStringArray(VbArray<std::u16string>& data, const std::u16string& name)
{
    if (!m_key)
        return false;
    Widen(KEY_QUERY_VALUE);
    std::vector<BYTE> raw;
    const LSTATUS e = ReadRaw(name, &raw, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"GetStringArray");
        return false;
    }
    // Two bytes or fewer hold at most a lone terminator, and DecodeMultiString needs at least
    // three.
    data = raw.size() <= 2 ? VbArray<std::u16string>::Empty() : DecodeMultiString(raw);
    return true;
}

bool UniRegistry::GetBooleanArray(VbArray<VARIANT_BOOL>& data, const std::u16string& name)
{
    return ReadArray(data, name, u"GetBooleanArray");
}
bool UniRegistry::GetByteArray(VbArray<BYTE>& data, const std::u16string& name)
{
    return ReadArray(data, name, u"GetByteArray");
}
bool UniRegistry::GetIntegerArray(VbArray<SHORT>& data, const std::u16string& name)
{
    return ReadArray(data, name, u"GetIntegerArray");
}
bool UniRegistry::GetLongArray(VbArray<LONG>& data, const std::u16string& name)
{
    return ReadArray(data, name, u"GetLongArray");
}
bool UniRegistry::GetSingleArray(VbArray<float>& data, const std::u16string& name)
{
    return ReadArray(data, name, u"GetSingleArray");
}
bool UniRegistry::GetDoubleArray(VbArray<double>& data, const std::u16string& name)
{
    return ReadArray(data, name, u"GetDoubleArray");
}
bool UniRegistry::GetDateArray(VbArray<VbDate>& data, const std::u16string& name)
{
    // The date and currency arrays are copied as raw memory, so each element must be exactly its 8
    // stored bytes. Padding or an added member would change both the element count and the stored
    // layout.
    static_assert(sizeof(VbDate) == 8 && sizeof(VbCurrency) == 8);
    return ReadArray(data, name, u"GetDateArray");
}
bool UniRegistry::GetCurrencyArray(VbArray<VbCurrency>& data, const std::u16string& name)
{
    return ReadArray(data, name, u"GetCurrencyArray");
}

// ---- writes ----

bool UniRegistry::SetLong(LONG data, const std::u16string& name, std::optional<LONG> valueType)
{
    return WriteScalar(data, name, valueType.value_or(REG_DWORD), u"SetLong");
}
// REG_DWORD fits only in width: the bits of the float are stored, not its number. 1.0 is stored as
// 0x3F800000, which Value returns as the LONG 1065353216, so read it back with GetSingle.
bool UniRegistry::SetSingle(float data, const std::u16string& name, std::optional<LONG> valueType)
{
    return WriteScalar(data, name, valueType.value_or(REG_DWORD), u"SetSingle");
}
// Stores the bits of the double under an 8-byte type. Value reads every REG_QWORD as a currency,
// so only GetDouble gives the number back.
bool UniRegistry::SetDouble(double data, const std::u16string& name, std::optional<LONG> valueType)
{
    return WriteScalar(data, name, valueType.value_or(REG_QWORD), u"SetDouble");
}
// Stores the scaled integer, the same form SetValue writes and Value reads, so a currency can be
// written by one and read by the other.
bool UniRegistry::SetCurrency(VbCurrency data, const std::u16string& name, std::optional<LONG> valueType)
{
    return WriteScalar(data.scaled, name, valueType.value_or(REG_QWORD), u"SetCurrency");
}
bool UniRegistry::SetDate(VbDate data, const std::u16string& name, std::optional<LONG> valueType)
{
    return WriteScalar(data.days, name, valueType.value_or(REG_QWORD), u"SetDate");
}
bool UniRegistry::SetLongBigEndian(LONG data, const std::u16string& name, std::optional<LONG> valueType)
{
    // Reversed before the write so that the most significant byte is stored first: 1 is stored as
    // the bytes 00 00 00 01.
    const DWORD reversed = Reverse4(static_cast<DWORD>(data));
    return WriteScalar(reversed, name, valueType.value_or(REG_DWORD_BIG_ENDIAN), u"SetLongBigEndian");
}

// The zero is added here because StoreText adds none. An empty text is still written, as 2 bytes,
// and GetString reads it back as empty.
bool UniRegistry::SetString(const std::u16string& data, const std::u16string& name, std::optional<LONG> valueType)
{
    return StoreText(data + u'\0', name, valueType.value_or(REG_SZ), u"SetString");
}

bool UniRegistry::SetExpandString(const std::u16string& path, const std::u16string& name,
                                  std::optional<LONG> valueType)
{
    const LONG type = valueType.value_or(REG_EXPAND_SZ);
    // One unit longer than the size passed below and filled with zeros, so the search for the
    // terminator always ends inside the buffer.
    WCHAR buffer[261] = {};
    // Fails when no known folder leads the path or the result does not fit; the path is then
    // stored as given. With Windows in its usual place, C:\Windows\x becomes %SystemRoot%\x, and n
    // is 15 with the zero.
    if (PathUnExpandEnvStringsW(path.c_str(), buffer, 260)) {
        const size_t n = std::find(buffer, buffer + 261, u'\0') - buffer + 1; // the text and its zero
        return StoreText(std::u16string(buffer, n), name, type, u"SetExpandString");
    }
    return StoreText(path + u'\0', name, type, u"SetExpandString");
}

bool UniRegistry::SetStringArray(const VbArray<std::u16string>& data, const std::u16string& name,
                                 std::optional<LONG> valueType)
{
    // Unlike the numeric arrays, a list without elements is written too, as its two zeros.
    return StoreText(EncodeMultiString(data), name, valueType.value_or(REG_MULTI_SZ), u"SetStringArray");
}

bool UniRegistry::SetBooleanArray(const VbArray<VARIANT_BOOL>& data, const std::u16string& name,
                                  std::optional<LONG> valueType)
{
    // Two bytes for each element, as VARIANT_BOOL is held in memory. Like all the arrays stored as
    // REG_BINARY, it has to be read with the Get member of the same element type, since nothing in
    // the value tells them apart.
    return WriteArray(data, name, valueType.value_or(REG_BINARY), u"SetBooleanArray");
}
bool UniRegistry::SetByteArray(const VbArray<BYTE>& data, const std::u16string& name, std::optional<LONG> valueType)
{
    return WriteArray(data, name, valueType.value_or(REG_BINARY), u"SetByteArray");
}
bool UniRegistry::SetIntegerArray(const VbArray<SHORT>& data, const std::u16string& name,
                                  std::optional<LONG> valueType)
{
    return WriteArray(data, name, valueType.value_or(REG_BINARY), u"SetIntegerArray");
}
bool UniRegistry::SetLongArray(const VbArray<LONG>& data, const std::u16string& name, std::optional<LONG> valueType)
{
    return WriteArray(data, name, valueType.value_or(REG_BINARY), u"SetLongArray");
}
bool UniRegistry::SetSingleArray(const VbArray<float>& data, const std::u16string& name,
                                 std::optional<LONG> valueType)
{
    return WriteArray(data, name, valueType.value_or(REG_BINARY), u"SetSingleArray");
}
bool UniRegistry::SetDoubleArray(const VbArray<double>& data, const std::u16string& name,
                                 std::optional<LONG> valueType)
{
    return WriteArray(data, name, valueType.value_or(REG_BINARY), u"SetDoubleArray");
}
bool UniRegistry::SetDateArray(const VbArray<VbDate>& data, const std::u16string& name,
                               std::optional<LONG> valueType)
{
    return WriteArray(data, name, valueType.value_or(REG_BINARY), u"SetDateArray");
}
bool UniRegistry::SetCurrencyArray(const VbArray<VbCurrency>& data, const std::u16string& name,
                                   std::optional<LONG> valueType)
{
    return WriteArray(data, name, valueType.value_or(REG_BINARY), u"SetCurrencyArray");
}

// ---- queries ----

bool UniRegistry::HasValue(const std::u16string& name)
{
    if (!m_key)
        return false;
    // Does not widen the mask and records no error. Each failure counts as no value, so a key
    // opened without the right to query values also gives false.
    return RegQueryValueExW(m_key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// 0 means failure but is also the number of REG_NONE, so the result alone does not tell the two
// apart. On failure length is not touched. The mask is not widened here.
LONG UniRegistry::ValueType(const std::u16string& name, LONG* length)
{
    if (!m_key)
        return 0;
    DWORD type = 0, size = 0;
    const LSTATUS e = RegQueryValueExW(m_key, name.c_str(), nullptr, &type, nullptr, &size);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"ValueType");
        return 0;
    }
    if (length)
        *length = static_cast<LONG>(size);
    return static_cast<LONG>(type);
}

// key is the name of a value, not of a subkey; an empty one deletes the key's default value.
// Deleting a value that does not exist is reported as an error.
bool UniRegistry::DeleteValue(const std::u16string& key)
{
    if (!m_key)
        return false;
    Widen(KEY_SET_VALUE);
    const LSTATUS e = RegDeleteValueW(m_key, key.c_str());
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"DeleteValue");
        return false;
    }
    return true;
}

// ---- Value ----

Variant UniRegistry::Value(const std::u16string& name, LONG* valueType)
{
    if (!m_key)
        return VbEmpty{};
    Widen(KEY_QUERY_VALUE);
    std::vector<BYTE> raw;
    DWORD type = 0;
    const LSTATUS e = ReadRaw(name, &raw, &type);
    // A missing value is an ordinary answer here: Empty, with nothing recorded or raised even when
    // SilentErrors is off. valueType then keeps what the caller had in it.
    if (e == ERROR_FILE_NOT_FOUND)
        return VbEmpty{};
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"Value(Get)");
        return VbEmpty{};
    }
    // Set before the type is examined, so a caller who gets Empty for a type not handled below
    // still learns which type is stored.
    if (valueType)
        *valueType = static_cast<LONG>(type);
    switch (type) {
    case REG_SZ:
    // References such as %TEMP% are returned as stored; GetExpandString is the member that expands
    // them.
    case REG_EXPAND_SZ: return raw.size() <= 2 ? std::u16string() : UnitsOf(raw, raw.size() - 2);
    case REG_BINARY: return raw.empty() ? VbArray<BYTE>() : VbArray<BYTE>(std::move(raw));
    case REG_DWORD: return static_cast<LONG>(First4(raw));
    // The bytes 00 00 00 01 load as 0x01000000 and reverse to 1.
    case REG_DWORD_BIG_ENDIAN: return static_cast<LONG>(Reverse4(First4(raw)));
    case REG_MULTI_SZ: return raw.size() <= 2 ? VbArray<std::u16string>() : DecodeMultiString(raw);
    // A REG_QWORD always comes back as a currency over the same 64 bits, whatever was stored under
    // that type. At most 8 bytes are copied, so a longer value cannot overrun the field.
    case REG_QWORD: {
        VbCurrency c;
        std::memcpy(&c.scaled, raw.data(), std::min<size_t>(8, raw.size()));
        return c;
    }
    default: return VbEmpty{};
    }
}

void UniRegistry::SetValue(const std::u16string& name, const Variant& newValue, LONG* valueType)
{
    if (!m_key)
        return;
    Widen(KEY_SET_VALUE);
    // Taken now because valueType is overwritten with the stored type further down. A null pointer
    // counts as no request.
    const LONG requested = valueType ? *valueType : 0;
    std::vector<BYTE> bytes;
    LONG type = 0;
    if (IsEmpty(newValue)) {
        // A result of 0 makes ReportError do nothing, so the status can be passed on unchecked.
        // Deleting a value that is not there is reported. valueType is not written on this path.
        ReportError(RegDeleteValueW(m_key, name.c_str()), u"Value(Let)");
        return;
    }
    // Gathers the types that fit in 32 bits into one path. It is an optional because 0 is a valid
    // number. True becomes -1, stored as 0xFFFFFFFF, and Value returns all of these types as LONG.
    std::optional<LONG> number;
    if (auto* s = std::get_if<SHORT>(&newValue))
        number = *s;
    else if (auto* l = std::get_if<LONG>(&newValue))
        number = *l;
    else if (auto* b = std::get_if<VbBoolean>(&newValue))
        number = b->value ? -1 : 0;
    else if (auto* y = std::get_if<BYTE>(&newValue))
        number = *y;

    if (number) {
        DWORD v = static_cast<DWORD>(*number);
        // The only request that counts for a number. Any other, REG_QWORD included, is ignored and
        // REG_DWORD is stored.
        if (requested == REG_DWORD_BIG_ENDIAN) {
            v = Reverse4(v);
            type = REG_DWORD_BIG_ENDIAN;
        } else {
            type = REG_DWORD;
        }
        bytes = RawBytes(v);
    } else if (auto* c = std::get_if<VbCurrency>(&newValue)) {
        bytes = RawBytes(c->scaled);
        type = REG_QWORD;
    } else if (auto* text = std::get_if<std::u16string>(&newValue)) {
        const std::u16string units = *text + u'\0';
        bytes.resize(units.size() * 2);
        std::memcpy(bytes.data(), units.data(), bytes.size());
        // The text itself is stored unchanged under either type; only SetExpandString puts %name%
        // references in place of folders.
        type = requested == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ;
    } else if (auto* list = std::get_if<VbArray<std::u16string>>(&newValue)) {
        const std::u16string units = EncodeMultiString(*list);
        bytes.resize(units.size() * 2);
        std::memcpy(bytes.data(), units.data(), bytes.size());
        type = REG_MULTI_SZ;
    } else if (auto* raw = std::get_if<VbArray<BYTE>>(&newValue)) {
        // Stops before the write, so a value already stored under the name is kept.
        if (!raw->IsAllocated()) {
            ReportError(5, u"Value(Let)", u"Can't save uninitialized byte array.");
            return;
        }
        bytes = raw->Items();
        type = REG_BINARY;
    } else {
        ReportError(5, u"Value(Let)", u"Unsupported datatype for Value");
        return;
    }
    // Written before the store is tried, so it names the chosen type even when the write then
    // fails.
    if (valueType)
        *valueType = type;
    ReportError(RegSetValueExW(m_key, name.c_str(), 0, static_cast<DWORD>(type), bytes.data(),
                               static_cast<DWORD>(bytes.size())),
                u"Value(Let)");
}

// ---- property bags ----

std::shared_ptr<zem::launcher::PropertyBag> UniRegistry::PropertyBag(const std::u16string& name)
{
    if (!m_key)
        return nullptr;
    Widen(KEY_QUERY_VALUE);
    std::vector<BYTE> raw;
    const LSTATUS e = ReadRaw(name, &raw, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"PropertyBag(Get)");
        return nullptr;
    }
    // From here on the caller always gets a bag unless an error is raised. An empty stored value
    // gives a bag as newly made.
    auto bag = std::make_shared<zem::launcher::PropertyBag>();
    if (!raw.empty()) {
        try {
            bag->SetContents(VbArray<BYTE>(std::move(raw)));
        } catch (const RaisedError& error) {
            // The bag's own error goes on unchanged, with its own source, instead of passing
            // through ReportError. In silent mode it is only recorded and the bag is still
            // returned, so a result that is not null does not prove that the contents were loaded.
            if (!m_silent)
                throw;
            m_lastErrorNumber = error.Number();
            m_lastError = error.Description();
        }
    }
    return bag;
}

void UniRegistry::SetPropertyBag(const std::u16string& name, const std::shared_ptr<zem::launcher::PropertyBag>& bag)
{
    if (!bag || !m_key)
        return;
    Widen(KEY_SET_VALUE);
    const VbArray<BYTE> contents = bag->Contents();
    // A bag without contents writes nothing and leaves the stored value as it was; it does not
    // clear it.
    if (!contents.IsAllocated())
        return;
    ReportError(RegSetValueExW(m_key, name.c_str(), 0, REG_BINARY, contents.Items().data(),
                               static_cast<DWORD>(contents.Count())),
                u"PropertyBag(Set)");
}

// Gives one part more than there are delimiters, so a delimiter at either end yields an empty part
// there. Splitting a,,b at the comma gives a, empty, b. DecodeMultiString relies on this to keep
// empty elements.
VbArray<std::u16string> UniRegistry::SplitText(const std::u16string& text, const std::u16string& delimiter)
{
    // An empty delimiter would be found at start again and again without moving forward, and the
    // loop would never end.
    if (text.empty() || delimiter.empty())
        return VbArray<std::u16string>({text});
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(delimiter, start);
        if (at == std::u16string::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, at - start));
        // Continues behind the whole delimiter. start is at most the length of the text, where
        // substr still gives an empty last part.
        start = at + delimiter.size();
    }
    return VbArray<std::u16string>(std::move(parts));
}

} // namespace zem::launcher
