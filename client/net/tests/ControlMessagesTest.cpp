/*
 * Builds message bodies byte by byte, hands them to DispatchControlMessage with models that record
 * their calls, and compares the return value and the recorded log with a table. The builders stack
 * on one another: U32s packs and pads numbers, Wide overlays text, and Tagged puts a byte count
 * and a kind in front of the items that EventItems writes through a CBuffer. The same items also
 * go straight to LoadAnalyticsEvent, where saving the loaded event must give back the input bytes.
 */
#include "client/net/AnalyticsEvent.h"
#include "client/net/ControlMessages.h"
#include "client/net/tests/RecordingControlModels.h"
#include "framework/Buffer.h"
#include "client/net/MessageHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Body = std::vector<BYTE>;

// Packs each value into four bytes through WriteLe32. The size only pads with zeros and cannot
// shorten: U32s({6}, 88) is 4 value bytes and 84 zeros, while U32s({10, 3}) stays at 8 bytes.
Body U32s(std::initializer_list<DWORD> values, size_t size = 0)
{
    Body b;
    for (DWORD v : values) {
        BYTE w[4];
        WriteLe32(w, static_cast<LONG>(v));
        b.insert(b.end(), w, w + 4);
    }
    if (size > b.size())
        b.resize(size, 0);
    return b;
}

