#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

TEST(VirtualKeys, MapsToAndFromQtKeys)
{
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        UINT vk;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_Z, Qt::NoModifier, 'Z'},
        {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7},
        {Qt::Key_F1, Qt::NoModifier, VK_F1},
        {Qt::Key_F12, Qt::NoModifier, VK_F1 + 11},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
        {Qt::Key_Return, Qt::NoModifier, VK_RETURN},
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT},
        {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
        {Qt::Key_Delete, Qt::NoModifier, VK_DELETE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromQt(c.qt, c.mods), c.vk) << c.qt;
        bool keypad = false;
        EXPECT_EQ(QtKeyFromVirtualKey(c.vk, &keypad), c.qt) << c.vk;
        EXPECT_EQ(keypad, static_cast<bool>(c.mods & Qt::KeypadModifier)) << c.vk;
    }
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_unknown), 0u);
    EXPECT_EQ(QtKeyFromVirtualKey(0xFF), 0);
}

TEST(VirtualKeys, HotkeyModifiersRoundTrip)
{
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    EXPECT_EQ(HotkeyModifiersFromQt(all), HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT);
    EXPECT_EQ(QtModifiersFromHotkey(HOTKEYF_CONTROL), Qt::ControlModifier);
    EXPECT_EQ(QtModifiersFromHotkey(HotkeyModifiersFromQt(all)), all);
}
