// Pictures on the video and stream connections: JPEG frames that decode with
// libjpeg-turbo, H.264 frames that decode with libavcodec, rates, and the
// requests that start and stop them.

#include "tools/simulator/JpegEncoder.h"
#include "tools/simulator/MediaSource.h"
#include "tools/simulator/SimServer.h"
#include "tools/simulator/tests/RawClient.h"
#include "tools/simulator/tests/ServerFixture.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zem::sim {
namespace {

using namespace test;

// Size of a picture that decoded in full. DecodeJpeg fills it after the pixels were read, so a
// picture with a good header and broken data gives no value.
struct DecodedJpeg {
    int width = 0, height = 0;
};

// Reads the header first, because the pixel buffer has to be sized from it, then decodes all
// pixels into that buffer. Either step failing leaves the result empty, and both paths run on to
// tjDestroy, so the handle is freed whatever the data holds.
std::optional<DecodedJpeg> DecodeJpeg(const std::uint8_t* data, std::size_t size)
{
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, cs = 0;
    std::optional<DecodedJpeg> out;
    if (tjDecompressHeader3(h, data, static_cast<unsigned long>(size), &w, &hgt, &sub, &cs) == 0) {
        // Three bytes per pixel for TJPF_RGB. The pitch of 0 in the decode call means tightly
        // packed rows, which is what makes w * hgt * 3 enough: 176 x 144 needs 76032 bytes.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * hgt * 3));
        if (tjDecompress2(h, data, static_cast<unsigned long>(size), rgb.data(), w, 0, hgt, TJPF_RGB, 0) == 0)
            out = DecodedJpeg{w, hgt};
    }
    tjDestroy(h);
    return out;
}

// The fields of a kVidFrame body that these tests look at. The picture is not copied: the pointer
// leads into the body of the parsed message, so that message must outlive the view.
struct FrameView {
    std::uint32_t counter, trailer, n;
    std::uint8_t camera;
    std::uint16_t flags;
    const std::uint8_t* picture;
    std::size_t pictureSize;
};

// Picks the fields from their fixed offsets; the picture starts at byte 21, right behind the last
// field. It checks nothing itself, so it is meant for well-formed frames whose body is complete
// and whose trailer is no longer than n.
FrameView Parse(const Message& m)
{
    FrameView f{};
    f.counter = ReadU32(m.body, 0);
    f.trailer = ReadU32(m.body, 10);
    f.camera = ReadU8(m.body, 14);
    f.flags = ReadU16(m.body, 15);
    f.n = ReadU32(m.body, 17);
    f.picture = m.body.data() + 21;
    // The length n covers the picture and the metadata trailer together. With n = 1016 and a
    // trailer of 16, the picture is the first 1000 bytes.
    f.pictureSize = f.n - f.trailer;
    return f;
}

class MediaTest : public ServerFixture {
protected:
    // Gives the cameras different roles: 0 sends JPEG, 2 sends H.264, 3 adds a metadata trailer.
    // Tests that need other settings change cfg before they call Start().
    void SetUp() override
    {
        cfg.SetCameraCount(4);
        cfg.cameras[0].width = 176;
        cfg.cameras[0].height = 144;
        cfg.cameras[0].fps = 25;
        cfg.cameras[2].width = 160;
        cfg.cameras[2].height = 120;
        cfg.cameras[2].codec = kCodecH264;
        cfg.cameras[2].fps = 25;
        // Short enough that a run of some 12 frames holds delta frames as well as the key frame it
        // starts with.
        cfg.cameras[2].gop = 10;
        cfg.cameras[3].metadataBytes = 16;
        cfg.cameras[3].width = 64;
        cfg.cameras[3].height = 48;
        cfg.stateIntervalMs = 0;
        cfg.audioPacketMs = 0;
    }

    // Starts the server with cfg as it stands and logs the video connection in. No camera is
    // requested yet, so a test sees no frames until it calls Want() or sends the requests itself.
    void Start()
    {
        StartServer();
        ASSERT_TRUE(video.Connect(server->VideoPort()));
        ASSERT_EQ(LoginVideo(video, "u", "p"), 0u);
    }

