/*
 * Gives a key combination a text form and an atom made from it, and claims the combination
 * system-wide under that atom's number. Register and Unregister keep the atom and the key together
 * in hAtom and hKey, so the id used to claim the key is the one that frees it. ReadFromAtom goes
 * the other way, turning the atom's text back into modifier bits and a key code.
 */
#include "launcher/ui/ApiHotkey.h"

#include "platform/ui/HotKey.h"

#include <cctype>
#include <cstdio>

namespace zem::launcher {

std::string HandleText(HWND hwnd) { return std::to_string(reinterpret_cast<std::uintptr_t>(hwnd)); }

ApiHotkey::~ApiHotkey() { Unregister(); }

std::string ApiHotkey::UniqueAtomName() const
{
    std::string name;
    if (WinKey())
        name += "WIN+";
    if (ShiftKey())
        name += "SHIFT+";
    if (ControlKey())
        name += "CONTROL+";
    if (AltKey())
        name += "ALT+";
    char digits[16];
    // Padded to three digits because ReadFromAtom reads back the last three characters: key 65
    // with bit 8 gives "WIN+065".
    std::snprintf(digits, sizeof digits, "%03ld", static_cast<long>(VKey));
    return name + digits;
}

std::string ApiHotkey::UniqueKey() const
{
    return "hwnd:" + HandleText(hwnd) + "VK:" + std::to_string(VKey) + "Mod:" + std::to_string(Modifier);
}

bool ApiHotkey::Register()
{
    if (hAtom) {
        // The key of the old atom goes with it: the id is the atom.
        UnregisterHotKey(hwnd, hAtom);
        GlobalDeleteAtom(hAtom);
        hAtom = 0;
    }
    // The atom comes first, since its number is the id. If the registration fails it stays held
    // until Unregister or the next Register.
    hAtom = GlobalAddAtomA(UniqueAtomName().c_str());
    hKey = RegisterHotKey(hwnd, hAtom, static_cast<UINT>(Modifier), static_cast<UINT>(VKey));
    return hKey != 0;
}

void ApiHotkey::Unregister()
{
    if (!hAtom)
        return;
    if (hKey)
        UnregisterHotKey(hwnd, hAtom);
    GlobalDeleteAtom(hAtom);
    hAtom = 0;
    hKey = 0;
}

void ApiHotkey::ReadFromAtom(ATOM atom)
{
    char buffer[256] = {};
    const UINT length = GlobalGetAtomNameA(atom, buffer, sizeof buffer);
    const std::string name(buffer, length);
    if (name.find("WIN+") != std::string::npos)
        SetWinKey(true);
    // The bits are only set here, so modifiers already on this object stay on.
    if (name.find("SHIFT+") != std::string::npos)
        SetShiftKey(true);
    if (name.find("CONTROL+") != std::string::npos)
        SetControlKey(true);
    if (name.find("ALT+") != std::string::npos)
        SetAltKey(true);
    if (name.size() < 3)
        return;
    const std::string last = name.substr(name.size() - 3);
    for (char c : last)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return;
    VKey = std::stol(last);
}

bool ApiHotkey::MatchedKey(const ApiHotkey& other) const
{
    return AltKey() == other.AltKey() && ControlKey() == other.ControlKey() && ShiftKey() == other.ShiftKey() &&
           VKey == other.VKey && WinKey() == other.WinKey();
}

} // namespace zem::launcher
