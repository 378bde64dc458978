/*
 * Implements the text form of the settings exchange: the same Exchange call writes a variable into
 * a map as text or reads it back, depending on IsWriting(). Writing goes through Put, which files
 * the text and a description of its limits under the full key. Reading goes through Take, which
 * removes the entry, then parses and checks it; a refused text is noted in m_errors by Reject and
 * the exchange goes on with the next call. A missing key leaves the variable as it was and is no
 * error. The helpers at the top do the formatting and parsing and know nothing of the maps.
 */
#include "framework/Storage.h"

#include "framework/CheckedRecord.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first measures the length, the second fills a string of exactly that
// size. A formatting error or an empty result gives an empty string.
std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its va_list, so it gets a copy and args stays fresh for the
    // second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte in the size is for the terminator, which lands on the one the string already
    // has.
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

std::string Described(const std::string& limits, std::string_view desc)
{
    return limits + " " + std::string(desc);
}

bool IsBlank(char c)
{
    // isspace is undefined for negative values other than EOF, which a plain char above 0x7F may
    // be; hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One decimal integer, blanks before it allowed, text after it ignored.
bool ParseSigned(const std::string& text, long long& out)
{
    // "12abc" gives 12, while "abc" and the empty text fail because strtoll consumes nothing.
    // errno has to be cleared first, since strtoll sets it on overflow but never resets it.
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return false;
    out = v;
    return true;
}

// One unsigned decimal integer; a minus sign is not a number of this kind.
bool ParseUnsigned(const std::string& text, unsigned long long& out)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // strtoull would accept a minus and wrap, turning "-1" into the largest value, so the sign is
    // caught beforehand.
    if (i < text.size() && text[i] == '-')
        return false;
    const char* begin = text.c_str() + i;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return false;
    out = v;
    return true;
}

bool ParseDouble(const std::string& text, double& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // Overflow is not an error at this point: strtod then returns an infinity, which the caller's
    // limits have to judge.
    if (end == begin)
        return false;
    out = v;
    return true;
}

std::string Trimmed(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Equal only when both texts ended together; otherwise "on" would match "only".
    return i == a.size() && b[i] == '\0';
}

// Parts before each ",", empty ones included; the rest after the last "," only
// when it is not empty.
std::vector<std::string> SplitAtComma(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // "1,,2" gives "1", "" and "2"; "1,2," gives just "1" and "2"; the empty text gives no parts
    // at all.
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size())
        parts.push_back(text.substr(start));
    return parts;
}

std::string HexText(const std::vector<BYTE>& data)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (BYTE b : data) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseHex(const std::string& text, std::vector<BYTE>& out)
{
    // Two digits make a byte, so an odd length cannot be right. "0aFF" gives the bytes 0x0A and
    // 0xFF.
    if (text.size() % 2)
        return false;
    std::vector<BYTE> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigit(text[2 * i]);
        const int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<BYTE>((hi << 4) | lo);
    }
    // Assigned only once the whole text has parsed, so a failure leaves the caller's data alone.
    // ParseList does the same, and their callers rely on it to keep the old value after a
    // rejection.
    out = std::move(bytes);
    return true;
}

std::string ListText(const std::vector<DWORD>& list)
{
    std::string out;
    for (size_t i = 0; i < list.size(); ++i)
        out += Printf(i ? ",%u" : "%u", static_cast<unsigned>(list[i]));
    return out;
}

bool ParseList(const std::string& text, int maxCount, std::vector<DWORD>& out)
{
    const std::vector<std::string> parts = SplitAtComma(text);
    // Empty text has no parts and is a valid empty list, even with maxCount 0. An empty part, as
    // in "1,,2", fails below because it holds no digits.
    if (parts.size() > static_cast<size_t>(maxCount < 0 ? 0 : maxCount))
        return false;
    std::vector<DWORD> list;
    list.reserve(parts.size());
    for (const std::string& part : parts) {
        unsigned long long v = 0;
        if (!ParseUnsigned(part, v) || v > UINT_MAX)
            return false;
        list.push_back(static_cast<DWORD>(v));
    }
    out = std::move(list);
    return true;
}

int MaskBits(int bitCount)
{
    // A DWORD has 32 bits, and shifting 1u by 32 or more is undefined, so the loop bounds in
    // ExchangeBitMask depend on this cap.
    return bitCount < 0 ? 0 : bitCount > 32 ? 32 : bitCount;
}

} // namespace

void CStorage::ExchangeLong(std::string_view key, LONG& value, LONG min, LONG max, std::string_view desc)
{
    // ExchangeInt takes an int by reference, so the LONG goes through a local. When the exchange
    // leaves the copy alone, the assignment below puts the same value back.
    int copy = value;
    ExchangeInt(key, copy, min, max, desc);
    value = copy;
}

// ---- CStorageBuf ---------------------------------------------------------

