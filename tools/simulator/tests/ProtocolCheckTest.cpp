/*
 * Tests CheckClientMessages on hand-made log records, without a server or a socket. The check
 * takes a list of records, the server version and a flag for stream connections, and returns the
 * problems as texts, so an empty list means a correct client. Most tests take the records of a
 * completed login on both channels and append what they examine. The connection numbers tie these
 * together: control is 1, video is 2, and a further video connection is 3.
 */
#include "tools/simulator/ProtocolCheck.h"
#include "tools/simulator/tests/RawClient.h"

#include <gtest/gtest.h>

namespace zem::sim {
namespace {

using test::Words;

// Builds the record of one received message. Fields not set here keep their defaults.
Record Msg(Channel ch, std::uint64_t conn, std::int32_t type, Bytes body)
{
    Record r;
    r.kind = EventKind::Message;
    r.channel = ch;
    r.conn = conn;
    r.type = type;
    r.body = std::move(body);
    return r;
}

Record LoggedIn(Channel ch, std::uint64_t conn)
{
    Record r;
    r.kind = EventKind::LoggedIn;
    r.channel = ch;
    r.conn = conn;
    return r;
}

// Both channels logged in: control #1, video #2.
std::vector<Record> Connected()
{
    return {Msg(Channel::Control, 1, msg::kCtlLogin, Bytes(60, 0)), Msg(Channel::Video, 2, msg::kVidLogin, Bytes(61, 0)),
            LoggedIn(Channel::Control, 1), LoggedIn(Channel::Video, 2)};
}

// A microphone block of three sample bytes.
Bytes OddMicrophoneBlock()
{
    // The count of 3 agrees with the bytes that follow, so half a sample is the one thing wrong
    // with this block.
    Bytes b = Words({3, 16000, 0});
    b.insert(b.end(), {1, 2, 3});
    return b;
}

TEST(ProtocolCheckTest, AConnectionSequenceOfARecentClientPasses)
{
    auto records = Connected();
    records.push_back(Msg(Channel::Control, 1, msg::kCtlHello77, Words({1, 1, 0, 0})));
    records.push_back(Msg(Channel::Video, 2, msg::kVidItemRequest, Bytes{1, 0}));
    records.push_back(Msg(Channel::Control, 1, msg::kCtlDomeInfoRequest, Words({2, 0, 0, 0})));
    records.push_back(Msg(Channel::Video, 2, msg::kVidItemRequest, Bytes{7, 0}));
    records.push_back(Msg(Channel::Video, 2, msg::kVidDisplayInUse, Words({1})));
    records.push_back(Msg(Channel::Control, 1, msg::kCtlDisplayInUse, Words({1})));
    records.push_back(Msg(Channel::Video, 2, msg::kVidQuality, Words({0, 1, 2, 0, 0})));
    records.push_back(Msg(Channel::Video, 2, msg::kVidPictureSize, Bytes(44, 0)));
    records.push_back(Msg(Channel::Video, 2, msg::kVidWanted, Words({0, 1, 0, 0})));
    // The count is in bytes: 4 covers the last word, which stands for two samples of 16 bits.
    records.push_back(Msg(Channel::Control, 1, msg::kCtlMicrophone, Words({4, 16000, 0, 0})));
    EXPECT_TRUE(CheckClientMessages(records, {40, false}).empty());
}

TEST(ProtocolCheckTest, FindsEachKindOfFault)
{
    struct Case {
        const char* what;
        std::uint32_t version;
        Record record;
        // Left at false by all cases below, so each is judged as a client without stream
        // connections.
        bool streams = false;
    };
    // Versions are chosen to fall outside the range of the request: item kind 7 fails at 34 and
    // passes at 40 in the test above. The microphone cases break one rule at a time; the first
    // announces 8 bytes and carries none.
    const Case cases[] = {
        {"36 below version 5", 4, Msg(Channel::Control, 1, msg::kCtlDisplayInUse, Words({1}))},
        {"13 from version 23", 23, Msg(Channel::Video, 2, msg::kVidWantedMask, Words({1}))},
        {"43 too short", 30, Msg(Channel::Video, 2, msg::kVidQuality, Bytes(19, 0))},
        {"item kind 7 at 34", 34, Msg(Channel::Video, 2, msg::kVidItemRequest, Bytes{7, 0})},
        {"item kind 5 at 9", 9, Msg(Channel::Video, 2, msg::kVidItemRequest, Bytes{5, 0})},
        {"old quality for camera 16 at 20", 20, Msg(Channel::Video, 2, msg::kVidOldQuality, Words({16, 1, 1, 0}))},
        {"old quality at 23", 23, Msg(Channel::Video, 2, msg::kVidOldQuality, Words({1, 1, 1, 0}))},
        {"unknown type", 40, Msg(Channel::Control, 1, 999, Bytes{})},
        {"microphone count disagrees", 40, Msg(Channel::Control, 1, msg::kCtlMicrophone, Words({8, 16000, 0}))},
        {"microphone half a sample", 40, Msg(Channel::Control, 1, msg::kCtlMicrophone, OddMicrophoneBlock())},
        {"microphone rate 0", 40, Msg(Channel::Control, 1, msg::kCtlMicrophone, Words({4, 0, 0, 0}))},
        {"microphone rate 200000", 40, Msg(Channel::Control, 1, msg::kCtlMicrophone, Words({4, 200000, 0, 0}))},
        {"microphone third word", 40, Msg(Channel::Control, 1, msg::kCtlMicrophone, Words({4, 8000, 7, 0}))},
        {"40 at version 20 on the video connection", 20, Msg(Channel::Video, 2, msg::kVidWanted, Words({0, 1, 0, 0}))},
        {"77 at 38", 38, Msg(Channel::Control, 1, msg::kCtlHello77, Words({1, 1, 0, 0}))},
    };
    for (const auto& c : cases) {
        // Starts from a fresh login for each case, so a fault found in one cannot make the next
        // one pass.
        auto records = Connected();
        records.push_back(c.record);
        EXPECT_FALSE(CheckClientMessages(records, {c.version, c.streams}).empty()) << c.what;
    }
}

TEST(ProtocolCheckTest, StreamRequestsHaveNoVersionGate)
{
    auto records = Connected();
    // A second video connection with its own login. The same records are then checked twice, and
    // the flag alone decides: at version 20 the camera request is accepted from a stream
    // connection and is a fault otherwise.
    records.push_back(Msg(Channel::Video, 3, msg::kVidLogin, Bytes(61, 0)));
    records.push_back(LoggedIn(Channel::Video, 3));
    records.push_back(Msg(Channel::Video, 3, msg::kVidDisplayInUse, Words({1})));
    records.push_back(Msg(Channel::Video, 3, msg::kVidWanted, Words({0, 1, 0, 0})));
    EXPECT_TRUE(CheckClientMessages(records, {20, true}).empty());
    EXPECT_FALSE(CheckClientMessages(records, {20, false}).empty());
}

TEST(ProtocolCheckTest, RequestsBeforeBothLoginsAreFaults)
{
    // The video login is missing, so the session is half open when the three messages come.
    std::vector<Record> records = {LoggedIn(Channel::Control, 1),
                                   Msg(Channel::Control, 1, msg::kCtlDisplayInUse, Words({1})),
                                   Msg(Channel::Control, 1, msg::kCtlKeepAlive, Words({0})),
                                   Msg(Channel::Control, 1, msg::kCtlEmapRequest, Bytes(72, 0))};
    const auto problems = CheckClientMessages(records, {40, false});
    // Three messages but exactly one problem: a check that complained about all requests in this
    // state would fail here.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("before both channels"), std::string::npos);
}

} // namespace
} // namespace zem::sim
