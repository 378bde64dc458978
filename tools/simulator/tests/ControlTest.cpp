// The control connection after login: state, events, commands and their
// answers, dome information, e-maps, texts, audio data and analytics events.

#include "tools/simulator/AudioPacket.h"
#include "tools/simulator/EmapFile.h"
#include "tools/simulator/SimServer.h"
#include "tools/simulator/tests/RawClient.h"
#include "tools/simulator/tests/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace zem::sim {
namespace {

using namespace test;

// Drives a simulator server over a control connection and checks the bytes that come back. A test
// that needs the connection first shapes cfg, then calls Start, which brings the server up, logs
// in and takes the opening state message off the stream. From there it sends client messages
// through control or calls methods on server, and reads what arrives. Where silence is the
// expected result, a test follows up with something that is answered and checks that this answer
// comes next. Body fields are read at fixed byte offsets, so a changed layout shows up here as a
// wrong value.
class ControlTest : public ServerFixture {
protected:
    void SetUp() override
    {
        cfg.SetCameraCount(3);
        cfg.SetInputCount(2);
        cfg.SetOutputCount(2);
        // An interval of 0 stops the periodic state masks and, below, the audio packets, so a test
        // reads only what it provoked. Tests that want a stream set their own interval before
        // Start. The masks sent right after the login come even with 0, and Start depends on that.
        cfg.stateIntervalMs = 0;
        cfg.audioPacketMs = 0;
        cfg.cameras[1].flags = 0x05;
        // The dome information test looks for this gap as a cleared bit 30, and expects the two
        // names below in list order.
        cfg.cameras[1].domeSupported[30] = false;
        cfg.cameras[1].domeNamed = {{46, 2, "Wiper on"}, {47, 3, "Wiper off"}};
    }

    // Settings in cfg have to be complete before this call. A failing ASSERT leaves only this
    // helper, not the calling test, which then runs on and fails in its own checks.
    void Start()
    {
        StartServer();
        ASSERT_TRUE(control.Connect(server->ControlPort()));
        ASSERT_EQ(LoginControl(control, "u", "p"), 0u);
        // Receive takes the next message whatever its type, so the type check proves that nothing
        // comes before the masks. It also removes them, so that later reads start with the test's
        // own traffic.
        auto first = control.Receive();
        ASSERT_TRUE(first);
        ASSERT_EQ(first->type, msg::kCtlStateMasks); // right after the login
    }

    // The next control events (message 10), in this order, as {event, index}.
    void ExpectEvents(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> expected)
    {
        for (const auto& [event, index] : expected) {
            // Nothing is skipped among the events: one that should not have been sent takes the
            // place of the expected one and fails the comparison.
            auto m = control.ReceiveType(msg::kCtlEvent);
            ASSERT_TRUE(m);
            EXPECT_EQ(ReadU32(m->body, 0), event);
            EXPECT_EQ(ReadU32(m->body, 4), index);
        }
    }

    RawClient control;
};

TEST_F(ControlTest, StateMasksComeOnScheduleWithTheCameraBits)
{
    cfg.stateIntervalMs = 100;
    cfg.cameras[2].motion = true;
    cfg.cameras[0].signal = true;
    Start();
    // Three more messages after the one Start consumed show that the timer repeats. Bit i stands
    // for camera i: motion on camera 2 gives 1 << 2 = 0x4 in the word at byte 0, signal on camera
    // 0 gives 1 << 0 = 0x1 in the word at byte 8.
    for (int i = 0; i < 3; ++i) {
        auto m = control.ReceiveType(msg::kCtlStateMasks, 2s);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->body.size(), 28u);
        EXPECT_EQ(ReadU32(m->body, 0), 0x4u);
        EXPECT_EQ(ReadU32(m->body, 8), 0x1u);
    }
    server->SetCameraState(1, false, true, true);
    auto m = control.ReceiveType(msg::kCtlStateMasks);
    ASSERT_TRUE(m);
    // Camera 1 joins camera 2 in the motion mask, 0x4 | 0x2 = 0x6, and stands alone in the mask at
    // byte 16 as 0x2.
    EXPECT_EQ(ReadU32(m->body, 0), 0x6u);
    EXPECT_EQ(ReadU32(m->body, 16), 0x2u);
}

