// An input's reaction settings in a temporary registry: the value names per
// input number, the round trip with and without the stored layout, the
// deferred load of a settings set, what marks the settings modified, the
// camera number limited on every way in, and the input node reading its
// settings only when the server has the input.

#include "client/core/AppcCoreConnection.h"
#include "client/core/InputSettings.h"
#include "framework/RegStorage.h"
#include "framework/SettingsRoot.h"
#include "framework/StorageReg.h"
#include "framework/tests/SettingsTestEnv.h"

#include <gtest/gtest.h>

namespace {

// Selects the settings root for each test and supplies a layout that differs from the default one.
class InputSettingsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // The base prepares the test environment and has to run before a settings root is selected
        // in it.
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
    }

    // Built anew on each call, so the saved and the expected layout are separate objects and the
    // comparison is one of content.
    static CDisplayLayout SomeLayout()
    {
        CDisplayLayout layout(4, 100);
        layout.SetName("alarm view");
        layout.SetTime(7);
        layout.SetSelected(101, 0);
        return layout;
    }
};

// Inputs can share this key because the input number is part of each value's name.
constexpr const char* kKey = "set001\\input";

// The number is padded to two digits, 7 giving "input_camera_07". The layout is not a value but
// has a key of its own, "k.layout07" for the key "k".
TEST_F(InputSettingsTest, ValueNamesCarryTheInputNumber)
{
    CInputSettings settings(7);
    EXPECT_EQ(settings.ValueName("input_camera_"), "input_camera_07");
    EXPECT_EQ(settings.ValueName("input_sound_"), "input_sound_07");
    EXPECT_EQ(settings.LayoutKey("k"), "k.layout07");
    CInputSettings last(31);
    EXPECT_EQ(last.ValueName("layout_show_confirm_"), "layout_show_confirm_31");

    settings.SetCamera(12);
    settings.SetSound(FALSE);
    settings.Save(kKey, FALSE);
    CRegStorage store(kKey);
    DWORD camera = 0;
    EXPECT_TRUE(store.ReadDword("input_camera_07", &camera));
    EXPECT_EQ(camera, 12u);
    BOOL sound = TRUE;
    EXPECT_TRUE(store.ReadBool("input_sound_07", &sound));
    EXPECT_FALSE(sound);
    std::string path;
    EXPECT_TRUE(store.ReadString("input_path_07", path));
    // The path was never set, yet it is in the store: Save writes the unchanged values along with
    // the changed ones.
    EXPECT_EQ(path, CInputSettings::kDefaultSoundPath);
}

TEST_F(InputSettingsTest, RoundTripWithTheLayoutOnlyWhileLayoutShowIsSet)
{
    CInputSettings saved(3);
    saved.SetCamera(2047);
    saved.SetNotify(FALSE);
    saved.SetShow(FALSE);
    saved.SetSound(FALSE);
    saved.SetSoundPath("/usr/share/sounds/alarm.wav");
    saved.SetSoundOnce(TRUE);
    saved.SetLayoutShow(TRUE);
    saved.SetLayoutShowConfirm(TRUE);
    saved.SetLayout(SomeLayout());
    // With FALSE, Save writes only if the settings are modified, which the setters above have seen
    // to. Saving then clears the mark.
    saved.Save(kKey, FALSE);
    EXPECT_FALSE(saved.IsModified());

    CInputSettings loaded(3);
    // TRUE reads the values at once; with FALSE, Load would just remember the key.
    loaded.Load(kKey, TRUE);
    EXPECT_EQ(loaded.GetCamera(), 2047);
    EXPECT_FALSE(loaded.GetNotify());
    EXPECT_FALSE(loaded.GetShow());
    EXPECT_FALSE(loaded.GetSound());
    EXPECT_EQ(loaded.GetSoundPath(), "/usr/share/sounds/alarm.wav");
    EXPECT_TRUE(loaded.GetSoundOnce());
    EXPECT_TRUE(loaded.GetLayoutShow());
    EXPECT_TRUE(loaded.GetLayoutShowConfirm());
    EXPECT_EQ(loaded.GetLayout(), SomeLayout());
    EXPECT_FALSE(loaded.IsModified());

    // Without layout show the stored layout is neither read nor written.
    CInputSettings other(3);
    other.SetLayoutShow(FALSE);
    // Also marks the settings as modified, so the Save below does write and the stored layout show
    // flag is turned off. This layout itself must not reach the store.
    other.SetLayout(CDisplayLayout(1, 5));
    other.Save(kKey, FALSE);
    CInputSettings again(3);
    again.Load(kKey, TRUE);
    EXPECT_FALSE(again.GetLayoutShow());
    EXPECT_EQ(again.GetLayout(), CDisplayLayout()) << "the default layout stays";
    // With the flag on again, Save writes the default layout this object holds. Had it left the
    // layout key alone, the third object would read the one from SomeLayout.
    again.SetLayoutShow(TRUE);
    again.Save(kKey, FALSE);
    CInputSettings third(3);
    third.Load(kKey, TRUE);
    EXPECT_EQ(third.GetLayout(), CDisplayLayout()) << "the old layout was overwritten";
}

