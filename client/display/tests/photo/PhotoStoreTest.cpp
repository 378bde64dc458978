// The photo store over a temporary folder: names written and parsed, the
// listing's filters, saving and loading with and without the photo mark,
// thumbnails, deleting, and texts that try to leave the folder.

#include "PhotoTestUtil.h"

#include "client/display/Photo.h"
#include "client/media/PhotoMark.h"
#include "framework/DateTimeText.h"
#include "platform/sys/SpecialFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iterator>
#include <map>
#include <set>
#include <unistd.h>

namespace {

INT64 Time(int year, int month, int day, int hour = 14, int minute = 7, int second = 9, int ms = 250)
{
    return static_cast<INT64>(MakeFileTime(year, month, day, hour, minute, second, ms));
}

UPHOTO_ITEM Item(int camera, const std::string& text, INT64 time)
{
    UPHOTO_ITEM item;
    item.camera = camera;
    item.text = text;
    item.time = time;
    return item;
}

std::vector<std::string> Names(const std::vector<UPHOTO_ITEM>& list)
{
    std::vector<std::string> out;
    for (const auto& item : list)
        out.push_back(PhotoFileName(item));
    return out;
}

TEST(PhotoName, IsWrittenFromTimeCameraAndText)
{
    EXPECT_EQ(PhotoFileName(Item(8, "Gate", Time(2016, 3, 5))), "2016_03_05_14_07_09_250_C09_Gate");
    EXPECT_EQ(PhotoFileName(Item(2047, "", Time(2020, 12, 31, 23, 59, 59, 999))), "2020_12_31_23_59_59_999_C2048_");
}

TEST(PhotoName, ParsesNamesOnDisk)
{
    struct Case {
        const char* name;
        int camera;
        const char* text;
        INT64 time;
    };
    const Case cases[] = {
        {"2016_03_05_14_07_09_250_C09_Gate.jpg", 8, "Gate", Time(2016, 3, 5)},
        {"2016_03_05_14_07_09_250_C09_Gate", 8, "Gate", Time(2016, 3, 5)},
        // Older names may hold a "." in the text: it ends the text.
        {"2016_03_05_14_07_09_250_C09_a.b.jpg", 8, "a", Time(2016, 3, 5)},
        {"2016_03_05_14_07_09_250_C09_.jpg", 8, "", Time(2016, 3, 5)},
        {"2016_03_05_14_07_09_250_C1_x.jpg", 0, "x", Time(2016, 3, 5)},
        {"2016_03_05_14_07_09_250_C2048_x.jpg", 2047, "x", Time(2016, 3, 5)},
        // Fields that form no valid time: the camera still counts.
        {"2016_13_05_14_07_09_250_C09_x.jpg", 8, "x", 0},
        // Without the camera part, or a camera outside 1..2048: not a photo.
        {"2016_03_05_14_07_09_250_Gate.jpg", -1, "", 0},
        {"2016_03_05_14_07_09_250_C00_x.jpg", -1, "", 0},
        {"2016_03_05_14_07_09_250_C2049_x.jpg", -1, "", 0},
        {"holiday.jpg", -1, "", 0},
        {"", -1, "", 0},
    };
    for (const Case& c : cases) {
        const UPHOTO_ITEM item = ParsePhotoFileName(c.name);
        EXPECT_EQ(item.camera, c.camera) << c.name;
        EXPECT_EQ(item.text, c.text) << c.name;
        EXPECT_EQ(item.time, c.time) << c.name;
    }
}

TEST(PhotoName, TextIsSanitisedAndCut)
{
    struct Case {
        std::string text;
        std::string onDisk;  // UTF-8
    };
    const Case cases[] = {
        {"Gate 2-east_side", "Gate 2-east_side"},
        {"../x", "___x"},
        {"a.b", "a_b"},
        {"*", "_"},
        {"?x\\y/z:\"<>|", "_x_y_z_____"},
        {"\xC4pfel \xDF", "\xC3\x84pfel \xC3\x9F"},  // Windows-1252 letters become UTF-8 letters
        {"\x80\xA9", "__"},                          // the euro and copyright signs are not letters
    };
    for (const Case& c : cases) {
        const UPHOTO_ITEM item = Item(8, c.text, Time(2016, 3, 5));
        EXPECT_EQ(PhotoFileName(item), "2016_03_05_14_07_09_250_C09_" + c.onDisk) << c.text;
    }
    // Long texts are cut so that the name with ".jpg" stays within 255 bytes,
    // on a character boundary for two-byte characters.
    for (const std::string& text : {std::string(300, 'a'), std::string(300, '\xC4')}) {
        const std::string name = PhotoFileName(Item(2047, text, Time(2016, 3, 5)));
        EXPECT_LE(name.size() + 4, kPhotoNameMaxBytes);
        EXPECT_GE(name.size() + 4, kPhotoNameMaxBytes - 1);
        const UPHOTO_ITEM parsed = ParsePhotoFileName(name + ".jpg");
        EXPECT_EQ(parsed.camera, 2047);
        EXPECT_EQ(parsed.text, text.substr(0, parsed.text.size()));
    }
}

TEST(PhotoStore, HostileTextsStayInsideTheFolderAndRoundTripSanitised)
{
    CPhotoFolder folder;
    const TestPicture picture(32, 24);
    const std::string texts[] = {"../x", "a.b", "*", "/etc/passwd", std::string(300, 'z')};
    for (const std::string& text : texts) {
        const UPHOTO_ITEM item = Item(3, text, Time(2016, 3, 5));
        ASSERT_TRUE(SavePhoto(folder.Path(), item, picture.header, picture.bits.data(), 0)) << text;
        ASSERT_TRUE(PhotoExists(folder.Path(), item)) << text;
        BITMAPINFOHEADER header{};
        std::vector<BYTE> bits;
        EXPECT_TRUE(LoadPhoto(folder.Path(), item, header, bits, 0)) << text;
    }
    // Nothing outside the folder, one file per text, no temporary left over.
    const std::vector<std::string> entries = folder.Entries();
    ASSERT_EQ(entries.size(), std::size(texts));
    for (const std::string& entry : entries) {
        EXPECT_EQ(entry.find('/'), std::string::npos) << entry;
        EXPECT_LE(entry.size(), kPhotoNameMaxBytes) << entry;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.Path()).parent_path() / "x.jpg"));

    CPhotoFilter filter;
    filter.folder = folder.Path();
    std::vector<UPHOTO_ITEM> list;
    ASSERT_EQ(filter.ListPhotos(list, 0, 100), static_cast<int>(std::size(texts)));
    std::vector<std::string> listed;
    for (const auto& item : list)
        listed.push_back(item.text);
    std::sort(listed.begin(), listed.end());
    // The long text is cut where the name with ".jpg" reaches 255 bytes.
    const size_t room = kPhotoNameMaxBytes - 4 - std::string("2016_03_05_14_07_09_250_C04_").size();
    std::vector<std::string> expected = {"___x", "a_b", "_", "_etc_passwd", std::string(room, 'z')};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

