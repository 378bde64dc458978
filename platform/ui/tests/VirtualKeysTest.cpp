/*
 * Checks the translation between Qt keys and Windows virtual keys, and between their modifier
 * flags. Plain and keypad keys must survive the way there and back. Characters typed with Shift
 * are checked towards Windows, with '8' and '0' also checked back to the unshifted key.
 */
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

TEST(VirtualKeys, MapsToAndFromQtKeys)
{
    // A Qt key alone does not settle the result: Key_7 is '7' without modifiers but VK_NUMPAD0 + 7
    // with the keypad modifier.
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
        {Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},
        {Qt::Key_Super_L, Qt::NoModifier, VK_LWIN},
        {Qt::Key_Super_R, Qt::NoModifier, VK_RWIN},
        {Qt::Key_Cancel, Qt::NoModifier, VK_CANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromQt(c.qt, c.mods), c.vk) << c.qt;
        // The way back returns only the key, so the keypad part comes through this flag. It has to
        // match the modifier that went in.
        bool keypad = false;
        EXPECT_EQ(QtKeyFromVirtualKey(c.vk, &keypad), c.qt) << c.vk;
        EXPECT_EQ(keypad, static_cast<bool>(c.mods & Qt::KeypadModifier)) << c.vk;
    }
    // Keys without a counterpart give 0 in both directions.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_unknown), 0u);
    EXPECT_EQ(QtKeyFromVirtualKey(0xFF), 0);
}

// Qt names the character a key types with Shift; Windows names the key. A
// binding of Shift+8 must read back as '8' whichever way it was typed.
TEST(VirtualKeys, ShiftedCharactersMapToTheirKey)
{
    // The modifier decides here as well: Key_Asterisk with Shift is the '8' key, while the table
    // above has it as VK_MULTIPLY on the keypad. Pause becomes VK_CANCEL when Control is held.
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        UINT vk;
    } cases[] = {
        {Qt::Key_Asterisk, Qt::ShiftModifier, '8'},
        {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
        {Qt::Key_At, Qt::ShiftModifier, '2'},
        {Qt::Key_NumberSign, Qt::ShiftModifier, '3'},
        {Qt::Key_AsciiCircum, Qt::ShiftModifier, '6'},
        {Qt::Key_ParenLeft, Qt::ShiftModifier, '9'},
        {Qt::Key_ParenRight, Qt::ShiftModifier, '0'},
        {Qt::Key_Plus, Qt::ShiftModifier, VK_OEM_PLUS},
        {Qt::Key_Question, Qt::ShiftModifier, VK_OEM_2},
        {Qt::Key_Meta, Qt::NoModifier, VK_LWIN},
        {Qt::Key_Pause, Qt::NoModifier, VK_PAUSE},
        {Qt::Key_Pause, Qt::ControlModifier, VK_CANCEL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromQt(c.qt, c.mods), c.vk) << std::hex << c.qt;
    // The character typed with Shift is not restored: the asterisk went in as '8' and comes back
    // as Key_8.
    EXPECT_EQ(QtKeyFromVirtualKey('8'), Qt::Key_8);
    EXPECT_EQ(QtKeyFromVirtualKey('0'), Qt::Key_0);
}

TEST(VirtualKeys, HotkeyModifiersRoundTrip)
{
    // The three flags are converted together, so a mix-up or a lost bit shows in the first check
    // or on the way back.
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    EXPECT_EQ(HotkeyModifiersFromQt(all), HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT);
    EXPECT_EQ(QtModifiersFromHotkey(HOTKEYF_CONTROL), Qt::ControlModifier);
    EXPECT_EQ(QtModifiersFromHotkey(HotkeyModifiersFromQt(all)), all);
}
