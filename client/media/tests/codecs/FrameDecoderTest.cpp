// CFrameDecoder: pass-through, format continuity, the picture copied at the
// codec's size (rounded to even), the watermark and deinterlace flags.
#include "client/media/CodecRegistry.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameDecoder.h"
#include "client/media/FrameHeaderInfo.h"
#include "client/media/tests/codecs/FakeCodecs.h"
#include "framework/ComPtr.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace codectest;

namespace {

using FramePtr = TComPtr<IFrame>; // adopts the reference a maker hands out

class FrameDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearVideoCodecRegistry();
        AddVideoCodecFactory(&factory);
    }
    void TearDown() override { ClearVideoCodecRegistry(); }

    FramePtr Encoded(LONG type, LONG codec, LONG width, LONG height, BYTE pictureFlags = 0, BYTE firstByte = 1)
    {
        const BYTE payload[6] = {firstByte, 2, 3, 4, 5, 6};
        return FramePtr::Adopt(MakeFrameFromPacket(&allocator, 17, 123456789, codec, type, width, height, payload,
                                                   sizeof payload, 0x40, pictureFlags, 0, 0, nullptr, 0));
    }

    FakeVideoFactory factory{{0, 1, 2, 5}};
    CFrameAllocator allocator;
    CFrameDecoder decoder{&allocator};
};

TEST_F(FrameDecoderTest, NullAndNonVideoFrames)
{
    EXPECT_EQ(decoder.DecodeFrame(nullptr), nullptr);
    auto text = FramePtr::Adopt(MakeTextFrame(&allocator, 1, 2, "hello", 0, 0));
    auto same = FramePtr::Adopt(decoder.DecodeFrame(text.Get()));
    EXPECT_EQ(same.Get(), text.Get());
    EXPECT_TRUE(factory.created.empty());
}

TEST_F(FrameDecoderTest, KeyFrameBecomesAPlanarPictureWithTheInputsMetadata)
{
    FramePtr in = Encoded(kFrameTypeKey, 1, 64, 48);
    auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
    ASSERT_TRUE(out);
    IFrameMeta* meta = out->GetMeta();
    EXPECT_EQ(meta->GetType(), kFrameTypePicture);
    EXPECT_EQ(meta->GetCodec(), 0);
    EXPECT_EQ(meta->GetWidth(), 64);
    EXPECT_EQ(meta->GetHeight(), 48);
    EXPECT_EQ(meta->GetSource(), 17);
    EXPECT_EQ(meta->GetTime(), 123456789);
    EXPECT_EQ(meta->GetFlags(), 0x40);
    // Planes by index Y, Cb, Cr; packed Y, Cr, Cb.
    BYTE* y = nullptr;
    BYTE* u = nullptr;
    BYTE* v = nullptr;
    ASSERT_TRUE(GetFramePlanes(out.Get(), &y, &u, &v));
    EXPECT_EQ(y, out->GetData());
    EXPECT_EQ(v, out->GetData() + 64 * 48);
    EXPECT_EQ(u, out->GetData() + 64 * 48 + 32 * 24);
    EXPECT_EQ(y[5 * 64 + 7], 12);
    EXPECT_EQ(u[3 * 32], 103);
    EXPECT_EQ(v[3 * 32], 197);
}