class PhotoListing : public ::testing::Test {
protected:
    void Add(int camera, const std::string& text, INT64 time)
    {
        m_folder.Touch(PhotoFileName(Item(camera, text, time)) + ".jpg", "x");
    }
    int List(CPhotoFilter& filter, std::vector<UPHOTO_ITEM>& list, int skip = 0, int maximum = 1000)
    {
        filter.folder = m_folder.Path();
        return filter.ListPhotos(list, skip, maximum);
    }
    CPhotoFolder m_folder;
};

TEST_F(PhotoListing, SkipAndMaximumKeepTheTotalCount)
{
    for (int i = 0; i < 45; ++i)
        Add(i % 4, "Gate", Time(2016, 3, 5, 10, i, 0, 0));
    CPhotoFilter filter;
    std::vector<UPHOTO_ITEM> list{Item(1, "stale", 0)};
    EXPECT_EQ(List(filter, list, 20, 20), 45);
    ASSERT_EQ(list.size(), 20u);
    // The 21st to the 40th, in name order, which is time order.
    EXPECT_EQ(list.front().time, Time(2016, 3, 5, 10, 20, 0, 0));
    EXPECT_EQ(list.back().time, Time(2016, 3, 5, 10, 39, 0, 0));
    EXPECT_EQ(List(filter, list, 40, 20), 45);
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(List(filter, list, 0, 0), 45);
    EXPECT_TRUE(list.empty());
}

