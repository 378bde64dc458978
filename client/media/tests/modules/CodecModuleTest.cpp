// The codec module libraries as the program loads them from libs/: clips
// made here with libavcodec's encoders come back through the video module as
// planar pictures in the right plane order; the G.711 module decodes what
// the recording-server simulator sends; and the simulator's H.264 stream
// decodes through the registry into pictures.
#include "ClipMaker.h"

#include "client/media/CodecLibraries.h"
#include "client/media/CodecRegistry.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameDecoder.h"
#include "client/media/FrameHeaderInfo.h"
#include "client/media/SoundCodec.h"
#include "client/media/VideoDecoder.h"
#include "framework/ComPtr.h"
#include "tools/simulator/AudioPacket.h"
#include "tools/simulator/MediaSource.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {

using namespace clips;
using FramePtr = TComPtr<IFrame>; // adopts the reference a maker hands out

// Averages the absolute error over the visible samples, stepping by stride so that padding at the
// end of a row never counts. Width and height must both be above zero, since their product is the
// divisor. A mean suits lossy codecs, where single samples may be off while the plane as a whole
// stays close.
double MeanDiff(const BYTE* plane, LONG stride, int width, int height, const std::function<int(int, int)>& expected)
{
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sum += std::abs(int(plane[y * stride + x]) - expected(x, y));
    return sum / (width * height);
}

// The libraries are loaded once, from the program's libs folder, as the
// program does at start.
class CodecModules : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The result of Load is not looked at here;
    // BothSetsLoadAndRegisterTheirCodecs checks it through CheckCodecLibraries.
    static void SetUpTestSuite()
    {
        s_libraries = new CCodecLibraries;
        s_libraries->Load();
    }
    // Runs after the last test of this suite, including the one defined at the end of the file.
    // Deleting the object unloads the modules and clears the registries, and CodecLibraryCheck
    // counts on that when it expects no factory for a library it left out.
    static void TearDownTestSuite()
    {
        delete s_libraries;
        s_libraries = nullptr;
    }

    // Feeds the clip in order to a single decoder, because delta packets build on the pictures
    // before them. Packet n must give source picture n at once, so a codec that holds pictures
    // back fails at the first packet. A failed ASSERT leaves only this helper; a caller looping
    // over ids still tries the next one.
    void ExpectClipDecodes(LONG codecId, const std::vector<Packet>& clip, int width, int height)
    {
        ASSERT_FALSE(clip.empty()) << "encoder missing";
        CFrameDecoder decoder(&m_allocator);
        int n = 0;
        for (const Packet& p : clip) {
            auto in = FramePtr::Adopt(MakeFrameFromPacket(&m_allocator, 3, 1000 + n, codecId,
                                                          p.key ? kFrameTypeKey : kFrameTypeDelta, width, height,
                                                          p.data.data(), static_cast<DWORD>(p.data.size()), 0, 0, 0,
                                                          0, nullptr, 0));
            auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
            ASSERT_TRUE(out) << "codec " << codecId << ": no picture for packet " << n;
            ASSERT_EQ(out->GetMeta()->GetType(), kFrameTypePicture);
            ASSERT_EQ(out->GetMeta()->GetWidth(), width);
            ASSERT_EQ(out->GetMeta()->GetHeight(), height);
            const CPlanePointers pic = GetFramePicture(out.Get());
            // The index ties the decoded picture to its source. Over a row of 160 pixels, a
            // picture one step off differs by 3 at 157 positions and by 157 at the 3 where the
            // ramp wraps, a mean of about 5.9, which the limit of 4.0 catches.
            const int frameIndex = n;
            EXPECT_LT(MeanDiff(pic.pY, pic.strideY, width, height,
                               [&](int x, int y) { return LumaAt(x, y, frameIndex); }),
                      4.0)
                << "codec " << codecId << " picture " << n;
            // Swapped chroma planes would give a mean of 170 - 90 = 80 here and in the next check,
            // far over the limit of 3.0 that leaves room for coding loss.
            EXPECT_LT(MeanDiff(pic.pU, pic.strideU, width / 2, height / 2, [](int, int) { return kCb; }), 3.0)
                << "plane 1 is Cb";
            EXPECT_LT(MeanDiff(pic.pV, pic.strideV, width / 2, height / 2, [](int, int) { return kCr; }), 3.0)
                << "plane 2 is Cr";
            ++n;
        }
    }

    // One set of loaded modules shared by the whole suite, owned by SetUpTestSuite and
    // TearDownTestSuite. Tests only read it.
    static CCodecLibraries* s_libraries;
    // Each test gets its own allocator, so the counts of frames in use start fresh. As a fixture
    // member it outlives the decoders and frames local to a test body.
    CFrameAllocator m_allocator;
};
CCodecLibraries* CodecModules::s_libraries = nullptr;

