/*
 * Moves settings between an object's variables and the values of one registry key. SetName comes
 * first, because it opens the key that the Exchange calls then use through m_reg; a save calls
 * Clear after it, if at all. The mode given to the constructor decides the direction of each
 * exchange. On load, numbers and blocks pass through a local copy, so a failed read or a refused
 * value does not disturb the caller's variable. Lists and arrays share the packing helpers below,
 * and ExchangeUInt and ExchangeBitMask rest on ExchangeDword.
 */
#include "framework/StorageReg.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads and writes of variable-length values stop at this size: a larger
// stored value is not loaded.
constexpr DWORD kMaxBlockBytes = 4000;

// With limits 0 and 10, -3 gives 0 and 12 gives 10. A double that is not a number fails both
// comparisons and comes back unchanged.
template <class T>
T Clamp(T value, T min, T max)
{
    return value < min ? min : value > max ? max : value;
}

template <class T>
bool Inside(T value, T min, T max)
{
    return value >= min && value <= max;
}

DWORD MaskLimit(int bitCount)
{
    // Shifting a 32-bit value by 32 is undefined, so full width is a case of its own. A bit count
    // of 5 gives 32 - 1 = 31, the five low bits set; zero or less gives 0, which admits only an
    // empty mask.
    return bitCount >= 32 ? 0xFFFFFFFFu : bitCount <= 0 ? 0u : (1u << bitCount) - 1u;
}

// Lists and arrays are stored as binary values of little-endian 32-bit words.
template <class T>
std::vector<BYTE> PackWords(const T* values, size_t count)
{
    // Four bytes per element, whatever T is. The cast to DWORD keeps the bit pattern of a negative
    // int, so -1 is stored as four 0xFF bytes and turns back into -1 when ExchangeIntArray casts
    // it.
    std::vector<BYTE> bytes(count * 4);
    for (size_t i = 0; i < count; ++i)
        PutLe(&bytes[4 * i], static_cast<DWORD>(values[i]), 4);
    return bytes;
}

// The caller keeps 4 * i + 3 below bytes.size().
DWORD WordAt(const std::vector<BYTE>& bytes, size_t i)
{
    return static_cast<DWORD>(GetLe(&bytes[4 * i], 4));
}

// A variable-length binary value (plain or checked) below kMaxBlockBytes.
bool ReadBlock(CRegStorage& reg, const char* name, bool checked, std::vector<BYTE>& out)
{
    // Read into a local buffer, so that out keeps its content when the read fails.
    std::vector<BYTE> bytes(kMaxBlockBytes);
    DWORD count = 0;
    const BOOL read = checked ? reg.ReadBinaryChecked(name, bytes.data(), kMaxBlockBytes, &count)
                              : reg.ReadBinary(name, bytes.data(), kMaxBlockBytes, &count);
    // A count equal to the buffer size is refused too, so the longest block that loads has 3999
    // bytes, or 999 whole words for a list.
    if (!read || count >= kMaxBlockBytes)
        return false;
    bytes.resize(count);
    out = std::move(bytes);
    return true;
}

// The key of a group: a.b lives in the key a\b.
std::string GroupKey(const std::string& name)
{
    std::string subkey = name;
    std::replace(subkey.begin(), subkey.end(), '.', '\\');
    return subkey;
}

} // namespace

CStorageReg::CStorageReg(int mode) : CStorage(mode), m_reg(std::string())
{
}

void CStorageReg::SetName(const std::string& name)
{
    // The base class keeps the dotted name for GetName; only the registry path uses backslashes.
    CStorage::SetName(name);
    const std::string subkey = GroupKey(name);
    // Reading leaves absent keys absent: a load over many optional groups
    // (a display's per-camera views, say) must not create them all.
    if (IsWriting())
        m_reg.OpenKey(subkey.c_str());
    else
        m_reg.OpenExistingKey(subkey.c_str());
}

bool CStorageReg::ListGroups(const std::string& name, std::vector<std::string>& groups)
{
    // Uses the same name mapping as SetName, so a group is looked up under the path it was saved
    // to.
    return m_reg.ListSubkeys(GroupKey(name), groups);
}

void CStorageReg::Clear()
{
    // Does nothing in read mode, so a load cannot delete the settings it is about to read.
    if (IsWriting())
        m_reg.Clear();
}

void CStorageReg::ExchangeDword(std::string_view key, DWORD& value, DWORD min, DWORD max, std::string_view)
{
    const std::string name(key);
    if (IsWriting()) {
        value = Clamp(value, min, max);
        m_reg.WriteDword(name.c_str(), value);
        return;
    }
    // A stored number outside the limits is refused, not clamped: with limits 0 to 100, a stored
    // 200 leaves value as it was, while saving 200 writes 100.
    DWORD copy = value;
    if (m_reg.ReadDword(name.c_str(), &copy) && Inside(copy, min, max))
        value = copy;
}

void CStorageReg::ExchangeUInt(std::string_view key, unsigned& value, unsigned min, unsigned max,
                               std::string_view desc)
{
    // The copy gives ExchangeDword a DWORD to refer to. Assigning it back hands over the clamped
    // number after a save, the accepted one after a load, or the old value if the load refused it.
    DWORD copy = value;
    ExchangeDword(key, copy, min, max, desc);
    value = copy;
}