TEST_F(PhotoListing, DateAndTextFilters)
{
    Add(0, "Gate", Time(2016, 3, 5));
    Add(0, "gate north", Time(2016, 3, 31));
    Add(0, "Door", Time(2016, 3, 6));
    Add(0, "Gate", Time(2016, 4, 1));
    Add(0, "Gate", Time(2015, 3, 1));
    struct Case {
        bool date;
        int year, month;
        const char* text;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {true, 2016, 3, "Gate",
         {"2016_03_05_14_07_09_250_C01_Gate", "2016_03_31_14_07_09_250_C01_gate north"}},
        {true, 2016, 3, "", {"2016_03_05_14_07_09_250_C01_Gate", "2016_03_06_14_07_09_250_C01_Door",
                             "2016_03_31_14_07_09_250_C01_gate north"}},
        {true, 2016, 2, "", {}},
        {false, 0, 0, "NORTH", {"2016_03_31_14_07_09_250_C01_gate north"}},
        // Without the date filter the text is looked for in the whole name.
        {false, 0, 0, "2015_", {"2015_03_01_14_07_09_250_C01_Gate"}},
        // With it, only after the year and month.
        {true, 2016, 3, "2016", {}},
    };
    for (const Case& c : cases) {
        CPhotoFilter filter;
        filter.dateFilter = c.date;
        filter.SetYearMonth(c.year, c.month);
        filter.text = c.text;
        std::vector<UPHOTO_ITEM> list;
        EXPECT_EQ(List(filter, list), static_cast<int>(c.names.size())) << c.text << " " << c.month;
        EXPECT_EQ(Names(list), c.names) << c.text << " " << c.month;
    }
    CPhotoFilter filter;
    int year = 0, month = 0;
    filter.GetYearMonth(year, month);
    EXPECT_EQ(year, 2000);
    EXPECT_EQ(month, 1);
}

TEST_F(PhotoListing, TextFilterMatchesLiterally)
{
    // Names made by other tools may hold the mask's characters.
    m_folder.Touch("2016_03_05_14_07_09_250_C01_a*b.jpg", "x");
    m_folder.Touch("2016_03_05_14_07_09_250_C01_axxb.jpg", "x");
    m_folder.Touch("2016_03_05_14_07_09_250_C01_a?c.jpg", "x");
    m_folder.Touch("2016_03_05_14_07_09_250_C01_abc.jpg", "x");
    struct Case {
        const char* text;
        int count;
    };
    for (const Case& c : {Case{"a*b", 1}, Case{"a?c", 1}, Case{"*", 1}, Case{"?", 1}, Case{"a", 4}, Case{".", 0}}) {
        CPhotoFilter filter;
        filter.text = c.text;
        std::vector<UPHOTO_ITEM> list;
        EXPECT_EQ(List(filter, list), c.count) << c.text;
    }
}

