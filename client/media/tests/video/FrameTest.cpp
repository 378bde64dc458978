// Frames, their pools and the allocator: what a recycled frame looks like,
// which class serves a size, and what Trim gives back after idle intervals.
#include "client/media/Frame.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameList.h"
#include "framework/ComPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using FramePtr = TComPtr<IFrame>; // adopts the reference a maker hands out

bool BlockIsZero(IFrame* frame)
{
    const BYTE* d = frame->GetData();
    const std::size_t n = static_cast<std::size_t>(frame->GetCapacity()) + CFrame::kSpareBytes;
    return std::all_of(d, d + n, [](BYTE b) { return b == 0; });
}

void DirtyRecords(IFrame* frame)
{
    IFrameMeta* meta = frame->GetMeta();
    meta->SetWidth(640);
    meta->SetHeight(480);
    meta->SetSource(7);
    meta->SetTime(123456789);
    meta->SetFormat(2, 1);
    meta->SetFlags(1);
    meta->SetPictureFlags(0xA0);
    meta->SetAux1(5);
    meta->SetAux2(6);
    const BYTE extra[3] = {1, 2, 3};
    meta->SetExtra(extra, 3);
    for (int i = 0; i < 3; ++i) {
        frame->GetRaw()->SetPlane(i, 100 * (i + 1));
        frame->GetRaw()->SetStride(i, 10 * (i + 1));
    }
}

void Dirty(IFrame* frame)
{
    std::memset(frame->GetData(), 0xAB, static_cast<std::size_t>(frame->GetCapacity()) + CFrame::kSpareBytes);
    DirtyRecords(frame);
}

void ExpectClean(IFrame* frame, DWORD size)
{
    IFrameMeta* meta = frame->GetMeta();
    EXPECT_EQ(frame->GetSize(), size);
    EXPECT_EQ(meta->GetWidth(), 0);
    EXPECT_EQ(meta->GetHeight(), 0);
    EXPECT_EQ(meta->GetSource(), 0);
    EXPECT_EQ(meta->GetTime(), 0);
    EXPECT_EQ(meta->GetCodec(), 0);
    EXPECT_EQ(meta->GetType(), 0);
    EXPECT_EQ(meta->GetFlags(), 0);
    EXPECT_EQ(meta->GetPictureFlags(), 0);
    EXPECT_EQ(meta->GetAux1(), 0);
    EXPECT_EQ(meta->GetAux2(), 0);
    EXPECT_EQ(meta->GetExtraSize(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame->GetRaw()->GetPlane(i), 0);
        EXPECT_EQ(frame->GetRaw()->GetStride(i), 0);
    }
    EXPECT_TRUE(BlockIsZero(frame));
}

TEST(Frame, ResetRefusesMoreThanTheCapacityAndAcceptsItExactly)
{
    CFrame* frame = new CFrame(nullptr, 1000);
    frame->AddRef();
    ASSERT_TRUE(frame->Reset(10));
    frame->GetMeta()->SetWidth(33);
    EXPECT_FALSE(frame->Reset(1001));
    EXPECT_EQ(frame->GetSize(), 10u);
    EXPECT_EQ(frame->GetMeta()->GetWidth(), 33);
    EXPECT_TRUE(frame->Reset(1000));
    EXPECT_EQ(frame->GetSize(), 1000u);
    frame->Release();
}

TEST(Frame, RecycledFrameComesBackLikeNew)
{
    CFrameList pool(5000);
    IFrame* first = pool.Get(4000);
    ASSERT_NE(first, nullptr);
    ExpectClean(first, 4000);
    Dirty(first);
    first->Release();
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_EQ(pool.GetInUseCount(), 0);

    auto again = FramePtr::Adopt(pool.Get(17));
    ASSERT_EQ(again.Get(), first) << "the pool must hand out the frame it kept";
    EXPECT_EQ(again->GetCapacity(), 5000u);
    ExpectClean(again.Get(), 17);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(pool.GetInUseCount(), 1);
}

