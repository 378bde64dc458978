// The sound node's parts without a server: the audio state against a fake
// 32-stream player (every rule of the audio packet), the microphone sink
// against a recording target, and the node's settings and microphone
// selection in the application tree.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiSound.h"
#include "client/media/CodecRegistry.h"
#include "client/net/MessageHeader.h"
#include "client/media/SoundDevice.h"
#include "client/media/tests/codecs/FakeCodecs.h"
#include "client/media/tests/sound/FakeSoundDevice.h"
#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"
#include "tools/simulator/AudioPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Records what the audio state asks of the player.
class FakePlayer : public CSoundPlay {
public:
    // One call of Write as the audio state made it. The samples are copied, since the caller's
    // buffer need not outlive the call, and an empty optional keeps a silent block apart from a
    // decoded block that happens to be all zeros.
    struct Block {
        int stream;
        INT64 time;
        DWORD rate;
        std::optional<std::vector<SHORT>> samples; // none: a silent block
    };

    BOOL Open() override { return TRUE; }
    BOOL IsSupported() override { return TRUE; }
    void Close() override {}
    BOOL IsOpen() override { return TRUE; }
    // Counts each call, even one that sets the mask already in place, so a maskChanges of 0 proves
    // that the audio state left the mask alone.
    void SetStreamMask(DWORD mask) override
    {
        streamMask = mask;
        ++maskChanges;
    }
    DWORD GetStreamMask() override { return streamMask; }
    void SetActiveMask(DWORD) override {}
    DWORD GetActiveMask() override { return 0; }
    void SetVolume(int, DWORD) override {}
    DWORD GetVolume(int) override { return 0; }
    void SetPrequeue(int) override {}
    // QueueChecksStartAndRestartThePlayer sees the player start at this same figure: with 1 block
    // queued it stays stopped, with 2 it is resumed.
    int GetPrequeue() override { return 2; }
    void SetEnabledMask(DWORD) override {}
    DWORD GetEnabledMask() override { return 0; }
    void Resume() override
    {
        playing = TRUE;
        ++resumes;
    }
    void Pause() override { playing = FALSE; }
    BOOL IsPlaying() override { return playing; }
    // Stops playback as well as counting, but keeps the recorded blocks and the mask, so a test
    // can still look at what was written before the reset.
    void ResetStreams() override
    {
        playing = FALSE;
        ++resets;
    }
    void Rebuild() override {}
    // Records the call before returning writeResult, so a write that is made to fail still shows
    // in blocks. Null samples mean silence of count samples.
    BOOL Write(int stream, INT64 time, DWORD rate, const SHORT* samples, DWORD count) override
    {
        Block b{stream, time, rate, std::nullopt};
        if (samples)
            b.samples = std::vector<SHORT>(samples, samples + count);
        else
            b.samples = std::nullopt, silentLengths.push_back(count);
        blocks.push_back(std::move(b));
        return writeResult;
    }
    BOOL AppendSilence(int) override { return TRUE; }
    INT64 GetCurrentPlayTime() override { return 0; }
    INT64 GetPlayTime(int) override { return 0; }
    // Queue figures come from one settable number for every stream. Writing a block does not raise
    // it, so a test decides exactly what the queue checks see.
    DWORD GetCurrentQueued() override { return queued; }
    DWORD GetQueued(int) override { return queued; }
    INT64 GetCurrentBlockDuration() override { return 0; }
    INT64 GetBlockDuration(int) override { return 0; }

    DWORD streamMask = 0;
    int maskChanges = 0;
    BOOL playing = FALSE;
    int resumes = 0;
    int resets = 0;
    DWORD queued = 0;
    BOOL writeResult = TRUE;
    std::vector<Block> blocks;
    // Lengths of the silent blocks in order of writing. They are kept here because a Block without
    // samples has no length of its own.
    std::vector<DWORD> silentLengths;
};