TEST_F(FrameDecoderTest, DeltaFramesOfAnotherFormatAreRefusedUntilAKeyFrame)
{
    FramePtr key = Encoded(kFrameTypeKey, 1, 640, 480);
    FramePtr::Adopt(decoder.DecodeFrame(key.Get())).Reset();
    struct Case {
        LONG type, codec, width, height;
        bool decoded;
    };
    const Case cases[] = {
        {kFrameTypeDelta, 1, 320, 240, false}, {kFrameTypeEncoded, 2, 640, 480, false},
        {kFrameTypeDelta, 1, 640, 480, true},  {kFrameTypeEncoded, 1, 640, 480, true},
        {kFrameTypeKey, 2, 320, 240, true},    {kFrameTypeDelta, 1, 640, 480, false},
        {kFrameTypeDelta, 2, 320, 240, true},
    };
    for (const Case& c : cases) {
        FramePtr in = Encoded(c.type, c.codec, c.width, c.height);
        auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
        EXPECT_EQ(static_cast<bool>(out), c.decoded) << c.type << " " << c.codec << " " << c.width << "x" << c.height;
    }
    // Reset drops the codec object, not the key format.
    decoder.Reset();
    FramePtr delta = Encoded(kFrameTypeDelta, 2, 320, 240);
    EXPECT_TRUE(FramePtr::Adopt(decoder.DecodeFrame(delta.Get())));
}

TEST_F(FrameDecoderTest, OddPictureIsPaddedToEvenFromTheCodecsOwnPlanes)
{
    // Each plane is in a buffer of exactly its size: a copy at the even size
    // that read the codec's planes past their ends would be caught here by
    // the address sanitizer.
    FramePtr in = Encoded(kFrameTypeKey, 1, 321, 241);
    auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetMeta()->GetWidth(), 322);
    EXPECT_EQ(out->GetMeta()->GetHeight(), 242);
    CPlanePointers p = GetFramePicture(out.Get());
    EXPECT_EQ(p.strideY, 322);
    EXPECT_EQ(p.pY[240 * 322 + 320], static_cast<BYTE>(240 + 320));
    EXPECT_EQ(p.pY[240 * 322 + 321], static_cast<BYTE>(240 + 320)) << "padding column repeats the edge";
    EXPECT_EQ(p.pY[241 * 322 + 100], static_cast<BYTE>(240 + 100)) << "padding row repeats the edge";
    EXPECT_EQ(p.pU[120 * 161 + 160], 220);
}

TEST_F(FrameDecoderTest, PictureSizeIsTheCodecsNotTheHeaders)
{
    // The header claims far more than the coded picture holds.
    factory.pictureWidth = 64;
    factory.pictureHeight = 32;
    FramePtr in = Encoded(kFrameTypeKey, 1, 1920, 1088);
    auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetMeta()->GetWidth(), 64);
    EXPECT_EQ(out->GetMeta()->GetHeight(), 32);
    EXPECT_EQ(out->GetSize(), 64u * 32u * 3u / 2u);
}

TEST_F(FrameDecoderTest, WatermarkFlagFollowsTheData)
{
    // Data without the message: flag cleared even when the server set it.
    FramePtr in = Encoded(kFrameTypeKey, 1, 32, 32, kPictureFlagWatermarkOk);
    auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetMeta()->GetPictureFlags() & kPictureFlagWatermarkOk, 0);
    FramePtr jpeg = Encoded(kFrameTypeKey, 0, 32, 32, kPictureFlagWatermarkOk);
    out = FramePtr::Adopt(decoder.DecodeFrame(jpeg.Get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetMeta()->GetPictureFlags() & kPictureFlagWatermarkOk, 0);
}

TEST_F(FrameDecoderTest, DeinterlaceFlagIsConsumed)
{
    FramePtr in = Encoded(kFrameTypeKey, 1, 40, 30, BYTE(kPictureFlagDeinterlace | 0x01));
    auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetMeta()->GetPictureFlags(), 0x01);
    CPlanePointers p = GetFramePicture(out.Get());
    // The fake's luma is a smooth ramp: no combing, every row kept but the
    // last, which the deinterlacer does not write.
    EXPECT_EQ(p.pY[10 * 40 + 3], 13);
    EXPECT_EQ(p.pY[11 * 40 + 3], 14);
    EXPECT_EQ(p.pU[5 * 20], 105);
}

