#pragma once
// The start-up password of the launcher: the value stored in
// HKEY_LOCAL_MACHINE "Software\XKQ\options\directory" "c" is the password
// scrambled with a key text, two upper-case hexadecimal digits per
// character; what the user types is scrambled the same way and compared.
//
// The key text is a setting beside the program, not a constant in it:
// section [password], key "scramble_key" of ORBIQ_Client_Start.ini in the
// program folder. Without one, no entry is accepted. The comparison takes
// the same time whatever the texts hold.
//
// Any thread.

#include <string>

namespace zem::launcher {

// "Error" when text or key is empty. Characters are taken in the ANSI code
// page.
std::string ScramblePassword(const std::string& text, const std::string& key);

// The key text of the settings file, "" when there is none.
std::string PasswordScrambleKey(const std::string& settingsFile);
// The settings file beside the running program.
std::string LauncherSettingsFile();

// Whether the typed text scrambles to the stored value. An empty key or an
// empty stored value accepts nothing.
bool PasswordMatches(const std::string& typed, const std::string& stored, const std::string& key);

// The characters the password field takes: digits and Latin letters.
bool IsPasswordCharacter(char16_t c);

} // namespace zem::launcher
