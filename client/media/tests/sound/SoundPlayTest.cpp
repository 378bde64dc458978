// The 32-stream player and the monitoring players over a fake device, with
// their real timer threads.

#include "client/media/SoundDevice.h"
#include "client/media/SoundPlay.h"
#include "client/media/SoundPlaySimple.h"
#include "client/media/tests/sound/FakeSoundDevice.h"
#include "platform/media/tests/sound/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zem::soundtest;

namespace {

constexpr DWORD kAll = 0xFFFFFFFFu;

// The process-wide device slot holds a fake for the test.
class FakeDeviceSlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        device->ParkCursors();
        SetDirectSound(device);
    }
    void TearDown() override { SetDirectSound(nullptr); }

    std::shared_ptr<FakeDirectSound> device = std::make_shared<FakeDirectSound>();
};

class SoundPlayTest : public FakeDeviceSlot {
protected:
    void SetUp() override
    {
        FakeDeviceSlot::SetUp();
        ASSERT_TRUE(player.Open());
        base = device->Count();
    }
    // The newest buffer made for a stream after Open's 32.
    std::shared_ptr<FakeBufferState> Remade(size_t k) { return device->Buffers().at(base + k); }
    std::shared_ptr<FakeBufferState> Original(int stream) { return device->Buffers().at(static_cast<size_t>(stream)); }

    CSoundPlayDSOUND player;
    size_t base = 0;
    std::vector<SHORT> block16k = std::vector<SHORT>(4000, 3);
    std::vector<SHORT> block8k = std::vector<SHORT>(2000, 5);
};

} // namespace

TEST_F(SoundPlayTest, OpenMakesThirtyTwoStreamsAtTheDefaultFormat)
{
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(player.IsSupported());
    ASSERT_EQ(base, 32u);
    for (const auto& b : device->Buffers()) {
        EXPECT_EQ(b->rate, 16000u);
        EXPECT_EQ(b->data.size(), 10u * 4000 * 2);
        EXPECT_EQ(b->Attenuation(), DSBVOLUME_MIN); // nothing active yet
    }
    EXPECT_EQ(player.GetPrequeue(), 2);
    EXPECT_EQ(player.GetCurrentStream(), -1);
}

TEST_F(SoundPlayTest, ABlockOfANewFormatIsDroppedAndTheStreamRebuiltForTheNext)
{
    player.SetStreamMask(1u << 3);
    player.Resume();
    EXPECT_FALSE(player.Write(3, 1, 8000, block8k.data(), 2000));
    ASSERT_EQ(device->Count(), base + 1);
    EXPECT_EQ(Remade(0)->rate, 8000u);
    EXPECT_EQ(Remade(0)->data.size(), 10u * 2000 * 2);
    EXPECT_TRUE(Original(3)->destroyed);
    EXPECT_TRUE(player.IsPlaying()); // the rebuild kept it playing
    EXPECT_TRUE(Remade(0)->Looping());
    EXPECT_EQ(player.GetQueued(3), 2u); // the prequeue
    EXPECT_TRUE(player.Write(3, 2, 8000, block8k.data(), 2000));
    EXPECT_EQ(player.GetQueued(3), 3u);
    EXPECT_EQ(player.GetBlockDuration(3), 2'500'000);
}

TEST_F(SoundPlayTest, AFullStreamDropsTheBlockAndStartsAgainFromSilence)
{
    player.SetStreamMask(1u);
    // The prequeue's 2 and 6 blocks fill the queue.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(player.Write(0, 1, 16000, block16k.data(), 4000)) << i;
    EXPECT_FALSE(player.Write(0, 1, 16000, block16k.data(), 4000));
    EXPECT_EQ(device->Count(), base); // same format: nothing remade
    EXPECT_EQ(player.GetQueued(0), 2u);
}

TEST_F(SoundPlayTest, BlocksOutsideTheStreamMaskOrRangeAreDroppedQuietly)
{
    player.SetStreamMask(1u << 1);
    const struct {
        int stream;
    } cases[] = {{0}, {2}, {31}, {32}, {-1}, {1000}};
    for (const auto& c : cases)
        EXPECT_TRUE(player.Write(c.stream, 1, 16000, block16k.data(), 4000)) << c.stream;
    // Only the prequeue in each: the blocks were dropped.
    EXPECT_EQ(player.GetQueued(0), 2u);
    EXPECT_EQ(player.GetQueued(1), 2u);
    EXPECT_EQ(player.GetPlayTime(0), 0);
    EXPECT_FALSE(player.AppendSilence(0));
    EXPECT_TRUE(player.AppendSilence(1));
}