    // Sends both requests that frames depend on: display in use, then the wish for one camera.
    // Switching a camera off still sends display in use as 1, so the camera's own flag is what
    // stops the frames. Want(3) sends {3, 1, 0, 0}, Want(3, false) sends {3, 0, 0, 0}.
    void Want(int camera, bool on = true)
    {
        video.Send(msg::kVidDisplayInUse, Words({1}));
        video.Send(msg::kVidWanted, Words({static_cast<std::uint32_t>(camera), on ? 1u : 0u, 0, 0}));
    }

    RawClient video;
};

TEST_F(MediaTest, JpegFramesDecodeAndCarryCameraAndCounter)
{
    Start();
    Want(0);
    // Empty until the first frame, which has no predecessor to be compared with. Later counters
    // must grow but need not be consecutive.
    std::optional<std::uint32_t> last;
    for (int i = 0; i < 5; ++i) {
        auto m = video.ReceiveType(msg::kVidFrame);
        ASSERT_TRUE(m) << "frame " << i;
        const FrameView f = Parse(*m);
        // Checked before the picture is touched: with the trailer at 0, this is what guarantees
        // that all pictureSize bytes lie inside the body.
        ASSERT_EQ(m->body.size(), 21u + f.n);
        EXPECT_EQ(f.camera, 0);
        EXPECT_EQ(f.flags, msg::kFramePicture | msg::kFrameKey);
        EXPECT_EQ(f.trailer, 0u);
        // A plain JFIF picture with no prefix.
        ASSERT_GE(f.pictureSize, 11u);
        // The JPEG start marker, then an APP0 segment of length 16. H.264 pictures differ here, as
        // they carry an 8 byte size code in front.
        EXPECT_EQ(Bytes(f.picture, f.picture + 6), (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.picture + 6), 4), "JFIF");
        const auto decoded = DecodeJpeg(f.picture, f.pictureSize);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 176);
        EXPECT_EQ(decoded->height, 144);
        // The stamp is read back from the picture itself, so agreement with the header shows that
        // picture and header belong to the same frame and camera.
        const auto stamp = ReadJpegStamp(f.picture, f.pictureSize);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->camera, 0);
        EXPECT_EQ(stamp->frame, f.counter);
        if (last) {
            EXPECT_GT(stamp->frame, *last);
        }
        last = stamp->frame;
    }
}

TEST_F(MediaTest, MetadataTrailerFollowsThePicture)
{
    Start();
    Want(3);
    auto m = video.ReceiveType(msg::kVidFrame);
    ASSERT_TRUE(m);
    const FrameView f = Parse(*m);
    EXPECT_EQ(f.camera, 3);
    EXPECT_EQ(f.trailer, 16u);
    EXPECT_TRUE(DecodeJpeg(f.picture, f.pictureSize));
    // The sixteenth trailer byte holds its own index, 15. For a picture of 1000 bytes it sits at
    // 21 + 1000 + 15 = 1036, the last byte of a body of 1037, so a trailer shifted by one byte
    // would be noticed.
    EXPECT_EQ(m->body[21 + f.pictureSize + 15], 15);
}

TEST_F(MediaTest, NothingFlowsWithoutDisplayInUseOrWantedCamera)
{
    Start();
    video.Send(msg::kVidWanted, Words({0, 1, 0, 0})); // wanted, but no 11 {1}
    // At 25 fps a frame is due every 40 ms, so 400 ms of silence spans about ten frames that would
    // have come.
    EXPECT_FALSE(video.ReceiveType(msg::kVidFrame, 400ms));
    Want(0);
    ASSERT_TRUE(video.ReceiveType(msg::kVidFrame));
    // Unwanted again: no frame is made for the camera once the request is handled.
    Want(0, false);
    Match unwanted = Match::Msg(Channel::Video, msg::kVidWanted);
    // The log already holds kVidWanted records for camera 0 with the flag set to 1. The second
    // word has to be compared too, or the wait would end at one of those.
    unwanted.where = [](const Record& r) { return r.U32(0) == 0 && r.U32(4) == 0; };
    ASSERT_TRUE(server->Log().WaitFor(unwanted));
    server->Connections(); // runs on the I/O thread, after the request was handled
    // Counted at the server rather than by reading the client, because frames sent before the
    // request was handled may still be on their way. The wait for a Closed event below serves as
    // the pause, and also fails the test if a connection drops.
    const auto handled = server->FramesSent(0);
    // Several frame periods pass (25 fps) without a new frame.
    EXPECT_FALSE(server->Log().WaitFor(Match::Event(EventKind::Closed), 400ms));
    EXPECT_EQ(server->FramesSent(0), handled);
}

