// The file store on a temporary root: folder names, pictures read by content
// with their size limits, the small-icon strip, listing and deleting images,
// and forgetting one settings set's folder without touching another's.
#include "EMapTestSupport.h"

#include "client/emap/EMapFiles.h"
#include "framework/ZureIni.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

using namespace EMAP;
using namespace emaptest;
namespace fs = std::filesystem;

namespace {

// The tests also spell this text out as a file name on disk, so the literal and those paths must
// change together.
constexpr GUID kPlanA = GuidLiteral("aaaaaaaa-1111-2222-3333-444444444444");
constexpr GUID kPlanB = GuidLiteral("bbbbbbbb-1111-2222-3333-444444444444");

// Points the store at a private root through two process-wide settings: the program folder
// override, where icons are read, and ZEM_EMAP_DIR, where maps and pictures are written. Tests can
// therefore create, damage and delete files freely.
class EMapStore : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders. The remove_all that follows clears what a killed run with the same id may have
        // left.
        m_root = fs::path(testing::TempDir()) / ("emapstore_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        m_icons = m_root / "program" / "eMap" / "ICONS";
        fs::create_directories(m_icons);
        SetProgramFolderOverride((m_root / "program").string());
        // Only the variable is set; the emap folder itself is not created, so a test that finds it
        // there has seen the store create it.
        setenv("ZEM_EMAP_DIR", (m_root / "emap").c_str(), 1);
    }
    void TearDown() override
    {
        // Both settings outlive the fixture object. Left in place, they would send later tests in
        // this process to a folder that the last step deletes.
        unsetenv("ZEM_EMAP_DIR");
        SetProgramFolderOverride("");
        fs::remove_all(m_root);
    }
    // Names the PNG format explicitly because some callers pass a path without an extension, from
    // which Qt could not choose one. A failed save ends only this helper, not the calling test.
    void Picture(const fs::path& path, int w, int h, QColor colour = Qt::red)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    }
    fs::path m_root;
    fs::path m_icons;
};

