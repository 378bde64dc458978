// The e-map file: byte-exact against the simulator's independent writer,
// the two readings of files without a slot count, skipped unknown kinds,
// truncation, bounds (slot count, nesting, file size), text conversion, and
// the document's activation and notifications.
#include "EMapTestSupport.h"

#include "client/emap/EMapModel.h"
#include "framework/ZureIni.h"
#include "tools/simulator/EmapFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace EMAP;
using namespace emaptest;
namespace fs = std::filesystem;

namespace {

constexpr GUID kEntry = GuidLiteral("11111111-2222-3333-4444-555555555555");
constexpr GUID kPlan = GuidLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

std::vector<BYTE> SimBytes(const zem::sim::EmapDocument& doc)
{
    const auto bytes = zem::sim::BuildEmapFile(doc);
    return {bytes.begin(), bytes.end()};
}

// One document for both writers. The size is stated by hand, so that a mistake shared by both
// writers still shows.
struct GoldenCase {
    const char* what;
    int slotCount;
    bool withObject;
    size_t size;
};

class GoldenBytes : public testing::TestWithParam<GoldenCase> {};

// Builds the same document through CEMapDoc and through the simulator's structure and expects
// equal bytes, so a change of the file layout has to be made in both writers.
TEST_P(GoldenBytes, MatchTheSimulatorsWriter)
{
    const GoldenCase c = GetParam();
    CEMapDoc doc;
    zem::sim::EmapDocument sim;
    sim.slotCount = static_cast<std::uint32_t>(c.slotCount);
    if (c.withObject) {
        doc.SetName("A");
        sim.name.assign(1, u'A');
        AddObject(*doc.GetRoot(), 0, kCategoryCamera, 0);
        sim.objects.push_back({});
    }
    const std::vector<BYTE> ours = Bytes(doc, c.slotCount);
    EXPECT_EQ(ours.size(), c.size);
    EXPECT_EQ(ours, SimBytes(sim));
}

// The sizes add up from fixed parts: 14 header bytes, 2 for an empty name, 18 per slot, and 49 for
// the root plan and the end byte. With 64 slots that is 16 + 1152 + 49 = 1217, with 16 slots 353;
// the name A adds 2 and the object 47, giving 402. The tests are named by index because gtest
// allows no spaces in names.
INSTANTIATE_TEST_SUITE_P(Documents, GoldenBytes,
                         testing::Values(GoldenCase{"empty", 64, false, 1217}, GoldenCase{"empty old", 16, false, 353},
                                         GoldenCase{"A", 16, true, 402}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(EMapFile, ObjectRecordIsTheSimulatorsRecord)
{
    CEMapDoc doc;
    auto* object = AddObject(*doc.GetRoot(), 63, kCategoryOutput, 31);
    object->SetPosition({-5, 700});
    object->SetIconType(kIconOutputLeft);
    zem::sim::EmapDocument sim;
    // The fields are x, y, icon type, category, index and connection, so 11 is the left output
    // icon and 3 the output category.
    sim.objects.push_back({-5, 700, 11, 3, 31, 63});
    const auto ours = Bytes(doc);
    const auto theirs = SimBytes(sim);
    ASSERT_EQ(ours, theirs);
    // kind, length 46 (4 + the 42 bytes of the record), tag 17 after the base record
    const size_t at = ours.size() - 1 - 47;
    // The 47 bytes before the end byte are the object: a kind byte, a 4-byte length that counts
    // itself, then the data. The base record therefore starts at offset 5 and the tag is at 5 + 17
    // = 22.
    EXPECT_EQ(ours[at], 2);
    EXPECT_EQ(ours[at + 1], 46);
    EXPECT_EQ(ours[at + 5 + 17], 17);
}

// The switch is read from zure.ini in the program folder, so the test points that folder at a
// directory of its own before Write. No slot count is passed: Write has to choose 16 by itself.
TEST(EMapFile, OldFormatSwitchWritesSixteenSlots)
{
    const fs::path dir = fs::path(testing::TempDir()) / "emap_oldformat";
    fs::create_directories(dir);
    std::ofstream(dir / "zure.ini") << "[ZEMC]\nemap.export_old_format=1\n";
    SetProgramFolderOverride(dir.string());
    CEMapDoc doc;
    CEMapStream stream;
    doc.Write(stream);
    SetProgramFolderOverride("");
    EXPECT_EQ(stream.GetSize(), 353);

    // Read back over a document whose later slots are set: they stay.
    CEMapDoc other;
    other.SetServerGuid(20, kEntry);
    other.SetServerGuid(3, kEntry);
    stream.Seek(0);
    EXPECT_TRUE(other.Read(stream));
    EXPECT_EQ(other.GetServerGuid(20), kEntry);
    // Slot 3 is among the 16 in the file, so the file's null GUID replaces the one set above.
    EXPECT_EQ(other.GetServerGuid(3), GUID_NULL);
}

TEST(EMapFile, NestedPlansRoundTrip)
{
    CEMapDoc doc;
    doc.SetName("Site");
    doc.SetServerGuid(5, kEntry);
    doc.SetServerName(5, "North gate");
    CEMapItemNode* root = doc.GetRoot();
    root->SetBackground(kPlan);
    CEMapItemNode* floor = AddNode(*root, "Floor 1");
    floor->SetPosition({128, 256});
    AddObject(*floor, 5, kCategoryInput, 7)->SetPosition({10, 20});
    AddObject(*root, 5, kCategoryCamera, 2);

    CEMapStream stream;
    ASSERT_TRUE(doc.Write(stream));
    stream.Seek(0);
    CEMapDoc copy;
    ASSERT_TRUE(copy.Read(stream));
    EXPECT_EQ(copy.GetName(), "Site");
    EXPECT_EQ(copy.GetServerGuid(5), kEntry);
    EXPECT_EQ(copy.GetServerName(5), "North gate");
    EXPECT_EQ(copy.GetRoot()->GetBackground(), kPlan);
    ASSERT_EQ(copy.GetRoot()->GetChildCount(), 2);
    // Children keep the order in which they were added, the floor before the camera. The
    // dynamic_cast also checks that the right class was created.
    auto* node = dynamic_cast<CEMapItemNode*>(copy.GetRoot()->GetChild(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "Floor 1");
    EXPECT_EQ(node->GetPosition(), (POINT{128, 256}));
    EXPECT_EQ(node->GetParent(), copy.GetRoot());
    auto* input = dynamic_cast<CEMapItemObject*>(node->GetChild(0));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetCategory(), kCategoryInput);
    EXPECT_EQ(input->GetIndex(), 7);
    EXPECT_EQ(input->GetConnection(), 5);
    EXPECT_EQ(input->GetIconType(), kIconInput);
    EXPECT_EQ(Bytes(copy), Bytes(doc));
}

// A file whose slot count is 0: written with 16 or 64 slot records.
std::vector<BYTE> WithoutSlotCount(int slotCount)
{
    CEMapDoc doc;
    AddObject(*doc.GetRoot(), 1, kCategoryCamera, 4);
    AddObject(*doc.GetRoot(), 1, kCategorySound, 5);
    // A mark in the last slot shows which count the reader settled on.
    doc.SetServerGuid(slotCount - 1, kEntry);
    std::vector<BYTE> bytes = Bytes(doc, slotCount);
    // The count starts at byte 6 with its low byte. Both 16 and 64 fit into that byte, so clearing
    // it makes the whole field 0.
    bytes[6] = 0;
    return bytes;
}

// With a count of 0 the reader has to find the number of slots itself: when the rest does not
// parse with one of the two counts, it starts over with the other. Both kinds of file must end
// with the right slots and nothing left unread.
TEST(EMapFile, ZeroSlotCountReadsSixteenOrSixtyFourSlots)
{
    for (int slotCount : {16, 64}) {
        SCOPED_TRACE(slotCount);
        CEMapStream stream = StreamOf(WithoutSlotCount(slotCount));
        CEMapDoc doc;
        ASSERT_TRUE(doc.Read(stream));
        EXPECT_EQ(doc.GetServerGuid(slotCount - 1), kEntry);
        // The failed first reading's children are gone: two, not four.
        EXPECT_EQ(doc.GetRoot()->GetChildCount(), 2);
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    }
}

TEST(EMapFile, UnknownKindBetweenObjectsIsSkipped)
{
    CEMapDoc doc;
    AddObject(*doc.GetRoot(), 0, kCategoryCamera, 1);
    AddObject(*doc.GetRoot(), 0, kCategoryCamera, 2);
    std::vector<BYTE> bytes = Bytes(doc, 16);
    // Patch: child count 3, and a child of kind 7 with 6 bytes of its own
    // between the two objects.
    const size_t countAt = bytes.size() - 1 - 2 * 47 - 4;
    // The child count is the 4-byte field in front of the two 47-byte records and the end byte;
    // its low byte is enough for a count of 3.
    bytes[countAt] = 3;
    // Kind 7, then the little-endian length 10, which counts its own 4 bytes and the 6 bytes of
    // data.
    const std::vector<BYTE> unknown = {7, 10, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(countAt + 4 + 47), unknown.begin(), unknown.end());

    CEMapStream stream = StreamOf(bytes);
    CEMapDoc copy;
    ASSERT_TRUE(copy.Read(stream));
    ASSERT_EQ(copy.GetRoot()->GetChildCount(), 2);
    // Index 2 belongs to the second camera, so the reader went on exactly behind the 11 skipped
    // bytes.
    EXPECT_EQ(static_cast<CEMapItemObject*>(copy.GetRoot()->GetChild(1))->GetIndex(), 2);
}

// Read reports failure on a short file but does not undo what it has read, so a caller that goes
// on after FALSE holds a partial tree.
TEST(EMapFile, TruncatedFileKeepsTheItemsReadSoFar)
{
    CEMapDoc doc;
    AddObject(*doc.GetRoot(), 0, kCategoryCamera, 1);
    AddObject(*doc.GetRoot(), 0, kCategoryCamera, 2);
    std::vector<BYTE> bytes = Bytes(doc);
    struct Cut {
        size_t drop;
        int children;
    };
    // Only the end byte missing; the end byte and half the last object missing.
    for (const Cut cut : {Cut{1, 2}, Cut{20, 2}}) {
        SCOPED_TRACE(cut.drop);
        // A cut of 20 takes the end byte and 19 of the last object's 47 bytes. That object still
        // counts as a child, although its record is incomplete.
        std::vector<BYTE> part(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut.drop));
        CEMapStream stream = StreamOf(part);
        CEMapDoc copy;
        EXPECT_FALSE(copy.Read(stream));
        EXPECT_EQ(copy.GetRoot()->GetChildCount(), cut.children);
    }
}

// The reader must consume each slot record the count announces but keep only 64. If it stopped
// after the 64th, the 65th would be read as the start of the root plan.
TEST(EMapFile, SlotCountAboveSixtyFourStoresOnlySixtyFour)
{
    CEMapDoc doc;
    doc.SetServerGuid(63, kEntry);
    AddObject(*doc.GetRoot(), 0, kCategoryCamera, 9);
    std::vector<BYTE> bytes = Bytes(doc);
    bytes[6] = 65;
    // One more slot record (GUID and empty string) after the 64th.
    const size_t slotsEnd = 14 + 2 + 64 * 18;
    std::vector<BYTE> extra(16, 0x77);
    // A string is a byte 1, a byte with the number of 16-bit units, then the units; an empty one
    // is just 1, 0.
    extra.push_back(1);
    extra.push_back(0);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(slotsEnd), extra.begin(), extra.end());

    CEMapStream stream = StreamOf(bytes);
    CEMapDoc copy;
    ASSERT_TRUE(copy.Read(stream));
    EXPECT_EQ(copy.GetServerGuid(63), kEntry);
    EXPECT_EQ(copy.GetRoot()->GetChildCount(), 1);
}

TEST(EMapFile, NestingDeeperThanSixtyFourPlansDoesNotRead)
{
    for (int depth : {64, 65}) {
        SCOPED_TRACE(depth);
        CEMapDoc doc;
        CEMapItemNode* node = doc.GetRoot();
        // The root counts as the first plan, so the loop adds depth - 1 nodes: 63 for the deepest
        // tree that reads, 64 for the first that does not.
        for (int i = 1; i < depth; ++i)
            node = AddNode(*node, "level");
        CEMapStream stream;
        doc.Write(stream);
        stream.Seek(0);
        CEMapDoc copy;
        EXPECT_EQ(copy.Read(stream), depth <= CEMapStream::kMaxDepth ? TRUE : FALSE);
    }
}

TEST(EMapFile, NamesAreCutAtTwoHundredFiftyFiveUnits)
{
    CEMapDoc doc;
    doc.SetName(std::string(300, 'x'));
    doc.GetRoot()->SetName("Caf\xE9 \x80"); // é and € of Windows-1252
    CEMapStream stream;
    doc.Write(stream);
    // Byte 14 is the string's leading 1 and byte 15 its length in units. A single byte holds at
    // most 255, hence the cut.
    EXPECT_EQ(stream.GetBytes()[15], 255);
    stream.Seek(0);
    CEMapDoc copy;
    ASSERT_TRUE(copy.Read(stream));
    EXPECT_EQ(copy.GetName(), std::string(255, 'x'));
    EXPECT_EQ(copy.GetRoot()->GetName(), "Caf\xE9 \x80");
}

TEST(EMapStreamText, SurrogatePairReadsAsTheCodePagesReplacement)
{
    CEMapStream stream;
    // The string is made by hand: the leading 1, a length of 2 units, then D83D DE00 in
    // little-endian order.
    stream.WriteByte(1);
    stream.WriteByte(2);
    const BYTE pair[] = {0x3D, 0xD8, 0x00, 0xDE}; // U+1F600
    stream.WriteBytes(pair, 4);
    stream.Seek(0);
    std::string text = "unchanged";
    stream.ReadString(&text);
    ASSERT_TRUE(stream.IsOk());
    EXPECT_NE(text, "unchanged");
    // F0 would be the first byte of this character in UTF-8; finding it would mean a conversion to
    // the wrong encoding.
    EXPECT_EQ(text.find('\xF0'), std::string::npos);
}

// An error stays set until ClearError. Seeking back to valid data does not lift it, so a caller
// can make a run of reads and check IsOk once at the end.
TEST(EMapStream, ReadsPastTheEndLeaveTheDestinationAndStick)
{
    CEMapStream stream;
    stream.WriteU32(0x01020304);
    stream.Seek(0);
    DWORD a = 0, b = 99;
    stream.ReadU32(&a);
    EXPECT_EQ(a, 0x01020304u);
    stream.ReadU32(&b);
    EXPECT_EQ(b, 99u);
    EXPECT_FALSE(stream.IsOk());
    stream.Seek(0);
    stream.ReadU32(&b);
    EXPECT_EQ(b, 99u); // still failed
    int clamped = 500;
    stream.ReadIntClamped(&clamped, 0, 10);
    EXPECT_EQ(clamped, 10); // clamped even when nothing was read
    stream.ClearError();
    // The stream holds 4 bytes. Position 4, the end, is a valid target for Seek; position 5 sets
    // the error.
    stream.Seek(5);
    EXPECT_FALSE(stream.IsOk());
    stream.ClearError();
    stream.Seek(4);
    EXPECT_TRUE(stream.IsOk());
}

class EMapFileOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / ("emapdoc_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// LoadFile must refuse before it touches the document: the name and the 3000 children survive both
// failures.
TEST_F(EMapFileOnDisk, LargeFilesLoadAndFilesBeyondTheLimitAreRefused)
{
    CEMapDoc doc;
    for (int i = 0; i < 3000; ++i) // about 141,000 bytes
        AddObject(*doc.GetRoot(), 0, kCategoryCamera, i % 32);
    const std::string path = (m_dir / kEMapFileName).string();
    ASSERT_TRUE(doc.SaveFile(path));
    EXPECT_GT(fs::file_size(path), 100000u);
    CEMapDoc copy;
    ASSERT_TRUE(copy.LoadFile(path));
    EXPECT_EQ(copy.GetRoot()->GetChildCount(), 3000);

    const std::string huge = (m_dir / "huge.bin").string();
    std::ofstream(huge).close();
    // Extending the empty file gives it a size one byte over the limit without writing that much
    // data.
    fs::resize_file(huge, CEMapStream::kMaxFileSize + 1);
    copy.SetName("kept");
    EXPECT_FALSE(copy.LoadFile(huge));
    EXPECT_FALSE(copy.LoadFile((m_dir / "missing.bin").string()));
    EXPECT_EQ(copy.GetName(), "kept");
    EXPECT_EQ(copy.GetRoot()->GetChildCount(), 3000);
}

// Targets 1 and 2 hear of activation, selection, text and state, target 3 only of kind 2, the
// change of the current plan. The last parameter is the document for kind 1 and the item concerned
// for the other kinds. The messages are there without pumping a queue, so they are sent, not
// posted.
TEST(EMapDocument, NotificationsGoToTheirTargetsOnlyWhileActive)
{
    RecordingWindow canvas, tree, view;
    CEMapModel model;
    CEMapDoc doc;
    doc.SetModel(&model);
    doc.SetNotifyTarget1(canvas.Hwnd(), WM_APP + 1);
    doc.SetNotifyTarget2(tree.Hwnd(), WM_APP + 2);
    doc.SetNotifyTarget3(view.Hwnd(), WM_APP + 3);
    CEMapItemNode* floor = AddNode(*doc.GetRoot(), "floor");
    CEMapItemObject* camera = AddObject(*floor, 0, kCategoryCamera, 0);

    // Inactive: only the activation kind is sent.
    floor->SetName("floor 2");
    // Selecting succeeds while inactive, but the choice does not last: SetActive makes the root
    // current again.
    EXPECT_TRUE(doc.SetCurrent(floor));
    EXPECT_TRUE(canvas.got.empty());

    EXPECT_TRUE(doc.SetActive(TRUE));
    EXPECT_EQ(doc.GetCurrent(), doc.GetRoot());
    const auto docParam = reinterpret_cast<LPARAM>(&doc);
    EXPECT_EQ(canvas.got, (std::vector<Received>{{WM_APP + 1, 1, docParam}}));
    EXPECT_EQ(tree.got, (std::vector<Received>{{WM_APP + 2, 1, docParam}}));
    EXPECT_TRUE(view.got.empty());

    canvas.got.clear();
    tree.got.clear();
    EXPECT_TRUE(doc.SetCurrent(floor));
    EXPECT_EQ(view.got, (std::vector<Received>{{WM_APP + 3, 2, reinterpret_cast<LPARAM>(floor)}}));
    model.GetConn(0).SetStatusText(kCategoryCamera, 0, "NO SIGNAL");
    // The alarm is reported for the camera first and then for each plan above it up to the root,
    // so this one change gives three messages of kind 5.
    model.GetConn(0).SetStateBits(kCategoryCamera, 0, kStatePresent | kStateAlarm, TRUE);
    const auto camParam = reinterpret_cast<LPARAM>(camera);
    const std::vector<Received> expected = {{WM_APP + 1, 2, reinterpret_cast<LPARAM>(floor)},
                                            {WM_APP + 1, 4, camParam},
                                            {WM_APP + 1, 5, camParam},
                                            {WM_APP + 1, 5, reinterpret_cast<LPARAM>(floor)},
                                            {WM_APP + 1, 5, reinterpret_cast<LPARAM>(doc.GetRoot())}};
    EXPECT_EQ(canvas.got, expected);
    EXPECT_EQ(tree.got.size(), expected.size());
    EXPECT_EQ(view.got.size(), 1u);

    // A node outside the tree never becomes current.
    CEMapItemNode stray;
    EXPECT_FALSE(doc.SetCurrent(&stray));
    EXPECT_EQ(doc.GetCurrent(), floor);

    canvas.got.clear();
    // Deactivating sends kind 1 once more, drops the current node and detaches the objects from
    // the model. The rename after it is silent.
    doc.SetActive(FALSE);
    EXPECT_EQ(doc.GetCurrent(), nullptr);
    EXPECT_EQ(model.GetConn(0).GetObject(kCategoryCamera, 0), nullptr);
    camera->SetName("changed");
    EXPECT_EQ(canvas.got, (std::vector<Received>{{WM_APP + 1, 1, docParam}}));
}

// Ownership passes to the caller. The old tree keeps its children but is no longer a root, and the
// document at once has a fresh root, which is also its current node.
TEST(EMapDocument, TakeRootHandsOverTheTreeAndLeavesAnEmptyRoot)
{
    CEMapDoc doc;
    AddObject(*doc.GetRoot(), 0, kCategoryCamera, 0);
    std::unique_ptr<CEMapItemNode> old = doc.TakeRoot();
    EXPECT_FALSE(old->IsRoot());
    EXPECT_EQ(old->GetChildCount(), 1);
    EXPECT_TRUE(doc.GetRoot()->IsRoot());
    EXPECT_EQ(doc.GetRoot()->GetChildCount(), 0);
    EXPECT_EQ(doc.GetCurrent(), doc.GetRoot());
}

TEST(EMapDocument, CopyFromGoesThroughTheFileLayout)
{
    CEMapDoc source;
    source.SetName("source");
    AddNode(*source.GetRoot(), "plan");
    CEMapDoc copy;
    // The copy starts with an object of its own, which CopyFrom has to replace, not add to.
    AddObject(*copy.GetRoot(), 0, 0, 0);
    EXPECT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(Bytes(copy), Bytes(source));
}

} // namespace