TEST_F(CodecModules, BothSetsLoadAndRegisterTheirCodecs)
{
    std::string message;
    ASSERT_TRUE(CheckCodecLibraries(*s_libraries, message)) << message;
    EXPECT_STREQ(s_libraries->GetVideoSet().GetModuleFile(0), "zemx_video_ffmpeg.so");
    EXPECT_STREQ(s_libraries->GetSoundSet().GetModuleFile(0), "zemx_sound_g711.so");
    for (LONG id : {0, 1, 2, 3, 4, 5})
        EXPECT_NE(GetVideoCodecFactory(id), nullptr) << id;
    for (LONG id : {0, 1, 2})
        EXPECT_NE(GetSoundCodecFactory(id), nullptr) << id;
    // The first id past the registered range gives null, which shows that the lookups above did
    // not succeed for just any number.
    EXPECT_EQ(GetVideoCodecFactory(6), nullptr);
}

// Codec id 0 with still pictures; the second one shows that the decoder takes a further packet
// after the first.
TEST_F(CodecModules, JpegDecodes)
{
    ExpectClipDecodes(0, EncodeClip("mjpeg", AV_PIX_FMT_YUVJ420P, 160, 96, 2), 160, 96);
}

// The encoder gets chroma planes of 80 x 96, half width and full height, while the shared check
// reads them as 80 x 48. The decoder therefore has to convert the picture before handing it out.
TEST_F(CodecModules, JpegWithFullWidthChromaComesOutAs420)
{
    ExpectClipDecodes(0, EncodeClip("mjpeg", AV_PIX_FMT_YUVJ422P, 160, 96, 1), 160, 96);
}

// The same encoder as for id 0, but under codec id 4 and with three pictures in a row.
TEST_F(CodecModules, MotionJpegDecodes)
{
    ExpectClipDecodes(4, EncodeClip("mjpeg", AV_PIX_FMT_YUVJ420P, 128, 64, 3), 128, 64);
}

TEST_F(CodecModules, H264DecodesOnePicturePerPacketUnderEveryH264Id)
{
    const std::vector<Packet> clip = EncodeClip("libx264", AV_PIX_FMT_YUV420P, 176, 144, 12);
    // EncodeClip never drains the encoder, so a picture held back inside it would be missing from
    // the clip. Twelve pictures with a gop size of 10 also bring in a second key picture along
    // with the deltas.
    ASSERT_GE(clip.size(), 12u) << "one packet per picture";
    for (LONG id : {1, 2, 5})
        ExpectClipDecodes(id, clip, 176, 144);
}

// The same length of clip as for H.264, so that delta packets and a later key picture pass through
// one decoder here too.
TEST_F(CodecModules, Mpeg4Decodes)
{
    const std::vector<Packet> clip = EncodeClip("mpeg4", AV_PIX_FMT_YUV420P, 176, 144, 12);
    ASSERT_GE(clip.size(), 12u);
    ExpectClipDecodes(3, clip, 176, 144);
}

