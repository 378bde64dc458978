// From stream messages to frames and on through the sequencer: the prefix
// table, the key-frame filter, the frame makers, and the sequencer's release
// marks, groups and memory budget.
#include "client/media/FrameAllocator.h"
#include "client/media/FrameHeaderInfo.h"
#include "client/media/FrameSequencer.h"
#include "client/media/JpegEncoder.h"
#include "client/media/KeyFrameFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<BYTE> SizeCodePayload(BYTE check, BYTE codecByte, BYTE heightUnits, BYTE widthUnits,
                                  std::size_t length = 32)
{
    std::vector<BYTE> p(length, 0x55);
    p[0] = check;
    p[1] = codecByte;
    p[2] = heightUnits;
    p[3] = widthUnits;
    p[4] = 0x11;
    p[5] = 0x22;
    p[6] = 0x33;
    p[7] = 0x44;
    return p;
}

std::vector<BYTE> EncodeGreyJpeg(int width, int height)
{
    std::vector<BYTE> y(static_cast<std::size_t>(width * height), 90);
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    std::vector<BYTE> c(static_cast<std::size_t>(cw * ch), 128);
    const BYTE* planes[3] = {y.data(), c.data(), c.data()};
    const int strides[3] = {width, cw, cw};
    std::vector<BYTE> out(65536);
    int size = static_cast<int>(out.size());
    CJpegEncoder encoder;
    EXPECT_TRUE(encoder.Encode(75, width, height, planes, strides, out.data(), size, 0));
    out.resize(static_cast<std::size_t>(size));
    return out;
}

TEST(FrameHeaderInfo, SizeCodeTable)
{
    struct Case {
        const char* name;
        BYTE check, codecByte, heightUnits, widthUnits;
        LONG codec, width, height;
        bool copy;
    };
    const Case cases[] = {
        {"16-pixel units", 0x25, 0x02, 0x0F, 0x14, 2, 320, 240, true},
        {"8-pixel units", 0xA5, 0x82, 0x0F, 0x14, 2, 160, 120, true},
        {"check wraps at 256", 0x01, 0x7F, 0x81, 0x01, 127, 16, 2064, true},
        {"wrong check", 0x26, 0x02, 0x0F, 0x14, 0, 0, 0, false},
        {"codec 0 by code", 0x1E, 0x00, 0x0F, 0x0F, 0, 240, 240, false},
    };
    for (const Case& c : cases) {
        CFrameHeaderInfo info;
        const auto p = SizeCodePayload(c.check, c.codecByte, c.heightUnits, c.widthUnits);
        EXPECT_EQ(info.Parse(p.data(), static_cast<DWORD>(p.size())), 1);
        EXPECT_EQ(info.GetCodec(), c.codec) << c.name;
        EXPECT_EQ(info.GetWidth(), c.width) << c.name;
        EXPECT_EQ(info.GetHeight(), c.height) << c.name;
        EXPECT_EQ(info.GetWord1(), static_cast<DWORD>(c.check | c.codecByte << 8 | c.heightUnits << 16 |
                                                      static_cast<DWORD>(c.widthUnits) << 24))
            << c.name;
        EXPECT_EQ(info.GetWord2(), 0x44332211u) << c.name;
        if (c.copy)
            EXPECT_EQ(info.GetHeaderCopy(), std::vector<BYTE>(p.begin(), p.begin() + 8)) << c.name;
        else
            EXPECT_TRUE(info.GetHeaderCopy().empty()) << c.name;
    }
}

TEST(FrameHeaderInfo, ShortOrMissingPayloadChangesNothing)
{
    CFrameHeaderInfo info;
    const auto good = SizeCodePayload(0x25, 0x02, 0x0F, 0x14);
    info.Parse(good.data(), static_cast<DWORD>(good.size()));
    EXPECT_EQ(info.Parse(nullptr, 100), 1);
    EXPECT_EQ(info.Parse(good.data(), 7), 1);
    EXPECT_EQ(info.GetCodec(), 2);
    EXPECT_EQ(info.GetWidth(), 320);
    EXPECT_EQ(info.GetHeaderCopy().size(), 8u);
}