// An allocator that offers only Alloc, which clears every frame whole: what
// the frame makers fall back to, and the reference for the bytes they give.
class ClearingAllocator final : public IFrameAllocator {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IFrameAllocator ? static_cast<IFrameAllocator*>(this) : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    IFrame* Alloc(DWORD size) override { return pools.Alloc(size); }
    IFrame* AllocRef(IFrame* source) override { return pools.AllocRef(source); }
    LONG GetInUseCount() override { return pools.GetInUseCount(); }
    LONG GetFreeCount() override { return pools.GetFreeCount(); }
    INT64 GetTotalBytes() override { return pools.GetTotalBytes(); }
    LONG Trim() override { return pools.Trim(); }

    CFrameAllocator pools;
};

// Pictures are decoded and copied into recycled frames that are not cleared
// first: each must come out byte for byte as in a frame cleared whole, spare
// bytes included, whatever an earlier user left in the block (odd sizes are
// padded, the deinterlacer skips the first and last rows).
TEST_F(FrameDecoderTest, PictureInARecycledFrameIsTheSameAsInAClearedOne)
{
    struct Case {
        LONG width, height;
        BYTE pictureFlags;
    };
    const Case cases[] = {
        {64, 48, 0}, {321, 241, 0}, {40, 30, kPictureFlagDeinterlace}, {41, 31, kPictureFlagDeinterlace},
    };
    ClearingAllocator clearing;
    CFrameDecoder clearingDecoder{&clearing};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flags " << int(c.pictureFlags));
        const LONG w = c.width + (c.width & 1);
        const LONG h = c.height + (c.height & 1);
        const DWORD size = static_cast<DWORD>(w * h * 3 / 2);
        const DWORD capacity = CFrameAllocator::kClassCapacities[CFrameAllocator::ClassIndexForSize(size)];
        const std::size_t block = static_cast<std::size_t>(capacity) + CFrame::kSpareBytes;
        // Both pools keep one frame of the class, full of garbage.
        for (IFrameAllocator* a : {static_cast<IFrameAllocator*>(&allocator), static_cast<IFrameAllocator*>(&clearing)}) {
            IFrame* kept = a->Alloc(size);
            std::memset(kept->GetData(), 0xC3, block);
            kept->Release();
        }
        FramePtr in = Encoded(kFrameTypeKey, 1, c.width, c.height, c.pictureFlags);
        auto recycled = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
        auto reference = FramePtr::Adopt(clearingDecoder.DecodeFrame(in.Get()));
        ASSERT_TRUE(recycled);
        ASSERT_TRUE(reference);
        ASSERT_EQ(recycled->GetSize(), size);
        ASSERT_EQ(recycled->GetCapacity(), capacity);
        EXPECT_EQ(std::memcmp(recycled->GetData(), reference->GetData(), block), 0);
        EXPECT_EQ(recycled->GetMeta()->GetPictureFlags(), reference->GetMeta()->GetPictureFlags());

        // A copy of the picture into the recycled frame of a released copy.
        IFrame* kept = allocator.Alloc(size);
        std::memset(kept->GetData(), 0x3C, block);
        kept->Release();
        auto copy = FramePtr::Adopt(CopyFrame(&allocator, reference.Get()));
        auto clearedCopy = FramePtr::Adopt(CopyFrame(&clearing, reference.Get()));
        ASSERT_TRUE(copy);
        ASSERT_TRUE(clearedCopy);
        EXPECT_EQ(std::memcmp(copy->GetData(), clearedCopy->GetData(), block), 0);
    }
}

TEST_F(FrameDecoderTest, CodecFailureOrMissingFactoryGivesNothing)
{
    FramePtr bad = Encoded(kFrameTypeKey, 1, 32, 32, 0, 0xEE);
    EXPECT_FALSE(FramePtr::Adopt(decoder.DecodeFrame(bad.Get())));
    FramePtr unknown = Encoded(kFrameTypeKey, 9, 32, 32);
    EXPECT_FALSE(FramePtr::Adopt(decoder.DecodeFrame(unknown.Get())));
}