TEST_F(SoundPlayTest, VolumesAreClampedAndAppliedOnlyToActiveStreams)
{
    player.SetEnabledMask(kAll);
    player.SetVolume(4, 20000);
    EXPECT_EQ(player.GetVolume(4), 10000u);
    player.SetVolume(5, 1000);
    EXPECT_EQ(Original(5)->Attenuation(), DSBVOLUME_MIN); // inactive: silent
    player.SetActiveMask(1u << 5);
    EXPECT_EQ(Original(5)->Attenuation(), -1000);
    player.SetVolume(5, 100);
    EXPECT_EQ(Original(5)->Attenuation(), -2000);
    player.SetActiveMask(0);
    EXPECT_EQ(Original(5)->Attenuation(), DSBVOLUME_MIN);
    EXPECT_EQ(player.GetVolume(40), 0u);
}

TEST_F(SoundPlayTest, OnlyEnabledStreamsBecomeActive)
{
    player.SetEnabledMask(0x0F);
    player.SetActiveMask(0x30 | 0x01);
    EXPECT_EQ(player.GetActiveMask(), 0x01u);
    EXPECT_EQ(Original(0)->Attenuation(), 0);
    EXPECT_EQ(Original(4)->Attenuation(), DSBVOLUME_MIN);
    // Enabling later applies the active mask as it was asked for again.
    player.SetActiveMask(0x11);
    player.SetEnabledMask(0x1F);
    EXPECT_EQ(player.GetActiveMask(), 0x01u);
    player.SetActiveMask(0x11);
    EXPECT_EQ(player.GetActiveMask(), 0x11u);
    EXPECT_EQ(Original(4)->Attenuation(), 0);
    // Taking the enable away silences the stream.
    player.SetEnabledMask(0x01);
    EXPECT_EQ(player.GetActiveMask(), 0x01u);
    EXPECT_EQ(Original(4)->Attenuation(), DSBVOLUME_MIN);
}

TEST_F(SoundPlayTest, TheCurrentStreamIsTheLowestOfTheStreamMask)
{
    EXPECT_EQ(player.GetCurrentPlayTime(), 0);
    EXPECT_EQ(player.GetCurrentQueued(), 0u);
    player.SetStreamMask(0x30);
    EXPECT_EQ(player.GetCurrentStream(), 4);
    player.SetPrequeue(5);
    player.ResetStreams();
    EXPECT_EQ(player.GetCurrentQueued(), 5u);
    EXPECT_EQ(player.GetCurrentBlockDuration(), 2'500'000);
    player.SetStreamMask(0);
    EXPECT_EQ(player.GetCurrentStream(), -1);
    EXPECT_EQ(player.GetCurrentPlayTime(), 0);
}

TEST_F(SoundPlayTest, PrequeueIsClampedToZeroToSeven)
{
    const struct {
        int asked;
        int kept;
    } cases[] = {{-3, 0}, {0, 0}, {3, 3}, {7, 7}, {8, 7}, {100, 7}};
    for (const auto& c : cases) {
        player.SetPrequeue(c.asked);
        EXPECT_EQ(player.GetPrequeue(), c.kept) << c.asked;
    }
}

TEST_F(SoundPlayTest, PauseStopsEveryStreamAndResumeOnlyThoseOfTheMask)
{
    player.SetStreamMask(0x05);
    player.Resume();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(Original(0)->Looping());
    EXPECT_FALSE(Original(1)->Looping());
    EXPECT_TRUE(Original(2)->Looping());
    player.Pause();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(Original(0)->Looping());
    EXPECT_FALSE(Original(2)->Looping());
}

TEST_F(SoundPlayTest, TheTimerThreadFollowsTheCursors)
{
    player.SetStreamMask(0x01);
    player.Resume();
    ASSERT_EQ(player.GetQueued(0), 2u);
    Original(0)->SetCursor(100); // the first prequeued block is playing
    EXPECT_TRUE(WaitUntil([&] { return player.GetQueued(0) == 1u; }));
    Original(0)->SetCursor(4000 * 2 + 100); // the second, the last one: silence behind it
    EXPECT_TRUE(WaitUntil([&] { return Original(0)->SampleAt(2 * 4000) == 0; }));
    EXPECT_EQ(player.GetQueued(0), 1u);
}