// A coder for the tests: each sample becomes its high byte, each byte a
// sample of that high byte.
class ByteCodec final : public codectest::TFakeCodecObject<ISoundCodecObject> {
public:
    ByteCodec(LONG id, int* alive) : TFakeCodecObject(alive), m_id(id) {}
    LONG GetCodecId() override { return m_id; }
    // The byte goes through signed char so that the sign survives: 0x12 becomes 0x1200 and 0xFF
    // becomes -256. Input beyond the capacity is cut off, and count tells the caller how many
    // samples were really written.
    LONG Decode(LONG, const BYTE* data, LONG size, SHORT* out, LONG* count, LONG capacity) override
    {
        const LONG n = std::min(size, capacity);
        for (LONG i = 0; i < n; ++i)
            out[i] = static_cast<SHORT>(static_cast<signed char>(data[i]) * 256);
        *count = n;
        return 1;
    }
    // Drops the low byte, so a round trip through this coder is visible in the result: 0x1234 is
    // coded as 0x12 and comes back as 0x1200, which no raw sample path would produce.
    LONG Encode(const SHORT* samples, LONG count, BYTE* out, LONG* size, LONG capacity) override
    {
        const LONG n = std::min(count, capacity);
        for (LONG i = 0; i < n; ++i)
            out[i] = static_cast<BYTE>(samples[i] >> 8);
        *size = n;
        return 1;
    }

private:
    // Private, so code outside the class can neither put a coder on the stack nor delete one
    // through a ByteCodec pointer.
    ~ByteCodec() override = default;
    LONG m_id;
};

// Hands out a new ByteCodec for each request, whatever the second argument, and passes ids 0 and 1
// to its base.
class ByteCodecFactory final : public codectest::TFakeFactory<ISoundCodecFactory> {
public:
    ByteCodecFactory() : TFakeFactory({0, 1}) {}
    ISoundCodecObject* CreateDecoder(LONG id, LONG) override { return new ByteCodec(id, &alive); }
    ISoundCodecObject* CreateEncoder(LONG id, LONG) override { return new ByteCodec(id, &alive); }
    // Each coder made here gets the address of this counter, so the factory has to stay in place
    // while coders exist. The fixtures see to that: members of a derived fixture are destroyed
    // before this base member.
    int alive = 0;
};

// Codec 0 and 1 through the byte coder while a test runs.
class WithCodecs : public ::testing::Test {
protected:
    void SetUp() override { AddSoundCodecFactory(&factory); }
    // The registry was given the address of a fixture member, and the next test has a fixture of
    // its own, so the entry must go before this one is destroyed.
    void TearDown() override { ClearSoundCodecRegistry(); }
    ByteCodecFactory factory;
};

using zem::sim::AudioEntry;
using zem::sim::Bytes;

// The codec is fixed at 1, one of the two ids the byte coder's factory is set up with, so tests
// vary just the channel, the rate and the samples.
AudioEntry Entry(int channel, int rate, std::vector<std::int16_t> samples)
{
    AudioEntry e;
    e.channel = channel;
    e.sampleRate = rate;
    e.codec = 1;
    e.samples = std::move(samples);
    return e;
}

// What the byte coder makes of the simulator's µ-law byte for a sample.
SHORT Coded(std::int16_t sample)
{
    // The conversion has to match ByteCodec::Decode exactly. The result is not the original
    // sample, because the simulator codes it as µ-law and the byte coder reads that byte as a
    // plain high byte.
    return static_cast<SHORT>(static_cast<signed char>(zem::sim::EncodeMuLaw(sample)) * 256);
}

