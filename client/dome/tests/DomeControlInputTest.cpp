// The dome input's model: the default bindings, the binding accessors'
// bounds, the input modes and their messages, the dead zone, and the
// settings exchange (key counts, refused values, the four sets through the
// registry).

#include "client/dome/DomeControlInput.h"
#include "framework/NotifyWnd.h"
#include "framework/StorageReg.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/MessageQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pins what a fresh object holds before any settings are read. Only set 0 has key, joystick and
// mouse bindings; the other sets start unbound. Changing a default breaks this test and also those
// below that rely on 24 keys or on joystick slot 8.
TEST(DomeControlInputTest, DefaultBindings)
{
    CDomeControlInput input;
    EXPECT_EQ(input.GetName(), "controls");
    EXPECT_EQ(input.GetDescription(), "DomeControl settings.");
    EXPECT_EQ(input.GetMode(), 1u);
    EXPECT_EQ(input.GetJoystickId(), kNoJoystick);
    EXPECT_EQ(input.GetDeadZone(), 0.2);
    EXPECT_EQ(input.GetKeyCount(0), 24);
    EXPECT_EQ(input.GetKeyCount(1), 0);
    EXPECT_EQ(input.GetKeyCount(4), 0);
    struct Key {
        WORD vk, modifiers;
        int action;
        double param;
    } keys[] = {
        {0x70, 0, 10, 0.0}, {0x79, 0, 10, 9.0}, {0x70, 1, 11, 0.0}, {0x79, 1, 11, 9.0}, {0x70, 2, 0, 0.0},
        {0x25, 0, 1, -0.5}, {0x27, 0, 1, 0.5},  {0x28, 0, 2, -0.5}, {0x26, 0, 2, 0.5},  {0x26, 1, 0, 0.0},
    };
    // Modifiers are part of the key: 0x70 gives action 10 alone, 11 with modifier 1 and nothing
    // with modifier 2. An unbound key answers action 0 and parameter 0.0.
    for (const Key& k : keys) {
        EXPECT_EQ(input.GetKeyCommand(0, k.vk, k.modifiers), k.action) << k.vk << "/" << k.modifiers;
        EXPECT_EQ(input.GetKeyParam(0, k.vk, k.modifiers), k.param) << k.vk << "/" << k.modifiers;
        EXPECT_EQ(input.GetKeyCommand(2, k.vk, k.modifiers), 0);
    }
    WORD vk = 0, modifiers = 0;
    // The order of the list counts as well: 23 is the last entry, and entry 10 is the first one
    // with modifier 1.
    input.GetKeyAt(0, 23, &vk, &modifiers);
    EXPECT_EQ(vk, 0x26);
    input.GetKeyAt(0, 10, &vk, &modifiers);
    EXPECT_EQ(vk, 0x70);
    EXPECT_EQ(modifiers, 1);

    // An unbound slot still has parameter 1.0, unlike an unbound key. Slots 8 and 9 are buttons (8
    // - 6 = index 2, and 3) that drive action 3 in opposite directions.
    struct Slot {
        DWORD slot;
        int action;
        double param;
    } slotCases[] = {{0, 1, 1.0}, {1, 2, 1.0}, {2, 0, 1.0}, {8, 3, -1.0}, {9, 3, 1.0}, {37, 0, 1.0}};
    for (const Slot& s : slotCases) {
        EXPECT_EQ(input.GetJoystickCommand(0, s.slot), s.action) << s.slot;
        EXPECT_EQ(input.GetJoystickParam(0, s.slot), s.param) << s.slot;
        EXPECT_EQ(input.GetJoystickCommand(1, s.slot), 0) << "other sets start unbound";
    }
    for (DWORD slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(input.GetMouseCommand(0, slot), static_cast<int>(slot) + 1);
        EXPECT_EQ(input.GetMouseParam(0, slot), 1.0);
        EXPECT_EQ(input.GetMouseCommand(3, slot), 0);
    }
}