TEST_F(PhotoListing, CameraMaskAndNamesThatAreNotPhotos)
{
    for (int camera : {0, 1, 33, 64, 2047})
        Add(camera, "x", Time(2016, 3, 5));
    m_folder.Touch("2016_03_05_14_07_09_250_x.jpg", "x");       // no "_C": not listed
    m_folder.Touch("2016_03_05_14_07_09_250_C02_x.txt", "x");   // not a JPEG name
    std::filesystem::create_directory(m_folder.Path() + "/2016_03_05_14_07_09_250_C02_dir.jpg");
    std::filesystem::create_directory(m_folder.Path() + "/thumbnails");
    struct Case {
        DWORD mask;
        std::vector<int> cameras;
    };
    const std::vector<Case> cases = {
        {0xFFFFFFFFu, {0, 1, 2047, 33, 64}},
        {1u << 1, {1, 33}},
        {1u << 0, {0, 64}},
        {1u << 31, {2047}},
        {0, {}},
    };
    for (const Case& c : cases) {
        CPhotoFilter filter;
        filter.cameraMask = c.mask;
        std::vector<UPHOTO_ITEM> list;
        EXPECT_EQ(List(filter, list), static_cast<int>(c.cameras.size())) << c.mask;
        std::vector<int> cameras;
        for (const auto& item : list)
            cameras.push_back(item.camera);
        std::vector<int> expected = c.cameras;
        std::sort(cameras.begin(), cameras.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(cameras, expected) << c.mask;
    }
}

TEST_F(PhotoListing, MissingFolderListsNothing)
{
    CPhotoFilter filter;
    filter.folder = m_folder.Path() + "/missing";
    std::vector<UPHOTO_ITEM> list{Item(1, "stale", 0)};
    EXPECT_EQ(filter.ListPhotos(list, 0, 10), 0);
    EXPECT_TRUE(list.empty());
}

TEST(PhotoStore, SavesAndLoadsThePicture)
{
    CPhotoFolder folder;
    const std::string photos = folder.Path() + "/zureSnapshots";  // made on the first save
    const TestPicture picture(64, 48);
    const UPHOTO_ITEM item = Item(8, "Gate", Time(2016, 3, 5));
    ASSERT_FALSE(PhotoExists(photos, item));
    ASSERT_TRUE(SavePhoto(photos, item, picture.header, picture.bits.data(), 0));
    EXPECT_TRUE(PhotoExists(photos, item));
    EXPECT_TRUE(std::filesystem::exists(photos + "/2016_03_05_14_07_09_250_C09_Gate.jpg"));

    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    ASSERT_TRUE(LoadPhoto(photos, item, header, bits, 0));
    EXPECT_EQ(header.biWidth, 64);
    EXPECT_EQ(header.biHeight, 48);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_LE(MaxDifference(header, bits, picture.header, picture.bits, 64, 48), 24);

    // Saving again replaces the photo.
    const TestPicture dark(64, 48, 20);
    ASSERT_TRUE(SavePhoto(photos, item, dark.header, dark.bits.data(), 0));
    ASSERT_TRUE(LoadPhoto(photos, item, header, bits, 0));
    EXPECT_LE(MaxDifference(header, bits, dark.header, dark.bits, 64, 48), 24);
    EXPECT_EQ(folder.Entries().size(), 2u);  // the folder and the one photo
}

TEST(PhotoStore, FailedSavesLoseNothing)
{
    CPhotoFolder folder;
    const TestPicture picture(32, 24);
    const UPHOTO_ITEM item = Item(8, "Gate", Time(2016, 3, 5));
    ASSERT_TRUE(SavePhoto(folder.Path(), item, picture.header, picture.bits.data(), 0));
    const auto size = std::filesystem::file_size(PhotoFilePath(folder.Path(), item));

    BITMAPINFOHEADER bad = picture.header;
    bad.biBitCount = 32;
    EXPECT_FALSE(SavePhoto(folder.Path(), item, bad, picture.bits.data(), 0));
    EXPECT_FALSE(SavePhoto(folder.Path(), item, picture.header, nullptr, 0));
    EXPECT_EQ(std::filesystem::file_size(PhotoFilePath(folder.Path(), item)), size);
    EXPECT_EQ(folder.Entries().size(), 1u);
    // Only one missing level of the folder is made.
    EXPECT_FALSE(SavePhoto(folder.Path() + "/a/b", item, picture.header, picture.bits.data(), 0));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/a"));
}

TEST(PhotoStore, MarkedPhotosLoadWithTheMarkValueAndWithout)
{
    CPhotoFolder folder;
    const TestPicture picture(48, 32);
    const UPHOTO_ITEM marked = Item(4, "marked", Time(2016, 3, 5));
    const UPHOTO_ITEM plain = Item(4, "plain", Time(2016, 3, 5));
    ASSERT_TRUE(SavePhoto(folder.Path(), marked, picture.header, picture.bits.data(), kDefaultPhotoMarkValue));
    ASSERT_TRUE(SavePhoto(folder.Path(), plain, picture.header, picture.bits.data(), 0));

    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    EXPECT_TRUE(LoadPhoto(folder.Path(), marked, header, bits, kDefaultPhotoMarkValue));
    EXPECT_TRUE(LoadPhoto(folder.Path(), marked, header, bits, 0));
    EXPECT_FALSE(LoadPhoto(folder.Path(), marked, header, bits, kDefaultPhotoMarkValue + 1));
    // The photos panel falls back to 0 for photos without the mark.
    EXPECT_FALSE(LoadPhoto(folder.Path(), plain, header, bits, kDefaultPhotoMarkValue));
    EXPECT_TRUE(LoadPhoto(folder.Path(), plain, header, bits, 0));

    // The mark binds the photo to its camera and time: a renamed file fails.
    const UPHOTO_ITEM renamed = Item(5, "marked", marked.time);
    std::filesystem::rename(PhotoFilePath(folder.Path(), marked), PhotoFilePath(folder.Path(), renamed));
    EXPECT_FALSE(LoadPhoto(folder.Path(), renamed, header, bits, kDefaultPhotoMarkValue));
    EXPECT_TRUE(LoadPhoto(folder.Path(), renamed, header, bits, 0));
}

TEST(PhotoStore, RefusesOversizedAndCorruptFilesAndKeepsThem)
{
    CPhotoFolder folder;
    const TestPicture picture(32, 24);
    const UPHOTO_ITEM good = Item(1, "good", Time(2016, 3, 5));
    ASSERT_TRUE(SavePhoto(folder.Path(), good, picture.header, picture.bits.data(), 0));
    std::string jpeg;
    {
        std::ifstream in(PhotoFilePath(folder.Path(), good), std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), {});
    }

    // A valid JPEG followed by padding up to 50,000,000 bytes (sparse).
    const UPHOTO_ITEM big = Item(1, "big", Time(2016, 3, 5));
    const std::string bigPath = folder.Touch(PhotoFileName(big) + ".jpg", jpeg);
    std::filesystem::resize_file(bigPath, static_cast<std::uintmax_t>(kPhotoMaxFileSize));
    const UPHOTO_ITEM truncated = Item(1, "truncated", Time(2016, 3, 5));
    folder.Touch(PhotoFileName(truncated) + ".jpg", jpeg.substr(0, jpeg.size() / 2));
    const UPHOTO_ITEM garbage = Item(1, "garbage", Time(2016, 3, 5));
    folder.Touch(PhotoFileName(garbage) + ".jpg", std::string(5000, '\xFF'));
    const UPHOTO_ITEM empty = Item(1, "empty", Time(2016, 3, 5));
    folder.Touch(PhotoFileName(empty) + ".jpg", "");
    const UPHOTO_ITEM missing = Item(1, "missing", Time(2016, 3, 5));

    for (const UPHOTO_ITEM& item : {big, truncated, garbage, empty, missing}) {
        BITMAPINFOHEADER header{};
        std::vector<BYTE> bits;
        EXPECT_FALSE(LoadPhoto(folder.Path(), item, header, bits, 0)) << item.text;
        EXPECT_FALSE(LoadThumbnail(folder.Path(), item, header, bits)) << item.text;
        EXPECT_FALSE(std::filesystem::exists(ThumbnailFilePath(folder.Path(), item))) << item.text;
    }
    EXPECT_EQ(std::filesystem::file_size(bigPath), static_cast<std::uintmax_t>(kPhotoMaxFileSize));
    // One byte less is read (and decodes, the padding being after the end of the picture).
    std::filesystem::resize_file(bigPath, static_cast<std::uintmax_t>(kPhotoMaxFileSize - 1));
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    EXPECT_TRUE(LoadPhoto(folder.Path(), big, header, bits, 0));
}