TEST_F(ControlTest, EventsReachTheClient)
{
    Start();
    server->SetInputAlarm(1, true);
    server->SetInputContact(0, true);
    server->SetOutput(1, true);
    server->SendEvent(18, 2);
    // Switching an alarm, a contact and an output on gives events 22, 12 and 10, with the item's
    // index. SendEvent passes its two numbers through unchanged. The order on the wire is the
    // order of the calls.
    ExpectEvents({{22, 1}, {12, 0}, {10, 1}, {18, 2}});
}

TEST_F(ControlTest, OutputSwitchAndCameraSwitchAreConfirmedWithEvents)
{
    Start();
    // The body is the output index followed by on or off: {1, 1} is confirmed by event 10 for
    // output 1, {0, 0} by event 11 for output 0.
    control.Send(msg::kCtlOutput, Bytes{1, 1});
    control.Send(msg::kCtlOutput, Bytes{0, 0});
    control.Send(msg::kCtlOutput, Bytes{7, 1}); // no such output: no event
    control.Send(msg::kCtlCameraSwitch, Words({1, 0, 2, 1, 0}));
    // Output 7 is beyond the two configured, so event 21 has to follow event 11 directly. Its
    // index, 2, is the third word of the camera switch.
    ExpectEvents({{10, 1}, {11, 0}, {21, 2}});
}

TEST_F(ControlTest, DomeCommandsAreAcknowledgedAndBrowsingSetsTheStateValue)
{
    Start();
    ByteWriter cmd;
    // Camera, command number, one double and padding: 2 + 2 + 8 + 40 = 52 bytes. The browse
    // command below has the same size, with 48 zero bytes in place of the double and the padding.
    cmd.U16(1).U16(11).F64(3.0).Zero(40);
    control.Send(msg::kCtlDome, cmd.Take());
    auto ack = control.ReceiveType(msg::kCtlDomeAck);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->body, Bytes{1});
    const auto rec = server->Log().WaitFor(Match::Msg(Channel::Control, msg::kCtlDome));
    ASSERT_TRUE(rec);
    // The log keeps the body as it was received, so the double is found right behind the two
    // 16-bit fields, at byte 4.
    EXPECT_EQ(ReadF64(rec->body, 4), 3.0);

    ByteWriter browse;
    browse.U16(1).U16(14).Zero(48);
    control.Send(msg::kCtlDome, browse.Take());
    auto ev = control.ReceiveType(msg::kCtlEvent);
    ASSERT_TRUE(ev);
    // Event 18 carries the camera number as its index, here camera 1 from the first field of the
    // command.
    EXPECT_EQ(ReadU32(ev->body, 0), 18u);
    EXPECT_EQ(ReadU32(ev->body, 4), 1u);
}

TEST_F(ControlTest, DomeInformationAnswersBothRequests)
{
    Start();
    // The first word selects the answer, 2 for the names and 1 for the supported mask; the second
    // is the camera. The plain Receive calls below also check that the answers keep the order of
    // the requests.
    control.Send(msg::kCtlDomeInfoRequest, Words({2, 1, 0, 0}));
    control.Send(msg::kCtlDomeInfoRequest, Words({1, 1, 0, 0}));
    control.Send(msg::kCtlDomeInfoRequest, Words({1, 0, 0, 0})); // camera 0 is no dome: no answer
    auto names = control.Receive();
    ASSERT_TRUE(names);
    ASSERT_EQ(names->type, msg::kCtlDomeNames);
    // Two names of 80 bytes each. The text of the first fills bytes 16 to 79 as 32 wide units, and
    // the second entry starts at 80, which puts its number, 47, at 80 + 4 = 84.
    ASSERT_EQ(names->body.size(), 160u);
    EXPECT_EQ(ReadU32(names->body, 0), 1u);
    EXPECT_EQ(ReadU32(names->body, 4), 46u);
    EXPECT_EQ(ReadU32(names->body, 8), 2u);
    EXPECT_EQ(ReadWide(names->body, 16, 32), u"Wiper on");
    EXPECT_EQ(ReadU32(names->body, 84), 47u);

    auto mask = control.Receive();
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->type, msg::kCtlDomeSupported);
    ASSERT_EQ(mask->body.size(), 88u);
    // The bits start behind 8 leading bytes, lowest bit first. Number 30 is in byte 8 + 30 / 8 =
    // 11, at bit 30 % 8 = 6.
    auto bit = [&](int i) { return (mask->body[8 + i / 8] >> (i % 8)) & 1; };
    EXPECT_EQ(bit(0), 1);
    EXPECT_EQ(bit(30), 0);
    // 141 is the last number offered and 142 the first one past the end, so an off-by-one in the
    // range fails one of these two checks.
    EXPECT_EQ(bit(141), 1);
    EXPECT_EQ(bit(142), 0);

    // The keep-alive is sent behind the request for camera 0. If its reply is the next message,
    // that request was passed over, and no timeout is needed to show it.
    control.Send(msg::kCtlKeepAlive, Words({0}));
    auto next = control.Receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type, msg::kCtlKeepAliveReply);
}

