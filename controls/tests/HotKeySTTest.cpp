/*
 * Tests how a key and its modifiers become a readable name, and how a CHotKeyST field captures
 * them from key events. The first fixture installs the program texts for navigation keys and
 * modifier prefixes, which FormatHotKeyName is checked against directly. The second adds a field,
 * feeds it key events built by Press and Release, and reads back its text, key and modifiers.
 */
#include "controls/HotKeyST.h"

#include "ControlsFixture.h"
#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>

namespace {

class HotKeySTTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        auto program = std::make_shared<CResourceModule>("test program");
        // The order is fixed by the ids: entry 0 becomes id 293 ("Left") and entry 10 becomes id
        // 303 ("Ctrl + ").
        const char* texts[] = {"Left", "Right", "Up", "Down", "Home", "End", "Insert", "Delete",
                               "Alt + ", "Shift + ", "Ctrl + "};
        for (UINT id = 293; id <= 303; ++id)
            program->AddString(id, texts[id - 293]);
        SetProgramResources(program);
    }
};

TEST_F(HotKeySTTest, FormatHotKeyNameTable)
{
    // Prefixes come out in the order Ctrl, Shift, Alt. Modifiers without a key keep their trailing
    // " + ", while no key at all, or an unknown one without modifiers, gives an empty name.
    struct Case {
        WORD vk, modifiers;
        const char* expected;
    } cases[] = {
        {'A', 0, "A"},
        {'7', HOTKEYF_SHIFT, "Shift + 7"},
        {VK_LEFT, HOTKEYF_CONTROL, "Ctrl + Left"},
        {VK_DELETE, 0, "Delete"},
        {VK_F1 + 4, HOTKEYF_ALT, "Alt + F5"},
        {VK_NUMPAD0 + 7, HOTKEYF_CONTROL | HOTKEYF_SHIFT, "Ctrl + Shift + Num 7"},
        {VK_PRIOR, HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_ALT, "Ctrl + Shift + Alt + Page Up"},
        {VK_MULTIPLY, 0, "Num *"},
        {0, HOTKEYF_SHIFT, "Shift + "},
        {0, HOTKEYF_CONTROL | HOTKEYF_SHIFT, "Ctrl + Shift + "},
        {0, 0, ""},
        {0xFF, 0, ""},  // no such key
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatHotKeyName(c.vk, c.modifiers), c.expected) << c.vk << "/" << c.modifiers;

    // The navigation names follow the language's texts, not the key table.
    auto german = std::make_shared<CResourceModule>("de");
    german->AddString(293, "Links");
    german->AddString(303, "Strg + ");
    SetResourceModule(german);
    EXPECT_EQ(FormatHotKeyName(VK_LEFT, HOTKEYF_CONTROL), "Strg + Links");
    SetResourceModule(nullptr);
}

class HotKeyField : public HotKeySTTest {
protected:
    // Sends the event straight to the field, so it needs neither focus nor a visible window.
    // lastAccepted turns false when the field ignores the key and leaves it to its parent.
    void Press(int key, Qt::KeyboardModifiers held, const QString& text = {})
    {
        QKeyEvent e(QEvent::KeyPress, key, held, text);
        QApplication::sendEvent(&field, &e);
        lastAccepted = e.isAccepted();
    }
    void Release(int key, Qt::KeyboardModifiers held)
    {
        QKeyEvent e(QEvent::KeyRelease, key, held);
        QApplication::sendEvent(&field, &e);
    }
    WORD Key() const
    {
        WORD vk = 0, m = 0;
        field.GetHotKey(&vk, &m);
        return vk;
    }
    WORD Modifiers() const
    {
        WORD vk = 0, m = 0;
        field.GetHotKey(&vk, &m);
        return m;
    }
    std::string Text() const { return field.text().toStdString(); }

    // Built together with the fixture, before SetUp installs the texts, so it cannot fetch them in
    // its constructor.
    CHotKeyST field;
    bool lastAccepted = false;
};

TEST_F(HotKeyField, ModifiersAloneShowOnlyTheirPrefixes)
{
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, both = Qt::ShiftModifier | Qt::ControlModifier;
    // As `held` lacks the change the event itself makes, the field has to work it out. Pressing
    // Ctrl with only Shift reported must show both, and releasing Ctrl with both reported must
    // leave "Shift + ".
    struct Step {
        bool press;
        int key;
        Qt::KeyboardModifiers held;  // before the event, as X11 reports it
        const char* text;
    } steps[] = {
        {true, Qt::Key_Shift, Qt::NoModifier, "Shift + "},
        {true, Qt::Key_Control, shift, "Ctrl + Shift + "},
        {false, Qt::Key_Control, both, "Shift + "},
        {false, Qt::Key_Shift, shift, ""},
    };
    for (const Step& s : steps) {
        if (s.press)
            Press(s.key, s.held);
        else
            Release(s.key, s.held);
        EXPECT_EQ(Text(), s.text);
        EXPECT_EQ(Key(), 0);
    }
}

TEST_F(HotKeyField, CapturesTheLastKeyWithShiftAndCtrl)
{
    // Here `held` already contains the pressed modifier, unlike in the steps above; the field must
    // cope with both forms.
    Press(Qt::Key_Control, Qt::ControlModifier);
    // The keypad flag can accompany arrow keys. It must neither change the key nor appear among
    // the modifiers.
    Press(Qt::Key_Left, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(lastAccepted);
    EXPECT_EQ(Text(), "Ctrl + Left") << "the user text, not the key table's name";
    EXPECT_EQ(Key(), VK_LEFT);
    EXPECT_EQ(Modifiers(), HOTKEYF_CONTROL);
    Release(Qt::Key_Left, Qt::ControlModifier);
    Release(Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(Text(), "Ctrl + Left") << "a captured key stays when the keys are let go";
    EXPECT_EQ(Modifiers(), HOTKEYF_CONTROL);

    Press(Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    EXPECT_EQ(Text(), "K") << "the character is not typed into the field";
    Release(Qt::Key_K, Qt::NoModifier);
    EXPECT_EQ(Text(), "K");
    // Shift+1 reaches Qt as '!': the field keeps the digit's key.
    Press(Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"));
    // For digits the virtual key code equals the character code, hence the comparison with '1'.
    EXPECT_EQ(Key(), '1');
    EXPECT_EQ(Text(), "Shift + 1");
    Release(Qt::Key_Exclam, Qt::ShiftModifier);
    Press(Qt::Key_F1 + 1, Qt::ShiftModifier);
    EXPECT_EQ(Key(), VK_F1 + 1);
    EXPECT_EQ(Text(), "Shift + F2");

    // Alt is left to the dialog.
    Press(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(lastAccepted);
    // An ignored Alt combination must also leave the earlier capture, Shift + F2, untouched.
    Press(Qt::Key_X, Qt::AltModifier, QStringLiteral("x"));
    EXPECT_FALSE(lastAccepted);
    EXPECT_EQ(Text(), "Shift + F2");
}

TEST_F(HotKeyField, SetHotKeyShowsAltThoughItIsNeverCaptured)
{
    // Alt is refused only when typed; a hot key set by the program may contain it and is returned
    // unchanged.
    field.SetHotKey(VK_HOME, HOTKEYF_ALT | HOTKEYF_CONTROL);
    EXPECT_EQ(Text(), "Ctrl + Alt + Home");
    EXPECT_EQ(Key(), VK_HOME);
    EXPECT_EQ(Modifiers(), HOTKEYF_ALT | HOTKEYF_CONTROL);
    field.GetHotKey(nullptr, nullptr);  // either may be left out
}

}  // namespace
