/*
 * Turns the zero-separated text returned by the platform's private-profile calls into keyed
 * strings. CIniFile::ReadSection fetches a whole section, cuts it into lines, splits each at its
 * first "=" and fills a CIniSection, whose getters convert or trim the stored text only when
 * asked. CIniSection::Parse fills the same kind of map from one ";"-separated text, with a tighter
 * limit on each part. The single-key reads of CIniFile bypass the map and its parsing, so their
 * results follow the platform's rules instead.
 */
#include "framework/IniFile.h"

#include "platform/sys/FileSystem.h"
#include "platform/sys/PrivateProfile.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

constexpr size_t kMaxParsedPart = 255;   // key or value of a ";"-separated piece
constexpr size_t kMaxSectionPart = 1023; // key or value of a section line

bool IsBlank(char c)
{
    // isspace is defined only for EOF and values that fit an unsigned char; a negative char, such
    // as an accented letter, would be undefined without the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// atoi-like: leading blanks, a sign, digits up to the first other character.
// Values beyond the int range saturate instead of overflowing.
int LeadingInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Capped after each digit, so v cannot overflow however long the text is. The cap is one
        // past INT_MAX to let the lowest int through: "-2147483648" reaches 2147483648 and is then
        // negated, while "99999999999" stays at the cap and is cut to 2147483647 below.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int>(v);
}

// Splits "key=value" at the first "="; false when either side is empty or
// longer than maxPart.
bool SplitPair(std::string_view piece, size_t maxPart, std::string& key, std::string& value)
{
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos)
        return false;
    const std::string_view k = piece.substr(0, eq);
    const std::string_view v = piece.substr(eq + 1);
    // Both limits are inclusive and nothing is trimmed, so "a =1" is stored under "a " with its
    // blank. On false, key and value keep what they held.
    if (k.empty() || v.empty() || k.size() > maxPart || v.size() > maxPart)
        return false;
    key.assign(k);
    value.assign(v);
    return true;
}

// Calls fn for every zero-terminated line of a Win32 list result (ended by an
// empty line or by the end of the data).
template <class Fn>
void ForEachListLine(const std::vector<char>& buffer, DWORD length, Fn fn)
{
    size_t pos = 0;
    const size_t end = length < buffer.size() ? length : buffer.size();
    // An empty string ends the list: "a=1\0b=2\0\0" gives two lines and stops at the second zero
    // in a row.
    while (pos < end && buffer[pos]) {
        size_t stop = pos;
        while (stop < end && buffer[stop])
            ++stop;
        // The view points into buffer and is good only during the call; fn must copy what it wants
        // to keep.
        fn(std::string_view(buffer.data() + pos, stop - pos));
        pos = stop + 1;
    }
}

} // namespace

int CIniSection::GetInt(const std::string& key, int defaultValue) const
{
    const auto it = m_map.find(key);
    return it == m_map.end() ? defaultValue : LeadingInt(it->second);
}

void CIniSection::GetString(std::string& out, const std::string& key, std::string_view defaultValue) const
{
    const auto it = m_map.find(key);
    if (it == m_map.end()) {
        out.assign(defaultValue);
        return;
    }
    const std::string& text = it->second;
    // For a text of blanks only, b runs up to e and the result is an empty string, not the
    // default, which is for absent keys.
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    out = text.substr(b, e - b);
}

void CIniSection::Parse(std::string_view text)
{
    size_t start = 0;
    // start may equal the size, where find and the empty piece are still harmless. With "a=1;;b=2"
    // the pieces are 0-3, 4-4 (empty, skipped) and 5-8; start then becomes 9 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string key, value;
        if (end > start && SplitPair(text.substr(start, end - start), kMaxParsedPart, key, value))
            m_map[key] = std::move(value);
        start = end + 1;
    }
}

bool CIniSection::Lookup(const std::string& key, std::string& value) const
{
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    value = it->second;
    return true;
}

void CIniSection::ForEach(const std::function<void(const std::string&, const std::string&)>& fn) const
{
    // fn must not add or remove entries of this section, since that can invalidate the running
    // iteration.
    for (const auto& [k, v] : m_map)
        fn(k, v);
}

size_t CIniFile::SectionBufferSize() const
{
    constexpr ULONGLONG kMaxBuffer = 1048576;
    constexpr size_t kUnknownSizeBuffer = 1000;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(m_path.c_str(), GetFileExInfoStandard, &data))
        return kUnknownSizeBuffer;
    const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // A section is part of its file, so the file's size serves as the bound. An empty file gives
    // 0; the two bytes the callers add keep their buffers from being empty.
    return static_cast<size_t>(size > kMaxBuffer ? kMaxBuffer : size);
}

void CIniFile::GetString(std::string& out, const std::string& section, const std::string& key,
                         const std::string& defaultValue) const
{
    char text[kMaxSectionPart + 1] = {};
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), text,
                                             sizeof(text), m_path.c_str());
    // The platform returns the length without the terminator; the fallback keeps the copy inside
    // text should the count ever reach the buffer's size.
    out.assign(text, n < sizeof(text) ? n : kMaxSectionPart);
}

int CIniFile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), defaultValue, m_path.c_str()));
}

bool CIniFile::ReadSection(const std::string& section, CIniSection& map) const
{
    map.Clear();
    // The platform is told a size two bytes short of the buffer, so two zeros remain behind even a
    // completely filled result.
    std::vector<char> buffer(SectionBufferSize() + 2, '\0');
    const DWORD size = static_cast<DWORD>(buffer.size() - 2);
    const DWORD length = GetPrivateProfileSectionA(section.c_str(), buffer.data(), size, m_path.c_str());
    ForEachListLine(buffer, length, [&](std::string_view line) {
        std::string key, value;
        if (SplitPair(line, kMaxSectionPart, key, value))
            map.SetAt(key, std::move(value));
    });
    // Tells whether text came back, not whether pairs were stored: a section whose lines all fail
    // SplitPair gives true with an empty map.
    return length > 0;
}

void CIniFile::ReadSectionNames(std::vector<std::string>& names) const
{
    names.clear();
    std::vector<char> buffer(SectionBufferSize() + 2, '\0');
    const DWORD size = static_cast<DWORD>(buffer.size() - 2);
    const DWORD length = GetPrivateProfileSectionNamesA(buffer.data(), size, m_path.c_str());
    ForEachListLine(buffer, length, [&](std::string_view line) { names.emplace_back(line); });
}