TEST_F(ControlTest, EmapAndImagesAreServedByRequest)
{
    cfg.emap = BuildDefaultEmap(u"Site", 0x7, 0x3, 0x1, 0);
    cfg.emapImages["0f8fad5b-d9cb-469f-a165-70867728950e"] = Bytes{0x89, 'P', 'N', 'G'};
    Start();
    ByteWriter req1;
    // The request is a 64-byte name, the type and an id of the client's choice. Type 1 asks for
    // the map itself and leaves the name empty; type 2, used below, asks for an image by its GUID.
    req1.Zero(64).U32(1).U32(7);
    control.Send(msg::kCtlEmapRequest, req1.Take());
    auto reply = control.ReceiveType(msg::kCtlEmapReply);
    ASSERT_TRUE(reply);
    // The data follows an 88-byte head that holds the name, id, type, data size at byte 72 and, at
    // byte 76, a word that is nonzero when there is data.
    ASSERT_EQ(reply->body.size(), 88u + cfg.emap.size());
    EXPECT_EQ(ReadU32(reply->body, 64), 7u); // id before type
    EXPECT_EQ(ReadU32(reply->body, 68), 1u);
    EXPECT_EQ(ReadU32(reply->body, 72), cfg.emap.size());
    EXPECT_NE(ReadU32(reply->body, 76), 0u);
    EXPECT_EQ(Bytes(reply->body.begin() + 88, reply->body.end()), cfg.emap);

    // One GUID is in cfg.emapImages and the other is not. The unknown one is answered too, with
    // its name and type echoed, so that the client can match the reply to its request.
    for (const char* guid : {"0f8fad5b-d9cb-469f-a165-70867728950e", "00000000-0000-0000-0000-000000000001"}) {
        ByteWriter req2;
        req2.Narrow(guid, 64).U32(2).U32(8);
        control.Send(msg::kCtlEmapRequest, req2.Take());
        auto img = control.ReceiveType(msg::kCtlEmapReply);
        ASSERT_TRUE(img);
        EXPECT_EQ(ReadNarrow(img->body, 0, 64), guid);
        EXPECT_EQ(ReadU32(img->body, 68), 2u);
        // Of the two GUIDs only the stored one starts with "0f". It brings 88 + 4 = 92 bytes, the
        // other the bare head of 88.
        const bool known = guid[0] == '0' && guid[1] == 'f';
        EXPECT_EQ(ReadU32(img->body, 76) != 0, known);
        EXPECT_EQ(img->body.size(), 88u + (known ? 4u : 0u));
    }
}

TEST_F(ControlTest, DefaultEmapNamesItsBackgroundAndServesIt)
{
    cfg.OfferDefaultEmap();
    Start();
    // The plan names its background by GUID.
    const Bytes guid = DefaultPlanGuidBytes();
    // Looks for the raw GUID bytes anywhere in the map, which ties the map to the image requested
    // next without parsing the format.
    EXPECT_NE(std::search(cfg.emap.begin(), cfg.emap.end(), guid.begin(), guid.end()), cfg.emap.end());
    ByteWriter req;
    req.Narrow(kDefaultPlanGuid, 64).U32(2).U32(3);
    control.Send(msg::kCtlEmapRequest, req.Take());
    auto img = control.ReceiveType(msg::kCtlEmapReply);
    ASSERT_TRUE(img);
    EXPECT_NE(ReadU32(img->body, 76), 0u);
    // Has to be an ASSERT, since the two reads below index past the head. 0xFF 0xD8 is the marker
    // that opens a JPEG file.
    ASSERT_GT(img->body.size(), 88u + 10u);
    EXPECT_EQ(img->body[88], 0xFF);
    EXPECT_EQ(img->body[89], 0xD8);
}