// Decoded into pool frames, every picture shows exactly what the copy out of
// libavcodec's own buffers shows, from a frame of its own whose planes lie
// inside its bytes, aligned for libavcodec's vector code; pictures of
// another sampling are converted and copied as before.
TEST_F(CodecModules, PicturesDecodedIntoPoolFramesShowWhatTheCopyShows)
{
    struct Case {
        const char* what;
        LONG codecId;
        std::vector<Packet> clip;
        int width, height;
        // True where the decoder should write straight into the frame it returns, false where it
        // must convert and copy. It also switches the alignment and bounds checks on.
        bool intoFrames;
    };
    // 200 x 120 is not a multiple of 16 either way, so H.264 codes it as 208 x 128 and crops. That
    // case shows that the extra columns and rows fit in the frame without showing up in the
    // visible planes.
    const Case cases[] = {
        {"H.264", 1, EncodeClip("libx264", AV_PIX_FMT_YUV420P, 176, 144, 12), 176, 144, true},
        {"H.264, cropped", 1, EncodeClip("libx264", AV_PIX_FMT_YUV420P, 200, 120, 6), 200, 120, true},
        {"MPEG-4", 3, EncodeClip("mpeg4", AV_PIX_FMT_YUV420P, 176, 144, 12), 176, 144, true},
        {"M-JPEG", 4, EncodeClip("mjpeg", AV_PIX_FMT_YUVJ420P, 128, 64, 3), 128, 64, true},
        {"JPEG 4:2:2, converted", 0, EncodeClip("mjpeg", AV_PIX_FMT_YUVJ422P, 160, 96, 1), 160, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.clip.empty()) << "encoder missing";
        // Two decoders, each with its own codec state, get the same packets in step. The switch on
        // the second is set before its first packet, so the whole clip goes through the copying
        // path.
        CFrameDecoder pooled(&m_allocator);
        CFrameDecoder copying(&m_allocator);
        copying.SetDecodeIntoFrames(false);
        for (size_t n = 0; n < c.clip.size(); ++n) {
            const Packet& p = c.clip[n];
            auto in = FramePtr::Adopt(MakeFrameFromPacket(&m_allocator, 3, 1000, c.codecId,
                                                          p.key ? kFrameTypeKey : kFrameTypeDelta, c.width, c.height,
                                                          p.data.data(), static_cast<DWORD>(p.data.size()), 0, 0, 0,
                                                          0, nullptr, 0));
            auto out = FramePtr::Adopt(pooled.DecodeFrame(in.Get()));
            auto copy = FramePtr::Adopt(copying.DecodeFrame(in.Get()));
            ASSERT_TRUE(out) << n;
            ASSERT_TRUE(copy) << n;
            // Comparing the pointers tells which path was taken: the returned frame is the
            // decoder's own picture frame only when nothing was copied.
            EXPECT_EQ(out.Get() == pooled.GetVideoDecoder().GetPictureFrame(), c.intoFrames) << n;
            ASSERT_EQ(out->GetMeta()->GetWidth(), c.width);
            ASSERT_EQ(out->GetMeta()->GetHeight(), c.height);
            // Compared byte for byte with no tolerance, since both decoders read the same coded
            // data and only the place the picture lands differs.
            EXPECT_TRUE(VisiblePlanes(out.Get()) == VisiblePlanes(copy.Get())) << "picture " << n;
            const CPlanePointers pic = GetFramePicture(out.Get());
            const BYTE* end = out->GetData() + out->GetSize();
            const BYTE* planes[3] = {pic.pY, pic.pU, pic.pV};
            const LONG strides[3] = {pic.strideY, pic.strideU, pic.strideV};
            // Converted pictures skip this loop, because the alignment is only asked of frames
            // that libavcodec writes itself.
            for (int i = 0; i < 3 && c.intoFrames; ++i) {
                const int rows = i ? c.height / 2 : c.height;
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(planes[i]) % 16, 0u) << "plane " << i;
                EXPECT_EQ(strides[i] % 16, 0) << "plane " << i;
                // The last row counts only up to its visible width, not a full stride. For 176 x
                // 144 luma the last byte needed lies just before offset 143 * stride + 176 from
                // the plane's start.
                EXPECT_LE(planes[i] + (rows - 1) * strides[i] + (i ? c.width / 2 : c.width), end) << "plane " << i;
            }
        }
    }
}

