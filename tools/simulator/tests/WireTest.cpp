/*
 * Checks the simulator's byte-level helpers directly, without a server or a socket: digests, field
 * access, message framing, picture, event and map encodings, and the message log. Encodings are
 * compared with literal bytes, sizes and digests, so an encoder is not measured against itself.
 * The reader tests instead feed MessageReader with the output of Frame and Header, so a change on
 * either side shows up there. Two of the log tests include a wait that is meant to run out.
 */
#include "tools/simulator/EmapFile.h"
#include "tools/simulator/Md5.h"
#include "tools/simulator/MessageLog.h"
#include "tools/simulator/Messages.h"
#include "tools/simulator/Wire.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace zem::sim {
namespace {

TEST(Md5Test, MatchesTheReferenceSuite)
{
    struct Case {
        std::string input, digest;
    };
    // MD5 adds a marker byte and an eight-byte length: 55 + 1 + 8 = 64 just fills one block, 56
    // spills into a second, and 64 leaves the padding a block of its own.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 55, 56 and 64 bytes: the padding boundaries.
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(c.input.data(), c.input.size()), c.digest) << c.input.size() << " bytes";
}

TEST(Md5Test, ChallengeResponseMatchesIndependentVectors)
{
    // The plain digest of the same password comes first, so a failure in the next line alone
    // points to how ChallengeResponse combines its inputs.
    EXPECT_EQ(Md5Hex("secret", 6), "5eb65d433a752f20d1da4eb86c784c8a");
    EXPECT_EQ(ChallengeResponse("secret", u"abc"), "706f88274b849740804a869a4db4172f");
    EXPECT_EQ(ChallengeResponse("", u""), "fe2eb725a5340cae1da8dd74345a4565");
}

TEST(Md5Test, ChallengeTextBeyond47UnitsIsNotUsed)
{
    const std::u16string text47(47, u'q');
    // 52 units must give the same response as the first 47. The line after shows that the cut is
    // not earlier, since dropping unit 47 changes the result.
    EXPECT_EQ(ChallengeResponse("pw", text47 + u"extra"), ChallengeResponse("pw", text47));
    EXPECT_NE(ChallengeResponse("pw", text47), ChallengeResponse("pw", text47.substr(0, 46)));
}

TEST(ByteWriterTest, TextFieldsAreCutAndZeroPadded)
{
    ByteWriter w;
    // A field's last byte is kept for the terminator, so 40 letters in 30 bytes leave 29 and a
    // zero. Wide counts units, so 4 of them take 8 bytes.
    w.Narrow(std::string(40, 'a'), 30).Wide(u"xy", 4);
    const Bytes b = w.Take();
    ASSERT_EQ(b.size(), 30u + 8u);
    EXPECT_EQ(ReadNarrow(b, 0, 30), std::string(29, 'a'));
    EXPECT_EQ(b[29], 0);
    EXPECT_EQ(ReadWide(b, 30, 4), u"xy");
    // Offset 34 is 30 + 2 * 2, the first unit after "xy".
    EXPECT_EQ(ReadU16(b, 34), 0);
}

TEST(ByteReaderTest, ReadsPastTheEndAsZero)
{
    const Bytes b{1, 2, 3};
    // The low byte comes first, and the missing fourth byte reads as 0, giving 0x00030201. From
    // offset 2 only the 3 is left.
    EXPECT_EQ(ReadU32(b, 0), 0x030201u);
    EXPECT_EQ(ReadU32(b, 2), 3u);
    EXPECT_EQ(ReadU64(b, 100), 0u);
    EXPECT_EQ(ReadNarrow(b, 1, 30), "\x02\x03");
}

TEST(MessageReaderTest, SplitsAStreamHoweverItIsCut)
{
    Bytes stream;
    for (int i = 0; i < 3; ++i) {
        // The bodies are 0, 5 and 10 bytes long, so with three 8-byte headers the stream has 39
        // bytes and includes a message without a body.
        const Bytes m = Frame(10 + i, Bytes(static_cast<std::size_t>(i * 5), static_cast<std::uint8_t>(i)));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    // Pieces of 1, 3 and 7 bytes split headers as well as bodies; the last cut delivers all three
    // messages in a single Append.
    for (std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
        MessageReader r;
        std::vector<Message> got;
        for (std::size_t pos = 0; pos < stream.size(); pos += cut) {
            r.Append(stream.data() + pos, std::min(cut, stream.size() - pos));
            Message m;
            // One Append can complete several messages, so Next is called until it has no more to
            // give.
            while (r.Next(m) == MessageReader::Result::Ready)
                got.push_back(m);
        }
        ASSERT_EQ(got.size(), 3u) << "cut " << cut;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[static_cast<std::size_t>(i)].type, 10 + i);
            EXPECT_EQ(got[static_cast<std::size_t>(i)].body.size(), static_cast<std::size_t>(i * 5));
        }
    }
}