TEST(FrameHeaderInfo, JfifAtTheStartReportsTheJpegSize)
{
    CFrameHeaderInfo info;
    const auto prior = SizeCodePayload(0x25, 0x02, 0x0F, 0x14);
    info.Parse(prior.data(), static_cast<DWORD>(prior.size()));
    const auto jpeg = EncodeGreyJpeg(100, 75);
    ASSERT_GT(jpeg.size(), 11u);
    info.Parse(jpeg.data(), static_cast<DWORD>(jpeg.size()));
    EXPECT_EQ(info.GetCodec(), 0);
    EXPECT_EQ(info.GetWidth(), 104);
    EXPECT_EQ(info.GetHeight(), 80);
    EXPECT_TRUE(info.GetHeaderCopy().empty());

    // A damaged JPEG behind a JFIF start: codec 0 and no size.
    std::vector<BYTE> cut(jpeg.begin(), jpeg.begin() + 20);
    info.Parse(cut.data(), static_cast<DWORD>(cut.size()));
    EXPECT_EQ(info.GetCodec(), 0);
    EXPECT_EQ(info.GetWidth(), 0);
    EXPECT_EQ(info.GetHeight(), 0);
}

TEST(FrameHeaderInfo, JfifBehindALengthPrefixKeepsThePreviousSize)
{
    const auto jpeg = EncodeGreyJpeg(64, 48);
    // 16-bit prefix: s = 40 gives a prefix of 40 / 8 + 3 = 8 bytes.
    std::vector<BYTE> p(8, 0);
    p[0] = 40;
    p.insert(p.end(), jpeg.begin(), jpeg.end());

    CFrameHeaderInfo info;
    const auto prior = SizeCodePayload(0x25, 0x02, 0x0F, 0x14); // 320 x 240
    info.Parse(prior.data(), static_cast<DWORD>(prior.size()));
    info.Parse(p.data(), static_cast<DWORD>(p.size()));
    EXPECT_EQ(info.GetCodec(), 0);
    EXPECT_EQ(info.GetWidth(), 320);
    EXPECT_EQ(info.GetHeight(), 240);
    EXPECT_TRUE(info.GetHeaderCopy().empty());

    // After a large picture the prefix is a 32-bit length: s = 24 gives
    // 24 / 8 + 5 = 8 bytes.
    const auto big = SizeCodePayload(0xBD, 0x01, 0x5A, 0x62); // 1568 x 1440
    info.Parse(big.data(), static_cast<DWORD>(big.size()));
    ASSERT_GT(info.GetWidth() * info.GetHeight() / 64, 32000);
    std::vector<BYTE> q(8, 0);
    q[0] = 24;
    q.insert(q.end(), jpeg.begin(), jpeg.end());
    info.Parse(q.data(), static_cast<DWORD>(q.size()));
    EXPECT_EQ(info.GetCodec(), 0);
    EXPECT_EQ(info.GetWidth(), 1568);

    // A prefix that points past the payload is not a JPEG.
    std::vector<BYTE> r = q;
    r[0] = 0xF0;
    r[1] = 0x7F;
    info.Parse(r.data(), static_cast<DWORD>(r.size()));
    EXPECT_NE(info.GetWidth(), 1568);
}

TEST(FrameMakers, PacketFrameCarriesEverything)
{
    CFrameAllocator allocator;
    const BYTE payload[6] = {1, 2, 3, 4, 5, 6};
    const BYTE extra[2] = {9, 8};
    IFrame* f = MakeFrameFromPacket(&allocator, 37, 555, 2, 1, 320, 240, payload, 6, 1, 0x80, 11, 12, extra, 2);
    ASSERT_NE(f, nullptr);
    IFrameMeta* m = f->GetMeta();
    EXPECT_EQ(f->GetSize(), 6u);
    EXPECT_EQ(std::memcmp(f->GetData(), payload, 6), 0);
    EXPECT_EQ(m->GetSource(), 37);
    EXPECT_EQ(m->GetTime(), 555);
    EXPECT_EQ(m->GetCodec(), 2);
    EXPECT_EQ(m->GetType(), 1);
    EXPECT_EQ(m->GetWidth(), 320);
    EXPECT_EQ(m->GetHeight(), 240);
    EXPECT_EQ(m->GetFlags(), 1);
    EXPECT_EQ(m->GetPictureFlags(), 0x80);
    EXPECT_EQ(m->GetAux2(), 11);
    EXPECT_EQ(m->GetAux1(), 12);
    ASSERT_EQ(m->GetExtraSize(), 2);
    EXPECT_EQ(m->GetExtraData()[1], 8);
    f->Release();
    EXPECT_EQ(MakeFrameFromPacket(nullptr, 0, 0, 0, 1, 0, 0, payload, 6, 0, 0, 0, 0, nullptr, 0), nullptr);
}

