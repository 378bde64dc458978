// The codec registries, the per-camera video decoder and the sound decoder
// and encoder, against in-process fake codec modules.
#include "client/media/CodecRegistry.h"
#include "client/media/SoundCodec.h"
#include "client/media/VideoDecoder.h"
#include "client/media/tests/codecs/FakeCodecs.h"
#include "framework/ZureIni.h"
#include "platform/media/Crc32.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace codectest;

namespace {

// Runs the codec registries, CVideoDecoder, the watermark check, CSoundDecoder and CSoundEncoder
// against fakes that log creations and count living objects. A test puts a fake factory into a
// registry slot, the client class looks it up by codec id and asks it for a codec object, and the
// test then reads the fake's log. The registries are shared by the whole process, so they are
// emptied before and after each test of this fixture and those derived from it. The watermark key
// is shared too, so units must be marked while the key they are checked against is loaded.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearVideoCodecRegistry();
        ClearSoundCodecRegistry();
    }
    // The slots hold plain pointers to factories owned by the test, and the fakes' AddRef keeps
    // nothing alive, so no slot may stay filled for the next test.
    void TearDown() override
    {
        ClearVideoCodecRegistry();
        ClearSoundCodecRegistry();
    }
};

TEST_F(RegistryTest, LaterModuleWinsAndOutOfRangeIdsAreSkipped)
{
    // Id 3 is offered by both video modules to show that the later one takes the slot. 50 is the
    // last video id accepted, while 51 and -1 lie just outside the range and must be dropped
    // without disturbing the rest.
    FakeVideoFactory first({0, 3, 50});
    FakeVideoFactory second({3, 51, -1});
    // The sound registry has its own, larger range: 60 is still accepted and 61 is not.
    FakeSoundFactory sound({2, 60, 61});
    FakeModule m1(IID_IVideoCodecFactory, static_cast<IVideoCodecFactory*>(&first));
    FakeModule m2(IID_IVideoCodecFactory, static_cast<IVideoCodecFactory*>(&second));
    FakeModule m3(IID_ISoundCodecFactory, static_cast<ISoundCodecFactory*>(&sound));
    // The null entry is counted in the 4 passed below, so registration has to step over modules
    // that are missing.
    IDllBase* modules[] = {&m1, &m2, &m3, nullptr};

    RegisterVideoCodecs(modules, 4);
    RegisterSoundCodecs(modules, 4);

    EXPECT_EQ(GetVideoCodecFactory(0), &first);
    EXPECT_EQ(GetVideoCodecFactory(3), &second);
    EXPECT_EQ(GetVideoCodecFactory(50), &first);
    EXPECT_EQ(GetVideoCodecFactory(51), nullptr);
    EXPECT_EQ(GetVideoCodecFactory(-1), nullptr);
    EXPECT_EQ(GetVideoCodecFactory(2), nullptr);
    // The sound module is no video factory, and the other way round.
    EXPECT_EQ(GetSoundCodecFactory(2), &sound);
    EXPECT_EQ(GetSoundCodecFactory(60), &sound);
    EXPECT_EQ(GetSoundCodecFactory(61), nullptr);
    EXPECT_EQ(GetSoundCodecFactory(0), nullptr);
}

TEST_F(RegistryTest, RegisteringEmptiesTheSlotsFirst)
{
    FakeVideoFactory old({7});
    AddVideoCodecFactory(&old);
    ASSERT_EQ(GetVideoCodecFactory(7), &old);
    // Even an empty module list clears the slots, so factories added by hand before this call are
    // lost.
    RegisterVideoCodecs(nullptr, 0);
    EXPECT_EQ(GetVideoCodecFactory(7), nullptr);
}