// A frame recycled for a taker that fills it must end up with the same bytes
// as one cleared whole and then written the same way: zero past what the
// taker wrote, spare bytes included, whatever earlier takers left there.
TEST(Frame, OverwriteResetLeavesTheBytesOfAFullClear)
{
    enum Use { kPlain, kOverwrite };
    struct Step {
        Use use;
        DWORD size;
        DWORD scribbleTo; // a plain taker may write anywhere in the block
    };
    constexpr DWORD kCapacity = 5000;
    constexpr DWORD kBlock = kCapacity + CFrame::kSpareBytes;
    const Step steps[] = {
        {kOverwrite, 3000, 0},    // a new block: nothing known about it
        {kOverwrite, 3000, 0},    // the same size again
        {kOverwrite, 1200, 0},    // smaller: the old picture's tail must go
        {kOverwrite, 4500, 0},    // larger
        {kOverwrite, 0, 0},       // empty
        {kPlain, 800, kBlock},    // a plain taker scribbles over the spare bytes
        {kOverwrite, 900, 0},     // so everything past 900 must be cleared
        {kPlain, 100, 2000},
        {kOverwrite, kCapacity, 0}, // exactly the capacity
        {kOverwrite, 10, 0},
    };
    CFrame* reused = new CFrame(nullptr, kCapacity);
    reused->AddRef();
    ASSERT_TRUE(reused->IsValid());
    // A new block is not cleared by the heap: make that visible.
    std::memset(reused->GetData(), 0x5A, kBlock);
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step);
        CFrame* cleared = new CFrame(nullptr, kCapacity);
        cleared->AddRef();
        ASSERT_TRUE(cleared->Reset(s.size));
        // What the previous taker wrote stays in the block.
        DirtyRecords(reused);
        if (s.use == kOverwrite) {
            ASSERT_TRUE(reused->ResetForOverwrite(s.size));
        } else {
            ASSERT_TRUE(reused->Reset(s.size));
        }
        EXPECT_EQ(reused->GetSize(), s.size);
        EXPECT_EQ(reused->GetMeta()->GetWidth(), 0);
        EXPECT_EQ(reused->GetRaw()->GetStride(0), 0);
        // The taker's writes, the same on both frames.
        const DWORD to = s.use == kOverwrite ? s.size : s.scribbleTo;
        for (DWORD i = 0; i < to; ++i)
            reused->GetData()[i] = cleared->GetData()[i] = static_cast<BYTE>(i * 7 + step + 1);
        EXPECT_EQ(std::memcmp(reused->GetData(), cleared->GetData(), kBlock), 0);
        cleared->Release();
        ++step;
    }
    EXPECT_FALSE(reused->ResetForOverwrite(kCapacity + 1));
    reused->Release();
}

// A taker for overwrite may read a new block before it writes it (the FFmpeg
// module compares the layout stamp behind a picture to skip clearing its
// padding). The heap hands a freed block's bytes to the next one of its size,
// stamp and old picture included; a new frame must show none of them.
TEST(Frame, NewBlockHoldsNothingTheHeapKept)
{
    constexpr DWORD kCapacity = 50000;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        CFrame* old = new CFrame(nullptr, kCapacity);
        old->AddRef();
        ASSERT_TRUE(old->IsValid());
        std::memset(old->GetData(), 0x5A, kCapacity + CFrame::kSpareBytes);
        old->Release();

        CFrame* fresh = new CFrame(nullptr, kCapacity);
        fresh->AddRef();
        ASSERT_TRUE(fresh->IsValid());
        EXPECT_TRUE(BlockIsZero(fresh)) << "a new block before any taker";
        ASSERT_TRUE(fresh->ResetForOverwrite(kCapacity - 64));
        EXPECT_TRUE(BlockIsZero(fresh)) << "a new block taken for overwrite";
        fresh->Release();
    }
}