// Overwrites one 16-bit field of a finished packet, low byte first: 2000 is 0x07D0 and is stored
// as D0 07. Both at and at + 1 must lie inside the packet, since nothing checks them.
void Put16(Bytes& p, std::size_t at, std::uint16_t v)
{
    p[at] = static_cast<std::uint8_t>(v);
    p[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

class SoundStateTest : public WithCodecs {
protected:
    void SetUp() override
    {
        WithCodecs::SetUp();
        state.SetPlayer(&player);
    }
    // Two channels of 800 samples at 8,000 Hz, coded one byte a sample.
    static Bytes TwoChannels(std::int64_t stamp = 1000)
    {
        return zem::sim::BuildAudioPacket(stamp, {Entry(0, 8000, std::vector<std::int16_t>(800, 0x0300)),
                                                  Entry(1, 8000, std::vector<std::int16_t>(800, 0x0500))});
    }
    // The default slot 0 is the connection a new CSoundState follows, so a test names a slot just
    // when the packet should come from another server.
    void Play(const Bytes& p, int slot = 0) { state.OnAudioPacket(slot, p.data(), static_cast<DWORD>(p.size())); }

    // Declared before the state, which holds its address, so the state is destroyed first.
    FakePlayer player;
    CSoundState state;
};

} // namespace

TEST_F(SoundStateTest, EachEntryIsDecodedIntoItsChannelsStream)
{
    // Bits 0 and 1 match the two channels of the packet. With another mask the state would first
    // set a new one and reset the player, and the check for no resets below would fail.
    player.streamMask = 0x3;
    Play(TwoChannels(12345));
    ASSERT_EQ(player.blocks.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        const auto& b = player.blocks[static_cast<size_t>(c)];
        EXPECT_EQ(b.stream, c);
        EXPECT_EQ(b.time, 12345); // the packet's time stamp
        EXPECT_EQ(b.rate, 8000u);
        ASSERT_TRUE(b.samples);
        ASSERT_EQ(b.samples->size(), 800u);
        // The last sample shows that the block was decoded to its end, and its value shows that
        // the two channels were not mixed up.
        EXPECT_EQ((*b.samples)[799], Coded(c == 0 ? 0x0300 : 0x0500));
    }
    EXPECT_EQ(player.resets, 0);
}

TEST_F(SoundStateTest, ThePacketsRulesDecideWhatIsWritten)
{
    const auto withPatch = [](auto patch) {
        Bytes p = TwoChannels();
        patch(p);
        return p;
    };
    // An entry that is skipped counts neither as decoded nor as silent. With channel 40 in entry 0
    // just entry 1 is written, giving 1 and 0, while an entry whose data is missing or too long
    // still gets a silent block to fill its place in the stream.
    const struct {
        const char* what;
        Bytes packet;
        int slot;
        size_t decoded;
        size_t silent;
        bool reset;
    } cases[] = {
        {"valid", TwoChannels(), 0, 2, 0, false},
        {"shorter than the table", withPatch([](Bytes& p) { p.resize(271); }), 0, 0, 0, false},
        {"33 entries", withPatch([](Bytes& p) { Put16(p, 12, 33); }), 0, 0, 0, false},
        {"time stamp 0", TwoChannels(0), 0, 0, 0, false},
        {"negative time stamp", TwoChannels(-5), 0, 0, 0, false},
        {"entries without data", withPatch([](Bytes& p) {
             // Both data lengths become 0 and the packet is cut to its 272-byte table. One byte
             // less and it would be refused as a whole, as in the case with 271 bytes.
             Put16(p, 142, 0);
             Put16(p, 144, 0);
             p.resize(272);
         }),
         0, 0, 2, false},
        {"an entry longer than the rest", withPatch([](Bytes& p) { Put16(p, 144, 2000); }), 0, 1, 1, false},
        {"channel 40", withPatch([](Bytes& p) { Put16(p, 206, 40); }), 0, 1, 0, false},
        {"channel with rate 0", withPatch([](Bytes& p) { Put16(p, 14, 0); }), 0, 1, 0, false},
        {"channel with block length 0", withPatch([](Bytes& p) { Put16(p, 78 + 2, 0); }), 0, 1, 0, false},
        {"another slot", TwoChannels(), 3, 0, 0, false},
        {"a new channel mask", withPatch([](Bytes& p) { p[8] = 0x7; }), 0, 2, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place rather than made anew, because the state keeps the address of this
        // object. The state itself is shared by the cases, so each must leave it usable for the
        // next.
        player = FakePlayer{};
        // A fresh player has mask 0, which would make each valid packet look like a change of
        // channels and reset the player.
        player.streamMask = 0x3;
        Play(c.packet, c.slot);
        const auto decoded = std::count_if(player.blocks.begin(), player.blocks.end(),
                                           [](const auto& b) { return b.samples.has_value(); });
        EXPECT_EQ(static_cast<size_t>(decoded), c.decoded);
        EXPECT_EQ(player.silentLengths.size(), c.silent);
        // The length comes from the channel's block length and not from the entry's data length:
        // the entry that claims 2000 bytes still yields 800 silent samples.
        for (DWORD n : player.silentLengths)
            EXPECT_EQ(n, 800u); // a silent block is a whole block of its channel
        EXPECT_EQ(player.resets > 0, c.reset);
        // A new mask and a reset belong together, so one expectation serves for both.
        EXPECT_EQ(player.maskChanges > 0, c.reset);
    }
}

TEST_F(SoundStateTest, AShortDecodeIsPaddedWithSilenceNotAnotherChannel)
{
    player.streamMask = 0x3;
    // Channel 1 says 800 samples but carries 10.
    Bytes p = zem::sim::BuildAudioPacket(7, {Entry(0, 8000, std::vector<std::int16_t>(800, 0x0300)),
                                             Entry(1, 8000, std::vector<std::int16_t>(10, 0x0500))});
    // Raises channel 1's block length from 10 to 800 but leaves its data length at 10 bytes. The
    // decoder then delivers 10 samples and the other 790 have to come from padding.
    Put16(p, 78 + 2, 800);
    Play(p);
    ASSERT_EQ(player.blocks.size(), 2u);
    const auto& second = *player.blocks[1].samples;
    ASSERT_EQ(second.size(), 800u);
    EXPECT_EQ(second[9], Coded(0x0500));
    // Channel 0 was decoded just before with 800 samples that are not zero. A decode buffer reused
    // without clearing would show them here from sample 10 on.
    EXPECT_TRUE(std::all_of(second.begin() + 10, second.end(), [](SHORT s) { return s == 0; }));
}

TEST_F(SoundStateTest, AFailedWriteOrDecodeRestartsThePlayerAfterThePacket)
{
    player.streamMask = 0x3;
    player.writeResult = FALSE;
    Play(TwoChannels());
    EXPECT_EQ(player.blocks.size(), 2u); // every entry is still tried
    // Two writes failed but there is one reset: the failure is remembered while the entries are
    // handled and acted on once at the end.
    EXPECT_EQ(player.resets, 1);

    player = FakePlayer{};
    // Bit 0 alone matches the packet's single channel, so the reset expected below comes from the
    // failed decode and not from a change of mask.
    player.streamMask = 0x1;
    ClearSoundCodecRegistry(); // no decoder for the codec's new parameter
    Play(zem::sim::BuildAudioPacket(7, {Entry(0, 16000, std::vector<std::int16_t>(800, 0x0300))}));
    ASSERT_EQ(player.blocks.size(), 1u);
    // A failed decode still writes a block with a sample buffer, filled with zeros, so the
    // optional holds a value here. This differs from an entry without data, which is written with
    // null samples.
    EXPECT_TRUE(std::all_of(player.blocks[0].samples->begin(), player.blocks[0].samples->end(),
                            [](SHORT s) { return s == 0; }));
    EXPECT_EQ(player.resets, 1);
}

TEST_F(SoundStateTest, QueueChecksStartAndRestartThePlayer)
{
    player.streamMask = 0x3;
    player.queued = 1;
    Play(TwoChannels());
    EXPECT_EQ(player.resumes, 0); // one block is not enough to start
    player.queued = 2;
    Play(TwoChannels(), 5); // another slot: nothing at all
    EXPECT_EQ(player.resumes, 0);
    Bytes bad = TwoChannels();
    // At 100 bytes the packet is shorter than its table, so no block is written and just the queue
    // checks that follow can act on the player.
    bad.resize(100);
    Play(bad); // not played, but the checks run
    EXPECT_EQ(player.resumes, 1);
    EXPECT_TRUE(player.playing);
    // The player is running by now, and a queue of 9 blocks is taken as too far behind: the player
    // is reset instead of playing on with the delay.
    player.queued = 9;
    Play(bad);
    EXPECT_EQ(player.resets, 1);
}

TEST_F(SoundStateTest, TheStateFollowsItsConnectionAndEnabledFlag)
{
    EXPECT_EQ(state.GetConnection(), 0);
    player.streamMask = 0x3;
    state.SetConnection(3);
    Play(TwoChannels(), 0);
    EXPECT_TRUE(player.blocks.empty());
    Play(TwoChannels(), 3);
    EXPECT_EQ(player.blocks.size(), 2u);
    state.SetEnabled(TRUE); // no change: no reset
    EXPECT_EQ(player.resets, 0);
    state.SetEnabled(FALSE);
    EXPECT_EQ(player.resets, 1);
    Play(TwoChannels(), 3);
    // Still the two blocks from before: while disabled, the state drops packets even from the
    // connection it follows.
    EXPECT_EQ(player.blocks.size(), 2u);
    state.ResetPlayer();
    EXPECT_EQ(player.resets, 2);
    // From here on there is no player. Enabling the state and handing it a null packet of length 0
    // must both pass without touching one; the test succeeds by getting through.
    state.SetPlayer(nullptr);
    state.SetEnabled(TRUE);
    state.OnAudioPacket(3, nullptr, 0);
}

// ------------------------------------------------------------------ the sink

namespace {

// Stands in for the server connection. It copies each body, because the sink owns the memory, and
// reports success for whatever it is given.
class RecordingTarget : public ISoundSendTarget {
public:
    BOOL SendControl(LONG type, const void* body, LONG length) override
    {
        const auto* b = static_cast<const BYTE*>(body);
        messages.push_back({type, std::vector<BYTE>(b, b + length)});
        return TRUE;
    }
    std::vector<std::pair<LONG, std::vector<BYTE>>> messages;
};

// Copies the four bytes instead of casting the pointer, as a byte vector promises no alignment at
// this offset. The caller makes sure that at + 4 does not pass the end.
DWORD Word(const std::vector<BYTE>& b, size_t at)
{
    DWORD v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

class SinkTest : public WithCodecs {
protected:
    void SetUp() override
    {
        WithCodecs::SetUp();
        device->ParkCursors();
        SetDirectSound(device);
    }
    void TearDown() override
    {
        // Switching off ends the sink's monitoring player, so this comes before the device and the
        // coders it may use are taken away.
        sink.SetActive(FALSE);
        SetDirectSound(nullptr);
        WithCodecs::TearDown();
    }
    // Feeds the sink directly, without a capture device. The time stamp is the same for each
    // block, so tests must not rely on it to tell blocks apart.
    void Capture(DWORD rate, const std::vector<SHORT>& samples)
    {
        const INT64 time = 1;
        sink.OnSamples(&time, rate, samples.data(), static_cast<DWORD>(samples.size()));
    }

    std::shared_ptr<zem::soundtest::FakeDirectSound> device = std::make_shared<zem::soundtest::FakeDirectSound>();
    CSoundPlaySimple players;
    RecordingTarget target;
    // Declared last and so destroyed first, while the player list and the target whose addresses
    // it holds still exist.
    CSoundCallback1 sink;
};

} // namespace

TEST_F(SinkTest, ABlockBecomesMessage47WithItsRateAndSamples)
{
    sink.SetPlayerList(&players);
    sink.SetTarget(&target);
    sink.SetActive(TRUE);
    std::vector<SHORT> samples(4000);
    // A ramp from -9000 to 18993, which stays within 16 bits and has no repeated value, so a lost,
    // shifted or swapped sample shows up in the comparison.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<SHORT>(i * 7 - 9000);
    Capture(16000, samples);
    ASSERT_EQ(target.messages.size(), 1u);
    const auto& [type, body] = target.messages[0];
    EXPECT_EQ(type, 47);
    // Three 32-bit words stand before the samples: their size in bytes, the rate and a zero. 4000
    // samples of two bytes give 8000.
    ASSERT_EQ(body.size(), 12u + 8000u);
    EXPECT_EQ(Word(body, 0), 8000u);
    EXPECT_EQ(Word(body, 4), 16000u);
    EXPECT_EQ(Word(body, 8), 0u);
    EXPECT_EQ(std::memcmp(body.data() + 12, samples.data(), 8000), 0);
}

// The capture calls the sink as OnCapture: the same block, the same message.
TEST_F(SinkTest, OnCaptureSendsTheBlockToTheSelectedServer)
{
    sink.SetPlayerList(&players);
    sink.SetTarget(&target);
    sink.SetActive(TRUE);
    const std::vector<SHORT> samples(2000, -5);
    const INT64 time = 7;
    sink.OnCapture(&time, 8000, samples.data(), 2000);
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].first, 47);
    ASSERT_EQ(target.messages[0].second.size(), 12u + 4000u);
    EXPECT_EQ(Word(target.messages[0].second, 0), 4000u);
    EXPECT_EQ(Word(target.messages[0].second, 4), 8000u);
    sink.SetActive(FALSE);
    sink.OnCapture(&time, 8000, samples.data(), 2000);
    EXPECT_EQ(target.messages.size(), 1u) << "off: nothing more";
}

TEST_F(SinkTest, WithoutAPlayerListTheMicrophoneStaysOffButUsable)
{
    sink.SetTarget(&target);
    sink.SetActive(TRUE);
    // Without a player list the request to switch on has no effect and is not remembered: the sink
    // has to be activated again once the list is set.
    EXPECT_FALSE(sink.GetActive());
    Capture(8000, std::vector<SHORT>(2000, 1));
    EXPECT_TRUE(target.messages.empty());
    sink.SetPlayerList(&players);
    sink.SetActive(TRUE);
    EXPECT_TRUE(sink.GetActive());
    EXPECT_TRUE(players.IsTimerRunning()); // its monitoring player
    Capture(8000, std::vector<SHORT>(2000, 1));
    EXPECT_EQ(target.messages.size(), 1u);
}

TEST_F(SinkTest, SwitchedOffNothingMoreIsSent)
{
    sink.SetPlayerList(&players);
    sink.SetTarget(&target);
    sink.SetActive(TRUE);
    sink.SetActive(FALSE);
    EXPECT_FALSE(players.IsTimerRunning()); // the player is gone
    Capture(16000, std::vector<SHORT>(4000, 1)); // captured just before
    EXPECT_TRUE(target.messages.empty());
}

TEST_F(SinkTest, LocalPlaybackPlaysTheRawOrTheCodedBlock)
{
    sink.SetPlayerList(&players);
    // No target is set in this test, so it also shows that local playback does not depend on a
    // server.
    sink.SetActive(TRUE);
    std::vector<SHORT> samples(2000, 0x1234);
    // Raw: the samples as captured.
    sink.SetLocalPlayback(TRUE);
    Capture(8000, samples);
    auto buffer = device->Last();
    EXPECT_EQ(buffer->rate, 8000u);
    // Each silent block is as long as the captured one, 2000 samples, so the first captured sample
    // stands at 6000.
    EXPECT_EQ(buffer->SampleAt(3 * 2000), 0x1234); // behind the player's three silent blocks
    // Compressed: through the coder of codec 1, never silence.
    sink.SetCompressedPlayback(TRUE);
    Capture(8000, samples);
    EXPECT_EQ(device->Last(), buffer); // same format: same stream
    // The second block follows the first at sample 8000. The coder keeps just the high byte, so
    // 0x1234 arrives as 0x1200; the check at 9999 covers the block's end.
    EXPECT_EQ(buffer->SampleAt(4 * 2000), 0x1200);
    EXPECT_EQ(buffer->SampleAt(5 * 2000 - 1), 0x1200);
}

TEST_F(SinkTest, WithoutPlaybackNothingPlaysLocally)
{
    sink.SetPlayerList(&players);
    sink.SetActive(TRUE);
    // Taken after activation, so buffers made by switching the sink on do not count and a
    // difference can come just from the block.
    const size_t made = device->Count();
    Capture(8000, std::vector<SHORT>(2000, 5));
    EXPECT_EQ(device->Count(), made); // no stream remade for the block
}

// --------------------------------------------------------------- in the tree

namespace {

class SoundNodeTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        ASSERT_TRUE(m_holder->Init());
        sound = m_holder->GetAppc()->GetGui()->GetSound();
        network = m_holder->GetAppc()->GetCore()->GetNetwork();
    }
    void TearDown() override
    {
        // The sound node belongs to the tree inside the holder, so it is stopped while that tree
        // still exists. The raw pointers are of no use after the reset.
        sound->Stop();
        m_holder->Uninit();
        m_holder.reset();
        SettingsTest::TearDown();
    }
    // Changes the model and then delivers the selection message by hand, so the node has reacted
    // by the time this returns and no message loop needs pumping.
    void Select(int on, int slot, int camera)
    {
        network->GetModel()->SetSelection(on, slot, camera);
        sound->OnMessage(CAppcGuiSound::kMsgSelection, 0, 0);
    }
    // Walks the status of a slot through its login on the video and control channels without a
    // socket. Blocks for the slot are then queued, and ControlBytes can measure them.
    void Connect(int slot)
    {
        CConnectionStatus& s = *network->GetConnection(slot)->GetStatus();
        s.BeginConnecting();
        s.SetVersions(0, 40);
        s.SetLoggedIn(CConnectionStatus::kChannelVideo);
        s.SetLoggedIn(CConnectionStatus::kChannelControl);
    }
    LONG ControlBytes(int slot) { return network->GetConnection(slot)->GetControlBuffer().GetQueuedBytes(); }

    CAppEnvironment m_environment;
    std::unique_ptr<CAppcHolder> m_holder;
    CAppcGuiSound* sound = nullptr;
    CAppcCoreNetwork* network = nullptr;
};

} // namespace