// An older server version takes one bit per camera instead of one request per camera: 0x8 is bit
// 3, so camera 3 must be the one that sends. Want() is not used here, as it would send the newer
// request.
TEST_F(MediaTest, WantedMaskOfOldServersSelectsCameras)
{
    cfg.version = 20;
    Start();
    video.Send(msg::kVidDisplayInUse, Words({1}));
    video.Send(msg::kVidWantedMask, Words({0x8}));
    auto m = video.ReceiveType(msg::kVidFrame);
    ASSERT_TRUE(m);
    EXPECT_EQ(Parse(*m).camera, 3);
}

// A camera with its own rate never sends faster, whatever the client asks:
// the frames after the first come no closer than the rate allows (a lower
// bound only, which load cannot break).
TEST_F(MediaTest, CameraRateCapsTheRequestedRate)
{
    cfg.cameras[0].fps = 5;
    // The cap under test. The request below asks for 50, ten times as much.
    cfg.cameras[0].maxFps = 5;
    Start();
    Want(0);
    video.Send(msg::kVidFrameRate, Words({0, 50, 0, 0}));
    ASSERT_TRUE(video.ReceiveType(msg::kVidFrame));
    // The clock starts once the first frame is in, so the time for start and login does not count.
    // Four periods less one are 600 ms, and the bound of 550 leaves 50 ms for timer tolerance.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(video.ReceiveType(msg::kVidFrame)) << i;
    // Four periods of 200 ms after the first frame, less one for a first
    // frame sent late; at the 50 asked for they would take 80 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(550));
}

