/*
 * Checks fisheye dewarping from the coordinate maps, which say where in the input each output
 * pixel is read, up to finished three-plane pictures. Settings go in first, then Prepare builds
 * the maps, or DewarpInto and Apply do so when the maps do not match the settings. Map tests
 * compare single entries with hand-worked coordinates or whole maps with stored checksums; picture
 * tests dewarp a synthetic ring whose brightness names the direction, so a misplaced sample shows
 * as a wrong value. Build counts tell a real rebuild from a cheap update. The tests share no
 * state, since each makes its own dewarper and ring.
 */
#include "client/display/FisheyeDewarper.h"

#include "platform/media/Crc32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Checksum of a map at 1/16 pixel: the same geometry gives the same number
// even where the last bit of a float differs between maths libraries.
DWORD MapChecksum(const std::vector<float>& map)
{
    // Whole sixteenths are hashed instead of floats: 685.0 becomes 10960, and a difference in the
    // last float bits disappears unless the value lies right at a rounding boundary.
    std::vector<int32_t> fixed(map.size());
    for (size_t i = 0; i < map.size(); ++i)
        fixed[i] = static_cast<int32_t>(std::lround(map[i] * 16.0f));
    // The integers are hashed as they lie in memory, so the stored checksums hold for one byte
    // order.
    return imagekit::Crc32(0, fixed.data(), fixed.size() * sizeof(int32_t));
}

// A fisheye picture of width x height: a ring of eight sectors whose luma
// tells the sector (angle measured as in the picture: x right, y down), the
// chroma planes the same at half size, grey outside the circle.
struct RingPicture {
    static constexpr int kSectors = 8;
    // Sectors 0 to 7 give 20, 48, 76, 104, 132, 160, 188 and 216: all fit a byte, no two are
    // alike, and none equals the 128 painted outside the circle.
    static BYTE SectorValue(int sector) { return static_cast<BYTE>(20 + 28 * sector); }

    RingPicture(int w, int h) : width(w), height(h)
    {
        // One full plane and two of half width and height, each half rounded down: 640 x 480 takes
        // 307200 + 2 * 76800 = 460800 bytes. A 1 x 1 picture has one luma byte and empty chroma
        // planes.
        bytes.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(w / 2) * (h / 2));
        // The plane pointers lead into bytes, so bytes must keep its storage from here on, and a
        // copy of the struct would still point into the original.
        planes[0] = bytes.data();
        planes[1] = planes[0] + static_cast<size_t>(w) * h;
        planes[2] = planes[1] + static_cast<size_t>(w / 2) * (h / 2);
        strides[0] = w;
        strides[1] = strides[2] = w / 2;
        Paint(planes[0], w, h);
        Paint(planes[1], w / 2, h / 2);
        Paint(planes[2], w / 2, h / 2);
    }
    static int SectorOf(double angle)
    {
        // fmod keeps the sign of the angle, so a negative one needs a full turn added: -pi / 2
        // becomes 3 pi / 2, which is sector 6.
        angle = std::fmod(angle, kTwoPi);
        if (angle < 0)
            angle += kTwoPi;
        // The final modulo matters when a tiny negative angle plus a full turn rounds to exactly
        // one turn: that would be sector 8 and wraps to 0.
        return static_cast<int>(angle / kTwoPi * kSectors) % kSectors;
    }
    static void Paint(BYTE* plane, int w, int h)
    {
        // The halves are integer divisions made before the conversion to double, so a 33 x 17
        // plane has its centre at (16, 8) and a radius of 8.
        const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x - cx, dy = y - cy;
                const bool inside = dx * dx + dy * dy <= r * r;
                // atan2 returns -pi to pi, which SectorOf folds into one turn. With y growing
                // downwards, the angle grows clockwise as seen on screen.
                plane[static_cast<size_t>(y) * w + x] = inside ? SectorValue(SectorOf(std::atan2(dy, dx))) : 128;
            }
    }

    int width, height;
    std::vector<BYTE> bytes;
    BYTE* planes[3];
    int strides[3];
};

