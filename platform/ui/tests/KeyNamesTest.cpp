/*
 * Checks the names shown for virtual keys, first against a table of expected labels and then by
 * walking the codes 1 to 255 for keys that Qt knows but that have no name.
 */
#include "platform/ui/KeyNames.h"

#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyNamesTest, NamesAsTheKeyboardLabelsThem)
{
    // Codes without a label, such as 0 and 0xFF, must give an empty string.
    struct Case {
        UINT vk;
        const char* name;
    } cases[] = {
        {'Q', "Q"},           {'0', "0"},           {VK_F1, "F1"},           {VK_F24, "F24"},
        {VK_NUMPAD0, "Num 0"}, {VK_NUMPAD9, "Num 9"}, {VK_MULTIPLY, "Num *"},  {VK_DECIMAL, "Num Del"},
        {VK_DIVIDE, "Num /"}, {VK_PRIOR, "Page Up"}, {VK_NEXT, "Page Down"}, {VK_HOME, "Home"},
        {VK_SPACE, "Space"},  {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"},    {VK_OEM_4, "["},
        {VK_OEM_7, "'"},      {VK_SHIFT, "Shift"},  {VK_CONTROL, "Ctrl"},    {VK_MENU, "Alt"},
        {VK_LBUTTON, ""},     {0, ""},              {0x07, ""},              {0xFF, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetVirtualKeyName(c.vk), c.name) << c.vk;
}

TEST(KeyNamesTest, EveryKeyQtDeliversHasAName)
{
    // A key the hot-key field can capture must not come out nameless.
    for (UINT vk = 1; vk < 256; ++vk) {
        // Mouse buttons are passed over before the Qt lookup; the table above expects an empty
        // name for the left one.
        if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON)
            continue;
        if (QtKeyFromVirtualKey(vk) != 0)
            EXPECT_FALSE(GetVirtualKeyName(vk).empty()) << vk;
    }
}

}  // namespace