// The range is 0 to 2047. It has to hold both for the setter and for a number planted in the
// store, since Load does not depend on a value having passed through SetCamera.
TEST_F(InputSettingsTest, CameraIsLimitedOnEveryWayIn)
{
    CInputSettings settings(0);
    settings.SetCamera(2047);
    // Clears the modified mark, so the check below speaks for the next SetCamera alone.
    settings.Save(kKey, FALSE);
    settings.SetCamera(5000);
    EXPECT_EQ(settings.GetCamera(), 2047);
    // The camera is 2047 before and after, but the mark is set: it follows the number given, 5000,
    // and not the limited result.
    EXPECT_TRUE(settings.IsModified()) << "a different value was given";
    settings.SetCamera(-3);
    EXPECT_EQ(settings.GetCamera(), 0);

    // Stored numbers are unsigned but are limited as signed ones: 0xFFFFFFFF counts as -1 and
    // becomes 0, not 2047, while 2048 is merely one too high and becomes 2047.
    struct Case {
        DWORD stored;
        int loaded;
    } cases[] = {{5, 5}, {2047, 2047}, {2048, 2047}, {0xFFFFFFFFu, 0}, {0x80000000u, 0}};
    for (const Case& c : cases) {
        {
            CRegStorage store(kKey);
            store.WriteDword("input_camera_00", c.stored);
        }
        CInputSettings loaded(0);
        loaded.Load(kKey, TRUE);
        EXPECT_EQ(loaded.GetCamera(), c.loaded) << c.stored;
    }
}

// A value of another registry type is used where it can be converted; otherwise the field keeps
// its default.
TEST_F(InputSettingsTest, ValuesOfOtherTypesAreReadAsTheyWereWritten)
{
    {
        CRegStorage store(kKey);
        // Four raw bytes for the camera, a number where the path belongs.
        const BYTE camera[4] = {9, 0, 0, 0};
        // The bytes 9, 0, 0, 0 are the number 9 with its lowest byte first, so the camera loads as
        // 9.
        store.WriteBinary("input_camera_00", camera, sizeof camera);
        store.WriteDword("input_path_00", 1);
        store.WriteDword("input_sound_00", 7);
    }
    CInputSettings settings(0);
    settings.Load(kKey, TRUE);
    EXPECT_EQ(settings.GetCamera(), 9);
    EXPECT_EQ(settings.GetSoundPath(), CInputSettings::kDefaultSoundPath);
    // Compared with TRUE itself, as a mere test for nonzero would also accept the 7.
    EXPECT_EQ(settings.GetSound(), TRUE) << "reduced to 0 or 1";
}