TEST_F(MediaTest, RequestedFrameRateIsKept)
{
    // Only the camera's default rate is lowered and maxFps is left alone, so the client's request
    // is free to raise the rate.
    cfg.cameras[0].fps = 1;
    Start();
    Want(0);
    video.Send(msg::kVidFrameRate, Words({0, 50, 0, 0}));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(video.ReceiveType(msg::kVidFrame)) << i;
    // Twenty frames at one per second would take 19 s; at 50 they take well under 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Cameras with a clip send the pictures encoded once ahead, in a loop, the
// same for every camera of the format; they still decode.
TEST_F(MediaTest, H264ClipIsSharedAndReplayed)
{
    for (int c : {1, 2}) {
        cfg.cameras[c].width = 160;
        cfg.cameras[c].height = 120;
        cfg.cameras[c].codec = kCodecH264;
        cfg.cameras[c].fps = 25;
        cfg.cameras[c].gop = 3;
        cfg.cameras[c].clipFrames = 6;
    }
    Start();
    Want(1);
    Want(2);
    std::map<int, std::vector<std::vector<std::uint8_t>>> pictures;
    std::map<int, std::vector<bool>> keys;
    // Thirteen pictures are two full rounds of the six frame clip and the first frame of a third.
    // Frames of the two cameras arrive interleaved in no fixed ratio, so up to 60 are read until
    // both have enough.
    for (int i = 0; i < 60 && (pictures[1].size() < 13 || pictures[2].size() < 13); ++i) {
        auto m = video.ReceiveType(msg::kVidFrame);
        ASSERT_TRUE(m);
        const FrameView f = Parse(*m);
        ASSERT_TRUE(f.camera == 1 || f.camera == 2);
        pictures[f.camera].emplace_back(f.picture, f.picture + f.pictureSize);
        keys[f.camera].push_back((f.flags & msg::kFrameKey) != 0);
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    ASSERT_NE(codec, nullptr);
    for (int c : {1, 2}) {
        SCOPED_TRACE(c);
        ASSERT_GE(pictures[c].size(), 13u);
        EXPECT_TRUE(keys[c][0]);
        for (size_t i = 0; i < 13; ++i) {
            EXPECT_EQ(keys[c][i], keys[c][i % 6]) << i;
            // Compares camera 1 with itself in the first round and does its work for camera 2.
            // Indexing pictures[1] is within bounds by then, since the first round has asserted
            // its size.
            EXPECT_EQ(pictures[c][i], pictures[1][i]) << "the same clip for both cameras, frame " << i;
            if (i >= 6)
                EXPECT_EQ(pictures[c][i], pictures[c][i - 6]) << "replayed, frame " << i;
        }
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int decoded = 0;
        for (const auto& p : pictures[c]) {
            // The decoder gets the data behind the 8 byte size code. libavcodec may read past the
            // end of a packet, so the copy is extended by its zeroed padding, while pkt->size
            // leaves the padding out.
            std::vector<std::uint8_t> padded(p.begin() + 8, p.end());
            padded.resize(padded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            pkt->data = padded.data();
            pkt->size = static_cast<int>(p.size() - 8);
            ASSERT_EQ(avcodec_send_packet(ctx, pkt), 0);
            // One packet may yield no frame or several, so the decoder is drained after each
            // packet until it asks for more input.
            while (avcodec_receive_frame(ctx, frame) == 0)
                ++decoded;
        }
        // The decoder is not flushed at the end and may hold some frames back, hence 10 and not
        // all 13.
        EXPECT_GE(decoded, 10);
        // The packet merely borrowed the picture bytes, so freeing it does not touch them. The
        // context is allocated anew for each camera, so no decoder state carries over.
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
    }
}

TEST_F(MediaTest, H264FramesStartWithAKeyFrameAndDecode)
{
    Start();
    Want(2);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    ASSERT_NE(codec, nullptr);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0, keys = 0, deltas = 0;
    // Stops early once 12 frames are decoded; 15 received frames are the limit if the decoder lags
    // behind its input.
    for (int i = 0; i < 15 && decoded < 12; ++i) {
        auto m = video.ReceiveType(msg::kVidFrame);
        ASSERT_TRUE(m);
        const FrameView f = Parse(*m);
        EXPECT_EQ(f.camera, 2);
        // A decoder that joins the stream cannot use delta frames without their reference, so the
        // first frame sent to a client has to be a key frame.
        if (i == 0) {
            EXPECT_EQ(f.flags, msg::kFramePicture | msg::kFrameKey);
        }
        (f.flags & msg::kFrameKey ? keys : deltas)++;
        // The size code: codec 1, 16-pixel units, 120 / 16 is not whole: 8-pixel units.
        ASSERT_GE(f.pictureSize, 8u);
        const std::uint8_t* p = f.picture;
        // The first byte is the sum of the next three, modulo 256. For 160 x 120 with codec 1 in
        // 8-pixel units these are 0x81, 15 and 20, which gives 164.
        EXPECT_EQ(p[0], static_cast<std::uint8_t>(p[1] + p[2] + p[3]));
        EXPECT_EQ(p[1] & 0x7F, kCodecH264);
        // The top bit of the codec byte selects the unit, so it must be masked off before the
        // codec is compared. Height comes before width: 15 * 8 = 120, 20 * 8 = 160.
        const int unit = (p[1] & 0x80) ? 8 : 16;
        EXPECT_EQ(p[3] * unit, 160);
        EXPECT_EQ(p[2] * unit, 120);
        pkt->data = const_cast<std::uint8_t*>(p + 8);
        pkt->size = static_cast<int>(f.pictureSize - 8);
        ASSERT_EQ(avcodec_send_packet(ctx, pkt), 0);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            EXPECT_EQ(frame->width, 160);
            EXPECT_EQ(frame->height, 120);
            ++decoded;
        }
    }
    EXPECT_GE(decoded, 10);
    EXPECT_GE(keys, 1);
    EXPECT_GE(deltas, 1);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
}

TEST_F(MediaTest, FormatChangeMidStreamStartsWithAKeyFrameOfTheNewFormat)
{
    Start();
    Want(0);
    ASSERT_TRUE(video.ReceiveType(msg::kVidFrame));
    server->SetCameraFormat(0, 96, 64, kCodecJpeg);
    std::optional<DecodedJpeg> size;
    // Frames in the old size may still be queued when the format changes, so those are skipped
    // until one is 96 wide. They still have to decode: a picture mixed from both formats would
    // fail here.
    for (int i = 0; i < 50 && !(size && size->width == 96); ++i) {
        auto m = video.ReceiveType(msg::kVidFrame);
        ASSERT_TRUE(m);
        const FrameView f = Parse(*m);
        size = DecodeJpeg(f.picture, f.pictureSize);
        ASSERT_TRUE(size);
    }
    ASSERT_EQ(size->width, 96);
    EXPECT_EQ(size->height, 64);

    // To H.264: the first frame of the new codec is a key frame with its size code.
    server->SetCameraFormat(0, 128, 96, kCodecH264);
    for (int i = 0; i < 50; ++i) {
        auto m = video.ReceiveType(msg::kVidFrame);
        ASSERT_TRUE(m);
        const FrameView f = Parse(*m);
        // The JPEG start marker cannot be mistaken for the size code expected here: for 128 x 96
        // that code begins with 1 + 6 + 8 = 15.
        if (f.pictureSize >= 2 && f.picture[0] == 0xFF && f.picture[1] == 0xD8)
            continue; // a JPEG picture made before the change
        EXPECT_EQ(f.flags, msg::kFramePicture | msg::kFrameKey);
        EXPECT_EQ(f.picture[1] & 0x7F, kCodecH264);
        // Both sides are whole multiples of 16, so the size code uses 16-pixel units: 8 * 16 and 6
        // * 16.
        EXPECT_EQ(f.picture[3] * 16, 128);
        EXPECT_EQ(f.picture[2] * 16, 96);
        // One frame settles the test. The failure below is reached if all 50 frames were still
        // JPEG.
        return;
    }
    ADD_FAILURE() << "no H.264 frame after the change";
}

// The CRC-32 of zlib, bit by bit: independent of the simulator's table.
std::uint32_t SlowCrc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n)
{
    // Inverting on entry and on exit lets calls be chained: the result for a first block, passed
    // in as crc, continues over a second as if both were one. With n = 0 the value comes back
    // unchanged.
    crc = ~crc;
    while (n--) {
        crc ^= *p++;
        // 0u minus the low bit is all ones or zero, so the polynomial is applied exactly when the
        // bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Pins the simulator's own Crc32 to the well-known result for these nine digits. The watermark
// test below computes its sums with SlowCrc32 instead.
TEST(Crc32Test, MatchesTheCheckValue)
{
    const std::string s = "123456789";
    EXPECT_EQ(Crc32(0, reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), 0xCBF43926u);
}

TEST_F(MediaTest, WatermarkedH264CarriesIdAndCrcAndStillDecodes)
{
    // Distinct bytes in id and key, so that a swapped or shifted byte shows up in the comparison.
    Watermark mark;
    for (int i = 0; i < 16; ++i)
        mark.id[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (int i = 0; i < 8; ++i)
        mark.key[i] = static_cast<std::uint8_t>(i * 7);
    cfg.watermark = mark;
    Start();
    Want(2);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0;
    // Start code, NAL type 6 (SEI), payload type 5 (unregistered user data) and the payload size
    // of 20: 16 bytes of id and 4 of CRC.
    const std::uint8_t sei[6] = {0, 0, 1, 6, 5, 0x14};
    for (int i = 0; i < 6; ++i) {
        auto m = video.ReceiveType(msg::kVidFrame);
        ASSERT_TRUE(m);
        const FrameView f = Parse(*m);
        const std::uint8_t* data = f.picture + 8; // what the decoder gets: behind the prefix
        const std::size_t size = f.pictureSize - 8;
        const auto* at = std::search(data, data + size, sei, sei + 6);
        ASSERT_NE(at, data + size) << i;
        const auto p = static_cast<std::size_t>(at - data);
        // 6 header bytes, 16 of id and 4 of CRC must all lie inside the picture before they are
        // read.
        ASSERT_GE(size, p + 26);
        EXPECT_EQ(Bytes(data + p + 6, data + p + 22), Bytes(mark.id, mark.id + 16));
        // The sum runs over the key and then over the picture data in front of the SEI unit, in
        // that order. The key itself is not compared anywhere in the frame, just its effect on the
        // sum.
        const std::uint32_t crc = SlowCrc32(SlowCrc32(0, mark.key, 8), data, p);
        EXPECT_EQ(ReadU32(std::span(data, size), p + 22), crc);
        pkt->data = const_cast<std::uint8_t*>(data);
        pkt->size = static_cast<int>(size);
        ASSERT_EQ(avcodec_send_packet(ctx, pkt), 0);
        while (avcodec_receive_frame(ctx, frame) == 0)
            ++decoded;
    }
    // One of the six frames may still be inside the decoder, which is not flushed.
    EXPECT_GE(decoded, 5);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
}

// Camera requests belong to the connection that made them: two logged-in connections are open, and
// the one that asked is the one that gets frames.
TEST_F(MediaTest, StreamConnectionGetsOnlyItsCamera)
{
    Start();
    // A second connection on port P, logged in the same way, asking for one camera.
    RawClient stream;
    ASSERT_TRUE(stream.Connect(server->VideoPort()));
    ASSERT_EQ(LoginVideo(stream, "u", "p"), 0u);
    stream.Send(msg::kVidDisplayInUse, Words({1}));
    stream.Send(msg::kVidWanted, Words({1, 1, 0, 0}));
    for (int i = 0; i < 3; ++i) {
        auto m = stream.ReceiveType(msg::kVidFrame);
        ASSERT_TRUE(m);
        EXPECT_EQ(Parse(*m).camera, 1);
    }
    // The video connection asked for nothing and gets nothing.
    EXPECT_FALSE(video.ReceiveType(msg::kVidFrame, 300ms));
}

TEST_F(MediaTest, ItemRequestsAreAnsweredWithDescriptions)
{
    cfg.SetInputCount(2);
    cfg.SetOutputCount(2);
    cfg.SetAudioCount(1);
    cfg.inputs[1].alarm = true;
    cfg.outputs[0].state = true;
    cfg.cameras[1].name = "Gate";
    cfg.cameras[1].flags = 0x27; // dome bits and fisheye
    cfg.cameras[1].values[0] = 1;
    cfg.cameras[1].values[1] = 16000;
    Start();
    // The first two members are the two bytes of the request, the last two what the answer must
    // look like.
    struct Case {
        std::uint8_t kind, index;
        std::int32_t type;
        std::size_t length;
    };
    const Case cases[] = {
        {1, 1, msg::kVidCameraInfo, 35}, {2, 0, msg::kVidInputName, 31}, {3, 1, msg::kVidOutputName, 31},
        {4, 0, msg::kVidInoutMasks, 8},  {5, 0, msg::kVidAudioName, 36}, {7, 1, msg::kVidCameraValues, 32},
    };
    for (const auto& c : cases) {
        video.Send(msg::kVidItemRequest, Bytes{c.kind, c.index});
        // Takes the next message whatever its type, so an extra or misplaced answer fails the type
        // check instead of being passed over.
        auto m = video.Receive();
        ASSERT_TRUE(m) << "kind " << int(c.kind);
        EXPECT_EQ(m->type, c.type) << "kind " << int(c.kind);
        EXPECT_EQ(m->body.size(), c.length) << "kind " << int(c.kind);
        if (c.kind == 1) {
            EXPECT_EQ(m->body[0], 1);
            // Index byte, four bytes of flags and a name field of 30 bytes make up the 35 bytes
            // expected above.
            EXPECT_EQ(ReadU32(m->body, 1), 0x27u);
            EXPECT_EQ(ReadNarrow(m->body, 5, 30), "Gate");
        }
        if (c.kind == 4) {
            // One bit per item, inputs first: the alarm on input 1 gives 0x2, the active output 0
            // gives 0x1.
            EXPECT_EQ(ReadU32(m->body, 0), 0x2u);
            EXPECT_EQ(ReadU32(m->body, 4), 0x1u);
        }
        if (c.kind == 7) {
            EXPECT_EQ(ReadU32(m->body, 4), 1u);
            EXPECT_EQ(ReadU32(m->body, 8), 16000u);
        }
    }
    // An item the server does not have gets no answer.
    video.Send(msg::kVidItemRequest, Bytes{1, 9});
    // The keep-alive makes the silence testable without a timeout: its answer must be the next
    // message, so nothing was sent for camera 9.
    video.Send(msg::kVidKeepAlive, Bytes{0});
    auto next = video.Receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type, msg::kVidIgnored);
}

} // namespace
} // namespace zem::sim