TEST_F(ControlTest, WithoutAnEmapTheReplySaysNoData)
{
    Start();
    ByteWriter req;
    req.Zero(64).U32(1).U32(1);
    control.Send(msg::kCtlEmapRequest, req.Take());
    auto reply = control.ReceiveType(msg::kCtlEmapReply);
    ASSERT_TRUE(reply);
    // A request is answered even when there is nothing to serve: the head comes alone, with 0 in
    // the word at byte 76.
    EXPECT_EQ(reply->body.size(), 88u);
    EXPECT_EQ(ReadU32(reply->body, 76), 0u);
}

TEST_F(ControlTest, TextsFollowTheAudioNodeRequest)
{
    // The empty middle text is not sent, but it keeps its place, so "Gate" arrives with index 2
    // and not 1.
    cfg.audioTexts = {"Door bell", "", "Gate"};
    Start();
    control.Send(msg::kCtlButton, Words({0, 1, 0, 0}));
    const std::pair<std::uint32_t, std::u16string> expected[] = {{0, u"Door bell"}, {2, u"Gate"}};
    for (const auto& [index, text] : expected) {
        auto m = control.ReceiveType(msg::kCtlText);
        ASSERT_TRUE(m);
        // 16 leading bytes and 128 wide units of two bytes: 16 + 256 = 272.
        ASSERT_EQ(m->body.size(), 272u);
        EXPECT_EQ(ReadU32(m->body, 0), index);
        EXPECT_EQ(ReadU32(m->body, 4), 1u);
        EXPECT_EQ(ReadWide(m->body, 16, 128), text);
    }
}

TEST_F(ControlTest, AudioPacketsCarryTheToneOfEachSelectedChannel)
{
    cfg.SetAudioCount(2);
    cfg.audio[0].sampleRate = 8000;
    cfg.audio[0].toneHz = 500;
    cfg.audio[1].sampleRate = 16000;
    cfg.audioPacketMs = 50;
    Start();
    auto m = control.ReceiveType(msg::kCtlAudioData);
    ASSERT_TRUE(m);
    const auto& b = m->body;
    const std::uint32_t n = ReadU32(b, 0);
    ASSERT_EQ(b.size(), 12u + n);
    // The message has 12 bytes of its own, the first word being the packet length. Offsets into p
    // count from the packet, those into a whole body need 12 more, as in the mask check at the
    // end.
    const std::span<const std::uint8_t> p(b.data() + 12, n);
    ASSERT_GE(p.size(), kAudioTableSize);
    EXPECT_GT(static_cast<std::int64_t>(ReadU64(p, 0)), 0);
    EXPECT_EQ(ReadU32(p, 8), 0x3u);
    ASSERT_EQ(ReadU16(p, 12), 2);
    // The table has four arrays of 32 16-bit slots, 64 bytes apart: rates at 14, sample counts at
    // 78, entry lengths at 142 and channel numbers at 206.
    EXPECT_EQ(ReadU16(p, 14), 8000);
    EXPECT_EQ(ReadU16(p, 14 + 2), 16000);
    EXPECT_EQ(ReadU16(p, 78), 400);     // 50 ms at 8 kHz
    EXPECT_EQ(ReadU16(p, 78 + 2), 800); // 50 ms at 16 kHz
    const std::uint16_t len0 = ReadU16(p, 142), len1 = ReadU16(p, 144);
    EXPECT_EQ(ReadU16(p, 206), 0);
    EXPECT_EQ(ReadU16(p, 208), 1);
    // The entries follow the table without gaps, so the lengths have to add up to exactly the rest
    // of the packet.
    ASSERT_EQ(p.size(), kAudioTableSize + len0 + len1);
    // Entry 0: a µ-law packet of 400 samples of a 500 Hz tone.
    const std::uint32_t header = ReadU32(p, 272);
    EXPECT_EQ((header >> 16) & 0xFF, static_cast<std::uint32_t>(kSoundCodecMuLaw));
    EXPECT_EQ(header & 0xFFFF, 8000u);
    // A 4-byte header, with the codec in bits 16 to 23 and the rate in the low 16, then one µ-law
    // byte per sample.
    ASSERT_EQ(len0, 4 + 400);
    double energy = 0;
    for (int i = 0; i < 400; ++i)
        energy += std::abs(DecodeMuLaw(p[276 + static_cast<std::size_t>(i)]));
    // The mean absolute level tells a real tone from silence, which would pass the length checks
    // as well.
    EXPECT_GT(energy / 400, 3000.0);

    // The client selects channel 1 only.
    control.Send(msg::kCtlAudioMask, Words({0x2, 0, 0}));
    ASSERT_TRUE(server->Log().WaitFor(Match::Msg(Channel::Control, msg::kCtlAudioMask)));
    server->Connections(); // the mask is in effect once the I/O thread answered this
    std::optional<Message> later;
    // Packets made under the old mask may still be queued, so up to five are read until one shows
    // channel 1 alone.
    for (int i = 0; i < 5 && !(later && ReadU32(later->body, 12 + 8) == 0x2u); ++i)
        later = control.ReceiveType(msg::kCtlAudioData);
    ASSERT_TRUE(later);
    EXPECT_EQ(ReadU32(later->body, 12 + 8), 0x2u);
}