TEST_F(RegistryTest, CreateAsksTheSlotsFactoryWithTheSameArguments)
{
    FakeVideoFactory video({4});
    FakeSoundFactory sound({1});
    AddVideoCodecFactory(&video);
    AddSoundCodecFactory(&sound);

    IVideoCodecObject* codec = CreateVideoDecoder(4, 640, 480, 9);
    ASSERT_NE(codec, nullptr);
    // No decoder class owns the object here, so the test gives back the reference that creation
    // handed out.
    codec->Release();
    ASSERT_EQ(video.created.size(), 1u);
    EXPECT_EQ(video.created[0].width, 640);
    EXPECT_EQ(video.created[0].height, 480);
    EXPECT_EQ(video.created[0].extra, 9);
    // 5 is a valid slot with no factory and 51 is no slot at all; both give null.
    EXPECT_EQ(CreateVideoDecoder(5, 640, 480, 0), nullptr);
    EXPECT_EQ(CreateVideoDecoder(51, 640, 480, 0), nullptr);

    ISoundCodecObject* dec = CreateSoundDecoder(1, 8000);
    ISoundCodecObject* enc = CreateSoundEncoder(1, 16000);
    ASSERT_NE(dec, nullptr);
    ASSERT_NE(enc, nullptr);
    dec->Release();
    enc->Release();
    EXPECT_EQ(sound.decoders.at(0).width, 8000); // the parameter
    EXPECT_EQ(sound.encoders.at(0).width, 16000);
    EXPECT_EQ(CreateSoundDecoder(61, 0), nullptr);
    // Each fake object starts with one reference, so the two Release calls above must have deleted
    // both.
    EXPECT_EQ(sound.alive, 0);
}

// The factory is a member of the fixture, so it outlives the decoders local to a test body, whose
// destructors still update its alive count.
class VideoDecoderTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        AddVideoCodecFactory(&factory);
    }
    FakeVideoFactory factory{{0, 1, 3}};
    // The first byte must not be 0xEE, which the fake codec takes as a picture it cannot decode.
    const BYTE data[4] = {1, 2, 3, 4};
};

TEST_F(VideoDecoderTest, CodecObjectIsKeptUntilCodecOrSizeChanges)
{
    struct Step {
        LONG codec, width, height;
        size_t creations; // after the step
    };
    // Codec, width and height are each changed alone, and unchanged steps follow to show reuse.
    // The count goes 1, 1, 2, 3, 4, 4: a difference in one of the three is enough for a new
    // object.
    const Step steps[] = {
        {1, 320, 240, 1}, {1, 320, 240, 1}, {1, 640, 240, 2}, {1, 640, 480, 3}, {3, 640, 480, 4}, {3, 640, 480, 4},
    };
    CVideoDecoder decoder;
    for (const Step& s : steps) {
        EXPECT_EQ(decoder.Decode(s.codec, s.width, s.height, data, sizeof data), 1);
        EXPECT_EQ(factory.created.size(), s.creations) << s.codec << " " << s.width << "x" << s.height;
        EXPECT_EQ(factory.alive, 1) << "the old object is released on re-creation";
    }
    decoder.Reset();
    EXPECT_EQ(factory.alive, 0);
    // With no picture held the planes are null, but the watermark result reads 1 rather than 0.
    EXPECT_EQ(decoder.GetPlane(0), nullptr);
    EXPECT_EQ(decoder.GetWatermark(), 1);
    // Same codec and size as the last step, yet a fifth object is made because Reset forgot the
    // old one.
    EXPECT_EQ(decoder.Decode(3, 640, 480, data, sizeof data), 1);
    EXPECT_EQ(factory.created.size(), 5u) << "Reset drops the object";
}

