// Stream parameters: the clamping setters, the codes and the registry form
// with the older "fps" value.

#include "client/media/StreamParams.h"
#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"

#include <gtest/gtest.h>

// Checks that the CStreamParams setters pull out-of-range values to the nearest limit, and that
// Load applies such limits to stored values and derives the frame rate code from "fps". A save and
// load under another name must then give an equal object.
TEST(StreamParams, CodesAndClamps)
{
    EXPECT_EQ(FrameRateCodeToFps(0), 50);
    EXPECT_EQ(FrameRateCodeToFps(3), 3);
    EXPECT_EQ(FrameRateCodeToFps(-1), 1);
    // The resolution is packed with the width in the low 32 bits and the height in the high 32.
    EXPECT_EQ(CStreamParams::SizeCodeToResolution(5), 640ull | (480ull << 32));
    EXPECT_EQ(CStreamParams::SizeCodeToResolution(1), CStreamParams::SizeCodeToResolution(7));
    CStreamParams p;
    p.SetFrameRate(9);
    p.SetSize(-1);
    p.SetServer(-3);
    p.SetKQuality(101);
    EXPECT_EQ(p.GetFrameRate(), 4);
    EXPECT_EQ(p.GetSize(), 0);
    EXPECT_EQ(p.GetServer(), 0);
    EXPECT_EQ(p.GetKQuality(), 100);
    CStreamParams a, b;
    b.SetDQuality(94);
    EXPECT_FALSE(a == b);
}

class StreamParamsStore : public SettingsTest {};

TEST_F(StreamParamsStore, LoadClampsAndFallsBackToFps)
{
    struct Case {
        int fps;
        int code;
    } cases[] = {{25, 0}, {12, 1}, {6, 2}, {3, 4}, {0, 4}};
    // Not the inverse of FrameRateCodeToFps: 3 fps loads as code 4, although code 3 means 3 fps.
    for (const Case& c : cases) {
        {
            // The inner block destroys the store before Load opens the same name.
            CRegStorage store("cam");
            store.Clear();
            store.WriteInt("fps", c.fps);
            store.WriteInt("codec", 99);
            store.WriteInt("size", -1);
            store.WriteInt("kquality", 150);
        }
        CStreamParams p;
        p.Load("cam");
        EXPECT_EQ(p.GetFrameRate(), c.code) << c.fps;
        EXPECT_EQ(p.GetCodec(), 50);
        EXPECT_EQ(p.GetSize(), 0);
        EXPECT_EQ(p.GetKQuality(), 100);
    }
    CStreamParams saved;
    saved.SetFrameRate(2);
    saved.SetSize(5);
    saved.SetServer(7);
    saved.Save("cam2");
    CStreamParams loaded;
    loaded.Load("cam2");
    EXPECT_TRUE(loaded == saved);
}