// The packet inside the next audio message.
Bytes NextAudioPacket(RawClient& control)
{
    auto m = control.ReceiveType(msg::kCtlAudioData);
    // ASSERT macros work only in functions that return void, so a timeout and a body too short for
    // the offset below are both reported as an empty packet.
    if (!m || m->body.size() < 12)
        return {};
    return Bytes(m->body.begin() + 12, m->body.end());
}

TEST_F(ControlTest, BadAudioBreaksOneRuleOfThePacketEach)
{
    cfg.SetAudioCount(2);
    cfg.audio[0].sampleRate = 8000;
    cfg.audio[1].sampleRate = 8000;
    cfg.audioPacketMs = 0; // only what the test asks for
    Start();
    const struct {
        BadAudio kind;
        const char* what;
        // Tells from the raw packet that the intended rule is broken. A count of 33 is one more
        // than the 32 slots, the overlong entry claims 100 bytes beyond the end of the packet, and
        // the zero rate comes with 800 samples and real data, so that the rate alone is wrong.
        std::function<bool(const Bytes&)> broken;
    } cases[] = {
        {BadAudio::Short, "short", [](const Bytes& p) { return p.size() == kAudioTableSize - 1; }},
        {BadAudio::TooManyEntries, "count", [](const Bytes& p) { return ReadU16(p, 12) == 33; }},
        {BadAudio::ZeroTimeStamp, "stamp", [](const Bytes& p) { return ReadU64(p, 0) == 0; }},
        {BadAudio::OverlongEntry, "overlong",
         [](const Bytes& p) { return kAudioTableSize + ReadU16(p, 142) + ReadU16(p, 144) == p.size() + 100; }},
        {BadAudio::BadChannel, "channel", [](const Bytes& p) { return ReadU16(p, 206) == 40; }},
        {BadAudio::ZeroRate, "rate",
         [](const Bytes& p) { return ReadU16(p, 14) == 0 && ReadU16(p, 78) == 800 && ReadU16(p, 142) > 0; }},
    };
    for (const auto& c : cases) {
        // With the timer off, a call yields the one packet read next, which keeps kinds and
        // packets in step on a single connection.
        server->SendBadAudio(c.kind);
        const Bytes p = NextAudioPacket(control);
        ASSERT_FALSE(p.empty()) << c.what;
        EXPECT_TRUE(c.broken(p)) << c.what;
    }
}

TEST_F(ControlTest, AudioChannelsComeGoAndChangeRateMidStream)
{
    cfg.SetAudioCount(1);
    cfg.audio[0].sampleRate = 8000;
    cfg.audioPacketMs = 50;
    Start();
    Bytes p = NextAudioPacket(control);
    ASSERT_GE(p.size(), kAudioTableSize);
    EXPECT_EQ(ReadU32(p, 8), 0x1u);
    server->SetAudioChannel(0, true, 16000);
    // Changed last on purpose: the loop below waits for this channel's bit, 0x1 | 0x8 = 0x9, and
    // the checks after it count on the new rate of channel 0 being in force by then.
    server->SetAudioChannel(3, true, 8000);
    // Packets already queued keep the old format: wait for the new one.
    for (int i = 0; i < 10 && ReadU32(p, 8) != 0x9u; ++i)
        p = NextAudioPacket(control);
    ASSERT_EQ(ReadU32(p, 8), 0x9u);
    EXPECT_EQ(ReadU16(p, 14), 16000);
    EXPECT_EQ(ReadU16(p, 78), 800); // 50 ms at 16 kHz
    // Rates and sample counts are filed by channel number, not by position among the active ones:
    // channel 3 uses slot 3, at 14 + 2 * 3, although channels 1 and 2 are absent.
    EXPECT_EQ(ReadU16(p, 14 + 6), 8000);
    EXPECT_EQ(ReadU16(p, 78 + 6), 400);
}