TEST(MessageReaderTest, HeaderLimitsAreInclusive)
{
    struct Case {
        std::int32_t type, length;
        bool valid;
    };
    // Pairs each limit with the first value beyond it: types run from 0 to 10000, lengths from 0
    // to 20000000.
    const Case cases[] = {
        {0, 0, true},
        {10000, 0, true},
        {10001, 0, false},
        {-1, 0, false},
        {5, 20000000, true},
        {5, 20000001, false},
        {5, -1, false},
    };
    for (const auto& c : cases) {
        MessageReader r;
        const Bytes h = Header(c.type, c.length);
        r.Append(h.data(), h.size());
        Message m;
        const auto result = r.Next(m);
        // Only the header is fed, so a valid one with a length above 0 is still incomplete. The
        // test therefore asks for "not malformed" rather than Ready.
        EXPECT_EQ(result != MessageReader::Result::Malformed, c.valid) << c.type << "/" << c.length;
    }
}

TEST(MessageReaderTest, StaysBrokenAfterAMalformedHeader)
{
    MessageReader r;
    Bytes bad = Header(10001, 0);
    const Bytes good = Frame(1, {});
    // A good message follows in the same buffer. A reader that skipped the bad header would return
    // it on the second call, but after a bad header the message boundaries are no longer known.
    bad.insert(bad.end(), good.begin(), good.end());
    r.Append(bad.data(), bad.size());
    Message m;
    EXPECT_EQ(r.Next(m), MessageReader::Result::Malformed);
    EXPECT_EQ(r.Next(m), MessageReader::Result::Malformed);
}

TEST(PicturePrefixTest, SizeCodeCarriesCodecUnitAndCheckByte)
{
    // 320 x 240 in 16-pixel units: codec 2, height 15, width 20, check 0x25.
    const Bytes a = msg::PicturePrefix(2, 320, 240, 0);
    // 240 / 16 = 15 and 320 / 16 = 20; the check byte is the sum of the other three, 2 + 15 + 20 =
    // 37 = 0x25.
    EXPECT_EQ((Bytes{a.begin(), a.begin() + 4}), (Bytes{0x25, 0x02, 0x0F, 0x14}));
    // 168 x 120 is not a multiple of 16: 8-pixel units, bit 7 set.
    const Bytes b = msg::PicturePrefix(1, 168, 120, 0x80);
    // 168 / 16 is not whole, so the sizes become 120 / 8 = 15 and 168 / 8 = 21, and the codec byte
    // 0x80 | 1.
    EXPECT_EQ(b[1], 0x81);
    EXPECT_EQ(b[2], 15);
    EXPECT_EQ(b[3], 21);
    // The sum is kept to its low eight bits, hence the cast: here 129 + 15 + 21 = 165.
    EXPECT_EQ(b[0], static_cast<std::uint8_t>(b[1] + b[2] + b[3]));
    EXPECT_EQ(b[7], 0x80); // picture flags in the high byte of the second word
}

TEST(TaggedEventTest, HasTwentyOneItemsInTheirOrder)
{
    msg::AnalyticsEvent e;
    e.camera = 5;
    e.text = std::u16string(100, u'z');
    const Bytes b = msg::TaggedEvent(e);
    const std::uint8_t expectedTags[21] = {1, 2, 2, 2, 3, 1, 1, 4, 4, 4, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 4};
    std::size_t pos = 0;
    for (int i = 0; i < 21; ++i) {
        // Same as pos + 5 <= size: the tag byte and the four length bytes must fit before they are
        // read, while an item with no content may end the buffer.
        ASSERT_LT(pos + 5, b.size() + 1) << "item " << i + 1;
        EXPECT_EQ(b[pos], expectedTags[i]) << "item " << i + 1;
        const auto len = ReadU32(b, pos + 1);
        // Index 6 is the seventh item, which carries the camera number.
        if (i == 6) {
            EXPECT_EQ(ReadU32(b, pos + 5), 5u);
        }
        // 100 UTF-16 units make 200 bytes, so the text is neither cut nor given a terminator.
        if (i == 7) {
            EXPECT_EQ(len, 200u);
        }
        pos += 5 + len;
    }
    // Ending exactly at the end shows that nothing follows the last item.
    EXPECT_EQ(pos, b.size());
}