std::string CStorageBuf::FullKey(std::string_view key) const
{
    // With the name "View" and the key "width" the entry is "View.width", so equal keys under
    // different names do not collide.
    return GetName() + "." + std::string(key);
}

void CStorageBuf::Put(std::string_view key, std::string value, std::string description)
{
    const std::string full = FullKey(key);
    // Overwrites an earlier entry of the same full key, so the last write counts.
    m_values[full] = std::move(value);
    m_descriptions[full] = std::move(description);
}

bool CStorageBuf::Take(std::string_view key, std::string& text)
{
    const auto it = m_values.find(FullKey(key));
    if (it == m_values.end())
        return false;
    // The entry is removed even if its text is refused later. After reading, m_values therefore
    // holds just the entries nobody asked for, and a second read of the same key finds nothing.
    text = std::move(it->second);
    m_values.erase(it);
    return true;
}

void CStorageBuf::Reject(std::string_view key)
{
    // Errors pile up in one text, a line per refused key; the refused text itself is not included.
    m_errors += " INVALID VALUE " + FullKey(key) + "\r\n";
}

bool CStorageBuf::GetValueText(std::string_view key, std::string& out) const
{
    const auto it = m_values.find(FullKey(key));
    if (it == m_values.end())
        return false;
    // Copies the text and leaves the entry in place, unlike Take, so looking at a value does not
    // stop a later exchange from reading it.
    out = it->second;
    return true;
}

bool CStorageBuf::GetDescriptionText(std::string_view key, std::string& out) const
{
    const auto it = m_descriptions.find(FullKey(key));
    if (it == m_descriptions.end())
        return false;
    out = it->second;
    return true;
}

bool CStorageBuf::HasValue(std::string_view key) const
{
    return m_values.count(FullKey(key)) != 0;
}

void CStorageBuf::PutValueText(std::string_view key, std::string text)
{
    // Sets the text without touching the description, and without checking it; the exchange that
    // later reads the key does that.
    m_values[FullKey(key)] = std::move(text);
}

