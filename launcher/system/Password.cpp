#include "launcher/system/Password.h"

#include "platform/sys/FileSystem.h"
#include "platform/sys/PrivateProfile.h"

#include <cstdio>

namespace zem::launcher {

std::string ScramblePassword(const std::string& text, const std::string& key)
{
    if (text.empty() || key.empty())
        return "Error";
    // The digits of the key's character codes, in decimal, one after another.
    std::string digits;
    for (unsigned char c : key)
        digits += std::to_string(c);
    std::string out;
    size_t j = 0;
    for (unsigned char c : text) {
        const unsigned k = static_cast<unsigned char>(digits[j]);
        j = (j + 1) % digits.size();
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02X", (c ^ k) & 0xFF);
        out += hex;
    }
    return out;
}

std::string PasswordScrambleKey(const std::string& settingsFile)
{
    char buffer[256] = {};
    GetPrivateProfileStringA("password", "scramble_key", "", buffer, sizeof(buffer), settingsFile.c_str());
    return buffer;
}

std::string LauncherSettingsFile() { return GetProgramFolderPath() + "/ORBIQ_Client_Start.ini"; }

bool PasswordMatches(const std::string& typed, const std::string& stored, const std::string& key)
{
    if (key.empty() || stored.empty())
        return false;
    const std::string scrambled = ScramblePassword(typed, key);
    // Every character is looked at whatever the first difference, so the
    // time taken tells nothing about how much of the entry was right.
    unsigned difference = scrambled.size() == stored.size() ? 0u : 1u;
    for (size_t i = 0; i < stored.size(); ++i)
        difference |= static_cast<unsigned char>(stored[i]) ^
                      static_cast<unsigned char>(i < scrambled.size() ? scrambled[i] : 0);
    return difference == 0;
}

bool IsPasswordCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace zem::launcher
