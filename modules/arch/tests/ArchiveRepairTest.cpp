// The check and the repair against damage on disk: a damaged or cut index,
// a damaged frame record or chunk header, a chunk file gone, chunk files a
// killed preallocation left behind, a location that cannot be rebuilt.
#include "modules/arch/ArchiveObjects.h"
#include "modules/arch/ArchiveStore.h"
#include "modules/arch/tests/ArchiveTestEnv.h"

#include <csignal>
#include <algorithm>
#include <map>
#include <set>
#include <random>
#include <sys/wait.h>

using namespace zarch;
using namespace archtest;

namespace {

// corrupted and repair keep their 0 when the open is refused, so a test has to look at open before
// it trusts them.
struct RepairOutcome {
    LONG open = 0, corrupted = 0, repair = 0;
    std::vector<std::string> notRebuilt;
};

// Open, IsCorrupted, RepairIndex, Close: the repair run of the tool.
RepairOutcome Repair(const TempTree& tree, RecordingLog* log = nullptr)
{
    RepairOutcome out;
    CArchiveStore repair(kSmallChunk);
    out.open = repair.Open(tree.Index(), CArchiveStore::Mode::Repair, log);
    if (out.open == kArchiveOk) {
        // The check must come before the repair, which rewrites the index and would leave it
        // nothing to find.
        out.corrupted = repair.IsCorrupted();
        out.repair = repair.RepairIndex(nullptr);
    }
    // Read outside the block above because a refused open also names what it could not rebuild.
    out.notRebuilt = repair.NotRebuilt();
    repair.Close();
    return out;
}

// Frames per channel that the client reads back, each segment read whole
// and checked against what was recorded.
std::map<int, int> ReadableFrames(const TempTree& tree, DWORD frameBytes = 1000)
{
    std::map<int, int> frames;
    CArchiveStore client(kSmallChunk);
    // The strict mode refuses a damaged or not cleanly closed index. The empty map then fails the
    // caller's comparison, so a readable result also shows that the repair left an index the
    // client accepts.
    if (client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr) != kArchiveOk)
        return frames;
    for (const Segment& s : client.SnapshotSegments()) {
        std::vector<CArchiveStore::StoredFrame> stored;
        EXPECT_EQ(client.ReadSegment(s, stored), kArchiveOk);
        for (const auto& f : stored) {
            // Frames are 400'000 FILETIME ticks (40 ms) apart, so the time gives back the frame
            // number: kT0 + 1'200'000 is frame 3. From channel, number, size and time the expected
            // payload is made again and compared, so a frame under the wrong channel or time fails
            // too.
            const int seq = static_cast<int>((f.header.time - kT0) / 400'000);
            TestFrame expected(f.header.channel, seq, frameBytes, f.header.time);
            EXPECT_EQ(f.payload, expected.Payload()) << "channel " << f.header.channel << " frame " << seq;
            ++frames[f.header.channel];
        }
    }
    return frames;
}

// Two locations, 300 frames each of channels 1 and 2, spread over both.
void BuildAndRecord(const TempTree& tree)
{
    // A failed ASSERT in this helper leaves only the helper; the calling test runs on.
    BuildArchive(tree);
    RecordThroughClient(tree, {{1, 300}, {2, 300}});
    CArchiveStore client(kSmallChunk);
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    std::set<uint32_t> locations;
    for (const Segment& s : client.SnapshotSegments())
        locations.insert(s.location);
    // The tests that damage the second location prove something only if recordings lie there, so
    // the spread is checked and not assumed.
    ASSERT_EQ(locations.size(), 2u); // both locations hold recordings
}

// Looks for part of a line, so the caller need not know what the log or the list puts around the
// text.
bool Mentions(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Compared as a whole map, so a frame given back twice or a channel that was never recorded fails
// as surely as a missing frame.
const std::map<int, int> kAllFrames{{1, 300}, {2, 300}};

} // namespace

TEST(ArchiveRepair, ADamagedOrCutIndexGivesBackEveryFrameOfEveryLocation)
{
    TempTree tree;
    BuildAndRecord(tree);
    const std::string idx = tree.Index() + "/archive.idx";
    const std::vector<BYTE> pristine = ReadBytes(idx);
    // Keeps the fixed cut lengths below, up to 118, inside the file.
    ASSERT_GT(pristine.size(), 200u);

    struct Case {
        std::string what;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    // A fixed seed makes each run damage the same bytes, so a failing case can be repeated from
    // the positions in its name.
    std::mt19937 random(20261218);
    for (int run = 0; run < 40; ++run) {
        std::vector<BYTE> bytes = pristine;
        const int n = 1 + static_cast<int>(random() % 4);
        std::string what = "changed at";
        for (int i = 0; i < n; ++i) {
            const size_t at = random() % bytes.size();
            // The XOR value lies between 1 and 255, never 0, so each step really changes the byte
            // it hits.
            bytes[at] = static_cast<BYTE>(bytes[at] ^ (1 + random() % 255));
            what += " " + std::to_string(at);
        }
        cases.push_back({what, bytes});
    }
    // Cut anywhere: inside the header (its payload is 40 bytes), inside a
    // location's records, just before the end.
    for (size_t length : {size_t(0), size_t(20), size_t(51), size_t(52), size_t(118)})
        cases.push_back({"cut at " + std::to_string(length), {pristine.begin(), pristine.begin() + length}});
    for (size_t length = 60; length < pristine.size(); length += 37)
        cases.push_back({"cut at " + std::to_string(length), {pristine.begin(), pristine.begin() + length}});

    for (const Case& c : cases) {
        // Only the index is damaged; the layout file beside it stays. With the cut at length 0 the
        // layout file and the chunk files are all the repair has to work from.
        WriteBytes(idx, c.bytes);
        RecordingLog log;
        const RepairOutcome outcome = Repair(tree, &log);
        ASSERT_EQ(outcome.open, kArchiveOk) << c.what;
        EXPECT_NE(outcome.corrupted, 0) << c.what;
        EXPECT_EQ(outcome.repair, kArchiveOk) << c.what;
        EXPECT_TRUE(outcome.notRebuilt.empty()) << c.what;
        EXPECT_EQ(ReadableFrames(tree), kAllFrames) << c.what;
        WriteBytes(idx, pristine);
    }
}

TEST(ArchiveRepair, ALocationThatCannotBeRebuiltIsNamedNotDroppedSilently)
{
    // Three ways to lose a location: the index is whole but the folder is gone; the index no
    // longer tells one path; the index tells nothing at all. The last two remove the layout file
    // first, because the repair could otherwise take the paths from it.
    enum Damage { kFolderGone, kPathRecordWithoutLayout, kHeaderCutWithoutLayout };
    for (Damage damage : {kFolderGone, kPathRecordWithoutLayout, kHeaderCutWithoutLayout}) {
        SCOPED_TRACE(damage);
        TempTree tree;
        BuildAndRecord(tree);
        const std::string idx = tree.Index() + "/archive.idx";
        std::vector<BYTE> bytes = ReadBytes(idx);
        std::string named;
        switch (damage) {
        case kFolderGone:
            fs::remove_all(tree.Loc(2));
            named = tree.Loc(2) + ": the folder is missing";
            break;
        case kPathRecordWithoutLayout: {
            // An archive made before the layout file was kept; one byte of
            // the second location's path changes.
            fs::remove(tree.Index() + "/archive.layout");
            const std::string path = tree.Loc(2);
            // The path stands in the index as plain bytes. Changing its last character breaks the
            // checksum of the record that holds it, so the path can no longer be relied on.
            const auto at = std::search(bytes.begin(), bytes.end(), path.begin(), path.end());
            ASSERT_NE(at, bytes.end());
            *(at + static_cast<long>(path.size()) - 1) ^= 0x20;
            // With the path lost, only the location's number is left to name it by, counted from
            // 1.
            named = "storage location 2";
            break;
        }
        case kHeaderCutWithoutLayout:
            fs::remove(tree.Index() + "/archive.layout");
            // 30 bytes do not even hold the 40 bytes of the header's payload, so no location is
            // known and the index folder itself is named.
            bytes.resize(30);
            named = tree.Index();
            break;
        }
        WriteBytes(idx, bytes);
        RecordingLog log;
        const RepairOutcome outcome = Repair(tree, &log);
        if (damage == kHeaderCutWithoutLayout) {
            // Nothing tells where the recordings are: refused, but not with
            // "please repair".
            EXPECT_EQ(outcome.open, kArchiveErrNotRebuilt);
            EXPECT_TRUE(Mentions(outcome.notRebuilt, named));
            continue;
        }
        ASSERT_EQ(outcome.open, kArchiveOk);
        EXPECT_NE(outcome.corrupted, 0);
        EXPECT_EQ(outcome.repair, kArchiveErrNotRebuilt);
        EXPECT_TRUE(Mentions(outcome.notRebuilt, named));
        EXPECT_TRUE(Mentions(log.lines, named));
        EXPECT_NE(std::find(log.events.begin(), log.events.end(), 6), log.events.end());
        // The other location's recordings are back.
        CArchiveStore repaired(kSmallChunk);
        ASSERT_EQ(repaired.Open(tree.Index(), CArchiveStore::Mode::Repair, nullptr), kArchiveOk);
        // How many frames went to the first location depends on how the client spread them, so
        // only their presence is checked.
        EXPECT_GT(CountFrames(repaired.SnapshotSegments()), 0);
    }
}

TEST(ArchiveRepair, ADamagedFrameRecordCostsOnlyItselfAndTheCheckFindsIt)
{
    // 300 frames of one channel in one chunk; damage a third of the way in,
    // or in the chunk's header.
    enum Damage { kRecord, kChunkHeader };
    for (Damage damage : {kRecord, kChunkHeader}) {
        SCOPED_TRACE(damage);
        TempTree tree;
        BuildArchive(tree);
        constexpr DWORD kFrameBytes = 500;
        Segment segment;
        {
            // The block ends the client before the chunk file is changed. The repair also needs
            // this, since a store that is still open for writing would hold the archive lock.
            CArchiveStore client(kSmallChunk);
            ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
            client.Start();
            Record(client, 4, 300, kT0, kFrameBytes);
            const auto segments = client.SnapshotSegments();
            // The damage position below is reckoned from this one segment, so the recording must
            // not have run into a second chunk.
            ASSERT_EQ(segments.size(), 1u);
            segment = segments[0];
        }
        // Locations count from 0 in a segment, but from 1 in the test tree.
        const std::string chunk = tree.Loc(segment.location + 1) + "/" + ChunkFileName(segment.chunk);
        std::vector<BYTE> bytes = ReadBytes(chunk);
        // The 300 records are of equal size, so a third of the segment is 100 whole records and
        // the changed byte is the first of the 101st. The reader loses its place exactly at a
        // record's start and has to find the next one by itself.
        const size_t at = damage == kRecord ? segment.offset + segment.bytes / 3 : 10;
        bytes[at] ^= 0x5A;
        WriteBytes(chunk, bytes);
        LONG files = 0;
        LONGLONG used = 0;
        if (damage == kRecord) {
            ASSERT_EQ(CArchiveStore::Examine(tree.Loc(segment.location + 1), &files, &used, nullptr), kArchiveOk);
            EXPECT_EQ(used, 299 * FrameRecordBytes(kFrameBytes, 6)); // the frames after the damage count too
        }

        const RepairOutcome outcome = Repair(tree);
        ASSERT_EQ(outcome.open, kArchiveOk);
        EXPECT_NE(outcome.corrupted, 0); // not "Archive database ok."
        EXPECT_EQ(outcome.repair, kArchiveOk);
        // A broken chunk header costs no frame, because the frame records carry their own
        // checksums; a broken record costs just itself.
        EXPECT_EQ(ReadableFrames(tree, kFrameBytes), (std::map<int, int>{{4, damage == kRecord ? 299 : 300}}));
        // A second run must find nothing: the rebuilt index no longer covers the broken record,
        // and the chunk headers match it again.
        EXPECT_EQ(Repair(tree).corrupted, 0);
    }
}

TEST(ArchiveRepair, AMissingChunkFileIsMadeAgainSoTheLocationKeepsItsSize)
{
    // The last and a middle one of the location's eight chunks, so a gap in the numbering is tried
    // as well as a short end.
    for (const char* file : {"chunk_000007.dat", "chunk_000003.dat"}) {
        SCOPED_TRACE(file);
        TempTree tree;
        BuildAndRecord(tree);
        fs::remove(tree.Loc(2) + "/" + file);
        const RepairOutcome outcome = Repair(tree);
        EXPECT_NE(outcome.corrupted, 0);
        EXPECT_EQ(outcome.repair, kArchiveOk);
        // The file comes back at full size, but frames it held are gone, so this test compares
        // sizes and chunk counts and not the recordings.
        EXPECT_EQ(fs::file_size(tree.Loc(2) + "/" + file), kSmallChunk);
        IndexData config;
        ASSERT_EQ(CArchiveStore::ReadConfiguration(tree.Index(), config), kArchiveOk);
        EXPECT_EQ(config.locations[1].chunks.size(), 8u);
        EXPECT_EQ(Repair(tree).corrupted, 0);
    }
}

TEST(ArchiveRepair, ChunkFilesAKilledPreallocationLeftAreFoundAndRemoved)
{
    // Either the next preallocation or the repair deals with them.
    for (bool byRepair : {true, false}) {
        SCOPED_TRACE(byRepair ? "repair" : "preallocation");
        TempTree tree;
        BuildAndRecord(tree);
        // The kill needs a process of its own: SIGKILL runs no destructor and no cleanup, so the
        // disk stays as it was at that moment.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Growing location 1 from 2 to 4 MB, killed as the fourth chunk
            // is about to be made: three chunk files the index never heard of.
            struct KillAt final : IProgressCallback {
                HRESULT QueryInterface(REFIID, void** out) override
                {
                    *out = nullptr;
                    return E_NOINTERFACE;
                }
                // The object lives on the child's stack, so references are not counted and a
                // release must not delete it.
                ULONG AddRef() override { return 1; }
                ULONG Release() override { return 1; }
                LONG Report(LONG, LONG position, LONG, LONG) override
                {
                    if (position == 3)
                        ::raise(SIGKILL);
                    return 1;
                }
            } progress;
            CArchiveStore builder(kSmallChunk);
            // _exit leaves without unwinding, so the child never destroys its copy of the test's
            // tree, whose folders the parent still uses. Code 3 means the archive did not open, 4
            // that the preallocation came back without being killed.
            if (builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr) != kArchiveOk)
                ::_exit(3);
            builder.Preallocate(tree.Loc(1), 4, false, &progress);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
        // A kill inside the space reservation leaves a chunk without a header.
        WriteBytes(tree.Loc(1) + "/chunk_000011.dat", std::vector<BYTE>(100000, 0));
        // The location had chunks 0 to 7. The killed run made 8, 9 and 10; number 11 is the one
        // written by hand above.
        const char* leftovers[] = {"chunk_000008.dat", "chunk_000009.dat", "chunk_000010.dat", "chunk_000011.dat"};
        for (const char* name : leftovers)
            ASSERT_TRUE(fs::exists(tree.Loc(1) + "/" + name)) << name;

        // The lock file needs no cleanup here: the kernel dropped the child's flock when the
        // process died.
        if (byRepair) {
            const RepairOutcome outcome = Repair(tree);
            EXPECT_NE(outcome.corrupted, 0);
            EXPECT_EQ(outcome.repair, kArchiveOk);
            EXPECT_EQ(Repair(tree).corrupted, 0);
        } else {
            CArchiveStore builder(kSmallChunk);
            ASSERT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
            // 2 MB is the size the index already records, so no chunk has to be added and what the
            // call has to do is clear the leftovers.
            EXPECT_EQ(builder.Preallocate(tree.Loc(1), 2, true, nullptr), kArchiveOk);
        }
        for (const char* name : leftovers)
            EXPECT_FALSE(fs::exists(tree.Loc(1) + "/" + name)) << name;
        IndexData config;
        ASSERT_EQ(CArchiveStore::ReadConfiguration(tree.Index(), config), kArchiveOk);
        EXPECT_EQ(config.locations[0].chunks.size(), 8u);
        EXPECT_EQ(ReadableFrames(tree), kAllFrames);
    }
}

TEST(ArchiveRepair, AChunkFileWithRecordingsBeyondTheLocationIsTakenIn)
{
    // An index that lost track of its last chunks (here: shrunk by hand)
    // never costs the recordings they hold.
    TempTree tree;
    BuildAndRecord(tree);
    const std::string idx = tree.Index() + "/archive.idx";
    IndexData index;
    ASSERT_EQ(CArchiveStore::ReadConfiguration(tree.Index(), index), kArchiveOk);
    // Leaves each location only chunk 0. The segments in the other chunks must go as well, since
    // the strict reader refuses a segment whose chunk the index does not have.
    for (LocationInfo& loc : index.locations)
        loc.chunks.resize(1);
    std::erase_if(index.segments, [](const Segment& s) { return s.chunk > 0; });
    const std::vector<BYTE> bytes = EncodeIndex(index);
    WriteBytes(idx, bytes);
    const RepairOutcome outcome = Repair(tree);
    // The index itself reads well; what gives it away are the chunk files it does not know.
    EXPECT_NE(outcome.corrupted, 0);
    EXPECT_EQ(outcome.repair, kArchiveOk);
    EXPECT_EQ(ReadableFrames(tree), kAllFrames);
}

TEST(ArchiveBuilder, SizesThatAreNotWholeChunksRoundUpAndReadBackAsBuilt)
{
    // With chunks of 4 MB, sizes round up to whole chunks: 4 MB needs one, 5 MB needs two and
    // reads back as 8, 13 MB needs four and reads back as 16.
    constexpr uint32_t kChunk = 4u << 20;
    struct Case {
        LONGLONG megabytes;
        size_t chunks;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 1}, {5, 2}, {10, 3}, {12, 3}, {13, 4}};
    TempTree tree;
    CArchiveStore builder(kChunk);
    ASSERT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
    ASSERT_EQ(builder.AddLocation(tree.Loc(1)), kArchiveOk);
    // One builder runs through the sizes in rising order, so each step grows or keeps what the
    // last one built, starting from a location without chunks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        ASSERT_EQ(builder.Preallocate(tree.Loc(1), c.megabytes, true, nullptr), kArchiveOk);
        const LONGLONG built = builder.Locations()[0].second;
        EXPECT_EQ(built, static_cast<LONGLONG>(c.chunks * 4));
        EXPECT_GE(built, c.megabytes);
        // Only .dat files count, because the location's folder may also hold its marker.
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(tree.Loc(1)))
            files += entry.path().extension() == ".dat" ? 1 : 0;
        EXPECT_EQ(files, c.chunks);
        // Building the size read back changes nothing.
        ASSERT_EQ(builder.Preallocate(tree.Loc(1), built, true, nullptr), kArchiveOk);
        EXPECT_EQ(builder.Locations()[0].second, built);
    }
}
