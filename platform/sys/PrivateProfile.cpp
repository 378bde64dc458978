#include "platform/sys/PrivateProfile.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace zem::sys {

namespace {

// White space as the profile reader sees it; Ctrl-Z ends old DOS files.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1A; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return EqualNoCase(AnsiToWide(a), AnsiToWide(b));
}

std::optional<std::vector<ProfileSection>> LoadFile(const char* fileName)
{
    if (!fileName || !*fileName)
        return std::nullopt;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseProfile(text);
}

const ProfileSection* FindSection(const std::vector<ProfileSection>& sections, std::string_view name)
{
    name = Trim(name);
    for (const auto& s : sections)
        if (!s.name.empty() && SameName(s.name, name))
            return &s;
    return nullptr;
}

const ProfileEntry* FindKey(const ProfileSection& section, std::string_view key)
{
    key = Trim(key);
    for (const auto& e : section.entries)
        if (!e.name.empty() && e.name[0] != ';' && SameName(e.name, key))
            return &e;
    return nullptr;
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string DefaultOf(const char* defaultText)
{
    std::string d = defaultText ? defaultText : "";
    while (!d.empty() && d.back() == ' ')
        d.pop_back();
    return d;
}

// One string into a caller's buffer: cut to size - 1, always zero-ended.
DWORD CopyString(std::string_view s, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    const size_t n = std::min<size_t>(s.size(), size - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// A list of zero-ended strings and a final zero. When it does not fit, the
// last string is cut and followed by two zeros and the result is size - 2.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    size_t total = 1;
    for (const auto& s : items)
        total += s.size() + 1;
    if (items.empty()) {
        buffer[0] = '\0';
        if (size > 1)
            buffer[1] = '\0';
        return 0;
    }
    if (total <= size) {
        char* p = buffer;
        for (const auto& s : items) {
            std::memcpy(p, s.data(), s.size());
            p += s.size();
            *p++ = '\0';
        }
        *p = '\0';
        return static_cast<DWORD>(total - 1);
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    const size_t room = size - 2;
    size_t used = 0;
    for (const auto& s : items) {
        for (char c : s) {
            if (used == room)
                break;
            buffer[used++] = c;
        }
        if (used == room)
            break;
        buffer[used++] = '\0';
    }
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

// ULONG arithmetic that wraps, as the system's conversion does.
UINT ParseProfileInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    unsigned base = 10;
    if (i + 1 < s.size() && s[i] == '0') {
        const char p = s[i + 1];
        base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    UINT value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

} // namespace

std::vector<ProfileSection> ParseProfile(std::string_view text)
{
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0)
        text.remove_prefix(3);
    std::vector<ProfileSection> sections(1);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // A header as the system reads it: the name runs to the first
            // "]" or, without one, to the end of the line, and loses the
            // blanks around it; whatever follows the "]" is ignored.
            std::string_view name = line.substr(1);
            name = name.substr(0, name.find(']'));
            sections.push_back(ProfileSection{std::string(Trim(name)), {}});
            continue;
        }
        ProfileEntry entry;
        const size_t eq = line.front() == ';' ? std::string_view::npos : line.find('=');
        if (eq == std::string_view::npos) {
            entry.name = std::string(line);
        } else {
            entry.name = std::string(Trim(line.substr(0, eq)));
            entry.value = std::string(Trim(line.substr(eq + 1)));
        }
        sections.back().entries.push_back(std::move(entry));
    }
    return sections;
}

} // namespace zem::sys

using namespace zem::sys;

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* buffer,
                               DWORD size, const char* fileName)
{
    const std::string fallback = DefaultOf(defaultText);
    const auto file = LoadFile(fileName);
    if (!file)
        return CopyString(fallback, buffer, size);
    if (!section) {
        std::vector<std::string> names;
        for (const auto& s : *file)
            if (!s.name.empty())
                names.push_back(s.name);
        return CopyList(names, buffer, size);
    }
    const ProfileSection* found = FindSection(*file, section);
    if (key) {
        const ProfileEntry* entry = found && *key ? FindKey(*found, key) : nullptr;
        if (entry && entry->value)
            return CopyString(Unquote(*entry->value), buffer, size);
        return CopyString(Unquote(fallback), buffer, size);
    }
    std::vector<std::string> keys;
    if (found)
        for (const auto& e : found->entries)
            if (e.value && !e.name.empty())
                keys.push_back(e.name);
    if (keys.empty())
        return CopyString(fallback, buffer, size);
    return CopyList(keys, buffer, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    char text[256];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof(text), fileName) == 0)
        return static_cast<UINT>(defaultValue);
    return ParseProfileInt(text);
}

DWORD GetPrivateProfileSectionA(const char* section, char* buffer, DWORD size, const char* fileName)
{
    const auto file = LoadFile(fileName);
    const ProfileSection* found = file && section ? FindSection(*file, section) : nullptr;
    std::vector<std::string> lines;
    if (found)
        for (const auto& e : found->entries) {
            if (e.name.empty() && !e.value)
                continue;
            if (!e.name.empty() && e.name[0] == ';')
                continue;
            lines.push_back(e.value ? e.name + "=" + *e.value : e.name);
        }
    return CopyList(lines, buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(char* buffer, DWORD size, const char* fileName)
{
    if (!LoadFile(fileName))
        return CopyList({}, buffer, size);
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}
