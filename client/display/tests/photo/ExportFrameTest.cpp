// The export frame: sizes of the composed pictures (4:3 correction, small
// sources), the pixels of planar and 24-bit sources, and the caption band.

#include "PhotoTestUtil.h"

#include "client/display/ExportFrame.h"
#include "client/display/Photo.h"
#include "framework/DateTimeText.h"
#include "framework/ZureIni.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A packed yv12 picture: luma from the function, chroma neutral.
template <typename LumaOf>
std::vector<BYTE> Yv12(int width, int height, LumaOf luma)
{
    std::vector<BYTE> bits(static_cast<size_t>(width) * height + 2 * (width / 2) * (height / 2), 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[static_cast<size_t>(y) * width + x] = static_cast<BYTE>(luma(x, y));
    return bits;
}

std::vector<BYTE> FlatYv12(int width, int height, BYTE luma = 128)
{
    return Yv12(width, height, [luma](int, int) { return luma; });
}

// A 24-bit picture of one colour.
TestPicture Grey(int width, int height, BYTE level)
{
    TestPicture picture(width, height);
    std::fill(picture.bits.begin(), picture.bits.end(), level);
    return picture;
}

// A program folder with a zure.ini of its own for the frame's setting.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& zureIni)
    {
        m_folder.Touch("zure.ini", zureIni);
        SetProgramFolderOverride(m_folder.Path());
    }
    ~ProgramFolder() { SetProgramFolderOverride(std::string()); }

private:
    CPhotoFolder m_folder;
};

TEST(ExportFrame, NothingComposedHasNoHeader)
{
    CExportFrame frame;
    EXPECT_EQ(frame.GetHeader(), nullptr);
    // Sources of another kind leave the frame as it was.
    BITMAPINFOHEADER other{};
    MakeDibHeader24(&other, 16, 16);
    other.biBitCount = 32;
    std::vector<BYTE> bits(16 * 16 * 4, 0);
    EXPECT_EQ(frame.Compose(&other, bits.data(), "x", 0, true), 1);
    EXPECT_EQ(frame.GetHeader(), nullptr);
    const std::vector<BYTE> yv12 = FlatYv12(64, 48);
    const BITMAPINFOHEADER header = MakeYv12Header(64, 48);
    frame.Compose(&header, yv12.data(), "", 0, false);
    ASSERT_NE(frame.GetHeader(), nullptr);
    frame.Compose(&other, bits.data(), "x", 0, true);
    EXPECT_EQ(frame.GetHeader()->biWidth, 64);
}

TEST(ExportFrame, PlanarSizes)
{
    struct Case {
        int width, height;
        bool scaleAlways;
        int outWidth, outHeight;
    };
    const Case cases[] = {
        {704, 576, false, 704, 528}, {720, 576, false, 720, 536}, {768, 576, false, 768, 576},
        {640, 480, false, 640, 480}, {640, 240, false, 640, 480}, {352, 288, false, 352, 288},
        {352, 288, true, 352, 264},  {322, 242, false, 322, 242}, {322, 242, true, 320, 240},
        {4, 2, false, 8, 8},
    };
    for (const Case& c : cases) {
        ProgramFolder program(c.scaleAlways ? "[ZURE]\nsnapshot.scale_always=1\n" : "[ZURE]\n");
        CExportFrame frame;
        const std::vector<BYTE> yv12 = FlatYv12(c.width, c.height);
        const BITMAPINFOHEADER header = MakeYv12Header(c.width, c.height);
        EXPECT_EQ(frame.Compose(&header, yv12.data(), "", 0, false), 1);
        const BITMAPINFOHEADER* out = frame.GetHeader();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->biWidth, c.outWidth) << c.width << "x" << c.height << " " << c.scaleAlways;
        EXPECT_EQ(out->biHeight, c.outHeight) << c.width << "x" << c.height << " " << c.scaleAlways;
        EXPECT_EQ(out->biBitCount, 24);
        EXPECT_EQ(out->biSizeImage, static_cast<DWORD>(DibStride24(c.outWidth) * c.outHeight));
    }
}