TEST(EmapFileTest, MatchesTheGoldenSizesAndBytes)
{
    EmapDocument empty;
    EXPECT_EQ(BuildEmapFile(empty).size(), 1217u);
    // With no objects, the size still depends on the slot count.
    empty.slotCount = 16;
    EXPECT_EQ(BuildEmapFile(empty).size(), 353u);

    EmapDocument doc;
    doc.name.assign(1, u'A');
    doc.slotCount = 16;
    doc.objects.push_back({100, 200, 8, 0, 2, 1});
    const Bytes b = BuildEmapFile(doc);
    // 49 bytes more than the empty 16-slot file: 2 for the one-letter name and 47 for the object.
    ASSERT_EQ(b.size(), 402u);
    const Bytes start{0xFF, 0x01, 0x45, 0x4D, 0x41, 0x50, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0x41, 0x00};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 18), start);
    const Bytes object{0x02, 0x2E, 0, 0, 0, 0x01, 0x64, 0, 0, 0, 0xC8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0x11, 0x08, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The object's 47 bytes sit just before the closing 0xFF, hence the - 1 at both ends.
    EXPECT_EQ(Bytes(b.end() - 1 - 47, b.end() - 1), object);
    EXPECT_EQ(b.back(), 0xFF);
}

} // namespace
} // namespace zem::sim

namespace zem::sim {
namespace {

// The channel stays at its default, which the tests below match as Channel::Control.
Record BodyOf(std::size_t n)
{
    Record r;
    r.body.assign(n, 0);
    return r;
}

TEST(MessageLogTest, DropsTheOldestBeyondEitherLimit)
{
    MessageLog log;
    // At most 3 records and 1000 body bytes.
    log.SetLimit(3, 1000);
    for (int i = 0; i < 5; ++i)
        log.Add(BodyOf(10));
    auto all = log.Snapshot();
    ASSERT_EQ(all.size(), 3u);
    // Five records got numbers 1 to 5 and the first two were dropped; the rest keep their numbers.
    EXPECT_EQ(all.front().seq, 3u);
    // Even one 10-byte record beside it would make 1005 bytes, so all the older ones must go.
    log.Add(BodyOf(995));
    all = log.Snapshot();
    ASSERT_EQ(all.size(), 1u); // the big record alone is kept
    EXPECT_EQ(all.front().seq, 6u);
}

TEST(MessageLogTest, SequenceMatchesInOrderWithOthersBetween)
{
    MessageLog log;
    for (std::int32_t type : {1, 5, 2, 5, 3}) {
        Record r = BodyOf(0);
        r.type = type;
        log.Add(r);
    }
    const auto inOrder = log.WaitForSequence({Match::Msg(Channel::Control, 1), Match::Msg(Channel::Control, 2),
                                              Match::Msg(Channel::Control, 3)},
                                             std::chrono::milliseconds(100));
    ASSERT_EQ(inOrder.size(), 3u);
    // Numbers count every record, so type 3, added fifth, has 5 although it is the third match.
    EXPECT_EQ(inOrder[2].seq, 5u);
    // 2 before 1 never happened: only the first step matches.
    const auto reversed = log.WaitForSequence({Match::Msg(Channel::Control, 2), Match::Msg(Channel::Control, 1)},
                                              std::chrono::milliseconds(50));
    // A sequence that does not complete returns the steps matched before the time-out, so callers
    // compare the size with the number of steps.
    EXPECT_EQ(reversed.size(), 1u);
}

TEST(MessageLogTest, WaitSeesOnlyRecordsAfterTheGivenPoint)
{
    MessageLog log;
    Record a = BodyOf(0);
    a.type = 7;
    log.Add(a);
    // Taken after the first record, so the first wait must ignore it and time out.
    const auto mark = log.LastSeq();
    EXPECT_FALSE(log.WaitFor(Match::Msg(Channel::Control, 7), std::chrono::milliseconds(50), mark));
    // Works whether the record is added before or during the wait, because its number is above the
    // mark either way.
    std::thread later([&] { log.Add(a); });
    const auto found = log.WaitFor(Match::Msg(Channel::Control, 7), std::chrono::seconds(10), mark);
    // Must come before the ASSERT: a failed one returns at once, and destroying a thread that is
    // still joinable ends the program.
    later.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->seq, mark + 1);
}

} // namespace
} // namespace zem::sim