// Uses the first value past each end: set 4, joystick slot 38, mouse slot 3, key index 24. Writes
// there are dropped and reads answer 0, so callers need no range check of their own.
TEST(DomeControlInputTest, AccessorsOutsideTheSetsAndSlotsAreIgnored)
{
    CDomeControlInput input;
    input.SetJoystickBinding(0, 38, 5, 2.0);
    input.SetJoystickBinding(4, 0, 5, 2.0);
    input.SetMouseBinding(0, 3, 5, 2.0);
    input.AddKeyBinding(4, 0x41, 0, 5, 2.0);
    input.ClearKeyBindings(4);
    EXPECT_EQ(input.GetJoystickCommand(0, 38), 0);
    EXPECT_EQ(input.GetJoystickParam(0, 38), 0.0);
    EXPECT_EQ(input.GetJoystickCommand(4, 0), 0);
    EXPECT_EQ(input.GetMouseCommand(0, 3), 0);
    EXPECT_EQ(input.GetMouseParam(0, 3), 0.0);
    EXPECT_EQ(input.GetKeyCount(0), 24);
    // The sevens show that GetKeyAt leaves its outputs untouched for a bad set or index; a caller
    // must initialise them.
    WORD vk = 7, modifiers = 7;
    input.GetKeyAt(4, 0, &vk, &modifiers);
    input.GetKeyAt(0, 24, &vk, &modifiers);
    EXPECT_EQ(vk, 7);
    EXPECT_EQ(modifiers, 7);

    // A second entry with the same key stays behind the first.
    input.AddKeyBinding(0, 0x70, 0, 13, 0.0);
    // The list grows although the key exists already; lookup by key answers the first match, so 10
    // and not 13.
    EXPECT_EQ(input.GetKeyCount(0), 25);
    EXPECT_EQ(input.GetKeyCommand(0, 0x70, 0), 10);
    // By index each entry answers its own action and parameter.
    EXPECT_EQ(input.GetKeyCommandAt(0, 24), 13);
    EXPECT_EQ(input.GetKeyParamAt(0, 24), 0.0);
    EXPECT_EQ(input.GetKeyCommandAt(0, 25), 0);
    EXPECT_EQ(input.GetKeyCommandAt(0, -1), 0);
    EXPECT_EQ(input.GetKeyParamAt(4, 0), 0.0);
    input.ClearKeyBindings(0);
    EXPECT_EQ(input.GetKeyCount(0), 0);
    EXPECT_EQ(input.GetKeyCommand(0, 0x70, 0), 0);
}

TEST(DomeControlInputTest, DeadZoneIsLimited)
{
    CDomeControlInput input;
    // Pairs of the value set and the value expected: below 0 becomes 0, above 1 becomes 1.
    const double cases[][2] = {{-0.3, 0.0}, {0.0, 0.0}, {0.35, 0.35}, {1.0, 1.0}, {1.7, 1.0}};
    for (const auto& c : cases) {
        input.SetDeadZone(c[0]);
        EXPECT_EQ(input.GetDeadZone(), c[1]) << c[0];
    }
}

// Counts the mode-change messages posted to a window of this thread.
class CModeMessages : public CNotifyTarget2 {
public:
    static constexpr UINT kMessage = WM_APP + 102;
    // The window receives this object as its target. As m_wnd is declared after count, the counter
    // exists before the window and outlives it.
    CModeMessages() : m_wnd(this) {}
    HWND Window() { return m_wnd.GetSafeHwnd(); }
    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override
    {
        if (message == kMessage)
            ++count;
        return 0;
    }
    // Delivers everything queued for this thread, then returns the count and sets it back to 0, so
    // each call answers only for the step before it. Posted messages reach OnMessage only through
    // this dispatch, and the loop must run on the thread that made the window.
    int Take()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        return std::exchange(count, 0);
    }
    int count = 0;

private:
    CNotifyWnd2 m_wnd;
};