TEST_F(VideoDecoderTest, OptionsAreSetBeforeEveryDecode)
{
    CVideoDecoder decoder;
    decoder.Decode(1, 32, 32, data, sizeof data);
    decoder.Decode(1, 32, 32, data, sizeof data);
    // The fake logs SetScaleDivisor as "opt7". The second frame reuses the object but must repeat
    // the whole sequence, so the options cannot be set just once at creation.
    const std::vector<std::string> once = {"opt7=1", "opt3=0", "opt5=0", "decode"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(factory.calls, twice);
}

TEST_F(VideoDecoderTest, NoFactoryOrNoObjectGivesNoPictureAndIsRetriedOnTheNextFrame)
{
    CVideoDecoder decoder;
    EXPECT_EQ(decoder.Decode(7, 32, 32, data, sizeof data), 0); // no factory for 7
    // The fake records a request before refusing it. The final count of 2 is therefore the refused
    // request plus the successful one; codec 7 never reaches this factory.
    factory.refuse = true;
    EXPECT_EQ(decoder.Decode(1, 32, 32, data, sizeof data), 0);
    factory.refuse = false;
    EXPECT_EQ(decoder.Decode(1, 32, 32, data, sizeof data), 1);
    EXPECT_EQ(factory.created.size(), 2u);
}

TEST_F(VideoDecoderTest, PicturePlanesAndSizeComeFromTheCodec)
{
    // The coded picture is made smaller than the 1920x1080 passed to Decode, so the two sizes
    // cannot be confused. The chroma stride follows the picture: (100 + 1) / 2 = 50.
    factory.pictureWidth = 100;
    factory.pictureHeight = 60;
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Decode(1, 1920, 1080, data, sizeof data), 1);
    EXPECT_EQ(decoder.GetPictureWidth(), 100);
    EXPECT_EQ(decoder.GetPictureHeight(), 60);
    EXPECT_NE(decoder.GetPlane(2), nullptr);
    EXPECT_EQ(decoder.GetStride(1), 50);
}

// An access unit: some slice bytes, then optionally the watermark message.
std::vector<BYTE> MarkedUnit(LONG codec, bool mark, const BYTE* id = kWatermarkId, int damage = -1)
{
    // A start code, a slice header byte and picture bytes, ending in the codec id so that units
    // for different codecs differ.
    std::vector<BYTE> unit = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21, 0xA0, static_cast<BYTE>(codec)};
    if (!mark)
        return unit;
    BYTE key[kWatermarkKeySize];
    GetVideoWatermarkKey(key);
    // The CRC runs over the key first and then over the bytes before the message, so it must be
    // computed before anything is appended. Without the same key the value cannot be reproduced.
    const DWORD crc = imagekit::Crc32(imagekit::Crc32(0, key, sizeof key), unit.data(), unit.size());
    // A start code and the head of an H.264 SEI message: NAL type 6, payload type 5 (unregistered
    // user data), and length 0x14 = 20, which is the 16-byte identifier plus the 4-byte CRC.
    const BYTE sei[] = {0, 0, 1, 6, 5, 0x14};
    unit.insert(unit.end(), std::begin(sei), std::end(sei));
    unit.insert(unit.end(), id, id + kWatermarkIdSize);
    // The CRC is stored low byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        unit.push_back(static_cast<BYTE>(crc >> (8 * i)));
    unit.push_back(0x80);
    // The bit is flipped after the CRC was taken, so the stored value no longer matches the data.
    if (damage >= 0)
        unit[static_cast<size_t>(damage)] ^= 0x01;
    return unit;
}

TEST(VideoWatermark, CheckTable)
{
    const BYTE otherId[kWatermarkIdSize] = {'n', 'o', 't', ' ', 't', 'h', 'e', ' ', 'm', 'a', 'r', 'k', '!', '!', '!', '!'};
    struct Case {
        const char* name;
        LONG codec;
        std::vector<BYTE> data;
        LONG expected;
    };
    // Ids 1, 2 and 5 are checked as H.264. The units for 3 and 0 carry a correct mark too, so
    // their 0 comes from the codec id alone. Damage index 5 hits the picture byte 0x88, in front
    // of the message.
    std::vector<Case> cases = {
        {"h264 id 1 marked", 1, MarkedUnit(1, true), 1},
        {"h264 id 2 marked", 2, MarkedUnit(2, true), 1},
        {"h264 id 5 marked", 5, MarkedUnit(5, true), 1},
        {"unmarked", 1, MarkedUnit(1, false), 0},
        {"marked data under a non-h264 codec", 3, MarkedUnit(3, true), 0},
        {"jpeg", 0, MarkedUnit(0, true), 0},
        {"picture byte changed", 1, MarkedUnit(1, true, kWatermarkId, 5), 0},
        {"foreign identifier", 1, MarkedUnit(1, true, otherId), 0},
    };
    // The data ends inside the CRC, so there is no complete value to compare.
    Case cut{"message cut short", 1, MarkedUnit(1, true), 0};
    cut.data.resize(cut.data.size() - 3); // the CRC's last byte and the stop bit gone
    cases.push_back(cut);
    for (const Case& c : cases)
        EXPECT_EQ(CheckVideoWatermark(c.codec, c.data.data(), c.data.size()), c.expected) << c.name;
    EXPECT_EQ(CheckVideoWatermark(1, nullptr, 0), 0);
}