void CStorageBuf::ExchangeInt(std::string_view key, int& value, int min, int max, std::string_view desc)
{
    if (IsWriting()) {
        // The description starts with the limits: 0 and 100 with the text "Zoom" give "<0,100>
        // Zoom".
        Put(key, Printf("%d", value), Described(Printf("<%d,%d>", min, max), desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    long long v = 0;
    // The range is tested on the long long, before narrowing; after a cast to int a large number
    // could wrap into the allowed range.
    if (ParseSigned(text, v) && v >= min && v <= max)
        value = static_cast<int>(v);
    else
        Reject(key);
}

void CStorageBuf::ExchangeUInt(std::string_view key, unsigned& value, unsigned min, unsigned max,
                               std::string_view desc)
{
    if (IsWriting()) {
        Put(key, Printf("%u", value), Described(Printf("<%u,%u>", min, max), desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    unsigned long long v = 0;
    if (ParseUnsigned(text, v) && v >= min && v <= max)
        value = static_cast<unsigned>(v);
    else
        Reject(key);
}

void CStorageBuf::ExchangeDword(std::string_view key, DWORD& value, DWORD min, DWORD max, std::string_view desc)
{
    // A refused or missing text leaves the copy as it was, so the assignment back changes nothing
    // then. ExchangeWord works the same way.
    unsigned copy = value;
    ExchangeUInt(key, copy, min, max, desc);
    value = copy;
}

void CStorageBuf::ExchangeWord(std::string_view key, WORD& value, WORD min, WORD max, std::string_view desc)
{
    unsigned copy = value;
    ExchangeUInt(key, copy, min, max, desc);
    // Nothing is lost in the cast: the copy is either the old WORD or a number no larger than max,
    // itself a WORD.
    value = static_cast<WORD>(copy);
}

void CStorageBuf::ExchangeDouble(std::string_view key, double& value, double min, double max, std::string_view desc)
{
    if (IsWriting()) {
        // "%f" keeps six decimals, so 0.1234567 is stored as 0.123457 and reads back as that.
        Put(key, Printf("%f", value), Described(Printf("<%f,%f>", min, max), desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    double v = 0;
    // strtod also accepts "nan", but a NaN fails both comparisons and is rejected; an infinity
    // fails against finite limits.
    if (ParseDouble(text, v) && v >= min && v <= max)
        value = v;
    else
        Reject(key);
}

void CStorageBuf::ExchangeBool(std::string_view key, BOOL& value, std::string_view desc)
{
    if (IsWriting()) {
        Put(key, value ? "On" : "Off", Described("[On,Off]", desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    // Blanks around the word and its case do not matter, so " ON " counts as on; "1" or "true" is
    // rejected.
    const std::string word = Trimmed(text);
    if (EqualsNoCase(word, "on"))
        value = TRUE;
    else if (EqualsNoCase(word, "off"))
        value = FALSE;
    else
        Reject(key);
}

void CStorageBuf::ExchangeString(std::string_view key, std::string& value, int minLength, int maxLength,
                                 std::string_view desc)
{
    if (IsWriting()) {
        Put(key, value, Described(Printf("[%d to %d characters]", minLength, maxLength), desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    // The length is counted in bytes, and blanks count too, since the text is not trimmed. The
    // signed type keeps the comparison with the int limits from turning a negative limit into a
    // huge one.
    const long long len = static_cast<long long>(text.size());
    if (len >= minLength && len <= maxLength)
        value = std::move(text);
    else
        Reject(key);
}

void CStorageBuf::ExchangeBitMask(std::string_view key, DWORD& mask, int bitCount, std::string_view desc)
{
    const int bits = MaskBits(bitCount);
    if (IsWriting()) {
        std::vector<DWORD> list;
        // Stores the indices of the set bits, not the number: 0x15 with 8 bits becomes "0,2,4".
        // Set bits at or above the bit count are not written.
        for (int i = 0; i < bits; ++i)
            if (mask & (1u << i))
                list.push_back(static_cast<DWORD>(i));
        Put(key, ListText(list), Described(Printf("[List<0,%d>]", bitCount), desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    std::vector<DWORD> list;
    // A bit index outside the mask is as invalid as a number outside its
    // limits: the registry store would refuse the resulting mask as well.
    bool valid = ParseList(text, bitCount, list);
    DWORD rebuilt = 0;
    // After a failed ParseList the list is still empty, so the loop is skipped and valid stays
    // false. A repeated index does no harm to the mask, as "2,2" just sets bit 2 twice, but it
    // counts towards the allowed number of entries.
    for (DWORD bit : list) {
        if (bit >= static_cast<DWORD>(bits)) {
            valid = false;
            break;
        }
        rebuilt |= 1u << bit;
    }
    // The mask is replaced as a whole: bits that the text does not name end up cleared, and empty
    // text gives 0.
    if (valid)
        mask = rebuilt;
    else
        Reject(key);
}

void CStorageBuf::ExchangeList(std::string_view key, std::vector<DWORD>& list, int maxCount, std::string_view desc)
{
    if (IsWriting()) {
        Put(key, ListText(list), Described(Printf("[List<0,%d>]", maxCount), desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    // The count is limited but the numbers are not, beyond having to fit a DWORD. A refused text
    // leaves the previous list in place.
    if (!ParseList(text, maxCount, list))
        Reject(key);
}

void CStorageBuf::ExchangeIntArray(std::string_view key, int* values, int count, int min, int max,
                                   std::string_view desc)
{
    if (IsWriting()) {
        std::string text;
        // A null array is written as empty text.
        for (int i = 0; values && i < count; ++i)
            text += Printf(i ? ",%d" : "%d", values[i]);
        Put(key, std::move(text), Described(Printf("[Array[%d]]", count), desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    const std::vector<std::string> parts = SplitAtComma(text);
    // The number of parts must match exactly, as the caller's array has a fixed size; with count
    // 3, "1,2" is refused. The null and negative checks come first and also keep the copy loop
    // below from running on a null array.
    bool valid = values && count >= 0 && parts.size() == static_cast<size_t>(count);
    std::vector<int> parsed;
    for (size_t i = 0; valid && i < parts.size(); ++i) {
        long long v = 0;
        valid = ParseSigned(parts[i], v);
        // Unlike ExchangeInt, a number outside the limits is pulled to the nearest one: with 0 and
        // 100, "150" becomes 100. One that does not even fit a long long has already failed in
        // ParseSigned, which ends the loop.
        v = v < min ? min : v > max ? max : v;
        parsed.push_back(static_cast<int>(v));
    }
    if (!valid) {
        Reject(key);
        return;
    }
    // Copied only after the whole list has passed, so a bad last element cannot leave the array
    // half updated.
    for (size_t i = 0; i < parsed.size(); ++i)
        values[i] = parsed[i];
}

void CStorageBuf::ExchangeBinary(std::string_view key, std::vector<BYTE>& data, std::string_view desc)
{
    if (IsWriting()) {
        Put(key, HexText(data), Described("[binary data]", desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    // Empty text is valid and gives empty data.
    if (!ParseHex(text, data))
        Reject(key);
}

void CStorageBuf::ExchangeBinaryChecked(std::string_view key, std::vector<BYTE>& data, std::string_view desc)
{
    if (IsWriting()) {
        // The data is wrapped in a checked record before it becomes hex, so reading has to undo
        // the steps in reverse: hex first, then the record.
        Put(key, HexText(MakeTextCheckedRecord(data)), Described("[binary data]", desc));
        return;
    }
    std::string text;
    if (!Take(key, text))
        return;
    std::vector<BYTE> record;
    // The || keeps OpenTextCheckedRecord from seeing a record that did not parse. Either failure
    // is reported as the same invalid value.
    if (!ParseHex(text, record) || !OpenTextCheckedRecord(record, data))
        Reject(key);
}