TEST(Frame, QueryAnswersUnknownAndFrameOnly)
{
    CFrameAllocator allocator;
    auto frame = FramePtr::Adopt(allocator.Alloc(10));
    void* out = nullptr;
    EXPECT_EQ(frame->QueryInterface(IID_IFrame, &out), S_OK);
    EXPECT_EQ(out, frame.Get());
    frame->Release();
    EXPECT_EQ(frame->QueryInterface(IID_IUnknown, &out), S_OK);
    frame->Release();
    EXPECT_EQ(frame->QueryInterface(IID_ICameraBuffer, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST(FrameMeta, FormatDropsTheCodecOfTextAndPictureTypes)
{
    struct Case {
        LONG codec, type, storedCodec;
    };
    const Case cases[] = {{7, 16, 0}, {7, 2, 7}, {7, 1, 7}, {7, 3, 0}, {7, 4, 0},
                          {7, 5, 7},  {7, 33, 7}, {7, 49, 0}, {7, 65, 0}};
    CFrameMeta meta;
    for (const Case& c : cases) {
        meta.SetFormat(c.codec, c.type);
        EXPECT_EQ(meta.GetCodec(), c.storedCodec) << "type " << c.type;
        EXPECT_EQ(meta.GetType(), c.type);
    }
}

TEST(FrameMeta, CopyFromTakesEveryFieldAndTheExtraData)
{
    CFrameAllocator allocator;
    auto a = FramePtr::Adopt(allocator.Alloc(10));
    Dirty(a.Get());
    CFrameMeta copy;
    EXPECT_EQ(copy.CopyFrom(nullptr), 0);
    EXPECT_EQ(copy.CopyFrom(a->GetMeta()), 1);
    EXPECT_EQ(copy.GetWidth(), 640);
    EXPECT_EQ(copy.GetSource(), 7);
    EXPECT_EQ(copy.GetTime(), 123456789);
    EXPECT_EQ(copy.GetCodec(), 2);
    EXPECT_EQ(copy.GetType(), 1);
    EXPECT_EQ(copy.GetPictureFlags(), 0xA0);
    EXPECT_EQ(copy.GetAux1(), 5);
    EXPECT_EQ(copy.GetAux2(), 6);
    ASSERT_EQ(copy.GetExtraSize(), 3);
    EXPECT_NE(copy.GetExtraData(), a->GetMeta()->GetExtraData());
    EXPECT_EQ(copy.GetExtraData()[2], 3);

    CFrameRaw raw;
    EXPECT_EQ(raw.CopyFrom(nullptr), 0);
    EXPECT_EQ(raw.CopyFrom(a->GetRaw()), 1);
    EXPECT_EQ(raw.GetPlane(2), 300);
    EXPECT_EQ(raw.GetStride(1), 20);
}

TEST(FrameRaw, IndexesOutsideThreePlanesAreIgnored)
{
    CFrameRaw raw;
    raw.SetPlane(3, 9);
    raw.SetStride(-1, 9);
    EXPECT_EQ(raw.GetPlane(3), 0);
    EXPECT_EQ(raw.GetStride(-1), 0);
    raw.SetPlane(2, 9);
    EXPECT_EQ(raw.GetPlane(2), 9);
}

TEST(FrameRef, ShowsTheSourceBytesUnderItsOwnRecordsAndKeepsTheFirstSource)
{
    CFrameAllocator allocator;
    IFrame* source = allocator.Alloc(50);
    Dirty(source);
    IFrame* other = allocator.Alloc(60);

    IFrame* ref = allocator.AllocRef(source);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->GetData(), source->GetData());
    EXPECT_EQ(ref->GetSize(), 50u);
    EXPECT_EQ(ref->GetCapacity(), source->GetCapacity());
    EXPECT_EQ(ref->GetMeta()->GetWidth(), 640);
    ref->GetMeta()->SetWidth(10);
    EXPECT_EQ(source->GetMeta()->GetWidth(), 640) << "the records are the reference's own";
    EXPECT_EQ(ref->GetRaw()->GetPlane(1), 200);

    EXPECT_EQ(static_cast<CFrameRef*>(ref)->Attach(other), 0);
    EXPECT_EQ(ref->GetData(), source->GetData());

    // The reference holds the source: releasing the source alone keeps it in use.
    const LONG inUse = allocator.GetInUseCount();
    source->Release();
    EXPECT_EQ(allocator.GetInUseCount(), inUse);
    ref->Release();
    EXPECT_EQ(allocator.GetInUseCount(), inUse - 2) << "releasing the reference releases its source";
    other->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    EXPECT_EQ(allocator.AllocRef(nullptr), nullptr);
}

TEST(FrameAllocator, OverwriteFramesComeFromTheSamePools)
{
    CFrameAllocator allocator;
    EXPECT_EQ(AllocFrameForOverwrite(nullptr, 10), nullptr);
    IFrame* first = allocator.Alloc(4000);
    ASSERT_NE(first, nullptr);
    Dirty(first);
    first->Release();
    auto again = FramePtr::Adopt(AllocFrameForOverwrite(&allocator, 3000));
    ASSERT_EQ(again.Get(), first) << "the class's pool hands out the frame it kept";
    EXPECT_EQ(again->GetSize(), 3000u);
    EXPECT_EQ(again->GetMeta()->GetWidth(), 0);
    const BYTE* d = again->GetData();
    EXPECT_TRUE(std::all_of(d + 3000, d + 5000 + CFrame::kSpareBytes, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(allocator.GetInUseCount(), 1);
    // Above every class: a frame of its own, cleared past the size.
    auto big = FramePtr::Adopt(AllocFrameForOverwrite(&allocator, 20000000));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->GetCapacity(), 20000000u);
    EXPECT_EQ(big->GetData()[20000000 + CFrame::kSpareBytes - 1], 0);
}

TEST(FrameAllocator, ClassSelectionTable)
{
    struct Case {
        DWORD size;
        DWORD capacity;
    };
    const Case cases[] = {
        {0, 1000},           {1, 1000},          {1000, 1000},         {1001, 5000},
        {5000, 5000},        {5001, 10000},      {70001, 100000},      {100001, 200000},
        {999999, 1000000},   {1000001, 2000000}, {3500000, 3500000},   {10000001, 19000000},
        {19000000, 19000000},
    };
    CFrameAllocator allocator;
    for (const Case& c : cases) {
        auto frame = FramePtr::Adopt(allocator.Alloc(c.size));
        ASSERT_NE(frame.Get(), nullptr) << c.size;
        EXPECT_EQ(frame->GetCapacity(), c.capacity) << "size " << c.size;
        EXPECT_EQ(frame->GetSize(), c.size);
    }
    // Every class in order, each boundary served by its own class.
    for (int i = 0; i < CFrameAllocator::kClassCount; ++i) {
        EXPECT_EQ(CFrameAllocator::ClassIndexForSize(CFrameAllocator::kClassCapacities[i]), i);
        EXPECT_EQ(CFrameAllocator::ClassIndexForSize(CFrameAllocator::kClassCapacities[i] + 1),
                  i + 1 < CFrameAllocator::kClassCount ? i + 1 : -1);
    }
}

TEST(FrameAllocator, OversizedFrameBelongsToNoPool)
{
    CFrameAllocator allocator;
    const INT64 bytesBefore = allocator.GetTotalBytes();
    IFrame* big = allocator.Alloc(19000001);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetCapacity(), 19000001u);
    EXPECT_EQ(big->GetSize(), 19000001u);
    EXPECT_EQ(allocator.GetTotalBytes(), bytesBefore);
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    big->Release(); // freed here; the sanitizer builds catch a leak or a double free
    EXPECT_EQ(allocator.GetFreeCount(), 0);
}

TEST(FrameAllocator, CountsAndTotalBytes)
{
    CFrameAllocator allocator;
    IFrame* a = allocator.Alloc(900);    // class 1
    IFrame* b = allocator.Alloc(4000);   // class 2
    IFrame* c = allocator.Alloc(4500);   // class 2
    IFrame* r = allocator.AllocRef(a);
    EXPECT_EQ(allocator.GetInUseCount(), 4);
    EXPECT_EQ(allocator.GetFreeCount(), 0);
    EXPECT_EQ(allocator.GetTotalBytes(), 1000 + 2 * 5000) << "reference frames are not counted";
    b->Release();
    r->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 2);
    EXPECT_EQ(allocator.GetFreeCount(), 2);
    EXPECT_EQ(allocator.GetTotalBytes(), 1000 + 2 * 5000);
    a->Release();
    c->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

// Trim frees only frames that no Get needed during the whole interval since
// the last Trim.
TEST(FramePools, TrimAfterIdleIntervals)
{
    CFrameAllocator allocator;
    const CFrameList& pool = allocator.GetPool(1);
    const CFrameListRef& refs = allocator.GetRefPool();

    // A burst: six frames and four references in use at once, then back.
    std::vector<IFrame*> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(allocator.Alloc(2000));
    std::vector<IFrame*> refFrames;
    for (int i = 0; i < 4; ++i)
        refFrames.push_back(allocator.AllocRef(frames[0]));
    for (IFrame* f : refFrames)
        f->Release();
    for (IFrame* f : frames)
        f->Release();
    ASSERT_EQ(pool.GetFreeCount(), 6);
    ASSERT_EQ(refs.GetFreeCount(), 4);

    // Right after the burst nothing has been idle for a whole interval.
    EXPECT_EQ(allocator.Trim(), 0);

    // An interval in which two frames were used and four stayed free.
    IFrame* x = allocator.Alloc(2000);
    IFrame* y = allocator.Alloc(2000);
    x->Release();
    y->Release();
    EXPECT_EQ(pool.GetLowestFreeCount(), 4);
    // Half of the four idle frames, and all four idle references.
    EXPECT_EQ(allocator.Trim(), 2 + 4);
    EXPECT_EQ(pool.GetFreeCount(), 4);
    EXPECT_EQ(refs.GetFreeCount(), 0);

    // An interval in which every free frame was needed frees nothing.
    std::vector<IFrame*> all;
    for (int i = 0; i < 4; ++i)
        all.push_back(allocator.Alloc(2000));
    for (IFrame* f : all)
        f->Release();
    EXPECT_EQ(allocator.Trim(), 0);

    // A quiet interval: half of the four, then half of the two, then one.
    EXPECT_EQ(allocator.Trim(), 2);
    EXPECT_EQ(allocator.Trim(), 1);
    EXPECT_EQ(allocator.Trim(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_EQ(allocator.GetTotalBytes(), 5000);
}

TEST(FrameReaders, TextFrameTable)
{
    CFrameAllocator allocator;
    struct Case {
        const char* name;
        DWORD size;
        LONG type;
        bool terminated;
        bool expected;
    };
    const Case cases[] = {
        {"text", 104, 3, true, true},          {"flagged text", 104, 4, true, true},
        {"no terminator", 104, 3, false, false}, {"short", 103, 3, true, false},
        {"long", 105, 3, true, false},         {"picture", 104, 16, true, false},
        {"key frame", 104, 1, true, false},
    };
    for (const Case& c : cases) {
        auto f = FramePtr::Adopt(allocator.Alloc(c.size));
        f->GetMeta()->SetFormat(0, c.type);
        BYTE* d = f->GetData();
        std::memset(d + 4, 'x', 100);
        if (c.terminated) {
            d[4 + 5] = 0;
            d[103] = 0;
        }
        char text[256] = "junk";
        WCHAR wide[256] = u"junk";
        EXPECT_EQ(GetFrameText(f.Get(), text), c.expected) << c.name;
        EXPECT_EQ(GetFrameTextW(f.Get(), wide), c.expected) << c.name;
        if (c.expected) {
            EXPECT_STREQ(text, "xxxxx");
            EXPECT_EQ(std::u16string(wide), u"xxxxx");
        } else {
            EXPECT_STREQ(text, "") << c.name;
            EXPECT_EQ(wide[0], 0) << c.name;
        }
    }
    char text[256] = "junk";
    EXPECT_FALSE(GetFrameText(nullptr, text));
    EXPECT_STREQ(text, "");
}

TEST(FrameReaders, TextIsConvertedFromTheSystemCodePage)
{
    CFrameAllocator allocator;
    auto f = FramePtr::Adopt(allocator.Alloc(104));
    f->GetMeta()->SetFormat(0, 3);
    const char latin[] = "Stra\xDF" "e \xC4";
    std::memcpy(f->GetData() + 4, latin, sizeof latin);
    WCHAR wide[256];
    ASSERT_TRUE(GetFrameTextW(f.Get(), wide));
    EXPECT_EQ(std::u16string(wide), u"Stra\u00DFe \u00C4");
}

TEST(FrameReaders, PlanesOnlyForPictures)
{
    CFrameAllocator allocator;
    auto f = FramePtr::Adopt(allocator.Alloc(640 * 480 * 3 / 2));
    IFrameRaw* raw = f->GetRaw();
    raw->SetPlane(0, 0);
    raw->SetPlane(1, 640 * 480);
    raw->SetPlane(2, 640 * 480 * 5 / 4);
    raw->SetStride(0, 640);
    raw->SetStride(1, 320);
    raw->SetStride(2, 320);

    f->GetMeta()->SetFormat(0, 2);
    CPlanePointers none = GetFramePicture(f.Get());
    EXPECT_EQ(none.pY, nullptr);
    EXPECT_EQ(none.strideU, 0);
    BYTE* y = reinterpret_cast<BYTE*>(1);
    BYTE* u = y;
    BYTE* v = y;
    EXPECT_EQ(GetFramePlanes(f.Get(), &y, &u, &v), 0);
    EXPECT_EQ(y, nullptr);

    f->GetMeta()->SetFormat(0, 16);
    const CPlanePointers p = GetFramePicture(f.Get());
    EXPECT_EQ(p.pY, f->GetData());
    EXPECT_EQ(p.pU, f->GetData() + 640 * 480);
    EXPECT_EQ(p.pV, f->GetData() + 640 * 480 * 5 / 4);
    EXPECT_EQ(p.strideY, 640);
    LONG sy = 0, su = 0, sv = 0;
    EXPECT_EQ(GetFrameStrides(f.Get(), &sy, &su, &sv), 1);
    EXPECT_EQ(sv, 320);
    EXPECT_EQ(GetFramePlanes(f.Get(), &y, &u, &v), 1);
    EXPECT_EQ(v, p.pV);
    EXPECT_EQ(GetFramePlanes(nullptr, &y, &u, &v), 0);
}

} // namespace