TEST(FisheyePanorama, RingGeometryFromTheInputSize)
{
    CFisheyeDewarper dewarper;
    // The ring is known from the input size alone, without an output size or Prepare. The chroma
    // figures are the luma ones halved with the fraction dropped: 456 gives 228 and 45 gives 22.
    dewarper.SetInputSize(1280, 960);
    const CFisheyeToPanorama& luma = dewarper.GetLumaPanorama();
    EXPECT_EQ(luma.GetCentreX(), 640);
    EXPECT_EQ(luma.GetCentreY(), 480);
    EXPECT_EQ(luma.GetOuterRadius(), 456);
    EXPECT_EQ(luma.GetInnerRadius(), 45);
    const CFisheyeToPanorama& chroma = dewarper.GetChromaPanorama();
    EXPECT_EQ(chroma.GetCentreX(), 320);
    EXPECT_EQ(chroma.GetOuterRadius(), 228);
    EXPECT_EQ(chroma.GetInnerRadius(), 22);
}

TEST(FisheyePanorama, MapsRunAroundTheRingFromInnerToOuter)
{
    CFisheyeToPanorama p;
    p.SetInputSize(1280, 960);
    p.SetOutputSize(400, 100);
    p.Prepare();
    const auto& mx = p.GetMapX();
    const auto& my = p.GetMapY();
    ASSERT_EQ(mx.size(), 40000u);
    // Entry 0 is at angle 2 pi on the inner radius, so it lies 45 pixels to the right of the
    // centre.
    EXPECT_NEAR(mx[0], 640 + 45, 1e-3);
    EXPECT_NEAR(my[0], 480, 1e-3);
    // A quarter along the strip, without inversion, the angle is 2 pi - pi / 2.
    EXPECT_NEAR(mx[100], 640, 1e-3);
    EXPECT_NEAR(my[100], 480 - 45, 1e-3);
    // The last row nearly reaches the outer radius.
    EXPECT_NEAR(mx[99 * 400], 640 + 45 + (456 - 45) * 0.99, 1e-2);

    CFisheyeToPanorama inverted;
    inverted.SetInputSize(1280, 960);
    inverted.SetOutputSize(400, 100);
    inverted.SetInvert(true);
    inverted.Prepare();
    // Inversion also turns the direction: a quarter along the strip the angle is pi / 2 instead of
    // 3 pi / 2, so y lies below the centre at 480 + 456.
    EXPECT_NEAR(inverted.GetMapX()[0], 640 + 456, 1e-3) << "inverted: the first row is the outer edge";
    EXPECT_NEAR(inverted.GetMapY()[100], 480 + 456, 1e-3);
}

TEST(FisheyePanorama, PanRotatesTheMapsWithoutRebuildingThem)
{
    CFisheyeDewarper dewarper;
    dewarper.SetMode(CFisheyeDewarper::kModePanorama);
    dewarper.SetInputSize(640, 480);
    dewarper.SetOutputSize(320, 80);
    RingPicture ring(640, 480);
    std::vector<BYTE> work;
    CDewarpedPicture out;
    ASSERT_TRUE(dewarper.DewarpInto(ring.planes, ring.strides, work, out));
    // Prepare was not called, so this one build was made by DewarpInto itself.
    EXPECT_EQ(dewarper.GetLumaPanorama().GetBuildCount(), 1);

    for (bool invert : {false, true}) {
        dewarper.SetInvert(invert);
        ASSERT_TRUE(dewarper.DewarpInto(ring.planes, ring.strides, work, out));
        // The count is read after a dewarp with the new inversion, so that a rebuild caused by the
        // inversion is not charged to the pan.
        const int builds = dewarper.GetLumaPanorama().GetBuildCount();
        dewarper.SetPan(2500);
        ASSERT_TRUE(dewarper.DewarpInto(ring.planes, ring.strides, work, out));
        EXPECT_EQ(dewarper.GetLumaPanorama().GetBuildCount(), builds) << "a pan change only rotates";

        // The rotated maps equal maps built with that rotation from the start.
        CFisheyeToPanorama fresh;
        fresh.SetInputSize(640, 480);
        fresh.SetOutputSize(320, 80);
        fresh.SetInvert(invert);
        fresh.SetRotation(2500);
        fresh.Prepare();
        const auto& a = dewarper.GetLumaPanorama().GetMapX();
        const auto& b = fresh.GetMapX();
        ASSERT_EQ(a.size(), b.size());
        // A step of 97 shares no factor with the width of 320, so the samples fall on changing
        // columns instead of checking the same few in each row.
        for (size_t i = 0; i < a.size(); i += 97)
            ASSERT_NEAR(a[i], b[i], 1e-3) << i;
        // Back to no rotation, so the inverted round also starts unpanned.
        dewarper.SetPan(0);
    }
}