TEST(FrameMakers, TextFrameLayoutAndCut)
{
    CFrameAllocator allocator;
    IFrame* f = MakeTextFrame(&allocator, 3, 77, "door open", 0, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetSize(), 104u);
    EXPECT_EQ(f->GetMeta()->GetType(), 3);
    EXPECT_EQ(f->GetMeta()->GetFlags(), 1);
    EXPECT_EQ(f->GetMeta()->GetTime(), 77);
    char text[256];
    ASSERT_TRUE(GetFrameText(f, text));
    EXPECT_STREQ(text, "door open");
    f->Release();

    const std::string longText(150, 'q');
    f = MakeTextFrame(&allocator, 3, 77, longText.c_str(), 5, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetMeta()->GetType(), 4);
    LONG flag = 0;
    std::memcpy(&flag, f->GetData(), 4);
    EXPECT_EQ(flag, 5);
    ASSERT_TRUE(GetFrameText(f, text));
    EXPECT_EQ(std::string(text), std::string(99, 'q'));
    f->Release();
    EXPECT_EQ(MakeTextFrame(nullptr, 0, 0, "x", 0, 0), nullptr);
}

// Sequences of frame types through the camera node's filter (no format
// check): which pass.
TEST(KeyFrameFilter, TypeSequenceTable)
{
    struct Case {
        const char* name;
        std::vector<LONG> types;
        std::vector<bool> passed;
    };
    const Case cases[] = {
        {"delta first", {2, 2, 1, 2}, {false, false, true, true}},
        {"encoded needs a key too", {5, 33, 5}, {false, true, true}},
        {"text ends the group", {1, 2, 3, 2, 65, 2}, {true, true, true, false, true, true}},
        {"picture ends the group", {16, 2, 49, 2, 4, 2}, {true, false, true, false, true, false}},
    };
    CFrameAllocator allocator;
    for (const Case& c : cases) {
        CKeyFrameFilter filter;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            IFrame* f = allocator.Alloc(10);
            f->GetMeta()->SetFormat(0, c.types[i]);
            f->GetMeta()->SetWidth(static_cast<LONG>(i)); // no format check here
            IFrame* out = filter.Filter(f);
            EXPECT_EQ(out != nullptr, c.passed[i]) << c.name << " #" << i;
            if (out) {
                EXPECT_EQ(out, f);
                out->Release();
            }
            f->Release();
        }
    }
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    CKeyFrameFilter filter;
    EXPECT_EQ(filter.Filter(nullptr), nullptr);
}

// Frames of the sequencer tests: a type, a size and an optional release mark.
class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override { m_savedLimit = GetFrameMemoryLimitKiB(); }
    void TearDown() override
    {
        m_sequencer.Clear();
        SetFrameMemoryLimitKiB(m_savedLimit);
        EXPECT_EQ(GetFrameMemoryTotalKiB(), 0);
        EXPECT_EQ(m_allocator.GetInUseCount(), 0);
    }

    // Pushes a new frame, returns what Push answered; the frame is named by
    // its time stamp.
    BOOL Push(LONG type, INT64 name, LONG mark = 0, DWORD size = 900, LONG width = 320)
    {
        IFrame* f = m_allocator.Alloc(size);
        f->GetMeta()->SetFormat(1, type);
        f->GetMeta()->SetTime(name);
        f->GetMeta()->SetFlags(mark);
        f->GetMeta()->SetWidth(width);
        const BOOL r = m_sequencer.Push(f);
        f->Release();
        return r;
    }
    // The names of every frame Pop hands out now.
    std::vector<INT64> PopAll()
    {
        std::vector<INT64> names;
        IFrame* f = nullptr;
        while (m_sequencer.Pop(&f)) {
            names.push_back(f->GetMeta()->GetTime());
            f->Release();
        }
        return names;
    }

    CFrameAllocator m_allocator;
    CFrameSequencer m_sequencer;
    LONGLONG m_savedLimit = 0;
};

using V = std::vector<INT64>;

TEST_F(SequencerTest, EmptySequencerRefusesADeltaFrameUntilAKeyFrame)
{
    EXPECT_EQ(Push(2, 1), 0);
    EXPECT_EQ(Push(1, 2), 1);
    EXPECT_EQ(Push(2, 3), 1);
    EXPECT_EQ(m_sequencer.GetCount(), 2);
}