TEST_F(SoundNodeTest, SelectionChoosesTheMicrophonesRateAndServer)
{
    ASSERT_TRUE(sound->Start());
    Connect(2);
    Connect(4);
    CCameraValues* values = network->GetCamera(2, 5)->GetValues();
    // The first word decides whether the second counts as a rate. With 0 in front, 8000 is passed
    // over for the default of 16000; with 1 it is used, unless it is unusable like 0 or 4000000,
    // which give 16000 again.
    const struct {
        DWORD w1, w2;
        DWORD rate;
    } cases[] = {{0, 8000, 16000}, {1, 8000, 8000}, {1, 16000, 16000}, {1, 0, 16000}, {1, 4000000, 16000}};
    for (const auto& c : cases) {
        values->SetFromMessage(c.w1, c.w2, 0, 0);
        Select(1, 2, 5);
        EXPECT_TRUE(sound->GetMicrophone()->GetActive());
        EXPECT_TRUE(sound->GetCapture()->IsCaptureOn());
        EXPECT_EQ(sound->GetCapture()->GetSampleRate(), c.rate) << c.w1 << " " << c.w2;
        // Off after each case, so the next selection switches the capture on anew with the values
        // set just before it.
        Select(0, 0, 0);
    }
    // Blocks go to slot 2's control connection only.
    Select(1, 2, 5);
    // Differences are compared, not totals, so bytes already queued by the connection do not
    // matter.
    const LONG before2 = ControlBytes(2), before4 = ControlBytes(4);
    const INT64 time = 1;
    std::vector<SHORT> block(4000);
    sound->GetMicrophone()->OnSamples(&time, 16000, block.data(), 4000);
    EXPECT_EQ(ControlBytes(2) - before2, kMsgHeaderSize + 12 + 8000);
    EXPECT_EQ(ControlBytes(4), before4);
    // Off: the microphone stops.
    Select(0, 2, 5);
    EXPECT_FALSE(sound->GetMicrophone()->GetActive());
    EXPECT_FALSE(sound->GetCapture()->IsCaptureOn());
    sound->GetMicrophone()->OnSamples(&time, 16000, block.data(), 4000);
    // The total is still that of the one block sent earlier: a block arriving after the switch-off
    // adds nothing.
    EXPECT_EQ(ControlBytes(2) - before2, kMsgHeaderSize + 12 + 8000);
}

