// One looping stream of ten blocks over a fake buffer whose play cursor the
// test moves.

#include "client/media/SoundStream.h"
#include "client/media/tests/sound/FakeSoundDevice.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zem::soundtest;

namespace {

constexpr DWORD kRate = 16000;
constexpr DWORD kBlock = 4000;
// Cursor positions are in bytes and samples are 16-bit mono, so one block of 4,000 samples takes
// 8,000 bytes.
constexpr DWORD kBlockBytes = kBlock * 2;
constexpr INT64 kDuration = 2'500'000; // 4,000 samples at 16,000 Hz in 100 ns

class SoundStreamTest : public ::testing::Test {
protected:
    FakeDirectSound device;
    // Members are built in order of declaration and destroyed in reverse, so the device must stay
    // above the stream that takes its address.
    CSoundStream stream{kRate, kBlock, &device};
    std::vector<SHORT> block = std::vector<SHORT>(kBlock, 7);

    // Dereferences the buffer last created on the device, so it may only be used once the stream
    // has made one.
    FakeBufferState& Buffer() { return *device.Last(); }
    BOOL WriteBlock(INT64 time = 1) { return stream.Write(time, kRate, block.data(), kBlock); }
};

} // namespace

TEST_F(SoundStreamTest, TheBufferIsTenBlocksOfMonoPcmAtTheStreamsRate)
{
    ASSERT_TRUE(stream.HasBuffer());
    EXPECT_EQ(Buffer().rate, kRate);
    EXPECT_EQ(Buffer().data.size(), 10 * kBlockBytes);
    EXPECT_EQ(device.Flags(), 0x1A0u);
    EXPECT_EQ(stream.GetBlockDuration(), kDuration);
    EXPECT_EQ(stream.GetVolume(), 0u);
}

TEST_F(SoundStreamTest, EightBlocksAreQueuedAndTheNinthWaitsUntilOnePlays)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(WriteBlock()) << i;
    // Two of the ten slots stay unfilled: with eight blocks queued, the next write is refused and
    // returns false.
    EXPECT_FALSE(WriteBlock());
    EXPECT_EQ(stream.GetQueued(), 8u);
    stream.Resume();
    stream.Poll(); // the cursor at 0: block 0 has started
    // Queued is written minus played, and a block counts as played when it starts: 8 - 1 = 7. That
    // leaves room for exactly one more write.
    EXPECT_EQ(stream.GetQueued(), 7u);
    EXPECT_TRUE(WriteBlock());
    EXPECT_FALSE(WriteBlock());
}

TEST_F(SoundStreamTest, BlocksOfAnotherFormatAreRefused)
{
    const struct {
        DWORD rate;
        DWORD count;
    } cases[] = {{8000, kBlock}, {kRate, kBlock - 1}, {kRate, kBlock + 1}, {0, kBlock}};
    // Each case departs from the stream's format in the rate or in the sample count. The written
    // count staying 0 shows that a refused block takes no slot.
    for (const auto& c : cases)
        EXPECT_FALSE(stream.Write(1, c.rate, block.data(), c.count)) << c.rate << " " << c.count;
    EXPECT_EQ(stream.GetWritten(), 0u);
}

TEST_F(SoundStreamTest, BlocksFillTheSlotsInTurnAndNullWritesSilence)
{
    ASSERT_TRUE(WriteBlock(100));
    ASSERT_TRUE(stream.Write(200, kRate, nullptr, kBlock));
    // Slot 0 covers samples 0 to 3,999 and slot 1 covers 4,000 to 7,999, so the first and last
    // sample of each are checked.
    EXPECT_EQ(Buffer().SampleAt(0), 7);
    EXPECT_EQ(Buffer().SampleAt(kBlock - 1), 7);
    EXPECT_EQ(Buffer().SampleAt(kBlock), 0);
    EXPECT_EQ(Buffer().SampleAt(2 * kBlock - 1), 0);
    EXPECT_EQ(static_cast<BYTE>(Buffer().SampleAt(2 * kBlock)), 0xEE); // untouched
}

TEST_F(SoundStreamTest, ALostBufferIsRestoredBeforeTheWrite)
{
    {
        // The inner scope ends the guard before WriteBlock, so the test does not hold the fake's
        // lock while the stream works on the buffer.
        std::lock_guard<std::mutex> guard(Buffer().lock);
        Buffer().lost = true;
    }
    EXPECT_TRUE(WriteBlock());
    EXPECT_EQ(Buffer().restores, 1);
}

TEST_F(SoundStreamTest, TheLastBlockStartingGetsSilenceBehindIt)
{
    ASSERT_TRUE(WriteBlock(1000));
    stream.Resume();
    EXPECT_TRUE(Buffer().Looping());
    stream.Poll();
    EXPECT_EQ(stream.GetPlayed(), 1u);
    // Played has caught up with written (1 and 1), so Poll appends a silent block. Otherwise the
    // looping buffer would run on into whatever the next slot holds.
    EXPECT_EQ(stream.GetWritten(), 2u); // the silent block
    EXPECT_EQ(Buffer().SampleAt(kBlock), 0);
    // The silent block is stamped one block after the last one.
    Buffer().SetCursor(kBlockBytes);
    EXPECT_EQ(stream.GetPlayTime(), 1000 + kDuration);
}