TEST(ExportFrame, PlanarPictureIsBottomUpAndScaled)
{
    // Bright top half, dark bottom half, a dark left column band.
    const int w = 704, h = 576;
    const std::vector<BYTE> yv12 = Yv12(w, h, [](int x, int y) { return x < 64 ? 16 : (y < 288 ? 235 : 16); });
    const BITMAPINFOHEADER header = MakeYv12Header(w, h);
    CExportFrame frame;
    frame.Compose(&header, yv12.data(), "", 0, false);
    const BITMAPINFOHEADER* out = frame.GetHeader();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->biHeight, 528);
    std::vector<BYTE> bits(frame.GetBits(), frame.GetBits() + out->biSizeImage);
    EXPECT_GE(PixelAt(*out, bits, 300, 10)[1], 250);   // top: white
    EXPECT_LE(PixelAt(*out, bits, 300, 517)[1], 5);    // bottom: black
    EXPECT_GE(PixelAt(*out, bits, 300, 250)[1], 250);  // the edge moved to 264 with the height
    EXPECT_LE(PixelAt(*out, bits, 300, 278)[1], 5);
    EXPECT_LE(PixelAt(*out, bits, 10, 10)[1], 5);  // left band kept its width
    EXPECT_GE(PixelAt(*out, bits, 70, 10)[1], 250);
}

TEST(ExportFrame, RgbSourcesAreCopiedRowByRow)
{
    // 640 x 4 becomes 640 x 8, each source row used twice.
    TestPicture strip(640, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 640; ++x)
            std::memset(DibPixelAddress(&strip.header, strip.bits.data(), x, y), 40 * (y + 1), 3);
    CExportFrame frame;
    frame.Compose(&strip.header, strip.bits.data(), "", 0, false);
    const BITMAPINFOHEADER* out = frame.GetHeader();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->biWidth, 640);
    EXPECT_EQ(out->biHeight, 8);
    std::vector<BYTE> bits(frame.GetBits(), frame.GetBits() + out->biSizeImage);
    for (int y = 0; y < 8; ++y)
        for (int x : {0, 320, 639})
            EXPECT_EQ(PixelAt(*out, bits, x, y)[0], 40 * (y / 2 + 1)) << x << "," << y;

    // A picture the same size is copied as it is.
    const TestPicture picture(96, 80);
    frame.Compose(&picture.header, picture.bits.data(), "", 0, false);
    out = frame.GetHeader();
    bits.assign(frame.GetBits(), frame.GetBits() + out->biSizeImage);
    EXPECT_EQ(MaxDifference(*out, bits, picture.header, picture.bits, 96, 80), 0);
}

TEST(ExportFrame, ColumnsANarrowSourceDoesNotReachAreBlack)
{
    CExportFrame frame;
    const TestPicture white = Grey(8, 8, 255);
    frame.Compose(&white.header, white.bits.data(), "", 0, false);
    const TestPicture narrow = Grey(5, 3, 200);
    frame.Compose(&narrow.header, narrow.bits.data(), "", 0, false);
    const BITMAPINFOHEADER* out = frame.GetHeader();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->biWidth, 8);
    EXPECT_EQ(out->biHeight, 8);
    std::vector<BYTE> bits(frame.GetBits(), frame.GetBits() + out->biSizeImage);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(PixelAt(*out, bits, 4, y), (std::array<int, 3>{200, 200, 200})) << y;
        for (int x = 5; x < 8; ++x)
            EXPECT_EQ(PixelAt(*out, bits, x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
    }
}

// Counts of pixels in a rectangle: the picture's grey, the band's
// background, white text, and anything else.
struct BandCounts {
    int grey = 0, background = 0, white = 0, other = 0;
};

BandCounts Count(const BITMAPINFOHEADER& header, const std::vector<BYTE>& bits, RECT r, int greyLevel)
{
    BandCounts c;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const auto p = PixelAt(header, bits, x, y);
            if (p == std::array<int, 3>{greyLevel, greyLevel, greyLevel})
                ++c.grey;
            else if (p == std::array<int, 3>{1, 1, 1})
                ++c.background;
            else if (p == std::array<int, 3>{255, 255, 255})
                ++c.white;
            else
                ++c.other;
        }
    return c;
}

class ExportCaption : public ::testing::Test {
protected:
    void Compose(const std::string& caption, INT64 time, bool withCaption)
    {
        m_frame.Compose(&m_picture.header, m_picture.bits.data(), caption, time, withCaption);
        ASSERT_NE(m_frame.GetHeader(), nullptr);
        m_out = *m_frame.GetHeader();
        m_bits.assign(m_frame.GetBits(), m_frame.GetBits() + m_out.biSizeImage);
    }
    BandCounts Area(RECT r) const { return Count(m_out, m_bits, r, kGrey); }

    static constexpr int kGrey = 100;
    static constexpr int kWidth = 352;
    const TestPicture m_picture = Grey(kWidth, 288, kGrey);
    CExportFrame m_frame;
    BITMAPINFOHEADER m_out{};
    std::vector<BYTE> m_bits;
};