TEST_F(SoundNodeTest, ASelectionOfAMissingSlotOrCameraChangesNothing)
{
    ASSERT_TRUE(sound->Start());
    // First a slot out of range, then a camera out of range on a slot that exists. Each index has
    // to be checked before the selection may touch the microphone.
    Select(1, 70, 0);
    Select(1, 2, 40);
    EXPECT_FALSE(sound->GetMicrophone()->GetActive());
    EXPECT_FALSE(sound->GetCapture()->IsCaptureOn());
}

TEST_F(SoundNodeTest, ABlockIsDroppedWhileItsServerIsNotConnected)
{
    ASSERT_TRUE(sound->Start());
    Select(1, 2, 5); // slot 2 idle
    const INT64 time = 1;
    std::vector<SHORT> block(4000);
    sound->GetMicrophone()->OnSamples(&time, 16000, block.data(), 4000);
    // An exact zero is possible because this slot was never connected: the block is not kept for a
    // later connection.
    EXPECT_EQ(ControlBytes(2), 0);
}

TEST_F(SoundNodeTest, TheSelectedSlotIsTheOnePlayedAndItsDropRestartsThePlayer)
{
    ASSERT_TRUE(sound->Start());
    EXPECT_EQ(sound->GetAudioState()->GetConnection(), 0);
    network->GetModel()->SetSelectedSlot(6);
    sound->OnMessage(CAppcGuiSound::kMsgSelectedSlot, 0, 0);
    EXPECT_EQ(sound->GetAudioState()->GetConnection(), 6);
    // The new state travels as the first argument and the slot as the second; slot 6 is the one
    // being played.
    EXPECT_EQ(sound->OnMessage(CAppcGuiSound::kMsgConnectionState, CConnectionStatus::kStateIdle, 6), 1);
    EXPECT_EQ(sound->OnMessage(WM_APP + 7, 0, 0), 1);
}