TEST(PhotoStore, ThumbnailIsBuiltOnceThenReused)
{
    CPhotoFolder folder;
    const TestPicture picture(640, 480);
    const UPHOTO_ITEM item = Item(2, "thumb", Time(2016, 3, 5));
    ASSERT_TRUE(SavePhoto(folder.Path(), item, picture.header, picture.bits.data(), kDefaultPhotoMarkValue));
    const std::string thumbPath = ThumbnailFilePath(folder.Path(), item);
    ASSERT_FALSE(std::filesystem::exists(thumbPath));

    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    ASSERT_TRUE(LoadThumbnail(folder.Path(), item, header, bits));
    EXPECT_EQ(header.biWidth, kThumbnailWidth);
    EXPECT_EQ(header.biHeight, kThumbnailHeight);
    ASSERT_TRUE(std::filesystem::exists(thumbPath));
    // The whole photo in the whole thumbnail: its corners are the photo's corners.
    const struct {
        int tx, ty, px, py;
    } corners[] = {{0, 0, 0, 0}, {95, 0, 639, 0}, {0, 79, 0, 479}, {95, 79, 639, 479}};
    for (const auto& c : corners) {
        const auto t = PixelAt(header, bits, c.tx, c.ty);
        const auto p = PixelAt(picture.header, picture.bits, c.px, c.py);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(t[k], p[k], 24) << c.tx << "," << c.ty;
    }

    // The second call reads the thumbnail: it works without the photo.
    ASSERT_TRUE(std::filesystem::remove(PhotoFilePath(folder.Path(), item)));
    std::vector<BYTE> again;
    ASSERT_TRUE(LoadThumbnail(folder.Path(), item, header, again));
    EXPECT_EQ(again, bits);

    // A corrupt thumbnail is made again from the photo.
    ASSERT_TRUE(SavePhoto(folder.Path(), item, picture.header, picture.bits.data(), 0));
    folder.Touch(std::string(kThumbnailFolder) + "/" + PhotoFileName(item) + ".jpg", "not a jpeg");
    ASSERT_TRUE(LoadThumbnail(folder.Path(), item, header, again));
    EXPECT_EQ(header.biWidth, kThumbnailWidth);
    EXPECT_GT(std::filesystem::file_size(thumbPath), 100u);
}

