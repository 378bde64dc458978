#pragma once
// Ini files with the semantics of the Win32 profile functions, which the
// system's readers of zure.ini and the command-line defaults rely on:
// - a line starting with "[" names a section: the text up to the first "]"
//   (to the end of the line when there is none), without the blanks around
//   it, so "[ ZEMC ]", "[ZEMC]x]" and "[ZEMC" all start the section ZEMC;
// - sections and keys compare case-insensitively; the first section of a
//   name is the one searched, the first key of a name in it wins;
// - keys and values lose surrounding white space; a value in matching single
//   or double quotes loses them (GetPrivateProfileString of one key only);
// - a missing file, section or key gives the default, whose trailing blanks
//   are cut; a key without "=" has no value (the default applies);
// - list results (section names, key names, whole sections) are strings
//   ended by a zero each and one more zero; a list that does not fit is cut
//   and ended by two zeros, and the result is then size - 2;
// - GetPrivateProfileInt parses a sign and digits (0x, 0o, 0b prefixes as
//   the system's string-to-integer conversion does) up to the first other
//   character; an empty value gives the default.
// The file is read afresh on every call; nothing is cached and nothing is
// written. Lines before the first section belong to no section. Lines
// starting with ";" are comments. The text is taken in the ANSI code page.
//
// Thread-safe (no state).

#include "platform/base/Types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* buffer,
                               DWORD size, const char* fileName);
UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName);
DWORD GetPrivateProfileSectionA(const char* section, char* buffer, DWORD size, const char* fileName);
DWORD GetPrivateProfileSectionNamesA(char* buffer, DWORD size, const char* fileName);

namespace zem::sys {

// The parsed form of an ini text, in file order. Exposed for the parser's
// fuzz target and for tools; callers use the functions above.
struct ProfileEntry {
    std::string name;                 // trimmed; a comment line keeps its ";"
    std::optional<std::string> value; // absent when the line has no "="
};
struct ProfileSection {
    std::string name; // trimmed; empty for the lines before the first section
    std::vector<ProfileEntry> entries;
};
std::vector<ProfileSection> ParseProfile(std::string_view text);

} // namespace zem::sys