TEST_F(SoundNodeTest, MicrophoneSettingsRoundTripInTheDefaultSettingsOnly)
{
    CSoundCallback1* mic = sound->GetMicrophone();
    EXPECT_EQ(sound->MicrophoneKey(), "\\appc\\gui\\sound\\microphone");
    EXPECT_EQ(mic->GetQuality(), 5000);
    mic->SetQuality(1234);
    mic->SetLocalPlayback(TRUE);
    ASSERT_TRUE(sound->Save(u""));
    // Values unlike the stored ones, so the checks after Load can pass just if it really brought
    // 1234 and TRUE back. They also expose the Save under set001: had it written the microphone,
    // 99 would be loaded.
    mic->SetQuality(99);
    mic->SetLocalPlayback(FALSE);
    sound->Save(u"set001"); // not a pass for the microphone
    ASSERT_TRUE(sound->Load(u""));
    EXPECT_EQ(mic->GetQuality(), 1234);
    EXPECT_TRUE(mic->GetLocalPlayback());
    // Reads the store directly, so the key and value names are pinned too and not just a matching
    // pair of Save and Load. The playback flag is stored as the number 1.
    CRegStorage store("\\appc\\gui\\sound\\microphone");
    DWORD value = 0;
    ASSERT_TRUE(store.ReadDword("mic_quality", &value));
    EXPECT_EQ(value, 1234u);
    ASSERT_TRUE(store.ReadDword("mic_playback", &value));
    EXPECT_EQ(value, 1u);
}