TEST(VideoWatermark, KeyIsASettingWithTheBuiltInDefault)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zem_watermark_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Must come before the first load, which looks for zure.ini in the program folder.
    SetProgramFolderOverride(folder.string());

    LoadVideoWatermarkKey(); // no zure.ini: the built-in key
    // MarkedUnit uses the key loaded at that moment, so this unit has to be built before the file
    // below replaces the key.
    const std::vector<BYTE> builtIn = MarkedUnit(1, true);

    // The temporary stream is destroyed at the end of the statement, so the text is written out
    // and the file closed before the next load reads it.
    std::ofstream(folder / "zure.ini") << "[ZURE]\nvideo.watermark_key=0102030405060708\n";
    LoadVideoWatermarkKey();
    BYTE key[kWatermarkKeySize];
    GetVideoWatermarkKey(key);
    // Each pair of hex digits gives one key byte, in the order written.
    EXPECT_EQ(std::vector<BYTE>(key, key + 8), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(CheckVideoWatermark(1, builtIn.data(), builtIn.size()), 0) << "marked under another key";
    const std::vector<BYTE> configured = MarkedUnit(1, true);
    EXPECT_EQ(CheckVideoWatermark(1, configured.data(), configured.size()), 1);

    // A malformed value falls back to the built-in key.
    std::ofstream(folder / "zure.ini") << "[ZURE]\nvideo.watermark_key=01020304zz\n";
    LoadVideoWatermarkKey();
    // The unit marked at the start verifies again, which shows that neither the configured key nor
    // the readable part of the malformed value stayed in force.
    EXPECT_EQ(CheckVideoWatermark(1, builtIn.data(), builtIn.size()), 1);

    SetProgramFolderOverride("");
    std::filesystem::remove_all(folder);
    // The key outlives this test, so it is loaded once more after the folder and its file are
    // gone.
    LoadVideoWatermarkKey();
}

class SoundCodecTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        AddSoundCodecFactory(&factory);
    }
    FakeSoundFactory factory{{1, 2, 3}};
};