TEST(FisheyePanorama, UnrollsASyntheticRing)
{
    RingPicture ring(640, 480);
    CFisheyeDewarper dewarper;
    dewarper.SetMode(CFisheyeDewarper::kModePanorama);
    dewarper.SetInputSize(640, 480);
    dewarper.SetOutputSize(512, 64);
    std::vector<BYTE> work;
    CDewarpedPicture out;
    ASSERT_TRUE(dewarper.DewarpInto(ring.planes, ring.strides, work, out));
    ASSERT_EQ(out.width, 512);
    ASSERT_EQ(out.height, 64);
    // Column x looks at the angle 2 pi - 2 pi x / width: sector by sector,
    // the strip runs through the ring backwards.
    for (int s = 0; s < RingPicture::kSectors; ++s) {
        // Each sector covers 64 columns and the sample is taken in its middle, away from borders
        // where interpolation could mix two sectors. For s = 0, x is 32, the angle is 15/16 of a
        // turn, and sector 7 with value 216 is expected.
        const int x = (512 / RingPicture::kSectors) * s + 512 / 16;
        const int sector = RingPicture::SectorOf(kTwoPi - kTwoPi * x / 512);
        for (int y : {8, 32, 60})
            EXPECT_EQ(out.planes[0][y * out.strides[0] + x], RingPicture::SectorValue(sector)) << x << "," << y;
        // The chroma planes are 256 x 32, so column x / 2 of their middle row looks in the same
        // direction as luma column x.
        EXPECT_EQ(out.planes[1][16 * out.strides[1] + x / 2], RingPicture::SectorValue(sector)) << x;
        EXPECT_EQ(out.planes[2][16 * out.strides[2] + x / 2], RingPicture::SectorValue(sector)) << x;
    }
    // The samples above check chosen points; the checksum covers every byte of all three planes.
    EXPECT_EQ(imagekit::Crc32(0, work.data(), dewarper.GetOutputBufferSize()), 1443231921u);

    // A quarter-turn pan moves the strip by a quarter of its width.
    std::vector<BYTE> turned;
    // The turned picture gets its own buffer because the planes of out point into work, and the
    // first picture is still needed for the comparison.
    CDewarpedPicture turnedOut;
    dewarper.SetPan(2500);
    ASSERT_TRUE(dewarper.DewarpInto(ring.planes, ring.strides, turned, turnedOut));
    // Columns 40, 104 and so on lie inside a sector in both pictures. The modulo wraps the end of
    // the strip to its start: column 424 is compared with (424 + 128) % 512 = 40.
    for (int x = 40; x < 512; x += 64)
        EXPECT_EQ(turnedOut.planes[0][32 * 512 + x], out.planes[0][32 * 512 + (x + 128) % 512]) << x;
}

TEST(FisheyePerspective, OutputIsSquareAndAMultipleOfSixteen)
{
    // The expected side is the smaller of the requested size and s, with the fraction dropped,
    // rounded up to a multiple of 16: 97 gives 112, 368.2 gives 368, and 1.5 gives 16. Anything
    // below 1 gives 0, not 16.
    struct Case {
        int w, h, viewZoom, requested, side;
    } cases[] = {
        {1280, 960, 10000, 100, 112},   // s = 480 sqrt 2 is larger
        {1280, 960, 10000, 96, 96},
        {1280, 960, 10000, 97, 112},
        {1280, 960, 5000, 1000, 368},   // s = 960 cos(3 pi / 8 - ...) = 368.2
        {1280, 960, 0, 1000, 16},       // s just above 1.5
        {200, 200, 0, 1000, 0},         // s below 1: nothing to show
        {1280, 960, 10000, 1, 16},
        {1280, 960, 10000, 0, 0},
        {1280, 960, 10000, -5, 0},
        {0, 0, 10000, 100, 0},
        {3, 3, 10000, 100, 16},
    };
    for (const Case& c : cases) {
        CFisheyeDewarper d;
        d.SetMode(CFisheyeDewarper::kModePerspective);
        d.SetInputSize(c.w, c.h);
        // The width asked for is twice the height, yet the expected side follows the height, so
        // the result is a square that fits the cell's shorter side before rounding.
        d.SetOutputSize(c.requested * 2, c.requested);
        d.SetZoom(c.viewZoom);
        EXPECT_EQ(d.GetOutputWidth(), c.side) << c.w << "x" << c.h << " zoom " << c.viewZoom << " q " << c.requested;
        EXPECT_EQ(d.GetOutputHeight(), c.side);
        // The side is already right before the maps exist. With a side of 0, Prepare must leave
        // both map sizes at 0.
        d.Prepare();
        EXPECT_EQ(d.GetPerspective().GetLumaMapX().size(), static_cast<size_t>(c.side) * c.side);
        EXPECT_EQ(d.GetPerspective().GetChromaMapX().size(), static_cast<size_t>(c.side / 2) * (c.side / 2));
    }
}