TEST_F(EMapStore, FoldersOfSettingsSets)
{
    CEMapFiles store;
    std::string text;
    // A store on which SetFolder was not called works on set 0, whose folder is DATA itself with
    // no suffix. Other sets get a sub-folder with the number padded to four digits, so 12 becomes
    // CONNECTION0012.
    store.GetDataFolder(text);
    EXPECT_EQ(text, (m_root / "emap" / "DATA").string());
    store.GetFolderSuffix(text);
    EXPECT_EQ(text, "");
    store.SetFolder(12);
    store.GetDataFolder(text);
    EXPECT_EQ(text, (m_root / "emap" / "DATA" / "CONNECTION0012").string());
    store.GetIconsFolder(text);
    EXPECT_EQ(text, m_icons.string());
    CEMapFiles::ImageFileName(text, kPlanA);
    EXPECT_EQ(text, "aaaaaaaa-1111-2222-3333-444444444444");
    // The key is icon type and state. Type -1 names the small-icon strip, and types just outside
    // the range, 14 and -2, give UNKNOWN.png instead of failing.
    const std::pair<std::pair<int, int>, const char*> icons[] = {
        {{-1, 0}, "S_ICONS_0.png"},    {{-1, 1}, "S_ICONS_1.png"},   {{0, 0}, "B_CAMERA_0_U.png"},
        {{7, 1}, "B_CAMERA_1_UR.png"}, {{8, 0}, "B_DOME_0.png"},     {{11, 1}, "B_OUTPUT_1_L.png"},
        {{13, 1}, "B_EMAP_1.png"},     {{14, 0}, "UNKNOWN.png"},     {{-2, 1}, "UNKNOWN.png"}};
    for (const auto& [key, name] : icons) {
        CEMapFiles::IconFileName(text, key.first, key.second);
        EXPECT_EQ(text, name);
    }

    ASSERT_TRUE(store.EnsureFolders());
    struct stat st {};
    ASSERT_EQ(::stat((m_root / "emap" / "DATA" / "CONNECTION0012").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: access for the
    // owner only. The upper emap folder is checked too, since EnsureFolders has to create the
    // whole chain.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((m_root / "emap").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(EMapStore, DocumentsSaveAndLoadInTheirSet)
{
    CEMapFiles store;
    store.SetFolder(3);
    CEMapDoc doc;
    doc.SetName("set three");
    // No EnsureFolders call comes first: saving has to create the set's folder by itself.
    ASSERT_TRUE(store.SaveDocument(doc));
    EXPECT_TRUE(fs::exists(m_root / "emap" / "DATA" / "CONNECTION0003" / "ZURE-EMAP.bin"));
    CEMapDoc loaded;
    EXPECT_TRUE(store.LoadDocument(loaded));
    EXPECT_EQ(loaded.GetName(), "set three");
    // Set 0 has no map file here. The load must report that and leave the passed document
    // untouched, which the name set just before shows.
    store.SetFolder(0);
    loaded.SetName("kept");
    EXPECT_FALSE(store.LoadDocument(loaded));
    EXPECT_EQ(loaded.GetName(), "kept");
}

TEST_F(EMapStore, IconsUpToSixtyFourPixelsAndTheErrorMark)
{
    // The limit of 64 is inclusive and holds for each side separately: 64x64 loads, while 65x64
    // and 64x65 are refused. A refused load also empties the caller's image, so an earlier icon
    // cannot be shown by mistake.
    Picture(m_icons / "B_DOME_0.png", 64, 64, Qt::blue);
    Picture(m_icons / "B_DOME_1.png", 65, 64);
    Picture(m_icons / "B_SOUND_0.png", 64, 65);
    Picture(m_icons / "B_ERROR.png", 8, 8, Qt::green);
    CEMapFiles store;
    QImage icon;
    EXPECT_TRUE(store.LoadIcon(kIconDome, 0, FALSE, icon));
    EXPECT_EQ(icon.size(), QSize(64, 64));
    EXPECT_FALSE(store.LoadIcon(kIconDome, 1, FALSE, icon));
    EXPECT_TRUE(icon.isNull());
    EXPECT_FALSE(store.LoadIcon(kIconSound, 0, FALSE, icon));
    EXPECT_FALSE(store.LoadIcon(kIconInput, 0, FALSE, icon)); // missing

    // With the flag set, the 8x8 mark is laid into the lower left corner. On a 64-pixel-high icon
    // it covers columns 0 to 7 and rows 56 to 63, so (7,56) is its last corner and (8,63) and
    // (0,55) lie just outside.
    ASSERT_TRUE(store.LoadIcon(kIconDome, 0, TRUE, icon));
    EXPECT_EQ(QColor(icon.pixel(0, 63)), QColor(Qt::green));
    EXPECT_EQ(QColor(icon.pixel(7, 56)), QColor(Qt::green));
    EXPECT_EQ(QColor(icon.pixel(8, 63)), QColor(Qt::blue));
    EXPECT_EQ(QColor(icon.pixel(0, 55)), QColor(Qt::blue));

    // If the mark cannot be read, the marked load fails as a whole rather than returning the plain
    // icon, which would hide the error state.
    fs::remove(m_icons / "B_ERROR.png");
    EXPECT_FALSE(store.LoadIcon(kIconDome, 0, TRUE, icon));
    EXPECT_TRUE(icon.isNull());
}

TEST_F(EMapStore, PicturesAreReadByContent)
{
    // A PNG under a GUID name (no extension), a BMP under a PNG's name.
    CEMapFiles store;
    // Picture writes straight into the data folder without going through the store, so the folder
    // must exist first.
    store.EnsureFolders();
    std::string folder;
    store.GetDataFolder(folder);
    Picture(fs::path(folder) / "aaaaaaaa-1111-2222-3333-444444444444", 20, 10);
    QImage bmp(5, 5, QImage::Format_RGB32);
    bmp.fill(Qt::white);
    // BMP data under a .png name loads only if the reader looks at the content and ignores the
    // extension.
    ASSERT_TRUE(bmp.save(QString::fromStdString((m_icons / "B_LABEL.png").string()), "BMP"));
    QImage image;
    ASSERT_TRUE(store.LoadImage(kPlanA, image));
    EXPECT_EQ(image.size(), QSize(20, 10));
    EXPECT_TRUE(store.LoadLabelImage(image));
    std::ofstream(fs::path(folder) / "bbbbbbbb-1111-2222-3333-444444444444") << "not a picture";
    EXPECT_FALSE(store.LoadImage(kPlanB, image));
}

TEST_F(EMapStore, SmallIconStrips)
{
    struct Case {
        int width, height;
        bool loads;
    };
    // A strip needs 15 cells of 16 pixels, so 240 is the smallest width: 239 is refused and 256 is
    // accepted. The height must not exceed 16.
    for (const Case c : {Case{240, 16, true}, Case{239, 16, false}, Case{240, 17, false}, Case{256, 16, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        QImage strip(c.width, c.height, QImage::Format_ARGB32);
        strip.fill(Qt::transparent);
        for (int y = 0; y < c.height; ++y) {
            // Each cell gets its own column: cell 3 starts at x 48, so its red line is at 49 and
            // appears at x 1 of the cut-out icon. The overlay cell starts at 224, and its yellow
            // line appears at x 2.
            strip.setPixelColor(3 * 16 + 1, y, Qt::red);         // cell 3
            strip.setPixelColor(14 * 16 + 2, y, Qt::yellow);     // the overlay cell
        }
        ASSERT_TRUE(strip.save(QString::fromStdString((m_icons / "S_ICONS_1.png").string()), "PNG"));
        CEMapFiles store;
        QImage icon;
        EXPECT_EQ(store.LoadSmallIcon(3, 1, TRUE, icon), c.loads ? TRUE : FALSE);
        if (!c.loads)
            continue;
        ASSERT_EQ(icon.size(), QSize(16, 16));
        // Transparent pixels come back filled with this fixed background colour, so the result is
        // opaque.
        EXPECT_EQ(QColor(icon.pixel(0, 0)), QColor(72, 77, 83));
        EXPECT_EQ(QColor(icon.pixel(1, 5)), QColor(Qt::red));
        EXPECT_EQ(QColor(icon.pixel(2, 5)), QColor(Qt::yellow));
        // Without the overlay, x 2 shows the background again, which proves that the yellow came
        // from cell 14 and not from cell 3.
        ASSERT_TRUE(store.LoadSmallIcon(3, 1, FALSE, icon));
        EXPECT_EQ(QColor(icon.pixel(2, 5)), QColor(72, 77, 83));
    }
}

TEST_F(EMapStore, ImportListAndDeleteUnreferenced)
{
    CEMapFiles store;
    const fs::path source = m_root / "plan.png";
    Picture(source, 4, 4);
    GUID first, second, failed;
    // Each import gets a new id, so the same source imported twice gives two independent pictures.
    // A failed import is reported only through a nil id.
    store.ImportImage(&first, source.string());
    store.ImportImage(&second, source.string());
    store.ImportImage(&failed, (m_root / "missing.png").string());
    EXPECT_FALSE(CEMapFiles::IsNilImageId(&first));
    EXPECT_TRUE(CEMapFiles::IsNilImageId(&failed));
    EXPECT_TRUE(store.ImageExists(first));

    CEMapDoc doc;
    // The picture is used by a child node and not by the root, so the later clean-up must search
    // the whole tree for references.
    AddNode(*doc.GetRoot(), "plan")->SetBackground(first);
    ASSERT_TRUE(store.SaveDocument(doc));
    std::string folder;
    store.GetDataFolder(folder);
    // Neither this file nor the sub-folder has a GUID as its name, so they must not be listed as
    // images, and the clean-up must leave the file alone.
    std::ofstream(fs::path(folder) / "notes.txt") << "kept";
    fs::create_directories(fs::path(folder) / "CONNECTION0001");

    std::vector<GUID> images;
    store.ListImages(images);
    // The listing follows no promised order, so both sides are sorted before they are compared.
    std::sort(images.begin(), images.end());
    std::vector<GUID> expected = {first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(images, expected);

    store.DeleteUnreferenced(doc);
    EXPECT_TRUE(store.ImageExists(first));
    EXPECT_FALSE(store.ImageExists(second));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "notes.txt"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "ZURE-EMAP.bin"));

    const fs::path out = m_root / "export";
    fs::create_directories(out);
    EXPECT_TRUE(store.ExportImage(first, out.string()));
    CEMapFiles other;
    other.SetFolder(5);
    // Unlike ImportImage, this copy keeps the picture's id, so a map that refers to it stays valid
    // in the other set.
    EXPECT_TRUE(other.CopyImageFrom(first, out.string()));
    EXPECT_TRUE(other.ImageExists(first));
}

TEST_F(EMapStore, DeleteAllOfOneSetSparesTheOthers)
{
    CEMapFiles set0, set3;
    set3.SetFolder(3);
    CEMapDoc doc;
    const fs::path source = m_root / "plan.png";
    Picture(source, 4, 4);
    GUID image0, image3;
    set0.ImportImage(&image0, source.string());
    set3.ImportImage(&image3, source.string());
    set0.SaveDocument(doc);
    set3.SaveDocument(doc);

    EXPECT_TRUE(set3.DeleteAll());
    EXPECT_FALSE(set3.ImageExists(image3));
    EXPECT_FALSE(fs::exists(m_root / "emap" / "DATA" / "CONNECTION0003" / "ZURE-EMAP.bin"));
    EXPECT_TRUE(set0.ImageExists(image0));
    EXPECT_TRUE(fs::exists(m_root / "emap" / "DATA" / "ZURE-EMAP.bin"));
    // Set 0's folder holds set 3's as a sub-folder; deleting set 0 leaves it.
    set3.ImportImage(&image3, source.string());
    EXPECT_TRUE(set0.DeleteAll());
    EXPECT_FALSE(set0.ImageExists(image0));
    EXPECT_TRUE(set3.ImageExists(image3));
}

TEST_F(EMapStore, ReceivedPictureReplacesTheOldFile)
{
    CEMapFiles store;
    const char first[] = "first, longer content";
    const char second[] = "second";
    // sizeof counts the closing zero, so 22 bytes are written first and 7 afterwards. Writing over
    // the old file without cutting it would leave its size at 22.
    ASSERT_TRUE(store.WriteImage(kPlanA, first, sizeof first));
    ASSERT_TRUE(store.WriteImage(kPlanA, second, sizeof second));
    std::string folder;
    store.GetDataFolder(folder);
    EXPECT_EQ(fs::file_size(fs::path(folder) / "aaaaaaaa-1111-2222-3333-444444444444"), sizeof second);
}

// A map of many plans and icons, so that a save takes a while.
std::string MapBytes(int plans, const std::string& name)
{
    // Builds a document with 32 objects per plan, so 300 plans carry 9600. The remainder by 64
    // keeps the slot within 0 to 63.
    CEMapDoc doc;
    doc.SetName(name);
    for (int p = 0; p < plans; ++p) {
        CEMapItemNode* plan = AddNode(*doc.GetRoot(), name + std::to_string(p));
        for (int i = 0; i < 32; ++i)
            AddObject(*plan, p % 64, i % 4, i);
    }
    const std::vector<BYTE> bytes = Bytes(doc);
    return {bytes.begin(), bytes.end()};
}

// A process saving over and over, read meanwhile and killed at a random
// moment: the file on disk is always one of the two versions, whole (the
// e-map file still loads). The writers are the store's own: the e-map file and a picture
// received from a server.
TEST_F(EMapStore, KillingASaveAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    CEMapFiles store;
    ASSERT_TRUE(store.EnsureFolders());
    std::string folder;
    store.GetDataFolder(folder);
    // The two versions differ in both length and content, so a cut file or a mixture of them
    // matches neither.
    struct Writer {
        const char* what;
        fs::path path;
        std::string versions[2];
        std::function<bool(const std::string&)> save;
    };
    const fs::path mapPath = fs::path(folder) / kEMapFileName;
    Writer writers[] = {
        {"e-map file", mapPath, {MapBytes(300, "old plan "), MapBytes(200, "new plan ")},
         [&](const std::string& bytes) {
             CEMapStream stream;
             stream.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
             return stream.SaveFile(mapPath.string()) != FALSE;
         }},
        {"received picture", fs::path(folder) / "aaaaaaaa-1111-2222-3333-444444444444",
         {std::string(3'000'000, 'a'), std::string(2'000'000, 'b')},
         [&](const std::string& bytes) { return store.WriteImage(kPlanA, bytes.data(), bytes.size()) != FALSE; }},
    };
    std::mt19937 random(58);
    for (Writer& w : writers) {
        SCOPED_TRACE(w.what);
        // The first version must be on disk before a child starts, or the first read could find no
        // file.
        ASSERT_TRUE(w.save(w.versions[0]));
        for (int round = 0; round < 25; ++round) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child begins with version 1, the one not on disk at the start, and then
                // alternates. The loop has no exit, so the child never returns into the test or
                // runs its TearDown.
                for (unsigned i = 1;; ++i)
                    w.save(w.versions[i % 2]);
            }
            {
                // Killed however this scope ends, a failed check included.
                struct Saver {
                    pid_t pid;
                    // SIGKILL cannot be caught, so the writer gets no chance to tidy up. Waiting
                    // for it ensures that it has stopped writing before the file is read again and
                    // the next round forks.
                    ~Saver()
                    {
                        ::kill(pid, SIGKILL);
                        int status = 0;
                        ::waitpid(pid, &status, 0);
                    }
                } saver{child};
                // Loads made while the other process saves see a whole
                // version too (two clients sharing the data folder).
                const auto until = std::chrono::steady_clock::now() +
                                   std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random));
                // The body runs before the time is tested, so even a delay of 0 microseconds gives
                // one read while the child is alive.
                do {
                    const std::string meanwhile = ReadWhole(w.path);
                    ASSERT_TRUE(meanwhile == w.versions[0] || meanwhile == w.versions[1])
                        << "round " << round << ", while saving: " << meanwhile.size() << " bytes";
                } while (std::chrono::steady_clock::now() < until);
            }
            // The child is gone by now, so this is the state a crash leaves behind.
            const std::string seen = ReadWhole(w.path);
            ASSERT_TRUE(seen == w.versions[0] || seen == w.versions[1])
                << "round " << round << ": " << seen.size() << " bytes";
        }
    }
    CEMapDoc loaded;
    EXPECT_TRUE(loaded.LoadFile(mapPath.string()));
}

