/*
 * Finds the label of a key in two ways: codes that form a range are computed, and the others are
 * searched for in a constant table. The ranges are tried first and the table is walked from its
 * start, so the first match counts. No state is kept between calls.
 */
#include "platform/ui/KeyNames.h"

#include "platform/ui/VirtualKeys.h"

#include <array>

namespace {

struct KeyName {
    UINT vk;
    const char* name;
};

// The array takes its length from the list, so an entry can be added without changing a count.
// VK_CLEAR reads "Num 5" because that pad key sends it when Num Lock is off.
constexpr std::array kNames = {
    KeyName{VK_CANCEL, "Break"},
    KeyName{VK_BACK, "Backspace"},     KeyName{VK_TAB, "Tab"},
    KeyName{VK_CLEAR, "Num 5"},        KeyName{VK_RETURN, "Enter"},
    KeyName{VK_SHIFT, "Shift"},        KeyName{VK_CONTROL, "Ctrl"},
    KeyName{VK_MENU, "Alt"},           KeyName{VK_PAUSE, "Pause"},
    KeyName{VK_CAPITAL, "Caps Lock"},  KeyName{VK_ESCAPE, "Esc"},
    KeyName{VK_SPACE, "Space"},        KeyName{VK_PRIOR, "Page Up"},
    KeyName{VK_NEXT, "Page Down"},     KeyName{VK_END, "End"},
    KeyName{VK_HOME, "Home"},          KeyName{VK_LEFT, "Left"},
    KeyName{VK_UP, "Up"},              KeyName{VK_RIGHT, "Right"},
    KeyName{VK_DOWN, "Down"},          KeyName{VK_SNAPSHOT, "Prnt Scrn"},
    KeyName{VK_INSERT, "Insert"},      KeyName{VK_DELETE, "Delete"},
    KeyName{VK_HELP, "Help"},          KeyName{VK_LWIN, "Left Windows"},
    KeyName{VK_RWIN, "Right Windows"}, KeyName{VK_APPS, "Application"},
    KeyName{VK_MULTIPLY, "Num *"},     KeyName{VK_ADD, "Num +"},
    KeyName{VK_SEPARATOR, "Num ,"},    KeyName{VK_SUBTRACT, "Num -"},
    KeyName{VK_DECIMAL, "Num Del"},    KeyName{VK_DIVIDE, "Num /"},
    KeyName{VK_NUMLOCK, "Num Lock"},   KeyName{VK_SCROLL, "Scroll Lock"},
    KeyName{VK_OEM_1, ";"},            KeyName{VK_OEM_PLUS, "="},
    KeyName{VK_OEM_COMMA, ","},        KeyName{VK_OEM_MINUS, "-"},
    KeyName{VK_OEM_PERIOD, "."},       KeyName{VK_OEM_2, "/"},
    KeyName{VK_OEM_3, "`"},            KeyName{VK_OEM_4, "["},
    KeyName{VK_OEM_5, "\\"},           KeyName{VK_OEM_6, "]"},
    KeyName{VK_OEM_7, "'"},
};

}  // namespace

std::string GetVirtualKeyName(UINT vk)
{
    // These codes equal the ASCII characters, so the code itself is the name: 0x41 gives "A".
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return std::string(1, static_cast<char>(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return "Num " + std::to_string(vk - VK_NUMPAD0);
    // The offset starts at 0 and the names at 1: VK_F12 is 11 above VK_F1 and gives "F12".
    if (vk >= VK_F1 && vk <= VK_F24)
        return "F" + std::to_string(vk - VK_F1 + 1);
    for (const KeyName& k : kNames)
        if (k.vk == vk)
            return k.name;
    return std::string();
}
