#pragma once
// Environment references in text, as the system's registry values and paths
// hold them: "%NAME%" expands to the variable's value. Beside the process
// environment, four names stand for the special folders when the environment
// does not set them: %ProgramFiles% (CSIDL_PROGRAM_FILES), %SystemRoot% and
// %windir% (CSIDL_WINDOWS), %APPDATA% (CSIDL_APPDATA) and %USERPROFILE%
// (CSIDL_PROFILE). Names compare case-insensitively, as on Windows. A
// reference to a name that is not set stays as written.
//
// Any thread.

#include "platform/base/Types.h"

#include <optional>
#include <string>

// The value of a variable by name, with the special folders above; nullopt
// when it is not set.
std::optional<std::u16string> EnvironmentValue(std::u16string_view name);

// The expanded text. Returns the characters needed including the
// terminating zero; the text is stored only when size holds all of them.
// 0 with ERROR_INVALID_PARAMETER for a null source.
DWORD ExpandEnvironmentStringsW(const WCHAR* source, WCHAR* destination, DWORD size);
DWORD ExpandEnvironmentStringsA(const char* source, char* destination, DWORD size);

// The inverse for paths: a path that starts with one of the folders of
// %APPDATA%, %USERPROFILE%, %ProgramFiles% or %SystemRoot% (the longest that
// matches, ending at a "/" or at the end of the path) gets that reference in
// place of the folder. FALSE when no folder matches or the result and its
// zero do not fit in size characters.
BOOL PathUnExpandEnvStringsW(const WCHAR* path, WCHAR* buffer, UINT size);