// Copying a picture in over one a plan uses: a copy that fails (the source
// went away, a folder in the way) keeps the old picture.
TEST_F(EMapStore, AFailedPictureCopyKeepsTheOldPicture)
{
    CEMapFiles store;
    // 11 is the length without the closing zero, so the file compares equal to the plain text
    // below.
    ASSERT_TRUE(store.WriteImage(kPlanA, "old picture", 11));
    std::string folder;
    store.GetDataFolder(folder);
    const fs::path target = fs::path(folder) / "aaaaaaaa-1111-2222-3333-444444444444";
    const fs::path from = m_root / "import";
    fs::create_directories(from / "aaaaaaaa-1111-2222-3333-444444444444"); // a folder, not a picture
    EXPECT_FALSE(store.CopyImageFrom(kPlanA, from.string()));
    EXPECT_FALSE(store.CopyImageFrom(kPlanA, (m_root / "missing").string()));
    EXPECT_EQ(ReadWhole(target), "old picture");

    // The folder bearing the picture's name has to go before a file of that name can be created.
    fs::remove_all(from);
    fs::create_directories(from);
    std::ofstream(from / "aaaaaaaa-1111-2222-3333-444444444444", std::ios::binary) << "new picture";
    EXPECT_TRUE(store.CopyImageFrom(kPlanA, from.string()));
    EXPECT_EQ(ReadWhole(target), "new picture");
    // Nothing but the picture in the folder: no temporary file left.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++entries;
    // This covers the two failed copies as well as the successful one, since all of them worked on
    // this folder.
    EXPECT_EQ(entries, 1);
}

