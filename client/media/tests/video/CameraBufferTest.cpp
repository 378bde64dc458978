// The camera picture buffer, its writer-first guard and the multi-frame
// table over it.
#include "client/media/CameraBuffer.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameHeaderInfo.h"
#include "client/media/MultiFrameBuffer.h"
#include "client/media/PlanarPicture.h"
#include "framework/Buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// Waits (yielding, with a generous bound) until cond holds.
bool WaitUntil(const std::function<bool()>& cond)
{
    // The steady clock does not jump when the system time is changed, so the limit stays 20
    // seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Lays out a planar picture with half-size chroma: for 64 x 48 that is 4,608 bytes, with planes at
// 0, 3,072 and 3,840. Width and height must be even for the halves to fit. The pixels are left
// unset, and the caller owns the one reference returned.
IFrame* MakePicture(CFrameAllocator& allocator, LONG width, LONG height, INT64 time)
{
    const DWORD size = static_cast<DWORD>(width * height * 3 / 2);
    IFrame* f = allocator.Alloc(size);
    IFrameMeta* meta = f->GetMeta();
    meta->SetFormat(0, kFrameTypePicture);
    meta->SetWidth(width);
    meta->SetHeight(height);
    meta->SetTime(time);
    IFrameRaw* raw = f->GetRaw();
    raw->SetPlane(0, 0);
    raw->SetPlane(1, width * height);
    raw->SetPlane(2, width * height * 5 / 4);
    raw->SetStride(0, width);
    raw->SetStride(1, width / 2);
    raw->SetStride(2, width / 2);
    return f;
}

// Decodes by handing out what the test queued; counts resets.
struct ScriptedDecoder : IFrameDecoder {
    IFrame* next = nullptr; // handed out once (reference moves to the caller)
    int decodes = 0;
    // Points at a counter in the test, because the decoder itself is owned by the camera buffer.
    int* resets;
    explicit ScriptedDecoder(int* r) : resets(r) {}
    IFrame* DecodeFrame(IFrame*) override
    {
        ++decodes;
        // The exchange empties next, so a second decode without a newly queued picture returns
        // null, which stands for a failed decode.
        return std::exchange(next, nullptr);
    }
    void Reset() override { ++*resets; }
};

TEST(CameraBuffer, EmptyAfterConstruction)
{
    CSimpleFrameBuffer2 simple;
    CFrameAllocator allocator;
    CEncodedFrameBuffer encoded(nullptr, &allocator);
    // The casts give both buffers a common type, so one loop checks the same empty answers for
    // each.
    for (ICameraBuffer* b : {static_cast<ICameraBuffer*>(&simple), static_cast<ICameraBuffer*>(&encoded)}) {
        EXPECT_EQ(b->GetFrameCount(), 0);
        EXPECT_EQ(b->GetTime(), 0);
        EXPECT_EQ(b->GetCaption(), nullptr);
        EXPECT_EQ(b->GetPlaneY(), nullptr);
        EXPECT_EQ(b->GetStrideV(), 0);
        EXPECT_EQ(b->GetLayout()->biWidth, 0);
        EXPECT_EQ(b->GetLayout()->biCompression, BI_YV12);
        EXPECT_EQ(b->GetExtraSize(), 0);
        EXPECT_EQ(b->IsWatermarkVerified(), 0);
    }
    // A non-null marker, so the check below shows that GetFrame overwrites the output even when
    // there is no frame.
    IFrame* out = reinterpret_cast<IFrame*>(1);
    // The two classes differ here: the simple buffer answers 1 with a null frame, the encoded one
    // answers 0. A caller must therefore check the pointer as well as the result.
    EXPECT_EQ(simple.GetFrame(&out), 1);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<IFrame*>(1);
    EXPECT_EQ(encoded.GetFrame(&out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(simple.GetFrame(nullptr), 0);
}

TEST(CameraBuffer, PictureTextAndRepeatedFrames)
{
    CFrameAllocator allocator;
    CSimpleFrameBuffer2 buffer;

    IFrame* picture = MakePicture(allocator, 64, 48, 1000);
    picture->GetMeta()->SetPictureFlags(kPictureFlagWatermarkOk);
    const BYTE extra[4] = {1, 2, 3, 4};
    picture->GetMeta()->SetExtra(extra, 4);
    EXPECT_EQ(buffer.SetFrame(picture), 1);
    EXPECT_EQ(buffer.SetFrame(picture), 1);
    EXPECT_EQ(buffer.GetFrameCount(), 2) << "the same frame twice counts two pictures";
    // One reference is the test's own and the other the buffer's. Storing the same frame again
    // must not add a third, or the frame would never return to the allocator.
    EXPECT_EQ(static_cast<CFrame*>(picture)->GetRefCount(), 2) << "and keeps one reference";
    // The plane pointers lead straight into the stored frame, so a reader holds the read lock for
    // as long as it uses them.
    buffer.LockRead();
    EXPECT_EQ(buffer.GetTime(), 1000);
    EXPECT_EQ(buffer.GetPlaneY(), picture->GetData());
    EXPECT_EQ(buffer.GetPlaneU(), picture->GetData() + 64 * 48);
    EXPECT_EQ(buffer.GetStrideU(), 32);
    EXPECT_EQ(buffer.GetLayout()->biWidth, 64);
    EXPECT_EQ(buffer.GetLayout()->biSizeImage, 64u * 48 * 3 / 2);
    EXPECT_EQ(buffer.GetCaption(), nullptr);
    // The answer is the flag value 0x20 and not 1, so callers have to test for nonzero.
    EXPECT_EQ(buffer.IsWatermarkVerified(), 0x20);
    CBuffer copy;
    EXPECT_EQ(buffer.CopyExtra(&copy), 1);
    ASSERT_EQ(copy.GetSize(), 4);
    EXPECT_EQ(copy.GetData()[3], 4);
    buffer.Unlock();

    IFrame* text = MakeTextFrame(&allocator, 1, 2000, "Gate 3", 0, 0);
    EXPECT_EQ(buffer.SetFrame(text), 1);
    EXPECT_EQ(static_cast<CFrame*>(picture)->GetRefCount(), 1) << "the old picture was let go";
    buffer.LockRead();
    EXPECT_EQ(buffer.GetFrameCount(), 3);
    ASSERT_NE(buffer.GetCaption(), nullptr);
    EXPECT_EQ(std::u16string(buffer.GetCaption()), u"Gate 3");
    EXPECT_EQ(buffer.GetPlaneY(), nullptr);
    EXPECT_EQ(buffer.GetStrideY(), 0);
    // The new frame has no extra data. The copy still holds four bytes from the picture, and the
    // failed call empties it.
    EXPECT_EQ(buffer.CopyExtra(&copy), 0);
    EXPECT_EQ(copy.GetSize(), 0);
    IFrame* current = nullptr;
    // GetFrame adds a reference for the caller, which is why current is released below.
    EXPECT_EQ(buffer.GetFrame(&current), 1);
    EXPECT_EQ(current, text);
    current->Release();
    buffer.Unlock();

    // A null frame clears the contents and returns 0, but it does not count as a picture, so the
    // frame count stays at 3.
    EXPECT_EQ(buffer.SetFrame(nullptr), 0);
    EXPECT_EQ(buffer.GetTime(), 0);
    EXPECT_EQ(buffer.GetCaption(), nullptr);
    EXPECT_EQ(buffer.GetFrameCount(), 3);
    picture->Release();
    text->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

TEST(CameraBuffer, FailedDecodeKeepsThePreviousPictureAndResetClears)
{
    CFrameAllocator allocator;
    int resets = 0;
    auto decoder = std::make_unique<ScriptedDecoder>(&resets);
    // Taken before the move, since the buffer owns the decoder afterwards. The pointer is valid as
    // long as the buffer keeps that decoder.
    ScriptedDecoder* script = decoder.get();
    CEncodedFrameBuffer buffer(nullptr, &allocator, std::move(decoder));

    IFrame* encoded = allocator.Alloc(100);
    // The reference goes from the test to the decoder's caller, so the test never releases this
    // picture itself.
    script->next = MakePicture(allocator, 32, 32, 500);
    buffer.Decode(encoded);
    EXPECT_EQ(buffer.GetFrameCount(), 1);
    EXPECT_EQ(buffer.GetTime(), 500);

    // A decode that yields nothing leaves count, time and planes as they were, so the viewer keeps
    // the last good picture.
    buffer.Decode(encoded); // the decoder gives nothing this time
    EXPECT_EQ(script->decodes, 2);
    EXPECT_EQ(buffer.GetFrameCount(), 1);
    EXPECT_EQ(buffer.GetTime(), 500);
    buffer.LockRead();
    EXPECT_NE(buffer.GetPlaneY(), nullptr);
    buffer.Unlock();

    buffer.Reset();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(buffer.GetTime(), 0);
    EXPECT_EQ(buffer.GetPlaneY(), nullptr);
    encoded->Release();
    // Checked while the buffer is still alive, so the release can't be the destructor's doing.
    EXPECT_EQ(allocator.GetInUseCount(), 0) << "the stored picture was released by Reset";
}

TEST(CameraBuffer, ForwardsItsReferencesToTheCameraNode)
{
    struct Node : TComImpl<IUnknown> {
        HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
        {
            // The node knows IUnknown only. A query for ICameraBuffer on the buffer fails below,
            // which shows that the node answers and not the buffer.
            return AnswerQuery(iid, out, {{IID_IUnknown, static_cast<IUnknown*>(this)}});
        }
    } node;
    CFrameAllocator allocator;
    CEncodedFrameBuffer buffer(&node, &allocator);
    buffer.AddRef();
    // The buffer passes AddRef and Release on to the node it was built with, so the node's count
    // moves from 0 to 1 and back.
    EXPECT_EQ(node.GetRefCount(), 1);
    buffer.Release();
    EXPECT_EQ(node.GetRefCount(), 0);
    void* out = nullptr;
    EXPECT_EQ(buffer.QueryInterface(IID_ICameraBuffer, &out), E_NOINTERFACE) << "the node answers";
}

// Two readers hold the lock; a writer that arrives waits for both; a third
// reader that arrives after the writer waits until the writer is done.
TEST(ReadWriteGuard, WriterWaitsForReadersAndLaterReadersWaitForTheWriter)
{
    CReadWriteGuard guard;
    guard.LockRead();
    guard.LockRead();
    EXPECT_EQ(guard.GetActiveCount(), 2);

    // Becomes 1 while the writer holds the lock, so whoever gets in later can tell that the writer
    // went first.
    std::atomic<int> step{0};
    std::thread writer([&] {
        guard.LockWrite();
        step = 1;
        guard.Unlock();
    });
    // The reader may only start once the writer is queued. Without this wait the scheduler would
    // decide who arrives first and the order checked here would be chance.
    ASSERT_TRUE(WaitUntil([&] { return guard.GetWaitingWriters() == 1; }));
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        guard.LockRead();
        readerIn = true;
        // The writer went first.
        EXPECT_EQ(step.load(), 1);
        guard.Unlock();
    });
    // Two readers are active, yet this one has to queue, because a writer is already waiting.
    ASSERT_TRUE(WaitUntil([&] { return guard.GetWaitingReaders() == 1; }));
    EXPECT_EQ(step.load(), 0);
    EXPECT_FALSE(readerIn.load());

    guard.Unlock();
    EXPECT_EQ(step.load(), 0) << "one reader still holds the lock";
    // The last active reader leaves, which lets the writer in and, after its Unlock, the waiting
    // reader.
    guard.Unlock();
    writer.join();
    reader.join();
    EXPECT_TRUE(readerIn.load());
    EXPECT_EQ(guard.GetActiveCount(), 0);
}

// A video thread storing pictures while readers walk the planes: readers
// must always see a whole, consistent picture.
TEST(CameraBuffer, ReadersSeeWholePicturesWhileTheWriterStores)
{
    CFrameAllocator allocator;
    CSimpleFrameBuffer2 buffer;
    std::atomic<bool> stop{false};
    std::atomic<long> torn{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                buffer.LockRead();
                // The plane is null until the first picture is stored, and such a round still
                // counts as a read.
                if (BYTE* y = buffer.GetPlaneY()) {
                    const BYTE v = y[0];
                    const LONG stride = buffer.GetStrideY();
                    // Row 15, column 15 is the last luma pixel of a 16 x 16 picture, at offset 255
                    // when the stride is 16.
                    if (y[stride * 15 + 15] != v || buffer.GetTime() != v)
                        ++torn;
                }
                buffer.Unlock();
                ++reads;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        IFrame* f = MakePicture(allocator, 16, 16, i & 0xFF);
        // Filled before SetFrame, while no reader can reach the frame. Only the 256 luma bytes are
        // set, as the readers look at nothing else.
        std::memset(f->GetData(), i & 0xFF, 16 * 16);
        buffer.SetFrame(f);
        // Drops the writer's reference. The buffer holds its own until the next picture replaces
        // this one.
        f->Release();
    }
    // The 2,000 stores may finish before the readers have done much, so the test waits for more
    // than 100 reads before it stops them.
    ASSERT_TRUE(WaitUntil([&] { return reads.load() > 100; }));
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    // The buffer still holds the last picture, which has to go before the in-use count can be 0.
    buffer.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

TEST(MultiFrameBuffer, EmptySlotsAnswerNeutrally)
{
    CMultiFrameBuffer table(32);
    EXPECT_EQ(table.GetCount(), 32);
    // Locking an empty slot must work too, so a reader can lock, ask and unlock without first
    // checking for a camera.
    table.LockRead(5);
    table.Unlock(5);
    EXPECT_EQ(table.GetLayout(5)->biWidth, 0);
    EXPECT_EQ(table.GetLayout(5)->biCompression, BI_YV12);
    EXPECT_EQ(table.GetPlaneY(5), nullptr);
    EXPECT_EQ(table.GetPlaneU(5), nullptr);
    EXPECT_EQ(table.GetPlaneV(5), nullptr);
    EXPECT_EQ(table.GetStrideY(5), 0);
    EXPECT_EQ(table.GetStrideU(5), 0);
    EXPECT_EQ(table.GetStrideV(5), 0);
    EXPECT_EQ(table.GetTime(5), 0);
    EXPECT_EQ(table.GetCaption(5), nullptr);
    CBuffer copy;
    EXPECT_EQ(table.CopyExtra(5, &copy), 0);
    EXPECT_EQ(table.GetExtraData(5), nullptr);
    EXPECT_EQ(table.GetExtraSize(5), 0);
    EXPECT_EQ(table.IsWatermarkVerified(5), 0);
    EXPECT_EQ(table.GetFrameCount(5), 0);
    // Slots run from 0 to 31, so 32 is the first index past the end. A bad index throws, whereas
    // an empty slot gives neutral answers.
    EXPECT_THROW(table.GetTime(32), std::out_of_range);
    EXPECT_THROW(table.LockRead(-1), std::out_of_range);
}

TEST(MultiFrameBuffer, ForwardsToTheCameraBufferOfTheSlot)
{
    CFrameAllocator allocator;
    CEncodedFrameBuffer camera(nullptr, &allocator);
    CMultiFrameBuffer table(32);
    table.SetBuffer(3, &camera);

    // The literal is split because d is a hex digit and would otherwise be read as part of the
    // \xFC escape.
    IFrame* text = MakeTextFrame(&allocator, 3, 42, "Tor S\xFC" "d", 0, 0);
    // This camera buffer was given no decoder, and the text frame is stored all the same.
    camera.Decode(text);
    text->Release();
    // The lock goes through the table to the camera buffer in slot 3 and is held while the caption
    // pointer is in use.
    table.LockRead(3);
    ASSERT_NE(table.GetCaption(3), nullptr);
    EXPECT_STREQ(table.GetCaption(3), "Tor S\xFC" "d") << "the caption comes back in the system code page";
    EXPECT_EQ(table.GetTime(3), 42);
    table.Unlock(3);

    IFrame* picture = MakePicture(allocator, 32, 16, 43);
    camera.Decode(picture);
    picture->Release();
    table.LockRead(3);
    EXPECT_EQ(table.GetCaption(3), nullptr) << "a picture without caption clears it";
    EXPECT_NE(table.GetPlaneY(3), nullptr);
    EXPECT_EQ(table.GetStrideY(3), 32);
    EXPECT_EQ(table.GetLayout(3)->biHeight, 16);
    // The text frame and the picture each count as one.
    EXPECT_EQ(table.GetFrameCount(3), 2);
    table.Unlock(3);
    EXPECT_EQ(table.GetPlaneY(4), nullptr);

    // Only detaches the slot, which answers neutrally again. The camera buffer keeps its picture
    // until its own Reset below.
    table.SetBuffer(3, nullptr);
    EXPECT_EQ(table.GetTime(3), 0);
    camera.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

} // namespace