TEST_F(ControlTest, TheMicrophoneIsRecordedAndSavedAsWav)
{
    Start();
    std::vector<std::int16_t> samples = {1, -2, 300, -400};
    // Byte count, sample rate and a zero word come before the samples. Four samples of two bytes
    // make 8.
    Bytes block = Words({8, 8000, 0});
    for (auto v : samples) {
        // Low byte first: -2 is 0xFFFE and goes out as FE FF.
        block.push_back(static_cast<std::uint8_t>(v & 0xFF));
        block.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    control.Send(msg::kCtlMicrophone, block);
    Bytes odd = Words({3, 8000, 0}); // half a sample: not kept
    odd.insert(odd.end(), {1, 2, 3});
    control.Send(msg::kCtlMicrophone, odd);
    control.Send(msg::kCtlMicrophone, block);
    // The log counts the rejected block too, hence three messages but two blocks kept. Waiting for
    // the third makes sure that the recording is complete before it is read.
    ASSERT_EQ(server->Log().WaitForCount(Match::Msg(Channel::Control, msg::kCtlMicrophone), 3).size(), 3u);
    const MicrophoneAudio mic = server->Microphone();
    EXPECT_EQ(mic.blocks, 2u);
    EXPECT_EQ(mic.rate, 8000u);
    EXPECT_EQ(mic.blockSamples, (std::vector<std::uint32_t>{4, 4}));
    ASSERT_EQ(mic.samples.size(), 8u);
    EXPECT_EQ(mic.samples[2], 300);
    // The last sample of the second good block, which shows that the odd block between them
    // neither added samples nor ended the recording.
    EXPECT_EQ(mic.samples[7], -400);

    const std::string path = ::testing::TempDir() + "mic.wav";
    ASSERT_TRUE(server->SaveMicrophoneWav(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // A 44-byte WAV header and 8 samples of two bytes.
    Bytes wav(44 + 16);
    const std::size_t read = std::fread(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    // Removed before the checks, so that a failing ASSERT leaves no file behind.
    std::remove(path.c_str());
    ASSERT_EQ(read, 44u + 16u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(ReadU32(wav, 24), 8000u); // rate
    EXPECT_EQ(ReadU16(wav, 22), 1);     // mono
    EXPECT_EQ(ReadU32(wav, 40), 16u);   // data bytes
    EXPECT_EQ(static_cast<std::int16_t>(ReadU16(wav, 44 + 4)), 300);
}

TEST_F(ControlTest, G711RoundTripsWithinItsStep)
{
    // Counts in an int, since a 16-bit counter could never exceed 32767 and end the loop.
    for (int s = -32768; s <= 32767; s += 97) {
        const auto v = static_cast<std::int16_t>(s);
        // Both codecs use steps that grow with the level, so the tolerance does too: 16 for quiet
        // samples, 32000 / 16 = 2000 for a sample of 32000.
        EXPECT_NEAR(DecodeMuLaw(EncodeMuLaw(v)), v, std::max(16, std::abs(s) / 16)) << s;
        EXPECT_NEAR(DecodeALaw(EncodeALaw(v)), v, std::max(16, std::abs(s) / 16)) << s;
    }
}

TEST_F(ControlTest, AnalyticsEventsOnCommandAndOnSchedule)
{
    cfg.analyticsMs = 100;
    Start();
    auto scheduled = control.ReceiveType(msg::kCtlAnalytics, 3s);
    ASSERT_TRUE(scheduled);
    const std::uint32_t n = ReadU32(scheduled->body, 0);
    EXPECT_EQ(scheduled->body.size(), 16u + n);
    EXPECT_EQ(ReadU32(scheduled->body, 4), 1u);

    msg::AnalyticsEvent e;
    e.camera = 2;
    e.text = u"Person";
    server->SendAnalytics(e, 2);
    std::optional<Message> m;
    // Scheduled events keep arriving every 100 ms and carry 1 at byte 4. The 2 given to
    // SendAnalytics comes back in that word and picks out the requested one.
    for (int i = 0; i < 10 && !(m && ReadU32(m->body, 4) == 2); ++i)
        m = control.ReceiveType(msg::kCtlAnalytics);
    ASSERT_TRUE(m);
    EXPECT_EQ(ReadU32(m->body, 4), 2u);
    EXPECT_EQ(Bytes(m->body.begin() + 16, m->body.end()), msg::TaggedEvent(e));
}

TEST_F(ControlTest, InputHistoryAndAudioActiveMask)
{
    Start();
    std::uint64_t times[10];
    for (int i = 0; i < 10; ++i)
        times[i] = 133000000000000000ull + static_cast<std::uint64_t>(i);
    server->SendInputHistory(1, times);
    server->SendAudioActive(0x5);
    auto h = control.ReceiveType(msg::kCtlInputHistory);
    ASSERT_TRUE(h);
    // One byte for the input, four more, then ten 64-bit times: 1 + 4 + 80 = 85. The last time
    // starts at 5 + 8 * 9 = 77.
    ASSERT_EQ(h->body.size(), 85u);
    EXPECT_EQ(h->body[0], 1);
    EXPECT_EQ(ReadU64(h->body, 5 + 8 * 9), times[9]);
    auto a = control.ReceiveType(msg::kCtlAudioActive);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->body.size(), 12u);
    EXPECT_EQ(ReadU32(a->body, 0), 0x5u);
}

TEST_F(ControlTest, ConfirmationIsAnsweredWithTheInputsOwnActivationsNewestFirst)
{
    Start();
    auto confirm = [&](std::uint8_t input) {
        ByteWriter w;
        w.U8(input).U32(0);
        control.Send(msg::kCtlConfirmAlarm, w.Take());
    };
    // Never set: ten empty slots.
    confirm(1);
    auto empty = control.ReceiveType(msg::kCtlInputHistory);
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->body.size(), 85u);
    EXPECT_EQ(empty->body[0], 1);
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(ReadU64(empty->body, 5 + 8 * slot), 0u) << slot;

    // Three activations of input 1 (an "on" while on stamps nothing), one of input 0.
    server->SetInputAlarm(1, true);
    server->SetInputAlarm(1, true);
    server->SetInputAlarm(1, false);
    server->SetInputAlarm(0, true);
    server->SetInputAlarm(1, true);
    server->SetInputAlarm(1, false);
    server->SetInputAlarm(1, true);
    // Read before the confirmation, to compare the answer with what the server had stored by then.
    const auto kept = server->InputHistoryTimes(1);
    confirm(1);
    auto h = control.ReceiveType(msg::kCtlInputHistory);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->body[0], 1);
    // The largest possible value, so that the first slot passes. Equal times are allowed, as
    // activations this close together may get the same stamp.
    std::uint64_t previous = ~0ull;
    for (int slot = 0; slot < 3; ++slot) {
        const std::uint64_t t = ReadU64(h->body, 5 + 8 * slot);
        EXPECT_EQ(t, kept[static_cast<std::size_t>(slot)]) << slot;
        EXPECT_NE(t, 0u) << slot;
        EXPECT_LE(t, previous) << "newest first";
        previous = t;
    }
    EXPECT_EQ(ReadU64(h->body, 5 + 8 * 3), 0u);
    // Histories are kept per input: the single activation of input 0 fills its first slot and
    // leaves the second empty, whatever input 1 did.
    EXPECT_EQ(server->InputHistoryTimes(0)[1], 0u);
    EXPECT_NE(server->InputHistoryTimes(0)[0], 0u);

    // An input the server does not have, or a short message: no answer; the
    // command sends the kept history to every control connection.
    confirm(7);
    control.Send(msg::kCtlConfirmAlarm, Bytes{1});
    // Serves as the marker: an answer to the one-byte message would have named input 1 and arrived
    // ahead of this history of input 0.
    server->SendInputHistory(0);
    auto next = control.ReceiveType(msg::kCtlInputHistory);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body[0], 0) << "the unknown input and the short message were not answered";
    EXPECT_EQ(ReadU64(next->body, 5), server->InputHistoryTimes(0)[0]);
}

} // namespace
} // namespace zem::sim
