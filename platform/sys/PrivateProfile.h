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
// Nothing is written. Lines before the first section belong to no section.
// Lines starting with ";" are comments. The text is taken in the ANSI code
// page.
//
// A file is parsed once and kept (the last 16 files asked for) with its
// device, inode, size and change times; every call looks at those again and
// parses the file afresh only when one of them moved, so a read of a large
// file costs a stat and a lookup. A file changed less than three seconds
// before it was read may be rewritten within the file times' granularity
// without a visible change: until it settles it is read again and compared
// (not parsed) on every call. WriteFileReplacing (SafeFile.h) drops the
// target's entry. Every call sees the file as it was when the call began.
//
// Thread-safe: the kept files are shared under one lock; reading and
// parsing happen outside it.

#include "platform/base/Types.h"

#include <cstdint>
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

// Drops the kept parse of a file (a writer that knows it changed the file).
void ForgetCachedProfile(const std::string& path);
// How many times a file was parsed since the process started (tests and
// benchmarks look at it).
uint64_t GetProfileParseCount();

} // namespace zem::sys