// Modes are 0 common, 1 view, 2 ptz and 3 text. Entering text remembers the mode left as pending;
// ApplyPendingMode returns to it and clears it.
TEST(DomeControlInputTest, ModeChangesRememberTheModeLeftForTextInputAndPostOneMessageEach)
{
    CDomeControlInput input;
    CModeMessages messages;
    input.SetMode(2); // before a window: nothing posted, the mode changes
    EXPECT_EQ(messages.Take(), 0);
    input.SetNotifyWindow(messages.Window(), CModeMessages::kMessage);
    // The steps build on each other, so their order matters. Entering text from mode 2 leaves 2
    // pending, and applying it restores 2 with 0 pending. From mode 0 the remembered value is 0,
    // which also means none, so applying it stays in text. Setting the current mode posts nothing,
    // while the unknown mode 7 posts but leaves the mode alone.
    struct Step {
        const char* what;
        bool apply; // ApplyPendingMode, else SetMode(mode)
        DWORD mode;
        DWORD wantMode, wantPending;
        int posts;
    } steps[] = {
        {"text from ptz", false, 3, 3, 2, 1},
        {"back", true, 0, 2, 0, 1},
        {"back again: nothing pending", true, 0, 2, 0, 0},
        {"same mode", false, 2, 2, 0, 0},
        {"mode 7 changes nothing but posts", false, 7, 2, 0, 1},
        {"common", false, 0, 0, 0, 1},
        {"text from common", false, 3, 3, 0, 1},
        {"stays in text: pending is none", true, 0, 3, 0, 0},
        {"view", false, 1, 1, 0, 1},
    };
    for (const Step& s : steps) {
        if (s.apply)
            input.ApplyPendingMode();
        else
            input.SetMode(s.mode);
        EXPECT_EQ(input.GetMode(), s.wantMode) << s.what;
        EXPECT_EQ(input.GetPendingMode(), s.wantPending) << s.what;
        EXPECT_EQ(messages.Take(), s.posts) << s.what;
    }
}

// A read store holding the given values, each under its section and name.
struct StoredValue {
    std::string section, name, text;
};
// Fills a store in memory and lets the input load from it, so no registry is involved. SetName
// selects the section the next value goes to and is therefore repeated for each value.
void ReadFrom(CDomeControlInput& input, const std::vector<StoredValue>& values)
{
    CStorageBuf store(CStorage::kModeRead);
    for (const StoredValue& v : values) {
        store.SetName(v.section);
        store.PutValueText(v.name, v.text);
    }
    input.Exchange(store);
}

// The four values that make up one stored key binding. The set's number goes directly after
// "keyboard" and set 0 has none; entry 3 of set "2" is in "controls.keyboard2.keycmd03".
std::vector<StoredValue> StoredKey(int entry, int vk, int modifiers, int cmd, const char* param,
                                   const std::string& set = "")
{
    char section[64];
    std::snprintf(section, sizeof section, "controls.keyboard%s.keycmd%02d", set.c_str(), entry);
    return {{section, "virtualkeycode", std::to_string(vk)},
            {section, "modifiers", std::to_string(modifiers)},
            {section, "cmd", std::to_string(cmd)},
            {section, "param", param}};
}

// A count from 1 to 1024 resizes the list: 3 cuts the 24 defaults down, 26 extends them. Anything
// else, or no count, keeps the defaults; 1025 is the first refused above the limit.
TEST(DomeControlInputTest, StoredKeyCountsOutsideOneTo1024LeaveTheList)
{
    struct Case {
        const char* count; // null: none stored
        int want;
    } cases[] = {{"3", 3}, {"0", 24}, {nullptr, 24}, {"-5", 24}, {"1000000000", 24}, {"1025", 24}, {"26", 26}};
    for (const Case& c : cases) {
        CDomeControlInput input;
        std::vector<StoredValue> values;
        if (c.count)
            values.push_back({"controls.keyboard", "keycount", c.count});
        // Stored for every case, even where the count is refused, to show that the entries are
        // then not read either. The keys are 0x41 to 0x43 with modifiers 0, 1, 0 and actions 20 to
        // 22.
        for (int i = 0; i < 3; ++i)
            for (StoredValue& v : StoredKey(i, 0x41 + i, i & 1, 20 + i, "4.5"))
                values.push_back(v);
        // Beyond the end for a count of 3; only the count of 26 reaches it.
        for (StoredValue& v : StoredKey(25, 0x5A, 2, 35, "1"))
            values.push_back(v);
        ReadFrom(input, values);
        const std::string what = c.count ? c.count : "none";
        ASSERT_EQ(input.GetKeyCount(0), c.want) << what;
        if (c.want == 24) {
            EXPECT_EQ(input.GetKeyCommand(0, 0x70, 0), 10) << what << ": the defaults stay";
            EXPECT_EQ(input.GetKeyCommand(0, 0x41, 0), 0) << what;
            continue;
        }
        // The stored entries replace the defaults at the same index.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(input.GetKeyCommand(0, static_cast<WORD>(0x41 + i), static_cast<WORD>(i & 1)), 20 + i) << what;
            EXPECT_EQ(input.GetKeyParam(0, static_cast<WORD>(0x41 + i), static_cast<WORD>(i & 1)), 4.5) << what;
        }
        if (c.want == 26) {
            // Entries 24 (nothing stored: zeros) and 25 are new.
            WORD vk = 9, modifiers = 9;
            input.GetKeyAt(0, 24, &vk, &modifiers);
            EXPECT_EQ(vk, 0);
            EXPECT_EQ(modifiers, 0);
            EXPECT_EQ(input.GetKeyCommand(0, 0x5A, 2), 35);
            EXPECT_EQ(input.GetKeyCommand(0, 0x25, 0), 1) << "entry 20 keeps its default";
        }
    }
}