TEST_F(SoundPlayTest, CloseEndsTheStreamsAndTheTimer)
{
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    for (const auto& b : device->Buffers())
        EXPECT_TRUE(b->destroyed);
}

// The sound node speaks to the player by its own names: open streams,
// audible and allowed masks, Play, Reset, packet blocks and the queue.
TEST_F(SoundPlayTest, TheOpenStreamMaskChoosesTheStreamsThatTakeBlocks)
{
    player.SetOpenStreamMask(0x30);
    EXPECT_EQ(player.GetOpenStreamMask(), 0x30u);
    EXPECT_EQ(player.GetStreamMask(), 0x30u);
    EXPECT_EQ(player.GetCurrentStream(), 4);
    EXPECT_EQ(player.GetQueuedBlocks(), 2u) << "the reopened stream starts with the prequeue";
    const BYTE header[8] = {1};
    EXPECT_TRUE(player.Write(4, header, 16000, block16k.data(), 4000));
    EXPECT_TRUE(player.Write(3, header, 16000, block16k.data(), 4000)) << "not open: dropped quietly";
    EXPECT_EQ(player.GetQueuedBlocks(), 3u);
    EXPECT_EQ(player.GetQueued(3), 2u);
    // A block of another format is refused and its stream reopened for it.
    EXPECT_FALSE(player.Write(4, header, 8000, block8k.data(), 2000));
    EXPECT_EQ(player.GetQueuedBlocks(), 2u);
    EXPECT_EQ(player.GetCurrentBlockDuration(), 2'500'000);
    player.SetOpenStreamMask(0);
    EXPECT_EQ(player.GetQueuedBlocks(), 0u) << "no current stream";
}

TEST_F(SoundPlayTest, OnlyAllowedStreamsBecomeAudible)
{
    player.SetAllowedMask(0x0F);
    EXPECT_EQ(player.GetEnabledMask(), 0x0Fu);
    player.SetAudibleMask(0x31);
    EXPECT_EQ(player.GetActiveMask(), 0x01u);
    EXPECT_EQ(Original(0)->Attenuation(), 0);
    EXPECT_EQ(Original(4)->Attenuation(), DSBVOLUME_MIN);
    player.SetAllowedMask(0x1F);
    player.SetAudibleMask(0x11);
    EXPECT_EQ(Original(4)->Attenuation(), 0);
}

TEST_F(SoundPlayTest, PlayStartsTheOpenStreamsAndResetStopsThemOnSilence)
{
    player.SetOpenStreamMask(0x05);
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(Original(0)->Looping());
    EXPECT_FALSE(Original(1)->Looping());
    EXPECT_TRUE(Original(2)->Looping());
    const BYTE header[8] = {1};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(player.Write(0, header, 16000, block16k.data(), 4000));
    EXPECT_EQ(player.GetQueuedBlocks(), 5u);
    player.Reset();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(Original(0)->Looping());
    EXPECT_FALSE(Original(2)->Looping());
    EXPECT_EQ(player.GetQueuedBlocks(), 2u) << "two silent blocks";
    EXPECT_EQ(Original(0)->SampleAt(0), 0);
    EXPECT_EQ(Original(0)->SampleAt(4000), 0);
}

TEST_F(SoundPlayTest, APacketBlockCarriesThePacketsTimeStamp)
{
    player.SetOpenStreamMask(0x01);
    // After the prequeue's two silent blocks, the packet's block is the
    // third; its stamp is the packet header's 64-bit little-endian time.
    const INT64 stamp = 0x0102030405060708LL;
    BYTE header[16] = {};
    for (int i = 0; i < 8; ++i)
        header[i] = static_cast<BYTE>(stamp >> (8 * i));
    ASSERT_TRUE(player.Write(0, header, 16000, block16k.data(), 4000));
    Original(0)->SetCursor(2 * 4000 * 2 + 2 * 160);  // 160 samples into it
    EXPECT_EQ(player.GetCurrentPlayTime(), stamp + 160 * 10'000'000LL / 16000);
    EXPECT_EQ(Original(0)->SampleAt(2 * 4000), 3);
    // Without samples the block is silence; without a header it has time 0.
    ASSERT_TRUE(player.Write(0, nullptr, 16000, nullptr, 4000));
    Original(0)->SetCursor(3 * 4000 * 2);
    EXPECT_EQ(player.GetCurrentPlayTime(), 0);
    EXPECT_EQ(Original(0)->SampleAt(3 * 4000), 0);
    EXPECT_EQ(player.GetQueuedBlocks(), 4u);
}