TEST_F(SequencerTest, FormatChangeWaitsForAKeyFrame)
{
    EXPECT_EQ(Push(1, 1, 0, 900, 320), 1);
    EXPECT_EQ(Push(1, 2, 0, 900, 640), 1) << "a key frame of the new size passes";
    EXPECT_EQ(Push(2, 3, 0, 900, 320), 0) << "a delta frame of the old size does not";
    EXPECT_EQ(Push(2, 4, 0, 900, 640), 0) << "and the filter now waits for a key frame";
    EXPECT_EQ(Push(1, 5, 0, 900, 640), 1);
    EXPECT_EQ(Push(2, 6, 0, 900, 640), 1);
}

// The scenario of release marks and groups: a group leaves only when a
// mark has reached it and the next group has begun.
TEST_F(SequencerTest, ReleaseMarksAndGroups)
{
    ASSERT_EQ(Push(1, 100), 1); // A
    ASSERT_EQ(Push(2, 101), 1);
    ASSERT_EQ(Push(2, 102), 1);
    EXPECT_EQ(PopAll(), V{}) << "nothing is released yet";
    ASSERT_EQ(Push(2, 103, 1), 1); // the mark releases everything before it
    EXPECT_EQ(PopAll(), V{}) << "the group is not complete before the next key frame";
    ASSERT_EQ(Push(1, 200), 1); // B
    EXPECT_EQ(PopAll(), (V{100, 101, 102, 103}));
    EXPECT_EQ(m_sequencer.GetCount(), 1);

    // B has no mark: a third key frame alone does not let it go.
    ASSERT_EQ(Push(1, 300), 1); // C
    EXPECT_EQ(PopAll(), V{});
    // A mark on a later frame releases B (and C), and B is complete.
    ASSERT_EQ(Push(2, 301, 1), 1);
    EXPECT_EQ(PopAll(), V{200});
    EXPECT_EQ(m_sequencer.GetCount(), 2);
}

TEST_F(SequencerTest, MarkedFramesGetTheirFlagsSet)
{
    IFrame* a = m_allocator.Alloc(10);
    a->GetMeta()->SetFormat(1, 1);
    a->GetMeta()->SetWidth(320);
    ASSERT_EQ(m_sequencer.Push(a), 1);
    EXPECT_EQ(a->GetMeta()->GetFlags(), 0);
    ASSERT_EQ(Push(2, 2, 7), 1);
    EXPECT_EQ(a->GetMeta()->GetFlags(), 1);
    a->Release();
}

TEST_F(SequencerTest, LaggingCameraDropsItsOldestUnreleasedGroups)
{
    ASSERT_EQ(Push(1, 100), 1);
    ASSERT_EQ(Push(2, 101), 1);
    ASSERT_EQ(Push(1, 200), 1);
    EXPECT_EQ(m_sequencer.GetCount(), 3) << "one entry behind the oldest group is within the depth";
    ASSERT_EQ(Push(2, 201), 1);
    EXPECT_EQ(m_sequencer.GetCount(), 2) << "group 100 is dropped whole";
    ASSERT_EQ(Push(1, 300, 1), 1);
    EXPECT_EQ(PopAll(), (V{200, 201}));
}

TEST_F(SequencerTest, ReleasedGroupsAreNeverDropped)
{
    ASSERT_EQ(Push(1, 100, 1), 1);
    ASSERT_EQ(Push(2, 101), 1);
    ASSERT_EQ(Push(2, 102), 1);
    ASSERT_EQ(Push(1, 200), 1);
    ASSERT_EQ(Push(2, 201), 1);
    EXPECT_EQ(m_sequencer.GetCount(), 5);
    EXPECT_EQ(PopAll(), V{100});
}