// Overwrites bytes in place, low byte of each UTF-16 unit first. The body must already hold at + 2
// * text.size() bytes, since the indexing is unchecked, and no terminator is written: a text ends
// only where zero padding follows it.
Body Wide(Body b, size_t at, const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        b[at + 2 * i] = static_cast<BYTE>(text[i]);
        b[at + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
    return b;
}

Body InputTimes()
{
    Body b(85, 0);
    b[0] = 2;
    WriteLe32(b.data() + 5, 111);
    WriteLe32(b.data() + 5 + 72, 999);
    return b;
}

// Bit i lands in byte 8 + i / 8, so bit 141 is mask 0x20 of byte 25. Bits 142 and 143 share that
// byte, which lets a case set bits just past the last one the models should see.
Body DomeMask(std::initializer_list<int> bits)
{
    Body b = U32s({6}, 88);
    for (int i : bits)
        b[8 + i / 8] |= static_cast<BYTE>(1 << (i % 8));
    return b;
}

Body DomeNames()
{
    Body b(170, 0);
    b = Wide(b, 16, u"Zoom");
    WriteLe32(b.data(), 3);
    WriteLe32(b.data() + 4, 7);
    WriteLe32(b.data() + 8, 2);
    WriteLe32(b.data() + 80, 3);
    WriteLe32(b.data() + 84, 142); // beyond the command table
    return b;
}

// The 256 bytes from offset 16 hold 128 units, so a 128-unit text leaves no zero behind it; the
// table expects 127 units to be kept then.
Body Text(DWORD index, DWORD kind, const std::u16string& text)
{
    return Wide(U32s({index, kind}, 272), 16, text);
}

// The tagged items of an event: `items` of the 21, camera index at item 7,
// text A at item 9; badGuid writes item 5 with the 32-bit tag.
Body EventItems(LONG camera, const std::u16string& textA, int items = 21, bool badGuid = false)
{
    auto buffer = ComNew<CBuffer>();
    CImplStringW<0> text(u"t"), a(textA);
    const GUID id = GuidLiteral("01234567-89ab-cdef-0123-456789abcdef");
    int written = 0;
    // Counts every slot as it is reached, so the first `items` calls write and the later ones are
    // skipped. With 20, only the last of the four closing texts is missing.
    const auto more = [&] { return written++ < items; };
    if (more()) buffer->WriteInt32(1);
    if (more()) buffer->WriteInt64(2);
    if (more()) buffer->WriteInt64(3);
    if (more()) buffer->WriteInt64(4);
    if (more()) {
        // The item count stays at 21 here, so only the differing tag can make the event
        // unacceptable.
        if (badGuid)
            buffer->WriteInt32(5);
        else
            buffer->WriteGuid(&id);
    }
    if (more()) buffer->WriteInt32(6);
    if (more()) buffer->WriteInt32(camera);
    if (more()) buffer->WriteString(&text);
    if (more()) buffer->WriteString(&a);
    if (more()) buffer->WriteString(&text);
    for (int i = 0; i < 7; ++i)
        if (more()) buffer->WriteInt32(10 + i);
    for (int i = 0; i < 4; ++i)
        if (more()) buffer->WriteString(&text);
    return Body(buffer->GetData(), buffer->GetData() + buffer->GetSize());
}

// The first value must equal the number of bytes after the 16-byte head, or the message is
// refused.
Body Tagged(DWORD kind, const Body& items)
{
    Body b = U32s({static_cast<DWORD>(items.size()), kind}, 16);
    b.insert(b.end(), items.begin(), items.end());
    return b;
}

TEST(ControlMessages, EveryMessageOfTheCatalogueChangesItsModel)
{
    const std::u16string fullText(128, u'x');
    const struct {
        const char* what;
        LONG type;
        Body body;
        // FALSE stands for an unhandled type or a body of the wrong size. A well-formed body that
        // names an item out of range or an unknown kind is still taken, with an empty log.
        BOOL taken;
        // In the state masks case, bits 0 and 3 of the third value give s1 to cameras 0 and 3, bit
        // 3 of the first gives m1 to camera 3, and bit 0 of the fifth gives i1 to camera 0. Bit 2
        // of the second value gives the first digit of "audioflags 2 10".
        std::vector<std::string> log;
    } cases[] = {
        {"output on", 10, U32s({10, 3}), TRUE, {"output 3 on"}},
        {"output off", 10, U32s({11, 3}), TRUE, {"output 3 off"}},
        {"input on", 10, U32s({12, 0}), TRUE, {"input 0 on"}},
        {"input off", 10, U32s({13, 31}), TRUE, {"input 31 off"}},
        {"dome on", 10, U32s({18, 5}), TRUE, {"dome 5 1"}},
        {"dome off", 10, U32s({19, 5}), TRUE, {"dome 5 0"}},
        {"switch 0", 10, U32s({20, 2}), TRUE, {"switch 2 0"}},
        {"switch 1", 10, U32s({21, 2}), TRUE, {"switch 2 1"}},
        {"alarm on", 10, U32s({22, 1}), TRUE, {"alarm 1 on"}},
        {"alarm off", 10, U32s({23, 4}), TRUE, {"alarm 4 off"}},
        {"unknown event", 10, U32s({99, 1}), TRUE, {}},
        {"event for item 32", 10, U32s({10, 32}), TRUE, {}},
        {"event too short", 10, U32s({10}), FALSE, {}},
        {"23 read nothing", 23, Body(1), TRUE, {}},
        {"dome ack", 25, Body{4}, TRUE, {"domeack 4"}},
        {"27", 27, Body(20), TRUE, {}},
        {"29", 29, Body(24), TRUE, {}},
        {"49", 49, Body(24), TRUE, {}},
        {"31", 31, Body(4), TRUE, {}},
        {"35 keep-alive answer", 35, Body(4), TRUE, {}},
        {"input times", 33, InputTimes(), TRUE, {"times 2 111 999"}},
        {"input times of item 40", 33, [] { Body b = InputTimes(); b[0] = 40; return b; }(), TRUE, {}},
        {"audio data", 37, [] { Body b = U32s({3, 9, 0}); b.insert(b.end(), {'a', 'b', 'c'}); return b; }(), TRUE,
         {"audio 9 abc"}},
        {"audio count disagrees", 37, [] { Body b = U32s({4, 9, 0}); b.insert(b.end(), {'a', 'b', 'c'}); return b; }(),
         FALSE, {}},
        {"audio active", 40, U32s({0x2}, 12), TRUE, {"active 1"}},
        {"42", 42, Body(12), TRUE, {}},
        {"state masks", 43, U32s({1u << 3, 1u << 2, 1u << 3 | 1u, 0, 1u}, 28), TRUE,
         {"camera 0 s1 m0 i1", "camera 3 s1 m1 i0", "audioflags 2 10", "stamp"}},
        {"dome supported", 61, DomeMask({0, 141, 142, 143}), TRUE, {"supported 6 0", "supported 6 141"}},
        {"dome names", 62, DomeNames(), TRUE, {"info 3 7 2 Zoom"}},
        {"70", 70, Body(16), TRUE, {}},
        {"analytics", 78, Tagged(1, EventItems(5, u"Person")), TRUE, {"analytics 5 5 Person"}},
        {"analytics of another kind", 78, Tagged(2, EventItems(5, u"Person")), TRUE, {}},
        {"analytics with 20 items", 78, Tagged(1, EventItems(5, u"Person", 20)), TRUE, {}},
        {"analytics with a wrong tag", 78, Tagged(1, EventItems(5, u"Person", 21, true)), TRUE, {}},
        {"analytics for camera 40", 78, Tagged(1, EventItems(40, u"Person")), TRUE, {}},
        {"analytics count disagrees", 78,
         [] {
             Body b = Tagged(1, EventItems(5, u"Person"));
             // The stored count was taken before this, so it is now one more than the bytes that
             // follow.
             b.pop_back();
             return b;
         }(),
         FALSE, {}},
        {"text", 81, Text(1, 1, u"Hall"), TRUE, {"text 1 Hall"}},
        {"text fills the field", 81, Text(2, 1, fullText), TRUE, {"text 2 len127"}},
        {"text at the last place", 81, Text(31, 1, u"Hall"), TRUE, {"text 31 Hall"}},
        {"text index past the list", 81, Text(32, 1, u"Hall"), TRUE, {}},
        {"text index far past the list", 81, Text(0xFFFFFFFF, 1, u"Hall"), TRUE, {}},
        {"text of another kind", 81, Text(1, 2, u"Hall"), TRUE, {}},
        {"text too short", 81, Body(271), FALSE, {}},
        {"text too long", 81, Body(273), FALSE, {}},
        {"login reply is not a model message", 21, Body(66), FALSE, {}},
        {"unknown type", 9999, Body(4), FALSE, {}},
    };
    for (const auto& c : cases) {
        RecordingModels models;
        EXPECT_EQ(DispatchControlMessage(models, c.type, c.body.data(), static_cast<LONG>(c.body.size())), c.taken)
            << c.what;
        EXPECT_EQ(models.log, c.log) << c.what;
    }
}

TEST(ControlMessages, FlagMessagesVisitEveryItem)
{
    RecordingModels models;
    const Body masks = U32s({0, 0, 0, 0, 0}, 28);
    ASSERT_TRUE(DispatchControlMessage(models, 43, masks.data(), 28));
    EXPECT_EQ(models.flagCalls, 64); // 32 cameras cleared, 32 audio channels cleared
    // Restarted so that the dome message is counted alone: 142 calls, for bits 0 to 141, although
    // none is set.
    models.flagCalls = 0;
    const Body dome = DomeMask({});
    ASSERT_TRUE(DispatchControlMessage(models, 61, dome.data(), 88));
    EXPECT_EQ(models.flagCalls, 142);
}

TEST(AnalyticsEvent, SaveOfALoadedEventReadsBackTheSame)
{
    const std::u16string longText(100, u'q');
    const Body items = EventItems(7, longText);
    const auto event = LoadAnalyticsEvent(items.data(), static_cast<LONG>(items.size()));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetCameraIndex(), 7);
    EXPECT_EQ(event->GetTextA(), longText);
    LONG four[4];
    event->GetValues4(four);
    // The seven numbers after the tenth item run from 10 to 16. The first four are read here, so
    // the last of them is 13, and GetValueC below yields the next, 14.
    EXPECT_EQ(four[3], 13);
    EXPECT_EQ(event->GetInt64C(), 4);
    auto serializable = ComQuery<ISerializable>(event.Get(), IID_ISerializable);
    ASSERT_TRUE(serializable);
    auto out = ComNew<CBuffer>();
    ASSERT_TRUE(serializable->Save(out.Get()));
    // Comparing whole buffers also covers the fields that have no check of their own above.
    EXPECT_EQ(Body(out->GetData(), out->GetData() + out->GetSize()), items);
    auto copy = ComNew<CAnalyticsEvent>();
    copy->CopyFrom(event.Get());
    EXPECT_EQ(copy->GetTextA(), longText);
    EXPECT_EQ(copy->GetValueC(), 14);
    // Each call gets its own buffer, so the second cannot overwrite the first before the two are
    // compared.
    GUID a{}, b{};
    EXPECT_EQ(*copy->GetEventId(&a), *event->GetEventId(&b));
}

} // namespace