// Codec objects that decode into the allocator's frames: the frame they hand
// out becomes the picture, with their strides, planes by colour.
class FrameDecoderIntoFramesTest : public FrameDecoderTest {
protected:
    void SetUp() override
    {
        FrameDecoderTest::SetUp();
        factory.intoFrames = true;
    }
};

TEST_F(FrameDecoderIntoFramesTest, TheCodecsFrameIsThePictureWithItsPlanesByColour)
{
    FramePtr in = Encoded(kFrameTypeKey, 1, 64, 48);
    auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out.Get(), decoder.GetVideoDecoder().GetPictureFrame()) << "adopted, not copied";
    IFrameMeta* meta = out->GetMeta();
    EXPECT_EQ(meta->GetType(), kFrameTypePicture);
    EXPECT_EQ(meta->GetWidth(), 64);
    EXPECT_EQ(meta->GetHeight(), 48);
    EXPECT_EQ(meta->GetSource(), 17);
    EXPECT_EQ(meta->GetTime(), 123456789);
    EXPECT_EQ(meta->GetFlags(), 0x40);
    // The fake's layout: luma stride 128, chroma 64; Y, Cb, Cr in memory.
    const CPlanePointers p = GetFramePicture(out.Get());
    EXPECT_EQ(p.strideY, 128);
    EXPECT_EQ(p.strideU, 64);
    EXPECT_EQ(p.strideV, 64);
    EXPECT_EQ(p.pY, out->GetData());
    EXPECT_EQ(p.pU, out->GetData() + 128 * 48) << "Cb at index 1";
    EXPECT_EQ(p.pV, out->GetData() + 128 * 48 + 64 * 24) << "Cr at index 2";
    EXPECT_EQ(p.pY[5 * 128 + 7], 12);
    EXPECT_EQ(p.pU[3 * 64], 103);
    EXPECT_EQ(p.pV[3 * 64], 197);

    // The buffer shows it as any picture.
    CSimpleFrameBuffer2 buffer;
    buffer.SetFrame(out.Get());
    buffer.LockRead();
    EXPECT_EQ(buffer.GetPlaneU()[3 * buffer.GetStrideU()], 103);
    EXPECT_EQ(buffer.GetPlaneV()[3 * buffer.GetStrideV()], 197);
    buffer.Unlock();
    buffer.Reset();

    // Frames go back to the pool once the codec and the picture let go.
    out.Reset();
    in.Reset();
    decoder.Reset();
    EXPECT_EQ(factory.alive, 0);
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