TEST_F(ExportCaption, TextOnTheLeftOnTheBandBackground)
{
    Compose("Camera 1", 0, true);
    // Above the text cell and below the band: the picture.
    EXPECT_EQ(Area({0, 0, kWidth, 5}).grey, kWidth * 5);
    EXPECT_EQ(Area({0, 20, kWidth, 288}).grey, kWidth * 268);
    // The text: white on the background, nothing else, nothing left of x = 5.
    const BandCounts text = Area({5, 5, 60, 20});
    EXPECT_GT(text.white, 40);
    EXPECT_GT(text.background, 200);
    EXPECT_EQ(text.other, 0);
    EXPECT_EQ(text.grey, 0);
    EXPECT_EQ(Area({0, 0, 5, 20}).grey, 5 * 20);
    // Without a time, the right of the band is the picture.
    EXPECT_EQ(Area({kWidth / 2, 0, kWidth, 20}).grey, kWidth / 2 * 20);
}

TEST_F(ExportCaption, TimeOnTheRight)
{
    SetTimeFormatCode(1);
    SetDateFormatCode(1);
    const INT64 time = static_cast<INT64>(MakeFileTime(2016, 3, 5, 14, 7, 9, 250));
    Compose("Camera 1", time, true);
    const BandCounts right = Area({kWidth - 120, 5, kWidth - 5, 20});
    EXPECT_GT(right.white, 40);
    EXPECT_GT(right.background, 200);
    EXPECT_EQ(right.other, 0);
    // The last five columns and the rows above the text stay the picture.
    EXPECT_EQ(Area({kWidth - 5, 0, kWidth, 20}).grey, 5 * 20);
    EXPECT_EQ(Area({0, 0, kWidth, 5}).grey, kWidth * 5);
    EXPECT_EQ(Area({0, 20, kWidth, 288}).grey, kWidth * 268);
    // Between the two texts, the picture.
    EXPECT_GT(Area({150, 5, 200, 20}).grey, 0);
}

TEST_F(ExportCaption, NoBandWithoutCaptionAndNothingLeftOfAnEarlierOne)
{
    Compose("Camera 1", 0, false);
    EXPECT_EQ(Area({0, 0, kWidth, 288}).grey, kWidth * 288);

    // The band's surface is kept for the same width; a shorter text does not
    // bring back the end of the longer one.
    Compose("A much longer caption text", 0, true);
    EXPECT_GT(Area({120, 5, 200, 20}).white, 0);
    Compose("A", 0, true);
    EXPECT_EQ(Area({40, 0, kWidth, 20}).grey, (kWidth - 40) * 20);
    // An empty caption with the band leaves the picture untouched.
    Compose("", 0, true);
    EXPECT_EQ(Area({0, 0, kWidth, 288}).grey, kWidth * 288);
}

TEST(ExportFrame, ZoomedCellSavedAsAPhoto)
{
    // A zoomed cell of 322 x 242 keeps its size (no 4:3 width) and is saved
    // with its band; loaded back, the picture is within the codec's padding.
    const std::vector<BYTE> yv12 = Yv12(322, 242, [](int x, int) { return x < 161 ? 60 : 200; });
    const BITMAPINFOHEADER source = MakeYv12Header(322, 242);
    CExportFrame frame;
    frame.Compose(&source, yv12.data(), "Gate", static_cast<INT64>(MakeFileTime(2016, 3, 5, 14, 7, 9, 250)), true);
    const BITMAPINFOHEADER* out = frame.GetHeader();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->biWidth, 322);
    ASSERT_EQ(out->biHeight, 242);

    CPhotoFolder folder;
    UPHOTO_ITEM item;
    item.camera = 8;
    item.text = "Gate";
    item.time = static_cast<INT64>(MakeFileTime(2016, 3, 5, 14, 7, 9, 250));
    ASSERT_TRUE(SavePhoto(folder.Path(), item, *out, frame.GetBits(), 0));
    BITMAPINFOHEADER loaded{};
    std::vector<BYTE> bits;
    ASSERT_TRUE(LoadPhoto(folder.Path(), item, loaded, bits, 0));
    EXPECT_EQ(loaded.biWidth, 328);  // rounded up to blocks by the decoder
    EXPECT_EQ(loaded.biHeight, 248);
    const std::vector<BYTE> composed(frame.GetBits(), frame.GetBits() + out->biSizeImage);
    // Away from the text's edges the photo is the composed picture.
    EXPECT_NEAR(PixelAt(loaded, bits, 80, 100)[1], PixelAt(*out, composed, 80, 100)[1], 6);
    EXPECT_NEAR(PixelAt(loaded, bits, 250, 200)[1], PixelAt(*out, composed, 250, 200)[1], 6);
    EXPECT_NEAR(PixelAt(loaded, bits, 2, 2)[1], PixelAt(*out, composed, 2, 2)[1], 6);
}

}  // namespace