// Each case stores one value for joystick slot 8, whose defaults are action 3 and parameter -1.0.
// A refused value leaves its default, and the other value of the binding is not affected. Actions
// end at 89, as the table has 90; for parameters, 999 is taken while 1000 and -1.5 are not.
TEST(DomeControlInputTest, StoredValuesOutsideTheirRangesAreNotTaken)
{
    struct Case {
        const char* section;
        const char* name;
        const char* text;
        int wantAction;
        double wantParam;
    } cases[] = {
        {"controls.joystick.joycmd08", "cmd", "89", 89, -1.0},
        {"controls.joystick.joycmd08", "cmd", "90", 3, -1.0},
        {"controls.joystick.joycmd08", "cmd", "91", 3, -1.0},
        {"controls.joystick.joycmd08", "cmd", "-1", 3, -1.0},
        {"controls.joystick.joycmd08", "param", "1000", 3, -1.0},
        {"controls.joystick.joycmd08", "param", "999", 3, 999.0},
        {"controls.joystick.joycmd08", "param", "-1.5", 3, -1.0},
        {"controls.joystick.joycmd08", "param", "0.25", 3, 0.25},
    };
    for (const Case& c : cases) {
        CDomeControlInput input;
        ReadFrom(input, {{c.section, c.name, c.text}});
        EXPECT_EQ(input.GetJoystickCommand(0, 8), c.wantAction) << c.name << " " << c.text;
        EXPECT_EQ(input.GetJoystickParam(0, 8), c.wantParam) << c.name << " " << c.text;
    }
    CDomeControlInput input;
    // A stored dead zone of 1.5 is refused and the default 0.2 stays, whereas SetDeadZone would
    // limit it to 1.0.
    ReadFrom(input, {{"controls.joystick", "joydeadzone", "1.5"}, {"controls.joystick", "joyid", "1"}});
    EXPECT_EQ(input.GetDeadZone(), 0.2);
    EXPECT_EQ(input.GetJoystickId(), 1u);
}

// Fixes the section names that existing settings depend on: set 0 has no number, sets 1 to 3
// append theirs, and entries have two digits. Numbers are written in decimal, so key 0x41 reads
// 65, 0x26 reads 38 and the none joystick id reads 4294967295.
TEST(DomeControlInputTest, SavingNamesEachSetsSections)
{
    CDomeControlInput input;
    input.AddKeyBinding(2, 0x41, 0, 5, 1.0);
    input.SetMouseBinding(3, 2, 3, 0.5);
    CStorageBuf store(CStorage::kModeWrite);
    input.Exchange(store);
    struct Want {
        const char* section;
        const char* name;
        const char* text;
    } wants[] = {
        {"controls.keyboard", "keycount", "24"},
        {"controls.keyboard2", "keycount", "1"},
        {"controls.keyboard1", "keycount", "0"},
        {"controls.keyboard2.keycmd00", "virtualkeycode", "65"},
        {"controls.joystick", "joyid", "4294967295"},
        {"controls.joystick.joycmd08", "cmd", "3"},
        {"controls.joystick3.joycmd37", "cmd", "0"},
        {"controls.mouse3.mousecmd02", "cmd", "3"},
        {"controls.keyboard.keycmd23", "virtualkeycode", "38"},
    };
    for (const Want& w : wants) {
        store.SetName(w.section);
        std::string text;
        ASSERT_TRUE(store.GetValueText(w.name, text)) << w.section << "." << w.name;
        // Compares only as many leading characters as the expected text has.
        EXPECT_EQ(text.substr(0, std::string(w.text).size()), w.text) << w.section << "." << w.name;
    }
    store.SetName("controls.keyboard1.keycmd00");
    EXPECT_FALSE(store.HasValue("cmd")) << "an empty list writes no entries";
}

