#pragma once
// The names of keys as the keyboard labels them, in English, by virtual-key
// code: what the hot-key fields and the key-binding lists show for a key.
// Letters and digits are their characters, the keys of the numeric pad read
// "Num 7", "Num *" and so on, the navigation block "Page Up", "Home",
// "Insert"; keys of the main block with punctuation show the character of
// the US layout (";", "=", "[").

#include "platform/base/Types.h"

#include <string>

// Empty for a code that names no key (0, mouse buttons, unassigned codes).
std::string GetVirtualKeyName(UINT virtualKey);