TEST_F(SoundNodeTest, MicrophonePreviewPlaysLocallyAndRestoresTheMicrophone)
{
    ASSERT_TRUE(sound->Start());
    Connect(2);
    CSoundCallback1* mic = sound->GetMicrophone();
    const INT64 time = 1;
    std::vector<SHORT> block(4000);
    for (bool talkBack : {false, true}) {
        SCOPED_TRACE(talkBack ? "talk-back on" : "talk-back off");
        Select(talkBack ? 1 : 0, 2, 5);
        ASSERT_EQ(mic->GetActive() != FALSE, talkBack);

        sound->BeginMicrophonePreview();
        // Taking the microphone's state a second time would record the preview's own active state,
        // and the end would then leave the microphone on. The pass with talk-back off would catch
        // that.
        sound->BeginMicrophonePreview();  // once only
        EXPECT_TRUE(sound->IsMicrophonePreview());
        EXPECT_TRUE(mic->GetActive());
        EXPECT_TRUE(mic->GetCompressedPlayback());
        EXPECT_TRUE(sound->GetCapture()->IsCaptureOn());
        // The test sound reaches the server only when talk-back was on.
        const LONG before = ControlBytes(2);
        mic->OnSamples(&time, 16000, block.data(), 4000);
        EXPECT_EQ(ControlBytes(2) - before, talkBack ? kMsgHeaderSize + 12 + 8000 : 0);

        sound->EndMicrophonePreview();
        EXPECT_FALSE(sound->IsMicrophonePreview());
        EXPECT_FALSE(mic->GetCompressedPlayback());
        EXPECT_EQ(mic->GetActive() != FALSE, talkBack);
        EXPECT_EQ(sound->GetCapture()->IsCaptureOn() != FALSE, talkBack);
        // By now the earlier state is back in place, and a second end must not switch the
        // microphone again in either direction.
        sound->EndMicrophonePreview();  // once only
        EXPECT_EQ(mic->GetActive() != FALSE, talkBack);
    }

    // Talk-back switched off during the preview: the preview keeps the
    // microphone without a server, and the end switches it off.
    Select(1, 2, 5);
    sound->BeginMicrophonePreview();
    // The selection goes off while the preview runs, so the state to restore changes with it: the
    // end must not bring back the talk-back that was on when the preview began.
    Select(0, 2, 5);
    EXPECT_TRUE(mic->GetActive());
    const LONG before = ControlBytes(2);
    mic->OnSamples(&time, 16000, block.data(), 4000);
    EXPECT_EQ(ControlBytes(2), before);
    sound->EndMicrophonePreview();
    EXPECT_FALSE(mic->GetActive());
    EXPECT_FALSE(sound->GetCapture()->IsCaptureOn());
}