// The pool's frames go from camera to camera: a frame libavcodec gets may
// hold another stream's picture, or whatever another taker of the block
// wrote. Nothing of it may stay around the picture libavcodec writes (stride
// tails, rows below, padding; the block's last 64 bytes are the module's
// own), and a picture still shown is never written by the pictures decoded
// after it; every frame is back in the pool once the codec and the pictures
// are gone.
TEST_F(CodecModules, PoolFramesKeepNothingOfEarlierPicturesAndAreNotWrittenWhileShown)
{
    // 176 x 144 is whole macroblocks: libavcodec writes exactly the visible
    // planes, and the strides are wider than the picture.
    const std::vector<Packet> clip = EncodeClip("libx264", AV_PIX_FMT_YUV420P, 176, 144, 12);
    ASSERT_GE(clip.size(), 12u);
    // The frame returned is a temporary that lives to the end of the full expression, so its
    // packet data stays valid throughout the DecodeFrame call that uses it.
    auto frameOf = [&](const Packet& p) {
        return FramePtr::Adopt(MakeFrameFromPacket(&m_allocator, 3, 1000, 1, p.key ? kFrameTypeKey : kFrameTypeDelta,
                                                   176, 144, p.data.data(), static_cast<DWORD>(p.data.size()), 0, 0,
                                                   0, 0, nullptr, 0));
    };
    // A trial decode finds the size of a picture frame, which the cases below need to take blocks
    // of the same kind. Its inner scope ends before the in-use count is read, so the decoder and
    // picture have given their frames back by then.
    DWORD pictureBytes = 0;
    {
        CFrameDecoder decoder(&m_allocator);
        auto out = FramePtr::Adopt(decoder.DecodeFrame(frameOf(clip[0]).Get()));
        ASSERT_TRUE(out);
        pictureBytes = out->GetSize();
        // Without a stride wider than the picture there would be no row tails, and the check for
        // leftovers would have less to look at.
        ASSERT_GT(GetFramePicture(out.Get()).strideY, 176);
    }
    ASSERT_EQ(m_allocator.GetInUseCount(), 0);
    // Marks each visible byte by its offset from the start of the frame data, then requires every
    // unmarked byte to be zero. Chroma is 88 x 72 for the 176 x 144 picture.
    auto outsideIsZero = [](IFrame* frame) {
        const CPlanePointers p = GetFramePicture(frame);
        std::vector<bool> visible(frame->GetSize(), false);
        const BYTE* planes[3] = {p.pY, p.pU, p.pV};
        const LONG strides[3] = {p.strideY, p.strideU, p.strideV};
        for (int i = 0; i < 3; ++i)
            for (int y = 0; y < (i ? 72 : 144); ++y)
                for (int x = 0; x < (i ? 88 : 176); ++x)
                    visible[static_cast<size_t>(planes[i] + y * strides[i] + x - frame->GetData())] = true;
        // Stops 64 bytes before the end: a frame of 1000 bytes is checked from 0 to 935. The
        // failure names the first byte that is not zero.
        for (size_t at = 0; at + 64 < visible.size(); ++at)
            if (!visible[at] && frame->GetData()[at] != 0)
                return testing::AssertionFailure() << "byte " << at << " is " << int(frame->GetData()[at]);
        return testing::AssertionSuccess();
    };

    // How another user of the block left it: taken plain (cleared whole) or
    // for overwrite at the picture's size or just below the block's end, and
    // then written; or decoded into by a stream of pictures 16 columns wider
    // (the same strides and block size: its pixels lie in this picture's
    // stride tails).
    struct Case {
        const char* what;
        bool overwrite;
        // Bytes to ask the allocator for. Zero skips both loops that take blocks, as in the case
        // where another stream does the writing.
        DWORD taken;
        // Width of the other stream's pictures; zero means no other stream is decoded.
        int otherWidth;
    };
    const Case cases[] = {
        {"taken plain", false, pictureBytes, 0},
        {"taken for overwrite", true, pictureBytes, 0},
        {"taken for overwrite, smaller", true, pictureBytes - 64, 0},
        {"taken for overwrite again", true, pictureBytes, 0},
        {"decoded into by a wider stream", true, 0, 192},
    };
    // The size class that the picture frames come from. The draining loop below waits for this
    // pool's free count to reach zero, so the sizes in the cases have to belong to this class.
    const int pool = CFrameAllocator::ClassIndexForSize(pictureBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherWidth > 0) {
            const std::vector<Packet> other = EncodeClip("libx264", AV_PIX_FMT_YUV420P, c.otherWidth, 144, 12);
            ASSERT_FALSE(other.empty());
            CFrameDecoder decoder(&m_allocator);
            // Holding every picture until the clip is done keeps their blocks apart, so twelve
            // different blocks carry old pixels when they go back together. Reusing one block
            // would leave the others unmarked.
            std::vector<FramePtr> kept;
            for (const Packet& p : other) {
                auto in = FramePtr::Adopt(MakeFrameFromPacket(&m_allocator, 4, 1000, 1,
                                                              p.key ? kFrameTypeKey : kFrameTypeDelta, c.otherWidth, 144,
                                                              p.data.data(), static_cast<DWORD>(p.data.size()), 0, 0, 0,
                                                              0, nullptr, 0));
                kept.push_back(FramePtr::Adopt(decoder.DecodeFrame(in.Get())));
                ASSERT_TRUE(kept.back());
                // If the sizes differed, the wider stream could leave its pixels in blocks that
                // the decoder under test never gets, and the case would prove nothing.
                ASSERT_EQ(kept.back()->GetSize(), pictureBytes) << "not the block size of the pictures here";
            }
        }
        // All blocks are taken before the first is written and released. Giving each back at once
        // could hand out the same block again and leave the rest of the pool untouched.
        std::vector<IFrame*> taken;
        while (c.taken > 0 && m_allocator.GetPool(pool).GetFreeCount() > 0)
            taken.push_back(c.overwrite ? m_allocator.AllocForOverwrite(c.taken) : m_allocator.Alloc(c.taken));
        // Eight more after the free ones are used up, so that there are at least eight written
        // blocks even if the pool had none free.
        for (int i = 0; c.taken > 0 && i < 8; ++i)
            taken.push_back(c.overwrite ? m_allocator.AllocForOverwrite(c.taken) : m_allocator.Alloc(c.taken));
        for (IFrame* f : taken) {
            ASSERT_TRUE(f);
            // A block taken for overwrite is filled only over the bytes asked for, while a plain
            // one is filled over its whole capacity and the spare bytes behind it. The fill value
            // is not zero, so whatever is left of it shows up in outsideIsZero.
            std::memset(f->GetData(), 0xC3, c.overwrite ? c.taken : f->GetCapacity() + CFrame::kSpareBytes);
            f->Release();
        }

        CFrameDecoder decoder(&m_allocator);
        FramePtr shown;
        std::vector<BYTE> shownPlanes;
        for (size_t n = 0; n < clip.size(); ++n) {
            auto out = FramePtr::Adopt(decoder.DecodeFrame(frameOf(clip[n]).Get()));
            ASSERT_TRUE(out) << n;
            // Makes sure the picture was decoded in place. A copied picture would say nothing
            // about what libavcodec left in the pool frame.
            ASSERT_EQ(out.Get(), decoder.GetVideoDecoder().GetPictureFrame()) << n;
            EXPECT_TRUE(outsideIsZero(out.Get())) << "picture " << n;
            // Picture 2 is held while pictures 3 to 11 are decoded. The extra reference keeps the
            // frame out of the pool, and the saved planes are compared once the stream has ended.
            if (n == 2) {
                // Held as a screen holds its picture while the stream goes on.
                shown = out;
                shownPlanes = VisiblePlanes(shown.Get());
            }
        }
        ASSERT_TRUE(shown);
        EXPECT_TRUE(VisiblePlanes(shown.Get()) == shownPlanes) << "a shown picture was written";
    }
    EXPECT_EQ(m_allocator.GetInUseCount(), 0) << "frames still held after the codec and the pictures went";
}

