/*
 * Drives the archive store against real files in a temporary folder and checks its return codes as
 * well as what it leaves on disk. The usual path is a builder that lays out chunk files, a client
 * that is opened, started and given frames, and then another store object that opens the same
 * index to see what lasted. An archive accepts one opened store at a time, so a store is closed,
 * or destroyed at the end of an inner block, before the next one opens. The repair tests damage
 * the index or a chunk between two stores and expect Repair mode to open what the other modes
 * refuse.
 */
#include "modules/arch/ArchiveStore.h"
#include "modules/arch/ArchiveObjects.h"
#include "modules/arch/tests/ArchiveTestEnv.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace zarch;
using namespace archtest;


// Location 1 is preallocated with the fast flag and location 2 without it, so the loop holds both
// ways to the same result: 2 MB / 256 KB = 8 files, each already at full chunk size before a frame
// is written.
TEST(ArchiveBuilder, PreallocatesFastAndWrittenChunksOfTheLocationSize)
{
    TempTree tree;
    RecordingLog log;
    BuildArchive(tree, &log);
    for (int loc : {1, 2}) {
        int chunks = 0;
        // The folder also holds the location's marker file, so the chunks are picked out by
        // extension before counting.
        for (const auto& entry : fs::directory_iterator(tree.Loc(loc)))
            if (entry.path().extension() == ".dat") {
                ++chunks;
                EXPECT_EQ(fs::file_size(entry.path()), kSmallChunk);
            }
        EXPECT_EQ(chunks, 8) << "location " << loc;
        EXPECT_TRUE(fs::exists(tree.Loc(loc) + "/zemx_location.id"));
    }
    // The static read goes to the index on disk with no store open, so these checks cover what the
    // builder's Close left there.
    IndexData config;
    ASSERT_EQ(CArchiveStore::ReadConfiguration(tree.Index(), config), kArchiveOk);
    ASSERT_EQ(config.locations.size(), 2u);
    EXPECT_EQ(config.locations[1].path, tree.Loc(2)); // the trailing separator is not kept
    EXPECT_EQ(config.header.cleanClose, 1);
    EXPECT_FALSE(log.events.empty());
    // Only the owner reads the index.
    struct stat st;
    ASSERT_EQ(::stat((tree.Index() + "/archive.idx").c_str(), &st), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Keeps apart errors that are easily mixed up: a folder that does not exist, a folder that exists
// but was never added, and one added twice.
TEST(ArchiveBuilder, LocationErrors)
{
    TempTree tree;
    CArchiveStore builder(kSmallChunk);
    EXPECT_EQ(builder.Open(tree.Path("missing"), CArchiveStore::Mode::Builder, nullptr), kArchiveErrNoFolder);
    ASSERT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
    EXPECT_EQ(builder.AddLocation(tree.Path("nowhere")), kArchiveErrNoFolder);
    EXPECT_EQ(builder.AddLocation(tree.Loc(1)), kArchiveOk);
    EXPECT_EQ(builder.AddLocation(tree.Loc(1)), kArchiveErrLocationExists);
    EXPECT_EQ(builder.RemoveLocation(tree.Loc(2)), kArchiveErrNoLocation);
    EXPECT_EQ(builder.Preallocate(tree.Loc(2), 1, true, nullptr), kArchiveErrNoLocation);
    EXPECT_EQ(builder.Preallocate(tree.Loc(1), -1, true, nullptr), kArchiveErrBadArgument);
    builder.Close();

    // A folder already used by another archive is refused.
    fs::create_directories(tree.Path("other"));
    CArchiveStore other(kSmallChunk);
    ASSERT_EQ(other.Open(tree.Path("other"), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
    // The first builder is closed by now, so the refusal cannot come from a lock it holds; it has
    // to come from what that archive left in the folder.
    EXPECT_EQ(other.AddLocation(tree.Loc(1)), kArchiveErrForeignLocation);
}

// Four writers share one store without any locking in the test, so WriteFrame has to cope with
// concurrent calls. Each thread keeps to its own channel, which fixes the frame order within a
// channel but not between channels.
TEST(ArchiveRecording, FourChannelsFromFourThreadsReadBack)
{
    TempTree tree;
    BuildArchive(tree);
    {
        CArchiveStore client(kSmallChunk);
        ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
        client.Start();
        std::vector<std::thread> threads;
        // The channel is captured by value because the loop variable moves on while the threads
        // run; the store is captured by reference and must outlive them.
        for (int channel = 0; channel < 4; ++channel)
            threads.emplace_back([&client, channel] { Record(client, channel, 300); });
        // All threads are joined before the totals are read and the store is closed, so nothing is
        // still writing then.
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(CountFrames(client.SnapshotSegments()), 1200);
        EXPECT_EQ(client.GetOldestTime(), kT0);
        // The newest time is that of the last frame, not of its end: 300 frames give indices 0 to
        // 299, and 299 * 400,000 units of 100 ns is 11.96 s after kT0.
        EXPECT_EQ(client.GetNewestTime(), kT0 + 299 * 400'000LL);
        EXPECT_GT(client.GetPercentOccupied(), 0);
        ASSERT_EQ(client.Close(), kArchiveOk);
    }
    // A new store object has nothing in memory from the recording, so the segments below come from
    // disk.
    CArchiveStore client(kSmallChunk);
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    const std::vector<Segment> segments = client.SnapshotSegments();
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(CountFrames(segments, channel), 300) << channel;
    // Every frame comes back byte for byte, in order within its channel.
    std::vector<int> next(4, 0);
    // The sort puts each channel's segments in time order, which the sequence counters below
    // depend on. How segments of different channels interleave does not matter, as each channel
    // has its own counter.
    std::vector<Segment> sorted = segments;
    std::sort(sorted.begin(), sorted.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
    for (const Segment& s : sorted) {
        std::vector<CArchiveStore::StoredFrame> frames;
        ASSERT_EQ(client.ReadSegment(s, frames), kArchiveOk);
        for (const auto& f : frames) {
            // The counter gives the sequence number the frame should have, and the expected frame
            // is built again from it. A lost, doubled or swapped frame shifts the counter, and the
            // time-independent byte pattern then no longer matches.
            const int seq = next[static_cast<size_t>(f.header.channel)]++;
            TestFrame expected(f.header.channel, seq, 1000, kT0 + int64_t(seq) * 400'000);
            ASSERT_EQ(f.payload, expected.Payload()) << "channel " << f.header.channel << " frame " << seq;
            EXPECT_EQ(f.header.type, kFrameTypeKey);
            EXPECT_EQ(f.header.width, 352);
        }
    }
    // Frames missing from the end of a channel would pass the loop above unnoticed; the final
    // counters catch them.
    EXPECT_EQ(next, (std::vector<int>{300, 300, 300, 300}));
}

TEST(ArchiveRecording, RefusedWithoutStartOrRoomOrForOversizedFrames)
{
    TempTree tree;
    BuildArchive(tree);
    CArchiveStore client(kSmallChunk);
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    TestFrame frame(0, 0, 1000, kT0);
    EXPECT_FALSE(client.WriteFrame(0, frame.Get())); // not started
    client.Start();
    EXPECT_TRUE(client.WriteFrame(0, frame.Get()));
    // The data alone is as long as a whole chunk, and 6 extra bytes come on top, so the frame
    // cannot fit even into an empty chunk.
    TestFrame huge(0, 1, kSmallChunk, kT0);
    EXPECT_FALSE(client.WriteFrame(0, huge.Get()));
    EXPECT_FALSE(client.WriteFrame(-1, frame.Get()));
    client.Stop();
    // The same frame was accepted between Start and Stop, so the refusal depends on the store's
    // state and not on the frame.
    EXPECT_FALSE(client.WriteFrame(0, frame.Get()));

    // An archive without space refuses every frame.
    TempTree empty;
    CArchiveStore builder(kSmallChunk);
    ASSERT_EQ(builder.Open(empty.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
    // No location was added, so the index is valid and opens normally but has no chunk to write
    // to.
    builder.Close();
    CArchiveStore none(kSmallChunk);
    ASSERT_EQ(none.Open(empty.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    none.Start();
    EXPECT_FALSE(none.WriteFrame(0, frame.Get()));
}

// With no free chunk left, recording goes on by giving up old chunks: WriteFrame keeps succeeding,
// which Record asserts for each of the 2000 frames.
TEST(ArchiveRecording, FullLocationsRecycleTheOldestChunks)
{
    TempTree tree;
    CArchiveStore builder(kSmallChunk);
    ASSERT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
    ASSERT_EQ(builder.AddLocation(tree.Loc(1)), kArchiveOk);
    ASSERT_EQ(builder.Preallocate(tree.Loc(1), 1, true, nullptr), kArchiveOk); // 4 chunks
    builder.Close();

    CArchiveStore client(kSmallChunk);
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    client.Start();
    Record(client, 7, 2000); // about 2 MB into 1 MB
    const auto segments = client.SnapshotSegments();
    // One channel fills the chunks one after another, so at most one segment per chunk remains,
    // four in all.
    EXPECT_LE(segments.size(), 4u);
    EXPECT_GT(client.GetOldestTime(), kT0);            // the first frames went
    EXPECT_EQ(client.GetNewestTime(), kT0 + 1999 * 400'000LL); // the newest stay
    EXPECT_LE(client.GetPercentOccupied(), 100);
    // Recycling frees a whole chunk at a time, so the fill level drops below 100 now and then; the
    // lower bound shows that it does not empty the archive.
    EXPECT_GE(client.GetPercentOccupied(), 50);
}

// The store takes its clock as a constructor argument, so the test can let days pass at once.
// Retention is stored in the index by the builder and applied by a later client.
TEST(ArchiveRecording, RetentionDropsRecordingsOlderThanItsDays)
{
    TempTree tree;
    BuildArchive(tree);
    {
        CArchiveStore builder(kSmallChunk);
        ASSERT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
        ASSERT_EQ(builder.SetRetentionDays(2), kArchiveOk);
    }
    int64_t now = kT0;
    {
        // The lambda reads the variable by reference, so the store sees whatever time the test has
        // set last.
        CArchiveStore client(kSmallChunk, [&] { return now; });
        ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
        client.Start();
        Record(client, 1, 10, kT0);
    }
    // Three days later the recording, which spans less than half a second from kT0, is past the
    // two days kept. The drop shows right after Open, without a Start, and an empty archive
    // reports 0 for both times.
    now = kT0 + 3 * 24 * kHour;
    CArchiveStore client(kSmallChunk, [&] { return now; });
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    EXPECT_EQ(client.GetOldestTime(), 0);
    EXPECT_EQ(client.GetNewestTime(), 0);
}

TEST(ArchiveBuilder, CheckResizeReportsTheRecordingsAShrinkDrops)
{
    TempTree tree;
    BuildArchive(tree);
    {
        CArchiveStore client(kSmallChunk);
        ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
        client.Start();
        Record(client, 0, 600); // over two chunks
    }
    CArchiveStore builder(kSmallChunk);
    ASSERT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
    // The -1 start values make an output that was never written show up as a failed comparison.
    LONGLONG current = -1, lost = -1, total = 0;
    // Which location received the chunks is left to the store, so the losses of both are added and
    // compared with the whole recording: 600 records of 1000 data bytes and 6 extra bytes each.
    for (int loc : {1, 2}) {
        ASSERT_EQ(builder.CheckResize(tree.Loc(loc), 0, &current, &lost), kArchiveOk);
        EXPECT_EQ(current, 2 << 20);
        total += lost;
    }
    EXPECT_EQ(total, 600 * FrameRecordBytes(1000, 6));
    ASSERT_EQ(builder.CheckResize(tree.Loc(1), 2, &current, &lost), kArchiveOk);
    EXPECT_EQ(lost, 0); // the same size drops nothing

    // The shrink itself drops those chunks and their recordings.
    ASSERT_EQ(builder.Preallocate(tree.Loc(1), 0, true, nullptr), kArchiveOk);
    ASSERT_EQ(builder.Preallocate(tree.Loc(2), 0, true, nullptr), kArchiveOk);
    builder.Close();
    CArchiveStore client(kSmallChunk);
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    EXPECT_TRUE(client.SnapshotSegments().empty());
    // With every chunk file deleted, one directory entry is left, so the location still belongs to
    // the archive at size 0.
    EXPECT_EQ(std::distance(fs::directory_iterator(tree.Loc(1)), fs::directory_iterator()), 1); // the marker
}

// The lock is taken by Open itself, as the first client is never started, and it keeps out all
// three modes, Repair included.
TEST(ArchiveLock, ASecondWriterIsRefused)
{
    TempTree tree;
    BuildArchive(tree);
    CArchiveStore first(kSmallChunk);
    ASSERT_EQ(first.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    for (auto mode : {CArchiveStore::Mode::Client, CArchiveStore::Mode::Builder, CArchiveStore::Mode::Repair}) {
        CArchiveStore second(kSmallChunk);
        EXPECT_EQ(second.Open(tree.Index(), mode, nullptr), kArchiveErrInUse);
    }
    IndexData config; // reading the configuration needs no lock
    EXPECT_EQ(CArchiveStore::ReadConfiguration(tree.Index(), config), kArchiveOk);
    first.Close();
    // The first object still exists here, so it is Close that gives up the lock, not just the
    // destructor.
    CArchiveStore third(kSmallChunk);
    EXPECT_EQ(third.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
}

TEST(ArchiveRepair, FlippedIndexBytesAreDamageThatRepairMends)
{
    TempTree tree;
    BuildArchive(tree);
    RecordThroughClient(tree, {{2, 500}, {3, 100}});
    const std::string idx = tree.Index() + "/archive.idx";
    std::vector<BYTE> bytes = ReadBytes(idx);
    // XOR with a non-zero mask changes each of the 8 bytes whatever its value, so the damage is
    // certain, while the file keeps its length.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i)
        bytes[i] ^= 0xA5;
    WriteBytes(idx, bytes);

    CArchiveStore client(kSmallChunk);
    EXPECT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveErrDamaged);
    CArchiveStore builder(kSmallChunk);
    EXPECT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveErrDamaged);

    // Declared before the store that receives a pointer to it, so it is destroyed after that
    // store.
    RecordingLog log;
    CArchiveStore repair(kSmallChunk);
    // A damaged index is no error in this mode: Open succeeds and IsCorrupted carries the finding.
    // It also shows that the two refused stores above, which still exist, hold no lock.
    ASSERT_EQ(repair.Open(tree.Index(), CArchiveStore::Mode::Repair, &log), kArchiveOk);
    EXPECT_NE(repair.IsCorrupted(), 0);
    CountingProgress progress;
    ASSERT_EQ(repair.RepairIndex(&progress), kArchiveOk);
    EXPECT_EQ(repair.IsCorrupted(), 0);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports[0].code, kArchiveProgressScan);
    EXPECT_EQ(progress.reports[0].start, progress.reports[0].end); // an open count
    repair.Close();

    // The object whose Open failed earlier is used again, so a failed Open has to leave a store
    // that can be opened afresh.
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    const auto segments = client.SnapshotSegments();
    EXPECT_EQ(CountFrames(segments, 2), 500);
    EXPECT_EQ(CountFrames(segments, 3), 100);
    EXPECT_EQ(client.GetOldestTime(), kT0);
}

// A real process is killed, since an exception or early return would still run the destructor and
// close the archive. The child inherits the tree's path, which was built before the fork.
TEST(ArchiveRepair, AWriterKilledMidBurstLeavesAnIndexThatRepairMends)
{
    TempTree tree;
    BuildArchive(tree);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CArchiveStore client(kSmallChunk);
        // The child leaves through _exit, which skips destructors and exit handlers; otherwise it
        // would delete the parent's tree. Each exit code names the step that failed.
        if (client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr) != kArchiveOk)
            ::_exit(3);
        client.Start();
        for (int i = 0; i < 700; ++i) {
            TestFrame frame(5, i, 1000, kT0 + int64_t(i) * 400'000);
            if (!client.WriteFrame(5, frame.Get()))
                ::_exit(4);
        }
        ::raise(SIGKILL); // no Close: the index on disk stays as last committed
        ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child was not killed by a signal, and that is
    // the one case in which the message is printed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);

    CArchiveStore client(kSmallChunk);
    // The answer is "damaged" and not "in use": the lock went with the killed process, but the
    // index was never closed cleanly.
    EXPECT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveErrDamaged);
    CArchiveStore repair(kSmallChunk);
    ASSERT_EQ(repair.Open(tree.Index(), CArchiveStore::Mode::Repair, nullptr), kArchiveOk);
    EXPECT_NE(repair.IsCorrupted(), 0);
    ASSERT_EQ(repair.RepairIndex(nullptr), kArchiveOk);
    repair.Close();
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    // Memory of the killed process is lost, so finding all 700 frames means that a frame has left
    // the process by the time WriteFrame returns. At over 1000 bytes each they span at least three
    // chunks.
    EXPECT_EQ(CountFrames(client.SnapshotSegments(), 5), 700); // every frame written before the kill
}

TEST(ArchiveRepair, CancelAtTheFirstReportLeavesTheArchiveAsItWas)
{
    TempTree tree;
    BuildArchive(tree);
    {
        CArchiveStore client(kSmallChunk);
        ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
        client.Start();
        Record(client, 1, 50);
    }
    // Taken after the client is gone, so the snapshot is the cleanly closed index.
    const std::vector<BYTE> before = ReadBytes(tree.Index() + "/archive.idx");
    {
        CArchiveStore repair(kSmallChunk);
        ASSERT_EQ(repair.Open(tree.Index(), CArchiveStore::Mode::Repair, nullptr), kArchiveOk);
        // Report number 0 is answered with 0, and the single entry expected below shows that no
        // further report follows a cancel.
        CountingProgress cancel(0);
        EXPECT_EQ(repair.RepairIndex(&cancel), kArchiveErrCancelled);
        EXPECT_EQ(cancel.reports.size(), 1u);
    }
    // Compared after the repair store is destroyed, so neither the cancelled repair nor the
    // store's closing may rewrite the index.
    EXPECT_EQ(ReadBytes(tree.Index() + "/archive.idx"), before);
    CArchiveStore client(kSmallChunk);
    ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    EXPECT_EQ(CountFrames(client.SnapshotSegments()), 50);
}

TEST(ArchiveRepair, MissingChunkFileIsDamageAndIsMadeAgain)
{
    TempTree tree;
    BuildArchive(tree);
    // Chunk numbers start at 0, so this is the fourth of the eight files. Nothing was recorded, so
    // the new file has only its size to match.
    fs::remove(tree.Loc(2) + "/chunk_000003.dat");
    CArchiveStore repair(kSmallChunk);
    ASSERT_EQ(repair.Open(tree.Index(), CArchiveStore::Mode::Repair, nullptr), kArchiveOk);
    EXPECT_NE(repair.IsCorrupted(), 0);
    ASSERT_EQ(repair.RepairIndex(nullptr), kArchiveOk);
    EXPECT_EQ(repair.IsCorrupted(), 0);
    EXPECT_EQ(fs::file_size(tree.Loc(2) + "/chunk_000003.dat"), kSmallChunk);
}

// Moving must change the paths in the index along with the files: the archive stays uncorrupted
// and readable by a client while its chunks lie in subfolders.
TEST(ArchiveRepair, MovesChunksToCameraDayFoldersAndBack)
{
    TempTree tree;
    BuildArchive(tree);
    {
        CArchiveStore client(kSmallChunk);
        ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
        client.Start();
        Record(client, 9, 100);
    }
    CArchiveStore repair(kSmallChunk);
    ASSERT_EQ(repair.Open(tree.Index(), CArchiveStore::Mode::Repair, nullptr), kArchiveOk);
    CountingProgress progress;
    ASSERT_EQ(repair.MoveToSubfolders(&progress), kArchiveOk);
    EXPECT_EQ(repair.IsCorrupted(), 0);
    // kT0 is 2022-06-18 in UTC.
    bool moved = false;
    // The recording may have gone to either location, so one hit is enough. The folder names come
    // from channel 9 and the day of the recording.
    for (int loc : {1, 2})
        moved |= fs::exists(tree.Loc(loc) + "/cam0009/20220618");
    EXPECT_TRUE(moved);
    repair.Close();
    {
        CArchiveStore client(kSmallChunk);
        ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
        const auto segments = client.SnapshotSegments();
        ASSERT_EQ(CountFrames(segments), 100);
        std::vector<CArchiveStore::StoredFrame> frames;
        EXPECT_EQ(client.ReadSegment(segments[0], frames), kArchiveOk);
    }
    ASSERT_EQ(repair.Open(tree.Index(), CArchiveStore::Mode::Repair, nullptr), kArchiveOk);
    ASSERT_EQ(repair.MoveToMainFolder(nullptr), kArchiveOk);
    for (int loc : {1, 2})
        EXPECT_FALSE(fs::exists(tree.Loc(loc) + "/cam0009"));
    // The rebuilt index finds the chunks wherever they lie.
    ASSERT_EQ(repair.MoveToSubfolders(nullptr), kArchiveOk);
    ASSERT_EQ(repair.RepairIndex(nullptr), kArchiveOk);
    EXPECT_EQ(CountFrames(repair.SnapshotSegments()), 100);
    EXPECT_EQ(repair.RepairMap(0, 0, nullptr), kArchiveOk);
}

// Both ways of making a chunk must turn the system's ENOSPC into the store's own code and remove
// the file they had begun.
TEST(ArchiveBuilder, DiskFullGivesItsOwnCodeAndLeavesNoHalfChunk)
{
    TempTree tree;
    CArchiveStore builder(kSmallChunk);
    ASSERT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
    ASSERT_EQ(builder.AddLocation(tree.Loc(1)), kArchiveOk);
    InjectAllocateFailure(ENOSPC, 1);
    for (bool fast : {true, false}) {
        // Armed again in each pass, so the second way of allocating meets the failure too.
        InjectAllocateFailure(ENOSPC, 1);
        EXPECT_EQ(builder.Preallocate(tree.Loc(1), 1, fast, nullptr), kArchiveErrNoSpace);
        EXPECT_FALSE(fs::exists(tree.Loc(1) + "/chunk_000000.dat"));
    }
    InjectAllocateFailure(0);
    EXPECT_EQ(std::u16string(GetErrorTexts().GetText(0, kArchiveErrNoSpace)),
              u"There is not enough free space on the disk.");
    // The space that could be had stays: the second of four chunks fails.
    ASSERT_EQ(builder.Preallocate(tree.Loc(1), 0, true, nullptr), kArchiveOk);
    CountingProgress progress;
    InjectAllocateFailure(0);
    ASSERT_EQ(builder.Preallocate(tree.Loc(1), 1, true, &progress), kArchiveOk);
    // The second member is the size in megabytes: the chunk count for 1 MB would be 4.
    EXPECT_EQ(builder.Locations()[0].second, 1);
}

TEST(ArchiveBuilder, PreallocateCancelKeepsWhatWasMade)
{
    TempTree tree;
    CArchiveStore builder(kSmallChunk);
    ASSERT_EQ(builder.Open(tree.Index(), CArchiveStore::Mode::Builder, nullptr), kArchiveOk);
    ASSERT_EQ(builder.AddLocation(tree.Loc(1)), kArchiveOk);
    // Reports 0 and 1 are answered with 1 and report 2 with 0, which leaves two of the eight
    // chunks. They stay in the index, so a cancel is not undone.
    CountingProgress cancel(2);
    EXPECT_EQ(builder.Preallocate(tree.Loc(1), 2, true, &cancel), kArchiveErrCancelled);
    IndexData config;
    builder.Close();
    ASSERT_EQ(CArchiveStore::ReadConfiguration(tree.Index(), config), kArchiveOk);
    EXPECT_EQ(config.locations[0].chunks.size(), 2u);
    EXPECT_EQ(cancel.reports[0].code, kArchiveProgressPreallocate);
    EXPECT_EQ(cancel.reports[0].end, 8);
}

// The file count includes chunks that hold no recording, 8 per location, while the byte count
// covers recorded data only: 10 frame records, not 16 * 256 KB.
TEST(ArchiveInfo, ExamineCountsRecordingFilesAndTheirBytes)
{
    TempTree tree;
    BuildArchive(tree);
    {
        CArchiveStore client(kSmallChunk);
        ASSERT_EQ(client.Open(tree.Index(), CArchiveStore::Mode::Client, nullptr), kArchiveOk);
        client.Start();
        Record(client, 0, 10);
    }
    LONG files = 0;
    LONGLONG bytes = 0;
    ASSERT_EQ(CArchiveStore::Examine(tree.Loc(1), &files, &bytes, nullptr), kArchiveOk);
    LONG files2 = 0;
    LONGLONG bytes2 = 0;
    ASSERT_EQ(CArchiveStore::Examine(tree.Loc(2), &files2, &bytes2, nullptr), kArchiveOk);
    EXPECT_EQ(files + files2, 16);
    EXPECT_EQ(bytes + bytes2, 10 * FrameRecordBytes(1000, 6));
    EXPECT_EQ(CArchiveStore::Examine(tree.Path("none"), &files, &bytes, nullptr), kArchiveErrNoFolder);
}