using DomeControlInputStoreTest = SettingsTest;

// Gives each set different contents, so that a set saved or loaded under another one's name would
// show. Set n gets n + 1 keys, and its actions are shifted by n.
TEST_F(DomeControlInputStoreTest, FourSetsRoundTripThroughTheRegistry)
{
    CDomeControlInput saved;
    saved.OpenJoystick(kNoJoystick);
    saved.SetDeadZone(0.35);
    for (DWORD set = 0; set < 4; ++set) {
        saved.ClearKeyBindings(set);
        for (int k = 0; k <= static_cast<int>(set); ++k)
            saved.AddKeyBinding(set, static_cast<WORD>(0x30 + k), static_cast<WORD>(k % 3), 10 + k + static_cast<int>(set),
                                k * 1.5);
        // Actions run up to 37 + 3 = 40 and parameters from -1.0 to 8.25, all inside the ranges
        // that loading accepts.
        for (DWORD slot = 0; slot < kJoystickSlots; ++slot)
            saved.SetJoystickBinding(set, slot, static_cast<int>((slot + set) % 90), slot * 0.25 - 1.0);
        for (DWORD slot = 0; slot < 3; ++slot)
            saved.SetMouseBinding(set, slot, static_cast<int>(set + slot), 0.5 * (slot + 1));
    }
    // Differs from the default 1, so that the check after loading can tell that the mode was not
    // restored.
    saved.SetMode(2);
    {
        // The block ends the writing store before the reading one is opened.
        CStorageReg store(CStorage::kModeWrite);
        saved.Exchange(store);
    }
    CDomeControlInput loaded;
    {
        CStorageReg store(CStorage::kModeRead);
        loaded.Exchange(store);
    }
    // Exact comparison: the stored text must keep enough digits to give back the same double.
    EXPECT_EQ(loaded.GetDeadZone(), 0.35);
    EXPECT_EQ(loaded.GetJoystickId(), kNoJoystick);
    EXPECT_EQ(loaded.GetMode(), 1u) << "the mode is not stored";
    for (DWORD set = 0; set < 4; ++set) {
        ASSERT_EQ(loaded.GetKeyCount(set), static_cast<int>(set) + 1) << set;
        for (int k = 0; k <= static_cast<int>(set); ++k) {
            WORD vk = 0, modifiers = 0;
            loaded.GetKeyAt(set, k, &vk, &modifiers);
            EXPECT_EQ(vk, 0x30 + k);
            EXPECT_EQ(modifiers, k % 3);
            EXPECT_EQ(loaded.GetKeyCommand(set, vk, modifiers), 10 + k + static_cast<int>(set));
            EXPECT_EQ(loaded.GetKeyParam(set, vk, modifiers), k * 1.5);
        }
        for (DWORD slot = 0; slot < kJoystickSlots; ++slot) {
            EXPECT_EQ(loaded.GetJoystickCommand(set, slot), static_cast<int>((slot + set) % 90)) << set << "/" << slot;
            EXPECT_EQ(loaded.GetJoystickParam(set, slot), slot * 0.25 - 1.0) << set << "/" << slot;
        }
        for (DWORD slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(loaded.GetMouseCommand(set, slot), static_cast<int>(set + slot));
            EXPECT_EQ(loaded.GetMouseParam(set, slot), 0.5 * (slot + 1));
        }
    }
}

} // namespace