// Poll counts at most one block per call. With 2 played, the current block is slot 2 at bytes
// 16,000 to 23,999: a cursor at 8,100 changes nothing, while 16,100, 24,000 and 32,002 all give 3.
// When played reaches written, a silent block raises written from 5 to 6. In the wrapped case the
// loop below already brings played to 5 and written to 6, and the final poll at cursor 0 leaves
// both alone.
TEST_F(SoundStreamTest, PollFollowsTheCursorBlockByBlock)
{
    // played, cursor -> played afterwards, written afterwards (5 written)
    const struct {
        const char* what;
        DWORD playedBefore;
        DWORD cursor;
        DWORD played;
        DWORD written;
    } cases[] = {
        {"inside the current block", 2, 2 * kBlockBytes + 100, 3, 5},
        {"at the end of the current block", 2, 3 * kBlockBytes, 3, 5},
        {"still in the previous block", 2, kBlockBytes + 100, 2, 5},
        {"beyond the current block", 2, 4 * kBlockBytes + 2, 3, 5},
        {"beyond, the last block started", 4, 6 * kBlockBytes, 5, 6},
        {"in the current block, the last one", 4, 4 * kBlockBytes, 5, 6},
        {"wrapped round before the current block", 9 - 4, 0, 5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device and stream per case, so that the counts start from zero.
        FakeDirectSound d;
        CSoundStream s(kRate, kBlock, &d);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(s.Write(1, kRate, block.data(), kBlock));
        // Without this the polls below would do nothing, since Poll ignores a stopped stream.
        s.Resume();
        // Bring the played count to the case's start with the cursor in
        // each block in turn.
        for (DWORD k = 0; k < c.playedBefore; ++k) {
            // Two bytes is one sample into block k, enough for the poll to see that it has
            // started.
            d.Last()->SetCursor(k * kBlockBytes + 2);
            s.Poll();
        }
        ASSERT_EQ(s.GetPlayed(), c.playedBefore);
        d.Last()->SetCursor(c.cursor);
        s.Poll();
        EXPECT_EQ(s.GetPlayed(), c.played);
        EXPECT_EQ(s.GetWritten(), c.written);
    }
}

TEST_F(SoundStreamTest, PollDoesNothingWhileStopped)
{
    ASSERT_TRUE(WriteBlock());
    // The cursor is inside block 0, which a playing stream would count as started. Only the
    // missing Resume keeps played at 0.
    Buffer().SetCursor(100);
    stream.Poll();
    EXPECT_EQ(stream.GetPlayed(), 0u);
}

TEST_F(SoundStreamTest, ResumeOfAnEmptyStreamQueuesSilenceAndAppliesTheVolume)
{
    stream.SetVolume(1000);
    // With nothing written, Resume first queues a silent block, so the loop has a defined slot to
    // play.
    stream.Resume();
    EXPECT_EQ(stream.GetQueued(), 1u);
    EXPECT_EQ(Buffer().SampleAt(0), 0);
    EXPECT_EQ(Buffer().Attenuation(), -1000);
    EXPECT_TRUE(Buffer().Looping());
    stream.Resume(); // already looping: nothing more queued
    EXPECT_EQ(stream.GetQueued(), 1u);
}

TEST_F(SoundStreamTest, ResetStopsAndStartsTheCountsAgain)
{
    ASSERT_TRUE(WriteBlock(5));
    stream.Resume();
    Buffer().SetCursor(3 * kBlockBytes);
    stream.Reset();
    EXPECT_FALSE(Buffer().Looping());
    EXPECT_EQ(stream.GetQueued(), 0u);
    EXPECT_EQ(stream.GetWritten(), 0u);
    // The written block was stamped 5 and the cursor was moved to slot 3, yet the time reads 0
    // after Reset.
    EXPECT_EQ(stream.GetPlayTime(), 0);
}

TEST_F(SoundStreamTest, PlayTimeIsTheSlotsStampPlusTheCursorsOffset)
{
    ASSERT_TRUE(WriteBlock(10'000'000));
    ASSERT_TRUE(WriteBlock(20'000'000));
    // The cursor is at byte 8,000 + 3,200 = 11,200. The stream was never resumed or polled, so the
    // time comes from the cursor and not from the played count.
    Buffer().SetCursor(kBlockBytes + 1600 * 2); // 1,600 samples = 0.1 s into slot 1
    EXPECT_EQ(stream.GetPlayTime(), 20'000'000 + 1'000'000);
}

TEST(SoundStreamVolume, VolumeToAttenuationFollowsTheDecibelLaw)
{
    const struct {
        DWORD volume;
        // Attenuation is in hundredths of a decibel and follows 1000 * log10(volume / 10000): 5000
        // gives -301 and 1000 gives -1000. Zero has no logarithm and maps to -10000, and volumes
        // above 10000 are clamped, so 20000 gives 0.
        LONG attenuation;
    } cases[] = {{10000, 0}, {20000, 0}, {5000, -301}, {1000, -1000}, {100, -2000}, {1, -4000}, {0, -10000}};
    for (const auto& c : cases) {
        EXPECT_EQ(CSoundStream::VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
        FakeDirectSound d;
        CSoundStream s(kRate, kBlock, &d);
        s.SetVolume(c.volume);
        EXPECT_EQ(d.Last()->Attenuation(), c.attenuation) << c.volume;
        EXPECT_EQ(s.GetVolume(), std::min<DWORD>(c.volume, 10000));
    }
}

TEST(SoundStreamWithoutDevice, EveryOperationIsHarmless)
{
    CSoundStream stream(kRate, kBlock, nullptr);
    EXPECT_FALSE(stream.HasBuffer());
    std::vector<SHORT> block(kBlock);
    // Rate and count match the stream, so the refusal comes from the missing buffer and not from
    // the format check.
    EXPECT_FALSE(stream.Write(1, kRate, block.data(), kBlock));
    EXPECT_FALSE(stream.AppendSilence());
    stream.Resume();
    stream.Poll();
    stream.Reset();
    stream.SetVolume(100);
    EXPECT_EQ(stream.GetPlayTime(), 0);
    EXPECT_EQ(stream.GetQueued(), 0u);
}