// Follows one object through a deferred load: Load with FALSE stores the key, LoadPending reads
// from it and empties it. A load leaves the settings unmodified, which is why the first Save to
// another key writes nothing.
TEST_F(InputSettingsTest, SetLoadIsDeferredAndUnchangedSettingsWriteNothing)
{
    CInputSettings saved(1);
    saved.SetCamera(40);
    saved.Save(kKey, FALSE);

    CInputSettings settings(1);
    settings.Load(kKey, FALSE);
    EXPECT_EQ(settings.GetPendingKey(), kKey);
    EXPECT_EQ(settings.GetCamera(), 0) << "only remembered";
    settings.LoadPending();
    EXPECT_EQ(settings.GetCamera(), 40);
    EXPECT_TRUE(settings.GetPendingKey().empty());
    settings.LoadPending(); // nothing pending: no change
    EXPECT_EQ(settings.GetCamera(), 40);

    // Nothing changed since the load: a save writes nothing.
    const std::string other = "set002\\input";
    settings.Save(other, FALSE);
    {
        CRegStorage store(other);
        DWORD camera = 0;
        EXPECT_FALSE(store.ReadDword("input_camera_01", &camera));
    }
    // TRUE writes regardless of the modified mark, as is needed to copy unchanged settings to
    // another key.
    settings.Save(other, TRUE);
    {
        CRegStorage store(other);
        DWORD camera = 0;
        EXPECT_TRUE(store.ReadDword("input_camera_01", &camera));
        EXPECT_EQ(camera, 40u);
    }
    settings.SetLayout(settings.GetLayout());
    EXPECT_TRUE(settings.IsModified()) << "a layout always counts as changed";
    settings.SetCamera(40);
    settings.SetSoundPath(settings.GetSoundPath());
    // Needed to clear the mark left by SetLayout; otherwise the last check could not tell whether
    // SetSoundPath had set it.
    settings.Save(other, FALSE);
    EXPECT_FALSE(settings.IsModified());
    settings.SetSoundPath(settings.GetSoundPath());
    EXPECT_FALSE(settings.IsModified()) << "the same value changes nothing";
}

// Takes the settings through the node tree: the slot's Load hands the key down, and OnConnected
// does the reading once the input is available.
TEST_F(InputSettingsTest, InputReadsItsSetAfterTheServerReportsIt)
{
    CAppcCoreConnection slot{0, nullptr, nullptr};
    CAppcCoreInout* inout = slot.GetState()->GetInout();
    CAppcCoreInput* input = inout->GetInput(2);
    // SettingsKey appends the input's own path, from the connection down to its three-digit
    // number, to the key it is given.
    const std::string key = input->SettingsKey(u"set001\\x");
    EXPECT_EQ(key, "set001\\x\\connection000\\state\\inout\\input002");
    // The slot is the top of this tree: its children's paths start below it.
    const std::string setKey = input->SettingsKey(u"set001\\state\\inout\\input002");
    {
        // Stored before the slot loads, under a key that holds the path twice:
        // set001\state\inout\input002 as it arrives through the tree, then
        // connection000\state\inout\input002 added by SettingsKey.
        CInputSettings saved(2);
        saved.SetCamera(77);
        saved.Save(setKey, FALSE);
    }
    slot.Load(u"set001");
    EXPECT_EQ(input->GetSettings()->GetCamera(), 0) << "the set's load only remembers the key";
    slot.Load(u"");
    EXPECT_FALSE(input->GetSettings()->GetPendingKey().empty()) << "the default pass leaves it";

    // The input is not yet available, so the remembered key must stay pending and the camera at
    // its default.
    inout->OnConnected();
    EXPECT_EQ(input->GetSettings()->GetCamera(), 0) << "the server has not reported the input";
    // Bit 2 stands for input 2. The mask alone does not load anything in this sequence; the
    // OnConnected after it does.
    inout->SetInputAvailableMask(1u << 2);
    inout->OnConnected();
    EXPECT_EQ(input->GetSettings()->GetCamera(), 77);

    // Differs from the stored 77, so the checks below can tell which of the two saves reached the
    // set's key.
    input->GetSettings()->SetCamera(78);
    slot.Save(u"");
    CInputSettings check(2);
    check.Load(setKey, TRUE);
    EXPECT_EQ(check.GetCamera(), 77) << "the default pass stores no set values";
    // Saving under the set's name writes the change that the pass before held back.
    slot.Save(u"set001");
    check.Load(setKey, TRUE);
    EXPECT_EQ(check.GetCamera(), 78);
}

} // namespace