// Where the codec's frame cannot be shown as it is, the picture is copied
// out of it, exactly as from a codec without frames.
TEST_F(FrameDecoderIntoFramesTest, CopiedWhereTheFrameCannotBeShownAsItIs)
{
    struct Case {
        const char* what;
        LONG width, height;
        BYTE pictureFlags;
        bool repeat;
        bool intoFrames;
    };
    const Case cases[] = {
        {"odd size, padded to even", 41, 31, 0, false, true},
        {"deinterlaced", 40, 30, kPictureFlagDeinterlace, false, true},
        {"the frame of a picture already put out", 40, 30, 0, true, true},
        {"decoding into frames turned off", 40, 30, 0, false, false},
    };
    FakeVideoFactory plainFactory{{1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        factory.repeatFrame = c.repeat;
        factory.pictureWidth = plainFactory.pictureWidth = c.width;
        factory.pictureHeight = plainFactory.pictureHeight = c.height;
        CFrameDecoder intoFrames(&allocator);
        intoFrames.SetDecodeIntoFrames(c.intoFrames);
        FramePtr in = Encoded(kFrameTypeKey, 1, c.width, c.height, c.pictureFlags);
        auto first = FramePtr::Adopt(intoFrames.DecodeFrame(in.Get()));
        auto out = FramePtr::Adopt(intoFrames.DecodeFrame(in.Get()));
        ASSERT_TRUE(first);
        ASSERT_TRUE(out);
        EXPECT_NE(out.Get(), intoFrames.GetVideoDecoder().GetPictureFrame());

        // The same frames through a codec that has no frames of its own.
        ClearVideoCodecRegistry();
        AddVideoCodecFactory(&plainFactory);
        CFrameDecoder copying(&allocator);
        auto reference = FramePtr::Adopt(copying.DecodeFrame(in.Get()));
        ClearVideoCodecRegistry();
        AddVideoCodecFactory(&factory);
        ASSERT_TRUE(reference);
        ASSERT_EQ(out->GetSize(), reference->GetSize());
        EXPECT_EQ(std::memcmp(out->GetData(), reference->GetData(), out->GetSize()), 0);
        EXPECT_EQ(out->GetMeta()->GetPictureFlags(), reference->GetMeta()->GetPictureFlags());
        EXPECT_EQ(out->GetMeta()->GetWidth(), reference->GetMeta()->GetWidth());
        if (c.repeat) {
            // The first picture, already adopted, kept its record.
            EXPECT_EQ(first.Get(), intoFrames.GetVideoDecoder().GetPictureFrame());
            EXPECT_EQ(first->GetMeta()->GetType(), kFrameTypePicture);
        }
    }
}

TEST(FrameCopy, CopiesPicturesAndOtherFrames)
{
    CFrameAllocator allocator;
    auto pic = FramePtr::Adopt(AllocPlanarFrame(&allocator, 8, 4));
    ASSERT_TRUE(pic);
    pic->GetData()[9] = 77;
    pic->GetMeta()->SetSource(5);
    auto copy = FramePtr::Adopt(CopyFrame(&allocator, pic.Get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), pic.Get());
    EXPECT_EQ(copy->GetData()[9], 77);
    EXPECT_EQ(copy->GetMeta()->GetSource(), 5);
    auto text = FramePtr::Adopt(MakeTextFrame(&allocator, 1, 2, "abc", 0, 0));
    auto textCopy = FramePtr::Adopt(CopyFrame(&allocator, text.Get()));
    ASSERT_TRUE(textCopy);
    EXPECT_EQ(std::memcmp(textCopy->GetData(), text->GetData(), text->GetSize()), 0);
    EXPECT_FALSE(AllocPlanarFrame(&allocator, 7, 4));
    EXPECT_FALSE(CopyFrame(&allocator, nullptr));
}

} // namespace

namespace {

// The camera's picture buffer decodes through the frame decoder: a stream's
// frames come out as the buffer's picture, planes by colour.
TEST(CameraBufferDecoding, PicturesOfTheCodecReachTheBuffer)
{
    ClearVideoCodecRegistry();
    FakeVideoFactory factory{{1}};
    AddVideoCodecFactory(&factory);
    {
        CFrameAllocator allocator;
        CEncodedFrameBuffer buffer(nullptr, &allocator, std::make_unique<CFrameDecoder>(&allocator));
        const BYTE payload[4] = {1, 2, 3, 4};
        auto key = FramePtr::Adopt(MakeFrameFromPacket(&allocator, 2, 42, 1, kFrameTypeKey, 48, 32, payload,
                                                       sizeof payload, 0, 0, 0, 0, nullptr, 0));
        buffer.Decode(key.Get());
        buffer.LockRead();
        EXPECT_EQ(buffer.GetTime(), 42);
        EXPECT_EQ(buffer.GetLayout()->biWidth, 48);
        EXPECT_EQ(buffer.GetPlaneU()[0], 100) << "Cb";
        EXPECT_EQ(buffer.GetPlaneV()[0], 200) << "Cr";
        EXPECT_EQ(buffer.IsWatermarkVerified(), 0);
        buffer.Unlock();
        buffer.Reset();
        EXPECT_EQ(factory.alive, 0) << "the stream's reset drops the codec object";
    }
    ClearVideoCodecRegistry();
}

} // namespace