TEST(SoundPlayWithoutDevice, OpenFailsAndEveryBlockIsRefused)
{
    SetDirectSound(nullptr);
    CSoundPlayDSOUND player;
    EXPECT_FALSE(player.Open());
    player.SetStreamMask(1);
    std::vector<SHORT> block(4000);
    EXPECT_FALSE(player.Write(0, 1, 16000, block.data(), 4000));
    player.Resume();
    EXPECT_EQ(player.GetCurrentQueued(), 0u);
}

// ------------------------------------------------------------ CSoundPlaySimple

using SoundPlaySimpleTest = FakeDeviceSlot;

TEST_F(SoundPlaySimpleTest, TheTimerRunsWhileThereIsAPlayer)
{
    CSoundPlaySimple players;
    EXPECT_FALSE(players.IsTimerRunning());
    const auto a = players.AddPlayer(nullptr);
    EXPECT_TRUE(players.IsTimerRunning());
    const auto b = players.AddPlayer(nullptr);
    EXPECT_NE(a, b);
    players.RemovePlayer(a);
    EXPECT_TRUE(players.IsTimerRunning());
    players.RemovePlayer(a); // unknown now: ignored
    players.RemovePlayer(b);
    EXPECT_FALSE(players.IsTimerRunning());
    // And it starts again.
    const auto c = players.AddPlayer(nullptr);
    EXPECT_NE(c, a);
    EXPECT_TRUE(players.IsTimerRunning());
}

TEST_F(SoundPlaySimpleTest, APlayerStartsWithThreeSilentBlocksAtHalfVolume)
{
    CSoundPlaySimple players;
    const auto h = players.AddPlayer(nullptr);
    auto buffer = device->Last();
    EXPECT_EQ(buffer->rate, 16000u);
    EXPECT_EQ(buffer->Attenuation(), -301);
    CAutoLock lock(players.Lock());
    EXPECT_EQ(players.GetStream(h)->GetQueued(), 3u);
}

TEST_F(SoundPlaySimpleTest, ABlockOfAnotherFormatRemakesTheStreamAndPlays)
{
    CSoundPlaySimple players;
    const auto h = players.AddPlayer(nullptr);
    std::vector<SHORT> block(2000, 9);
    players.Play(h, 8000, block.data(), 2000);
    auto buffer = device->Last();
    EXPECT_EQ(buffer->rate, 8000u);
    EXPECT_TRUE(buffer->Looping());
    EXPECT_EQ(buffer->SampleAt(3 * 2000), 9); // behind the three silent blocks
    CAutoLock lock(players.Lock());
    EXPECT_EQ(players.GetStream(h)->GetWritten(), 4u);
}

TEST_F(SoundPlaySimpleTest, ARefusedBlockRestartsThePlayerFromSilence)
{
    CSoundPlaySimple players;
    const auto h = players.AddPlayer(nullptr);
    std::vector<SHORT> block(4000, 1);
    for (int i = 0; i < 5; ++i)
        players.Play(h, 16000, block.data(), 4000); // 3 + 5 = 8 queued
    players.Play(h, 16000, block.data(), 4000);      // refused
    CAutoLock lock(players.Lock());
    EXPECT_EQ(players.GetStream(h)->GetQueued(), 3u);
    players.Play(999, 16000, block.data(), 4000); // unknown handle: ignored
}

TEST_F(SoundPlaySimpleTest, TheTimerPollsThePlayers)
{
    CSoundPlaySimple players;
    const auto h = players.AddPlayer(nullptr);
    std::vector<SHORT> block(4000, 1);
    players.Play(h, 16000, block.data(), 4000);
    device->Last()->SetCursor(10);
    EXPECT_TRUE(WaitUntil([&] {
        CAutoLock lock(players.Lock());
        return players.GetStream(h)->GetQueued() == 3u;
    }));
}

TEST(SoundPlaySimpleWithoutDevice, PlayersExistButPlayNothing)
{
    SetDirectSound(nullptr);
    CSoundPlaySimple players;
    const auto h = players.AddPlayer(nullptr);
    std::vector<SHORT> block(4000, 1);
    players.Play(h, 16000, block.data(), 4000);
    CAutoLock lock(players.Lock());
    EXPECT_FALSE(players.GetStream(h)->HasBuffer());
}