TEST(FisheyePerspective, ViewZoomIsKeptReversedAndClamped)
{
    // The stored value is 10000 minus the view zoom, held within 10 to 9990: 9995 gives 5 and is
    // raised to 10, while -100 gives 10100 and is lowered to 9990.
    struct Case {
        int viewZoom, stored;
    } cases[] = {{0, 9990}, {10000, 10}, {5000, 5000}, {-100, 9990}, {20000, 10}, {9995, 10}, {5, 9990}};
    for (const Case& c : cases) {
        CFisheyeToPerspective p;
        p.SetZoom(c.viewZoom);
        EXPECT_EQ(p.GetStoredZoom(), c.stored) << c.viewZoom;
    }
}

TEST(FisheyePerspective, MapsLookIntoTheCircle)
{
    CFisheyeToPerspective p;
    p.SetInputSize(1280, 960);
    p.SetRequestedSize(256, 256);
    p.SetZoom(10000);
    p.Prepare();
    const int side = p.GetOutputSize();
    ASSERT_EQ(side, 256);
    const auto& mx = p.GetLumaMapX();
    const auto& my = p.GetLumaMapY();
    for (size_t i = 0; i < mx.size(); ++i) {
        const float dx = mx[i] - 640, dy = my[i] - 480;
        // The limit is the full half height of 480 around the centre (640, 480); the extra 1
        // allows for float rounding at the rim.
        ASSERT_LE(dx * dx + dy * dy, 480.0f * 480.0f + 1.0f) << i;
    }
    // Chroma maps are every second luma entry, halved.
    const auto& cx = p.GetChromaMapX();
    EXPECT_FLOAT_EQ(cx[0], mx[0] / 2);
    // The chroma map is 128 wide and the luma map 256, so chroma row 3, column 5 matches luma row
    // 6, column 10.
    EXPECT_FLOAT_EQ(cx[3 * 128 + 5], mx[6 * 256 + 10] / 2);
    EXPECT_EQ(p.GetBuildCount(), 1);
    p.SetPan(0);
    p.SetZoom(10000);
    p.Prepare();
    EXPECT_EQ(p.GetBuildCount(), 1) << "unchanged values do not dirty the maps";
    p.SetTilt(100);
    // The setter alone marks the maps as outdated; they are rebuilt later.
    EXPECT_TRUE(p.IsDirty());
}