TEST_F(SequencerTest, MemoryBudgetOverflowShedsWholeGroups)
{
    // Frames of the 5,000-byte class count 5 KiB each.
    ASSERT_EQ(Push(1, 100, 0, 4000), 1);
    ASSERT_EQ(Push(2, 101, 0, 4000), 1);
    EXPECT_EQ(m_sequencer.GetKiB(), 10);
    EXPECT_EQ(GetFrameMemoryTotalKiB(), 10);

    SetFrameMemoryLimitKiB(12);
    ASSERT_EQ(Push(1, 200, 0, 4000), 1);
    EXPECT_EQ(m_sequencer.GetCount(), 1) << "above the limit the oldest group goes";
    EXPECT_EQ(m_sequencer.GetKiB(), 5);
    EXPECT_EQ(GetFrameMemoryTotalKiB(), 5);

    // Another sequencer of the same process sees the shared total.
    CFrameSequencer other;
    for (INT64 i = 0; i < 2; ++i) {
        IFrame* f = m_allocator.Alloc(4000);
        f->GetMeta()->SetFormat(1, i == 0 ? 1 : 2);
        other.Push(f);
        f->Release();
    }
    EXPECT_EQ(GetFrameMemoryTotalKiB(), 15);
    // Above the limit, a released group is handed on without waiting (with
    // the depth of one frame this is also when the next group has begun).
    ASSERT_EQ(Push(2, 201, 1, 4000), 1);
    ASSERT_EQ(Push(1, 300, 0, 4000), 1);
    EXPECT_EQ(PopAll(), (V{200, 201}));
    other.Clear();
    EXPECT_EQ(GetFrameMemoryTotalKiB(), 5);
}

// The same three frames (15 KiB, within the depth) under limits around
// their total: the oldest group goes only when the total exceeds the limit,
// not when it merely reaches it.
TEST_F(SequencerTest, WithinTheBudgetTheSameStreamKeepsItsGroups)
{
    const struct {
        LONGLONG limit;
        LONG count;
        LONGLONG total;
    } cases[] = {{1000, 3, 15}, {15, 3, 15}, {14, 1, 5}, {0, 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        SetFrameMemoryLimitKiB(c.limit);
        ASSERT_EQ(Push(1, 100, 0, 4000), 1);
        ASSERT_EQ(Push(2, 101, 0, 4000), 1);
        ASSERT_EQ(Push(1, 200, 0, 4000), 1);
        EXPECT_EQ(m_sequencer.GetCount(), c.count);
        EXPECT_EQ(m_sequencer.GetKiB(), c.total);
        EXPECT_EQ(GetFrameMemoryTotalKiB(), c.total);
        m_sequencer.Clear();
    }
}

// The consumer of a camera's frames refuses one: the frames left of that
// group are useless, the sequencer skips to the next group.
TEST_F(SequencerTest, SkipToKeyFrameDropsTheRestOfTheGroup)
{
    ASSERT_EQ(Push(1, 100, 1), 1);
    ASSERT_EQ(Push(2, 101, 1), 1);
    ASSERT_EQ(Push(2, 102, 1), 1);
    ASSERT_EQ(Push(1, 200), 1);
    IFrame* f = nullptr;
    ASSERT_EQ(m_sequencer.Pop(&f), 1);
    EXPECT_EQ(f->GetMeta()->GetTime(), 100);
    f->Release();
    m_sequencer.SkipToKeyFrame();
    EXPECT_EQ(m_sequencer.GetCount(), 1) << "101 and 102 are dropped, 200 stays";
    EXPECT_EQ(Push(2, 201), 1) << "with a key frame queued the stream goes on";

    // An oldest key frame is kept.
    m_sequencer.SkipToKeyFrame();
    EXPECT_EQ(m_sequencer.GetCount(), 2);
}

TEST_F(SequencerTest, ClearReleasesEverythingAndWaitsForAKeyFrame)
{
    ASSERT_EQ(Push(1, 100), 1);
    ASSERT_EQ(Push(2, 101), 1);
    m_sequencer.Clear();
    EXPECT_EQ(m_sequencer.GetCount(), 0);
    EXPECT_EQ(m_allocator.GetInUseCount(), 0);
    EXPECT_EQ(GetFrameMemoryTotalKiB(), 0);
    EXPECT_EQ(Push(2, 102), 0);
    m_sequencer.SkipToKeyFrame();
    EXPECT_EQ(Push(2, 103), 0) << "skipping on an empty queue keeps the filter waiting";
    EXPECT_EQ(Push(1, 104), 1);

    IFrame* out = reinterpret_cast<IFrame*>(1);
    EXPECT_EQ(m_sequencer.Pop(nullptr), 0);
    EXPECT_EQ(m_sequencer.Pop(&out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(FrameMemoryLimit, QuarterOfThePhysicalMemoryAtMost512MiB)
{
    const LONGLONG saved = GetFrameMemoryLimitKiB();
    const LONGLONG limit = InitFrameMemoryLimit();
    EXPECT_GT(limit, 0);
    EXPECT_LE(limit, 524288);
    EXPECT_EQ(GetFrameMemoryLimitKiB(), limit);
    SetFrameMemoryLimitKiB(saved);
}

} // namespace
