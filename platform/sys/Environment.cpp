/*
 * Expands %NAME% references in text and, for paths, puts them back in place of a folder.
 * EnvironmentValue supplies the values in both directions: it asks the process environment first
 * and the special folders only after that, so a variable that is set overrides the folder. The
 * wide and ANSI calls share Expand and differ in conversion and in the unit they count. No value
 * is cached here.
 */
#include "platform/sys/Environment.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"
#include "platform/base/Errors.h"
#include "platform/base/WString.h"
#include "platform/sys/SpecialFolder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

struct FolderName {
    const char16_t* name;
    int csidl;
};

// The references PathUnExpandEnvStrings offers, and the special folders
// behind the names when the environment does not set them.
constexpr FolderName kFolders[] = {
    {u"APPDATA", CSIDL_APPDATA},
    {u"USERPROFILE", CSIDL_PROFILE},
    {u"ProgramFiles", CSIDL_PROGRAM_FILES},
    {u"SystemRoot", CSIDL_WINDOWS},
};

bool SameName(std::u16string_view a, std::u16string_view b) { return UpperCase(a) == UpperCase(b); }

// getenv finds the exact spelling; the walk through environ then finds a name that differs only in
// case, and the first such entry wins. A variable set to an empty text counts as set.
std::optional<std::u16string> FromProcessEnvironment(std::u16string_view name)
{
    const std::string narrow = WideToUtf8(name);
    if (const char* v = std::getenv(narrow.c_str()))
        return Utf8ToWide(v);
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq || eq == *e)
            continue;
        if (SameName(Utf8ToWide(std::string_view(*e, static_cast<size_t>(eq - *e))), name))
            return Utf8ToWide(eq + 1);
    }
    return std::nullopt;
}

// One pass from left to right; inserted values are not expanded again. In "100% of %APPDATA%" the
// first pair encloses " of ", which is not set, so "% of " is copied and the scan resumes at the
// second "%", which then opens %APPDATA%. "%%" stays as it is.
std::u16string Expand(std::u16string_view text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(u'%', i);
        if (open == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const size_t close = text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const auto name = text.substr(open + 1, close - open - 1);
        const auto value = name.empty() ? std::nullopt : EnvironmentValue(name);
        if (value) {
            out.append(*value);
            i = close + 1;
        } else {
            // Not a reference: the "%" stays and the closing one may open the next.
            out.append(text.substr(open, close - open));
            i = close;
        }
    }
    return out;
}

} // namespace

std::optional<std::u16string> EnvironmentValue(std::u16string_view name)
{
    if (auto v = FromProcessEnvironment(name))
        return v;
    // Tested apart from kFolders, so that PathUnExpandEnvStringsW, which walks that table, does
    // not offer %windir%.
    if (SameName(name, u"windir"))
        return Utf8ToWide(GetSpecialFolderPath(CSIDL_WINDOWS));
    for (const auto& f : kFolders)
        if (SameName(name, f.name))
            return Utf8ToWide(GetSpecialFolderPath(f.csidl));
    return std::nullopt;
}

DWORD ExpandEnvironmentStringsW(const WCHAR* source, WCHAR* destination, DWORD size)
{
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string out = Expand(source);
    const auto needed = static_cast<DWORD>(out.size() + 1);
    if (destination && size >= needed) {
        std::copy(out.begin(), out.end(), destination);
        destination[out.size()] = 0;
    }
    return needed;
}

DWORD ExpandEnvironmentStringsA(const char* source, char* destination, DWORD size)
{
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The count is taken after the conversion back, so it is in bytes of the ANSI text.
    const std::string out = WideToAnsi(Expand(AnsiToWide(source)));
    const auto needed = static_cast<DWORD>(out.size() + 1);
    if (destination && size >= needed) {
        std::memcpy(destination, out.data(), out.size());
        destination[out.size()] = 0;
    }
    return needed;
}

BOOL PathUnExpandEnvStringsW(const WCHAR* path, WCHAR* buffer, UINT size)
{
    if (!path || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string_view p(path, WStrLen(path));
    std::u16string best;
    size_t bestLength = 0;
    for (const auto& f : kFolders) {
        auto value = EnvironmentValue(f.name);
        if (!value)
            continue;
        // Without its trailing slashes the folder ends where the rest of the path begins with "/".
        while (value->size() > 1 && value->back() == u'/')
            value->pop_back();
        if (value->empty() || value->size() <= bestLength || p.substr(0, value->size()) != *value)
            continue;
        // The match must end at a path component: "/home/me" is no prefix of "/home/me2/a".
        if (p.size() > value->size() && p[value->size()] != u'/')
            continue;
        bestLength = value->size();
        best = u"%" + std::u16string(f.name) + u"%";
    }
    if (best.empty())
        return FALSE;
    // With USERPROFILE as "/home/me", "/home/me/a.txt" keeps its tail from index 8 and becomes
    // "%USERPROFILE%/a.txt": 19 characters, so size must be at least 20.
    const std::u16string out = best + std::u16string(p.substr(bestLength));
    if (out.size() + 1 > size)
        return FALSE;
    std::copy(out.begin(), out.end(), buffer);
    buffer[out.size()] = 0;
    return TRUE;
}