// Golden checksums of the maps: any change of the geometry shows here.
TEST(FisheyeMaps, GoldenChecksums)
{
    struct PanoramaCase {
        bool invert;
        int rotation;
        DWORD x, y;
    } panoramas[] = {
        {false, 0, 1875334864u, 702196813u},
        {false, 2500, 817055558u, 3004166125u},
        {true, 0, 2806586918u, 652611595u},
        {true, 7300, 1553573876u, 306648754u},
    };
    for (const PanoramaCase& c : panoramas) {
        // A new object for each case keeps maps and rotation of the case before out of the
        // checksum.
        CFisheyeToPanorama p;
        p.SetInputSize(1280, 960);
        p.SetOutputSize(640, 160);
        p.SetInvert(c.invert);
        p.SetRotation(c.rotation);
        p.Prepare();
        EXPECT_EQ(MapChecksum(p.GetMapX()), c.x) << c.invert << " " << c.rotation;
        EXPECT_EQ(MapChecksum(p.GetMapY()), c.y) << c.invert << " " << c.rotation;
    }
    struct PerspectiveCase {
        bool invert;
        int pan, tilt, zoom;
        DWORD x, y, cx;
    } perspectives[] = {
        {false, 0, 0, 10000, 2442866912u, 3041008494u, 3631990552u},
        {false, 2500, 5000, 5000, 3405273816u, 3101919840u, 521067500u},
        {true, 2500, 5000, 5000, 577056671u, 3995450918u, 105330179u},
        {false, 9000, 10000, 0, 910569486u, 2980028204u, 2926631556u},
    };
    for (const PerspectiveCase& c : perspectives) {
        CFisheyeToPerspective p;
        p.SetInputSize(1280, 960);
        p.SetRequestedSize(320, 240);
        p.SetInvert(c.invert);
        p.SetPan(c.pan);
        p.SetTilt(c.tilt);
        p.SetZoom(c.zoom);
        p.Prepare();
        // X, Y and chroma maps are hashed separately, so a failure tells which of them moved.
        EXPECT_EQ(MapChecksum(p.GetLumaMapX()), c.x) << c.invert << " " << c.pan << " " << c.tilt << " " << c.zoom;
        EXPECT_EQ(MapChecksum(p.GetLumaMapY()), c.y) << c.invert << " " << c.pan << " " << c.tilt << " " << c.zoom;
        EXPECT_EQ(MapChecksum(p.GetChromaMapX()), c.cx) << c.invert << " " << c.pan << " " << c.tilt << " " << c.zoom;
    }
}

TEST(FisheyeDewarper, RemappedRingPictureChecksum)
{
    RingPicture ring(1280, 960);
    CFisheyeDewarper d;
    d.SetMode(CFisheyeDewarper::kModePerspective);
    d.SetInputSize(1280, 960);
    d.SetOutputSize(320, 240);
    d.SetPan(1250);
    d.SetTilt(6000);
    d.SetZoom(4000);
    d.Prepare();
    std::vector<BYTE> work;
    CDewarpedPicture out;
    ASSERT_TRUE(d.DewarpInto(ring.planes, ring.strides, work, out));
    // 240 is already a multiple of 16, so the side equals the requested height and the buffer
    // holds 240 * 240 * 3 / 2 = 86400 bytes.
    EXPECT_EQ(out.width, 240);
    // The picture bytes are hashed as they are, without the rounding used for maps, so a change of
    // a single output byte shows, whether it comes from the geometry or from the interpolation.
    EXPECT_EQ(imagekit::Crc32(0, work.data(), d.GetOutputBufferSize()), 3692678786u);
}