// A picture that is there but does not decode (cut by a crash of an older
// program, overwritten) counts as missing, so it is fetched again.
TEST_F(EMapStore, APictureThatDoesNotDecodeIsNotReadable)
{
    CEMapFiles store;
    ASSERT_TRUE(store.EnsureFolders());
    std::string folder;
    store.GetDataFolder(folder);
    const fs::path path = fs::path(folder) / "aaaaaaaa-1111-2222-3333-444444444444";
    EXPECT_FALSE(store.ImageReadable(kPlanA));
    Picture(path, 64, 48);
    EXPECT_TRUE(store.ImageReadable(kPlanA));
    const std::string whole = ReadWhole(path);
    const std::string damaged[] = {whole.substr(0, whole.size() / 2), std::string(), std::string(4096, '\xFF')};
    for (const std::string& bytes : damaged) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        // Existence says only that a file is there. Code deciding whether to fetch a picture again
        // must ask ImageReadable, which also decodes it.
        EXPECT_TRUE(store.ImageExists(kPlanA));
        EXPECT_FALSE(store.ImageReadable(kPlanA)) << bytes.size() << " bytes";
    }
}

} // namespace

// The icon pictures the build draws beside the program: every name the store
// asks for is there, within its size limits.
TEST(EMapIcons, TheProgramsIconsLoad)
{
    // Runs without the EMapStore fixture, so no temporary program folder is prepared and the icons
    // must already be in place.
    CEMapFiles store;
    std::string folder;
    store.GetIconsFolder(folder);
    // Stops at once and prints the folder, so a wrong location gives one clear message instead of
    // a failure for each icon.
    ASSERT_TRUE(fs::exists(fs::path(folder) / "B_ERROR.png")) << folder;
    QImage image;
    for (int state = 0; state < 2; ++state) {
        // Type 14 is one past the named icons and stands for UNKNOWN.png, so the fallback picture
        // is checked as well.
        for (int type = 0; type <= 14; ++type) {
            EXPECT_TRUE(store.LoadIcon(type, state, FALSE, image)) << type << " " << state;
            EXPECT_TRUE(store.LoadIcon(type, state, TRUE, image)) << type << " " << state;
        }
        // Cells 0 to 13 are the icons, and cell 14 is the overlay. The remainder switches the
        // overlay on for odd cells, so both ways of loading are used.
        for (int cell = 0; cell < 14; ++cell)
            EXPECT_TRUE(store.LoadSmallIcon(cell, state, cell % 2, image)) << cell;
    }
    EXPECT_TRUE(store.LoadLabelImage(image));
}