TEST_F(CodecModules, GarbageGivesNoPictureAndTheStreamGoesOn)
{
    const std::vector<Packet> clip = EncodeClip("libx264", AV_PIX_FMT_YUV420P, 64, 64, 1);
    ASSERT_FALSE(clip.empty());
    CVideoDecoder decoder;
    // Fixed bytes, so that each run sees the same input: 11, 48, 85 and so on. Neighbours differ
    // by 37 modulo 256, so two zeros never follow each other and no H.264 start code can occur.
    std::vector<BYTE> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<BYTE>(i * 37 + 11);
    // One decoder takes all three calls in this order. Bad data and an empty packet each return 0,
    // and the key picture after them must still decode, which shows that the earlier calls left
    // the decoder usable.
    EXPECT_EQ(decoder.Decode(1, 64, 64, garbage.data(), static_cast<LONG>(garbage.size())), 0);
    EXPECT_EQ(decoder.Decode(1, 64, 64, nullptr, 0), 0);
    EXPECT_EQ(decoder.Decode(1, 64, 64, clip[0].data.data(), static_cast<LONG>(clip[0].data.size())), 1);
    EXPECT_EQ(decoder.GetPictureWidth(), 64);
}

TEST_F(CodecModules, SoundModuleDecodesTheSimulatorsPackets)
{
    // 160 samples at 8000 Hz are 20 ms, or 8.8 periods of the 440 Hz tone. The peak of 12000 stays
    // well inside the 16-bit range.
    std::vector<std::int16_t> tone(160);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    for (int codec : {0, 1, 2}) {
        const zem::sim::Bytes packet = zem::sim::SoundCodecPacket(codec, 8000, tone);
        CSoundDecoder decoder;
        // Larger than needed on purpose: the count of 160 must come from the packet and not from
        // the room in the buffer.
        std::vector<SHORT> out(400);
        LONG count = 0;
        ASSERT_EQ(decoder.DecodePacket(packet.data(), static_cast<LONG>(packet.size()), static_cast<LONG>(out.size()),
                                       out.data(), &count),
                  1)
            << codec;
        ASSERT_EQ(count, 160) << codec;
        // The largest error of any one sample is tested, not the mean. For codecs 1 and 2 the
        // limit is 12000 / 25 = 480, a little above the 375 that 1/32 of the peak gives.
        int worst = 0;
        for (size_t i = 0; i < tone.size(); ++i)
            worst = std::max(worst, std::abs(int(out[i]) - int(tone[i])));
        // G.711 keeps about 1/32 of the amplitude; PCM is exact.
        EXPECT_LE(worst, codec == 0 ? 0 : 12000 / 25) << codec;
    }
}