// The dewarped picture, its strides and its buffer all come from the
// dewarper's output size: a perspective view of a tiny cell is 16 x 16
// whatever the cell, which a buffer sized from the cell would not hold.
TEST(FisheyeDewarper, TinyAndOddCellsStayInsideTheirBuffer)
{
    const int inputs[][2] = {{1280, 960}, {641, 479}, {33, 17}, {2, 2}, {1, 1}};
    const int cells[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {15, 7}, {17, 17}, {101, 33}, {640, 2}, {2, 640}};
    for (int mode : {CFisheyeDewarper::kModePerspective, CFisheyeDewarper::kModePanorama}) {
        for (const auto& in : inputs) {
            RingPicture ring(in[0], in[1]);
            // One dewarper serves all cells of an input, so its maps must follow sizes that grow
            // and shrink, not just a first build.
            CFisheyeDewarper d;
            d.SetMode(mode);
            for (const auto& cell : cells) {
                d.SetInputSize(in[0], in[1]);
                d.SetOutputSize(cell[0], cell[1]);
                d.SetPan(3333);
                d.SetTilt(7000);
                d.Prepare();
                std::vector<BYTE> work; // sized by the dewarper alone, so ASan sees any overrun
                CDewarpedPicture out;
                const bool done = d.DewarpInto(ring.planes, ring.strides, work, out);
                const std::string where = "mode " + std::to_string(mode) + " input " + std::to_string(in[0]) + "x" +
                                          std::to_string(in[1]) + " cell " + std::to_string(cell[0]) + "x" +
                                          std::to_string(cell[1]);
                // Some sizes leave nothing to show. DewarpInto then returns false and must report
                // a width of 0, so a caller cannot take the picture for a drawn one.
                if (!done) {
                    EXPECT_EQ(out.width, 0) << where;
                    continue;
                }
                EXPECT_EQ(out.width, d.GetOutputWidth()) << where;
                EXPECT_EQ(out.height, d.GetOutputHeight()) << where;
                EXPECT_EQ(work.size(), d.GetOutputBufferSize()) << where;
                EXPECT_EQ(out.strides[0], out.width) << where;
                EXPECT_EQ(out.strides[1], out.width / 2) << where;
                // The last plane must end exactly where the buffer ends. For 16 x 16 that is 256 +
                // 64 + 64 = 384 bytes, with no gap and no overrun.
                EXPECT_EQ(out.planes[2] + static_cast<size_t>(out.strides[2]) * (out.height / 2),
                          work.data() + work.size())
                    << where;
                // The multiple of 16 and the square shape are rules of the perspective mode alone;
                // a panorama is not held to them.
                if (mode == CFisheyeDewarper::kModePerspective) {
                    EXPECT_EQ(out.width % 16, 0) << where;
                    EXPECT_EQ(out.width, out.height) << where;
                }
            }
        }
    }
    // A 4 x 4 cell: the old sizing (cell width x height x 2) gave 32 bytes
    // for a 16 x 16 picture of 384.
    CFisheyeDewarper d;
    d.SetMode(CFisheyeDewarper::kModePerspective);
    d.SetInputSize(1280, 960);
    d.SetOutputSize(4, 4);
    EXPECT_EQ(d.GetOutputBufferSize(), 384u);
}

TEST(FisheyeDewarper, ApplyRebuildsMapsThatNoLongerMatch)
{
    RingPicture ring(320, 240);
    CFisheyeDewarper d;
    d.SetMode(CFisheyeDewarper::kModePerspective);
    d.SetInputSize(320, 240);
    d.SetOutputSize(32, 32);
    d.Prepare();
    d.SetOutputSize(200, 200); // no Prepare before the next frame
    // Apply writes into planes the caller provides, unlike DewarpInto, which sizes the buffer
    // itself. The size must therefore be asked after the last size change.
    std::vector<BYTE> work(d.GetOutputBufferSize());
    const int side = d.GetOutputWidth();
    // 240 cos(pi / 4) is 169.7, so the lens limits the view before the requested 200 does, and 169
    // rounds up to 176.
    ASSERT_EQ(side, 176) << "the lens' view plane is 240 cos(pi / 4) wide";
    BYTE* planes[3] = {work.data(), work.data() + side * side, work.data() + side * side + side * side / 4};
    const int strides[3] = {side, side / 2, side / 2};
    EXPECT_TRUE(d.Apply(ring.planes, ring.strides, planes, strides));
    // One build comes from Prepare at the old size, the second from Apply, which noticed that the
    // maps no longer fit.
    EXPECT_EQ(d.GetPerspective().GetBuildCount(), 2);
}

TEST(FisheyeDewarper, ModeNoneDoesNothing)
{
    RingPicture ring(64, 64);
    CFisheyeDewarper d;
    // No mode is set, so the default applies: the cell size passes through unchanged, not rounded
    // to 16, and DewarpInto returns false without touching the work buffer.
    d.SetInputSize(64, 64);
    d.SetOutputSize(30, 20);
    EXPECT_EQ(d.GetOutputWidth(), 30);
    EXPECT_EQ(d.GetOutputHeight(), 20);
    std::vector<BYTE> work;
    CDewarpedPicture out;
    EXPECT_FALSE(d.DewarpInto(ring.planes, ring.strides, work, out));
    EXPECT_TRUE(work.empty());
    // Mode 7 differs from the default: it reports a width of 0 instead of passing the cell's 30
    // through, and it does not dewarp either.
    d.SetMode(7);
    EXPECT_EQ(d.GetOutputWidth(), 0);
    EXPECT_FALSE(d.DewarpInto(ring.planes, ring.strides, work, out));
}

} // namespace
