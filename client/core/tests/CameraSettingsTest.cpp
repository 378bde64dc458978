// Camera settings: what marks them changed, what a save writes, the deferred
// load and the value types read back.

#include "client/core/CameraSettings.h"
#include "client/core/tests/ModelTestSupport.h"
#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"

#include <gtest/gtest.h>

namespace {

class CameraSettingsTest : public SettingsTest {
protected:
    static constexpr const char* kKey = "set001\\core\\network\\connection000\\state\\video\\camera005";

    // Asks only for the size, with no data buffer, so a value counts as present whatever its type
    // or content.
    bool HasValue(const char* name)
    {
        CRegStorage store(kKey);
        DWORD size = 0;
        return RegQueryValueExA(store.GetKey(), name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    }
};

} // namespace

TEST(CameraSettings, TextColourKeepsTheRemainder)
{
    CCameraSettings s;
    // The colour is kept modulo 10, so 15 becomes 5. That is also the colour of a fresh object,
    // yet the settings count as changed.
    s.SetTextColor(15);
    EXPECT_EQ(s.GetTextColor(), 5);
    EXPECT_TRUE(s.IsModified());
    // The remainder keeps the sign of the number, so a negative colour stays negative and is not
    // wrapped into 0 to 9.
    s.SetTextColor(-3);
    EXPECT_EQ(s.GetTextColor(), -3);
    s.SetFlag(8, TRUE);
    // The value 11 is 8 plus the 3 that a fresh object starts with. Clearing bit 1 leaves 10, of
    // which the mask 3 lets 2 through.
    EXPECT_EQ(s.GetFlags(), 11u);
    s.SetFlag(1, FALSE);
    EXPECT_EQ(s.TestFlags(3), 2u);
}

TEST(CameraSettings, DisplaySurfacesReadTheCaptionAndLens)
{
    CCameraSettings s;
    s.SetText(std::string("Yard"));
    s.SetTextColor(4);
    s.SetFlags(5);
    s.SetPictureFormat(2);
    s.SetFisheye(TRUE);
    // Set through the class and read through the interface, so both have to work on the same
    // fields.
    ICameraDisplaySettings& display = s;
    EXPECT_EQ(display.GetText(), "Yard");
    EXPECT_EQ(display.GetTextColor(), 4);
    EXPECT_EQ(display.GetFlags(), 5u);
    EXPECT_EQ(display.GetPictureFormat(), 2);
    EXPECT_TRUE(display.GetFisheye());
    EXPECT_FALSE(display.GetFisheyeInvert());
    EXPECT_EQ(display.GetFrameRate(), -1.0); // the surface shows what it measures
}

TEST(CameraSettings, StreamModesRefuseIndexesOutsideBothEnds)
{
    CCameraSettings s;
    CStreamParams p;
    p.SetCodec(7);
    // There are three modes, 0 to 2. A refused index must not mark the settings changed either, or
    // the next save would write for nothing.
    s.GetStreamModes()->SetMode(-1, p);
    s.GetStreamModes()->SetMode(3, p);
    EXPECT_FALSE(s.GetStreamModes()->IsModified());
    CStreamParams out;
    // A marker that has to survive the call: a bad index leaves the caller's parameters untouched.
    out.SetCodec(9);
    s.GetStreamModes()->GetMode(-1, out);
    EXPECT_EQ(out.GetCodec(), 9);
    s.GetStreamModes()->GetMode(1, out);
    EXPECT_EQ(out.GetSize(), 1);
}

TEST_F(CameraSettingsTest, SaveWritesOnlyAfterARealChange)
{
    CCameraSettings s;
    // Neither the text nor the fisheye inversion marks the settings changed, so the first save
    // writes nothing. The fisheye switch does, and the save after it writes the two earlier values
    // as well.
    s.SetText(std::string("Gate"));
    s.SetFisheyeInvert(TRUE);
    s.Save(kKey, FALSE);
    EXPECT_FALSE(HasValue("cam_text"));
    s.SetFisheye(TRUE);
    s.Save(kKey, FALSE);
    EXPECT_TRUE(HasValue("cam_text"));
    EXPECT_TRUE(HasValue("fisheye_invert"));
    EXPECT_FALSE(s.IsModified());
}

TEST_F(CameraSettingsTest, DeferredLoadReadsTheRememberedKey)
{
    {
        CCameraSettings s;
        s.SetTextColor(7);
        s.SetMotionPath("D:\\alarm.wav");
        s.SetMinAnalyticsShow(FALSE);
        CStreamParams p;
        p.SetCodec(12);
        s.GetStreamModes()->SetMode(2, p);
        s.Save(kKey, FALSE);
    }
    {
        CRegStorage store(kKey);
        // Any number other than 0 in the registry reads back as true; it need not be 1.
        store.WriteDword("cam_local_rec", 7);
    }
    CCameraSettings s;
    CFireCounter localRecord(s.GetLocalRecordNotify());
    // With FALSE the call only remembers the key. The colour is still the default 5 and not the
    // stored 7 until LoadPending runs.
    s.Load(kKey, FALSE);
    EXPECT_EQ(s.GetTextColor(), 5);
    // The object holds defaults at this point. A save that wrote them would destroy the stored
    // values before they were ever read.
    s.Save(kKey, FALSE); // nothing changed: writes nothing
    s.LoadPending();
    EXPECT_EQ(s.GetTextColor(), 7);
    EXPECT_EQ(s.GetMotionPath(), "D:\\alarm.wav");
    EXPECT_FALSE(s.GetMinAnalyticsShow());
    EXPECT_TRUE(s.GetLocalRecord());
    // The counter was attached before the load, so the change from the default is announced once,
    // and only when the values really arrive.
    EXPECT_EQ(localRecord.Count(), 1);
    EXPECT_FALSE(s.IsModified());
    EXPECT_EQ(s.GetPendingKey(), "");
    CStreamParams out;
    s.GetStreamModes()->GetMode(2, out);
    EXPECT_EQ(out.GetCodec(), 12);
}

TEST_F(CameraSettingsTest, PathOfAnotherTypeIsIgnoredAndFps6GivesCode2)
{
    {
        CRegStorage store(kKey);
        const char text[] = "X:\\other.wav";
        // The data is a proper string with its terminator, so only the type REG_EXPAND_SZ can be
        // the reason for keeping the default path.
        RegSetValueExA(store.GetKey(), "motion_path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text),
                       sizeof(text));
        // The value named cam_text holds the text colour. A longer binary value is accepted here
        // and its first four bytes are read low byte first, which gives 3.
        const BYTE longer[8] = {3, 0, 0, 0, 9, 9, 9, 9};
        RegSetValueExA(store.GetKey(), "cam_text", 0, REG_BINARY, longer, sizeof(longer));
        CRegStorage mode(std::string(kKey) + "\\stream\\MODE1");
        // The registry keeps the rate itself and the model its code, so 6 is translated to 2 while
        // loading.
        mode.WriteDword("fps", 6);
    }
    CCameraSettings s;
    s.Load(kKey, TRUE);
    EXPECT_EQ(s.GetMotionPath(), CCameraSettings::kDefaultSoundPath);
    EXPECT_EQ(s.GetTextColor(), 3);
    CStreamParams out;
    s.GetStreamModes()->GetMode(1, out);
    EXPECT_EQ(out.GetFrameRate(), 2);
}