TEST_F(CodecModules, SoundEncodersRoundTrip)
{
    for (LONG codec : {1, 2}) {
        CSoundEncoder encoder;
        encoder.SetCodec(codec);
        ISoundCodecObject* enc = encoder.GetCodecObject();
        ASSERT_NE(enc, nullptr);
        // Covers silence, the smallest steps of both signs and both ends of the 16-bit range,
        // where a wrong clip or sign would give a huge error.
        const SHORT samples[] = {0, 1, -1, 100, -100, 1000, -1000, 32767, -32768, 8000};
        BYTE coded[16] = {};
        LONG size = 0;
        ASSERT_EQ(enc->Encode(samples, 10, coded, &size, sizeof coded), 1);
        // G.711 codes each sample in one byte, so ten samples give ten bytes although the buffer
        // holds 16.
        ASSERT_EQ(size, 10);
        CSoundDecoder decoder;
        SHORT back[10];
        LONG count = 0;
        ASSERT_EQ(decoder.Decode(codec, 8000, coded, size, 10, back, &count), 1);
        // The allowance grows with the sample because G.711 steps do. At 100 it is the floor of
        // 16, at 8000 it is 500 and at -32768 it is 2048. The differences are taken as int, so the
        // extremes cannot overflow.
        for (int i = 0; i < 10; ++i)
            EXPECT_LE(std::abs(back[i] - samples[i]), std::max(16, std::abs(int(samples[i])) / 16))
                << "codec " << codec << " sample " << samples[i];
    }
}