// Names the narrow code page cannot hold: each tile is the file it was
// listed from, for loading, thumbnails, deleting and the existence check,
// also beside "___", the name such a text once came out as.
TEST(PhotoStore, AListedPhotoIsTheFileItWasListedFrom)
{
    CPhotoFolder folder;
    const std::string prefix = "2016_03_05_14_07_09_250_C09_";
    const std::string names[] = {
        prefix + "\xE6\x9D\xB1\xE4\xBA\xAC.jpg",         // Chinese
        prefix + "\xF0\x9F\x93\xB7 cam.jpg",             // an emoji
        prefix + "\xFF\xFE" "bad.jpg",                   // bytes that are not UTF-8
        prefix + "__.jpg",                               // what the Chinese text once became
        prefix + "___.jpg",
        prefix + "K\xC3\xA4se.jpg",                      // fits the code page
    };
    // A picture of its own per file, told apart by its red.
    std::map<std::string, BYTE> redOf;
    for (size_t i = 0; i < std::size(names); ++i) {
        const BYTE red = static_cast<BYTE>(20 + 40 * i);
        const TestPicture picture(32, 24, red);
        const UPHOTO_ITEM made = Item(8, "tmp", Time(2016, 3, 5));
        ASSERT_TRUE(SavePhoto(folder.Path(), made, picture.header, picture.bits.data(), 0));
        std::filesystem::rename(PhotoFilePath(folder.Path(), made), folder.Path() + "/" + names[i]);
        redOf[names[i]] = red;
    }
    CPhotoFilter filter;
    filter.folder = folder.Path();
    std::vector<UPHOTO_ITEM> list;
    ASSERT_EQ(filter.ListPhotos(list, 0, 100), static_cast<int>(std::size(names)));
    std::set<std::string> seen;
    for (const UPHOTO_ITEM& item : list) {
        SCOPED_TRACE(item.fileName);
        ASSERT_EQ(redOf.count(item.fileName), 1u);
        seen.insert(item.fileName);
        EXPECT_EQ(item.camera, 8);
        EXPECT_EQ(PhotoFilePath(folder.Path(), item), folder.Path() + "/" + item.fileName);
        EXPECT_TRUE(PhotoExists(folder.Path(), item));
        BITMAPINFOHEADER header{};
        std::vector<BYTE> bits;
        ASSERT_TRUE(LoadPhoto(folder.Path(), item, header, bits, 0));
        EXPECT_NEAR(PixelAt(header, bits, 16, 12)[2], redOf[item.fileName], 12) << "the picture of this file";
        ASSERT_TRUE(LoadThumbnail(folder.Path(), item, header, bits));
        EXPECT_NEAR(PixelAt(header, bits, 48, 40)[2], redOf[item.fileName], 12);
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/thumbnails/" + item.fileName));
    }
    EXPECT_EQ(seen.size(), std::size(names));

    // Deleting one removes that photo and its thumbnail and nothing else.
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].fileName);
        ASSERT_TRUE(DeletePhoto(folder.Path(), list[i]));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/" + list[i].fileName));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/thumbnails/" + list[i].fileName));
        for (size_t k = i + 1; k < list.size(); ++k)
            EXPECT_TRUE(PhotoExists(folder.Path(), list[k])) << list[k].fileName;
    }
}