std::vector<BYTE> Packet(BYTE top, BYTE codec, USHORT parameter, std::vector<BYTE> payload)
{
    // The four-byte header has the parameter low byte first, then the codec id and the top byte.
    // 20000 is 0x4E20 and is stored as 20 4E.
    std::vector<BYTE> p = {static_cast<BYTE>(parameter & 0xFF), static_cast<BYTE>(parameter >> 8), codec, top};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

TEST_F(SoundCodecTest, HeaderNamesCodecAndParameterWhateverTheTopByte)
{
    CSoundDecoder decoder;
    SHORT out[16] = {};
    LONG count = 0;
    const std::vector<BYTE> packet = Packet(0xA7, 3, 20000, {1, 2, 3});
    ASSERT_EQ(decoder.DecodePacket(packet.data(), static_cast<LONG>(packet.size()), 16, out, &count), 1);
    EXPECT_EQ(decoder.GetCodecId(), 3);
    EXPECT_EQ(decoder.GetParameter(), 20000);
    EXPECT_EQ(count, 3);
    // The fake turns a byte into byte * 10 + parameter % 1000, so the third sample is 3 * 10 + 0 =
    // 30.
    EXPECT_EQ(out[2], 30 + 20000 % 1000);
}

TEST_F(SoundCodecTest, BadArgumentsReturnZeroWithoutTouchingTheDecoder)
{
    CSoundDecoder decoder;
    SHORT out[4];
    // A value no decode would produce, so the last check can tell that the count was left alone.
    LONG count = -5;
    // A header with no payload is refused; five bytes is the shortest packet used here that has
    // something to decode.
    const std::vector<BYTE> four = Packet(0, 1, 8000, {});
    const std::vector<BYTE> five = Packet(0, 1, 8000, {9});
    EXPECT_EQ(decoder.DecodePacket(four.data(), 4, 4, out, &count), 0);
    EXPECT_EQ(decoder.DecodePacket(nullptr, 5, 4, out, &count), 0);
    EXPECT_EQ(decoder.DecodePacket(five.data(), 5, 0, out, &count), 0);
    EXPECT_EQ(decoder.DecodePacket(five.data(), 5, 4, nullptr, &count), 0);
    EXPECT_EQ(decoder.Decode(1, 8000, five.data(), 0, 4, out, &count), 0);
    EXPECT_TRUE(factory.decoders.empty());
    // The id stays -1 because a rejected call must not even record the codec it named.
    EXPECT_EQ(decoder.GetCodecId(), -1);
    EXPECT_EQ(count, -5);
}

TEST_F(SoundCodecTest, DecoderIsRecreatedOnCodecOrParameterChange)
{
    CSoundDecoder decoder;
    SHORT out[8];
    LONG count = 0;
    // The second packet reuses the first decoder, the third changes only the parameter and the
    // fourth only the codec, which makes three creations from four packets.
    const std::vector<std::vector<BYTE>> packets = {
        Packet(0, 1, 8000, {1}), Packet(0, 1, 8000, {1}), Packet(0, 1, 16000, {1}), Packet(0, 2, 16000, {1}),
    };
    for (const auto& p : packets)
        EXPECT_EQ(decoder.DecodePacket(p.data(), static_cast<LONG>(p.size()), 8, out, &count), 1);
    ASSERT_EQ(factory.decoders.size(), 3u);
    EXPECT_EQ(factory.decoders[1].width, 16000);
    EXPECT_EQ(factory.decoders[2].codecId, 2);
    // Replaced decoders were released, leaving just the one for codec 2.
    EXPECT_EQ(factory.alive, 1);
}

TEST_F(SoundCodecTest, CodecWithoutFactoryDecodesNothing)
{
    CSoundDecoder decoder;
    SHORT out[8];
    LONG count = 0;
    const std::vector<BYTE> p = Packet(0, 9, 8000, {1, 2});
    EXPECT_EQ(decoder.DecodePacket(p.data(), static_cast<LONG>(p.size()), 8, out, &count), 0);
    // The id from the header is recorded even though no decoder could be made for it.
    EXPECT_EQ(decoder.GetCodecId(), 9);
}

TEST_F(SoundCodecTest, SetCodecKeepsTheEncoderForTheSameId)
{
    {
        // The inner block ends the encoder's life before the final check of the alive count.
        CSoundEncoder encoder;
        encoder.SetCodec(2);
        // The pointer is borrowed: the test never releases it, and the count still drops to 0 at
        // the end. It must not be used after the switch to codec 1, which releases that object.
        ISoundCodecObject* first = encoder.GetCodecObject();
        ASSERT_NE(first, nullptr);
        encoder.SetCodec(2);
        EXPECT_EQ(encoder.GetCodecObject(), first);
        encoder.SetCodec(1);
        EXPECT_EQ(factory.encoders.size(), 2u);
        EXPECT_EQ(factory.alive, 1);
    }
    EXPECT_EQ(factory.alive, 0) << "the destructor releases the object";
}

} // namespace