// A folder holding copies of some of the codec libraries.
class LibraryFolder {
public:
    // The process id keeps test processes running side by side out of each other's folder. Within
    // one process the path is the same every time, so only one object may exist at once. A library
    // missing from the program's folder makes copy_file throw and the test fail.
    explicit LibraryFolder(const std::vector<std::string>& names)
        : m_path(std::filesystem::temp_directory_path() / ("zem_codecs_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_path);
        for (const std::string& name : names)
            std::filesystem::copy_file(CDllManager::DefaultModuleFolder() + name, m_path / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    ~LibraryFolder() { std::filesystem::remove_all(m_path); }
    // Ends in a slash like the default module folder, to which the constructor appends bare file
    // names.
    std::string Path() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

// Uses plain TEST without the fixture, since each case must load its own set and not find the
// suite's modules already registered.
TEST(CodecLibraryCheck, EitherSetMissingFailsTheStartUp)
{
    struct Case {
        std::vector<std::string> present;
        bool ok;
    };
    const Case cases[] = {
        {{"zemx_video_ffmpeg.so", "zemx_sound_g711.so"}, true},
        {{"zemx_sound_g711.so"}, false},
        {{"zemx_video_ffmpeg.so"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        // Declared before the libraries, so it is destroyed after them: the modules are unloaded
        // first and their files deleted next. Each round thereby also starts with cleared
        // registries.
        LibraryFolder folder(c.present);
        CCodecLibraries libraries;
        libraries.Load(folder.Path());
        std::string message;
        EXPECT_EQ(CheckCodecLibraries(libraries, message), c.ok) << c.present.size();
        EXPECT_EQ(message, c.ok ? "" : "Can't find codec dlls. \r\nPlease reinstall the application.");
        // The registry must hold the video codecs exactly when the video library was in the
        // folder. With only the sound library present the lookup gives null, even though an
        // earlier round had registered the codec.
        EXPECT_EQ(GetVideoCodecFactory(1) != nullptr,
                  std::find(c.present.begin(), c.present.end(), "zemx_video_ffmpeg.so") != c.present.end());
    }
    EXPECT_EQ(GetVideoCodecFactory(1), nullptr) << "unloading clears the registries";
}

// The simulator's H.264 stream, frame by frame as the camera node builds
// its frames: prefix read, frame made from the picture behind the prefix,
// decoded through the registry.
TEST_F(CodecModules, SimulatorH264StreamDecodesIntoWatermarkedPictures)
{
    using namespace zem::sim;
    ServerConfig cfg;
    cfg.cameras[0].present = true;
    cfg.cameras[0].codec = kCodecH264;
    cfg.cameras[0].width = 320;
    cfg.cameras[0].height = 240;
    cfg.cameras[0].fps = 25;
    cfg.cameras[0].gop = 6;
    Watermark mark;
    // The simulator gets the id and key that the client side itself supplies, so the pictures can
    // pass the watermark check at the end of the loop.
    std::memcpy(mark.id, kWatermarkId, sizeof mark.id);
    GetVideoWatermarkKey(mark.key);
    cfg.watermark = mark;

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<MediaFrameOut> frames;
    constexpr size_t kWanted = 10;
    // The callback takes the lock because frames is shared with the waiting test. The source is
    // declared after the mutex, the condition variable and the vector it uses, so it is destroyed
    // before them.
    MediaSource source(cfg, [&](MediaBatch&& batch) {
        std::lock_guard<std::mutex> guard(lock);
        for (MediaFrameOut& f : batch)
            frames.push_back(std::move(f));
        arrived.notify_all();
    });
    MediaSource::Demand demand{};
    // Zeroed first, so only camera 0 is asked for, at its configured 25 frames a second.
    demand[0] = 25;
    source.SetDemand(demand);
    source.Start();
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers batches that arrived before the wait began as well as spurious
        // wake-ups. A batch may carry the total past ten; the loop below uses the first ten only.
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(30), [&] { return frames.size() >= kWanted; }));
    }
    // Stopped before the loop below, which reads frames without taking the lock.
    source.Stop();

    CFrameHeaderInfo header;
    // One decoder for all ten frames: with a gop of 6 most of them are deltas that need the
    // pictures before them.
    CFrameDecoder decoder(&m_allocator);
    int pictures = 0;
    for (size_t i = 0; i < kWanted; ++i) {
        const Bytes& body = frames[i].body;
        ASSERT_GE(body.size(), 21u);
        // Reads four bytes, lowest first: 40 01 00 00 in hex gives 0x140, which is 320.
        auto u32 = [&](size_t at) {
            return DWORD(body[at]) | DWORD(body[at + 1]) << 8 | DWORD(body[at + 2]) << 16 | DWORD(body[at + 3]) << 24;
        };
        const DWORD metadata = u32(10);
        const unsigned flags = body[15] | body[16] << 8;
        const DWORD n = u32(17);
        // The length at offset 17 counts everything behind the 21 header bytes, the picture as
        // well as the metadata that follows it.
        ASSERT_EQ(body.size(), 21u + n);
        const BYTE* payload = body.data() + 21;
        // With n = 1000 and 40 bytes of metadata the picture part is 960 bytes. Its first 8 are
        // the prefix that header parses, so 952 bytes go to the codec. Passing the prefix on would
        // put bytes that are not H.264 in front of the stream.
        const DWORD pictureSize = n - metadata;
        header.Parse(payload, pictureSize);
        ASSERT_EQ(header.GetCodec(), 1);
        ASSERT_EQ(header.GetWidth(), 320);
        auto in = FramePtr::Adopt(MakeFrameFromPacket(&m_allocator, 0, 1, header.GetCodec(),
                                                      (flags & 1) ? kFrameTypeKey : kFrameTypeDelta, header.GetWidth(),
                                                      header.GetHeight(), payload + 8, pictureSize - 8, 0,
                                                      static_cast<BYTE>(header.GetWord2() >> 24), 0, 0, nullptr, 0));
        auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
        ASSERT_TRUE(out) << "frame " << i;
        EXPECT_EQ(out->GetMeta()->GetWidth(), 320);
        EXPECT_EQ(out->GetMeta()->GetHeight(), 240);
        EXPECT_NE(out->GetMeta()->GetPictureFlags() & kPictureFlagWatermarkOk, 0) << "frame " << i;
        ++pictures;
    }
    EXPECT_EQ(pictures, int(kWanted));
}

} // namespace