// A text typed for a photo goes into the name exactly as typed, or is
// refused: changed to fit, it could take the name of another photo.
TEST(PhotoName, TypedTextsGoIntoTheNameAsTypedOrAreRefused)
{
    const INT64 time = Time(2016, 3, 5);
    const std::string prefix = "2016_03_05_14_07_09_250_C09_";
    // The longest prefix (camera 2048) leaves 221 bytes for any camera.
    const size_t room = kPhotoNameMaxBytes - 4 - std::string("2016_03_05_14_07_09_250_C2048_").size();
    const struct {
        std::string typed;
        bool kept;
    } cases[] = {
        {"Gate 1", true},
        {"", true},
        {"K\xC3\xA4se-2_b", true},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", true},      // Chinese letters
        {"\xF0\xA0\x80\x80", true},              // a letter beyond the basic plane
        {std::string(room, 'a'), true},
        {std::string(room + 1, 'a'), false},
        {"\xF0\x9F\x93\xB7 cam", false},         // an emoji is no letter
        {"a.b", false},
        {"../x", false},
        {"x/y", false},
        {"tab\there", false},
        {"\xFF" "bad", false},                   // not UTF-8
        {"\xE6\x9D", false},                     // a cut character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(IsValidPhotoText(c.typed), c.kept);
        UPHOTO_ITEM item;
        item.text = "untouched";
        ASSERT_EQ(NewPhotoItem(8, time, c.typed, item), c.kept);
        if (!c.kept) {
            EXPECT_EQ(item.text, "untouched");
            continue;
        }
        EXPECT_EQ(item.fileName, prefix + c.typed + ".jpg");
        EXPECT_EQ(item.camera, 8);
        EXPECT_EQ(item.time, time);
    }

    // Saved and listed, the photo is found under the name typed.
    CPhotoFolder folder;
    const TestPicture picture(32, 24);
    UPHOTO_ITEM tokyo;
    ASSERT_TRUE(NewPhotoItem(8, time, "\xE6\x9D\xB1\xE4\xBA\xAC", tokyo));
    ASSERT_TRUE(SavePhoto(folder.Path(), tokyo, picture.header, picture.bits.data(), 0));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{tokyo.fileName});
    CPhotoFilter filter;
    filter.folder = folder.Path();
    std::vector<UPHOTO_ITEM> list;
    ASSERT_EQ(filter.ListPhotos(list, 0, 10), 1);
    EXPECT_EQ(list[0].fileName, tokyo.fileName);
}

TEST(PhotoStore, DeleteAndExists)
{
    CPhotoFolder folder;
    const TestPicture picture(32, 24);
    const UPHOTO_ITEM withThumb = Item(1, "a", Time(2016, 3, 5));
    const UPHOTO_ITEM withoutThumb = Item(1, "b", Time(2016, 3, 5));
    ASSERT_TRUE(SavePhoto(folder.Path(), withThumb, picture.header, picture.bits.data(), 0));
    ASSERT_TRUE(SavePhoto(folder.Path(), withoutThumb, picture.header, picture.bits.data(), 0));
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    ASSERT_TRUE(LoadThumbnail(folder.Path(), withThumb, header, bits));

    EXPECT_TRUE(DeletePhoto(folder.Path(), withoutThumb));
    EXPECT_FALSE(PhotoExists(folder.Path(), withoutThumb));
    EXPECT_TRUE(DeletePhoto(folder.Path(), withThumb));
    EXPECT_FALSE(PhotoExists(folder.Path(), withThumb));
    EXPECT_FALSE(std::filesystem::exists(ThumbnailFilePath(folder.Path(), withThumb)));
    EXPECT_FALSE(DeletePhoto(folder.Path(), withThumb));

    // A folder of a photo's name counts as there.
    const UPHOTO_ITEM folderItem = Item(1, "dir", Time(2016, 3, 5));
    std::filesystem::create_directory(PhotoFilePath(folder.Path(), folderItem));
    EXPECT_TRUE(PhotoExists(folder.Path(), folderItem));
    EXPECT_FALSE(LoadPhoto(folder.Path(), folderItem, header, bits, 0));
}