void CStorageReg::ExchangeWord(std::string_view key, WORD& value, WORD min, WORD max, std::string_view)
{
    const std::string name(key);
    if (IsWriting()) {
        value = Clamp(value, min, max);
        m_reg.WriteWord(name.c_str(), value);
        return;
    }
    WORD copy = value;
    if (m_reg.ReadWord(name.c_str(), &copy) && Inside(copy, min, max))
        value = copy;
}

void CStorageReg::ExchangeInt(std::string_view key, int& value, int min, int max, std::string_view)
{
    const std::string name(key);
    if (IsWriting()) {
        value = Clamp(value, min, max);
        m_reg.WriteInt(name.c_str(), value);
        return;
    }
    int copy = value;
    if (m_reg.ReadInt(name.c_str(), &copy) && Inside(copy, min, max))
        value = copy;
}

void CStorageReg::ExchangeDouble(std::string_view key, double& value, double min, double max, std::string_view)
{
    const std::string name(key);
    if (IsWriting()) {
        value = Clamp(value, min, max);
        // The double is stored as its raw 64 bits, so it comes back exactly, without rounding
        // through text. memcpy is the defined way to reinterpret the bits; a pointer cast would
        // break the aliasing rules.
        UINT64 bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        m_reg.WriteUInt64(name.c_str(), bits);
        return;
    }
    UINT64 bits = 0;
    if (!m_reg.ReadUInt64(name.c_str(), &bits))
        return;
    double copy = 0;
    std::memcpy(&copy, &bits, sizeof(copy));
    // A value that is not a number fails both comparisons.
    if (min <= copy && copy <= max)
        value = copy;
}

// A BOOL has no limits to check, so ReadBool gets the caller's variable directly, without a copy.
void CStorageReg::ExchangeBool(std::string_view key, BOOL& value, std::string_view)
{
    const std::string name(key);
    if (IsWriting())
        m_reg.WriteBool(name.c_str(), value);
    else
        m_reg.ReadBool(name.c_str(), &value);
}

void CStorageReg::ExchangeString(std::string_view key, std::string& value, int minLength, int maxLength,
                                 std::string_view)
{
    const std::string name(key);
    if (IsWriting()) {
        m_reg.WriteString(name.c_str(), value);
        return;
    }
    // A missing value reads as empty text: with a minimum of 0 it empties the
    // variable.
    std::string text;
    m_reg.ReadString(name.c_str(), text);
    // Signed and wide, so that comparing with the int limits involves no unsigned conversion. With
    // a minimum of 1, a missing value has length 0 and the variable keeps its text.
    const long long len = static_cast<long long>(text.size());
    if (len >= minLength && len <= maxLength)
        value = std::move(text);
}

void CStorageReg::ExchangeBitMask(std::string_view key, DWORD& mask, int bitCount, std::string_view desc)
{
    // The mask is checked as a number: with a bit count of 3 the limit is 7, so a stored 5 loads
    // and a stored 8 is refused.
    ExchangeDword(key, mask, 0, MaskLimit(bitCount), desc);
}

void CStorageReg::ExchangeList(std::string_view key, std::vector<DWORD>& list, int, std::string_view)
{
    const std::string name(key);
    if (IsWriting()) {
        const std::vector<BYTE> bytes = PackWords(list.data(), list.size());
        m_reg.WriteBinary(name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()));
        return;
    }
    std::vector<BYTE> bytes;
    if (!ReadBlock(m_reg, name.c_str(), false, bytes))
        return;
    // Whole words only: 10 bytes give 2 elements and the last 2 bytes are ignored. A successful
    // read of zero bytes empties the list.
    list.resize(bytes.size() / 4);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = WordAt(bytes, i);
}

void CStorageReg::ExchangeBinary(std::string_view key, std::vector<BYTE>& data, std::string_view)
{
    const std::string name(key);
    if (IsWriting()) {
        m_reg.WriteBinary(name.c_str(), data.data(), static_cast<DWORD>(data.size()));
        return;
    }
    // The result can be ignored, because ReadBlock assigns data only on success.
    ReadBlock(m_reg, name.c_str(), false, data);
}

void CStorageReg::ExchangeBinaryChecked(std::string_view key, std::vector<BYTE>& data, std::string_view)
{
    const std::string name(key);
    if (IsWriting()) {
        m_reg.WriteBinaryChecked(name.c_str(), data.data(), static_cast<DWORD>(data.size()));
        return;
    }
    // The checked flag must match the call used for saving, here WriteBinaryChecked.
    ReadBlock(m_reg, name.c_str(), true, data);
}

void CStorageReg::ExchangeIntArray(std::string_view key, int* values, int count, int min, int max,
                                   std::string_view)
{
    // A negative count would become a huge size once cast to size_t.
    if (!values || count < 0)
        return;
    const std::string name(key);
    const size_t bytesWanted = static_cast<size_t>(count) * 4;
    if (IsWriting()) {
        const std::vector<BYTE> bytes = PackWords(values, static_cast<size_t>(count));
        m_reg.WriteBinary(name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()));
        return;
    }
    std::vector<BYTE> bytes(kMaxBlockBytes);
    DWORD read = 0;
    // The stored size must match exactly: for 3 elements only 12 bytes are accepted, so an array
    // saved with another count leaves all elements as they were.
    if (!m_reg.ReadBinary(name.c_str(), bytes.data(), kMaxBlockBytes, &read) || read != bytesWanted)
        return;
    // Unlike single numbers, an element outside the limits is pulled to the nearest one and not
    // refused.
    for (int i = 0; i < count; ++i)
        values[i] = Clamp(static_cast<int>(WordAt(bytes, static_cast<size_t>(i))), min, max);
}