// A fresh account has no pictures folder yet: the first save into the
// default folder makes it, wherever the account's user-dirs.dirs puts it;
// so does a save into a folder below the home whose parents are missing.
TEST(PhotoStore, TheFirstSaveMakesTheDefaultFolderAndTheMissingPicturesFolder)
{
    struct Case {
        const char* userDirs;   // the line of user-dirs.dirs; empty: no file
        const char* expected;   // the default folder below HOME
        const char* typed;      // what follows the default folder in the settings
    };
    const Case cases[] = {
        {"", "/Pictures/zureSnapshots", ""},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder/Kamera\"", "/Bilder/Kamera/zureSnapshots", ""},
        {"", "/Pictures/zureSnapshots", "/"},
    };
    const TestPicture picture(32, 24);
    const UPHOTO_ITEM item = Item(8, "Gate", Time(2016, 3, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userDirs) + c.typed);
        CFreshAccount account;
        if (*c.userDirs)
            account.WriteUserDirs(c.userDirs);
        const std::string folder = DefaultPhotoFolder();
        ASSERT_EQ(folder, account.Home() + c.expected);
        ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path()));
        ASSERT_TRUE(SavePhoto(folder + c.typed, item, picture.header, picture.bits.data(), 0));
        EXPECT_TRUE(std::filesystem::is_regular_file(PhotoFilePath(folder, item)));
        BITMAPINFOHEADER header{};
        std::vector<BYTE> bits;
        EXPECT_TRUE(LoadPhoto(folder, item, header, bits, 0));
    }

    // The folder of ZEM_PHOTO_DIR is the default one too.
    CFreshAccount account;
    const std::string named = account.Home() + "/demo/photos";
    setenv("ZEM_PHOTO_DIR", named.c_str(), 1);
    EXPECT_TRUE(SavePhoto(named, item, picture.header, picture.bits.data(), 0));
    EXPECT_TRUE(std::filesystem::is_regular_file(PhotoFilePath(named, item)));
    // A folder stored earlier below the home, whose parents are missing:
    // the pictures folder that user-dirs.dirs named then is not made yet.
    const std::string stored = account.Home() + "/Bilder/zureSnapshots";
    EXPECT_TRUE(SavePhoto(stored, item, picture.header, picture.bits.data(), 0));
    EXPECT_TRUE(std::filesystem::is_regular_file(PhotoFilePath(stored, item)));
    // A folder outside the home still gets one missing level at most.
    const std::string outside = std::filesystem::path(account.Home()).parent_path().string() + "/media/photos";
    EXPECT_FALSE(SavePhoto(outside, item, picture.header, picture.bits.data(), 0));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(outside).parent_path()));
}

// A folder the program may not write to: the save fails, the photo that
// was there keeps its bytes and no temporary file is left; a folder that
// cannot be made below a locked one is not made.
TEST(PhotoStore, AnUnwritableFolderFailsTheSaveAndKeepsWhatIsThere)
{
    namespace fs = std::filesystem;
    CPhotoFolder folder;
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string photos = folder.Path() + "/photos";
    const std::string locked = folder.Path() + "/locked";
    fs::create_directory(locked);
    const TestPicture picture(32, 24);
    const TestPicture dark(32, 24, 20);
    const UPHOTO_ITEM item = Item(8, "Gate", Time(2016, 3, 5));
    ASSERT_TRUE(SavePhoto(photos, item, picture.header, picture.bits.data(), 0));
    std::ifstream in(PhotoFilePath(photos, item), std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(photos, readOnly);
    fs::permissions(locked, readOnly);
    {
        CPermissionsApply permissions;
        EXPECT_FALSE(SavePhoto(photos, item, dark.header, dark.bits.data(), 0));
        EXPECT_FALSE(SavePhoto(photos, Item(9, "New", Time(2016, 3, 5)), dark.header, dark.bits.data(), 0));
        EXPECT_FALSE(SavePhoto(locked + "/photos", item, dark.header, dark.bits.data(), 0));
    }
    fs::permissions(photos, fs::perms::owner_all);
    fs::permissions(locked, fs::perms::owner_all);
    std::ifstream again(PhotoFilePath(photos, item), std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"locked", "photos", "photos/" + PhotoFileName(item) + ".jpg"}));
}

TEST(PhotoStore, DefaultFolderIsInThePicturesFolder)
{
    unsetenv("ZEM_PHOTO_DIR");
    EXPECT_EQ(DefaultPhotoFolder(), GetSpecialFolderPath(CSIDL_MYPICTURES) + "/zureSnapshots");
    setenv("ZEM_PHOTO_DIR", "/tmp/elsewhere", 1);
    EXPECT_EQ(DefaultPhotoFolder(), "/tmp/elsewhere");
    unsetenv("ZEM_PHOTO_DIR");
}

}  // namespace
