// The exchange store and the e-map channel with crafted replies: only what
// was asked for is kept, and nothing that breaks the reply's layout is taken.
#include "EMapTestSupport.h"

#include "client/emap/EMapExchange.h"
#include "client/emap/EMapFiles.h"
#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

using namespace EMAP;
using namespace emaptest;
namespace fs = std::filesystem;

namespace {

constexpr GUID kFirst = GuidLiteral("0a0a0a0a-1111-2222-3333-444444444444");
constexpr GUID kSecond = GuidLiteral("0b0b0b0b-1111-2222-3333-444444444444");

// Builds a reply body: text in bytes 0 to 63, id at 64, type at 68, payload length at 72, status
// at 76, zeros up to 88, then the payload. Longer text is cut at 64 bytes, and text of exactly 64
// leaves no terminating zero, which one case below relies on.
std::vector<BYTE> Reply(const std::string& text, DWORD id, DWORD type, DWORD status, const std::vector<BYTE>& payload)
{
    std::vector<BYTE> body(kReplyHeaderLength + payload.size(), 0);
    std::memcpy(body.data(), text.data(), std::min<size_t>(text.size(), 64));
    PutLe(body.data() + 64, id, 4);
    PutLe(body.data() + 68, type, 4);
    PutLe(body.data() + 72, payload.size(), 4);
    PutLe(body.data() + 76, status, 4);
    std::copy(payload.begin(), payload.end(), body.begin() + kReplyHeaderLength);
    return body;
}

class EMapChannel : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::path(testing::TempDir()) / ("emapexchange_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        // Points the picture store at a directory of this process, removed before and after each
        // test, so that OnDisk finds only files the test itself has written.
        setenv("ZEM_EMAP_DIR", m_root.c_str(), 1);
        exchange.SetBlobTarget1(blobs.Hwnd(), WM_APP + 0x70);
        exchange.SetGuidTarget1(guids.Hwnd(), WM_APP + 0x71);
    }
    void TearDown() override
    {
        unsetenv("ZEM_EMAP_DIR");
        fs::remove_all(m_root);
    }
    int Send(const std::vector<BYTE>& body, DWORD type = kMsgEMapReply)
    {
        return channel.OnMessage(type, body.data(), static_cast<int>(body.size()));
    }
    std::vector<BYTE> Blob(int slot)
    {
        CEMapStream stream;
        exchange.GetBlob(slot, stream);
        return stream.GetBytes();
    }
    // Looks with a file store of its own, so the folder has to match the one given to the exchange
    // with SetFolder.
    bool OnDisk(const GUID& guid, int folder = 0)
    {
        CEMapFiles files;
        files.SetFolder(folder);
        return files.ImageExists(guid) != FALSE;
    }

    fs::path m_root;
    // The order matters: the exchange is given the windows' handles and the channel a pointer to
    // the exchange, so each is declared after what it uses and destroyed before it.
    RecordingWindow blobs, guids;
    CEMapExchange exchange;
    CEMapImplSocketC channel{5, nullptr, &exchange};
};

// Result 22 means that the channel does not take the message, 0 that it took it, even if it then
// kept nothing. No case may use up the expected id 7, since the good reply after the loop needs
// it.
TEST_F(EMapChannel, EMapRepliesAreKeptOnlyForTheExpectedRequest)
{
    const std::vector<BYTE> map = {0xFF, 1, 'E', 'M', 'A', 'P'};
    struct Case {
        const char* what;
        std::vector<BYTE> body;
        DWORD type;
        int result;
    };
    exchange.SetExpectedId(5, 7);
    std::vector<BYTE> shortBody = Reply("", 7, 1, 1, map);
    shortBody.resize(87);
    std::vector<BYTE> mismatch = Reply("", 7, 1, 1, map);
    PutLe(mismatch.data() + 72, map.size() + 1, 4);
    std::vector<BYTE> hugeLength = Reply("", 7, 1, 1, map);
    // Added to the 88 header bytes in 32 bits, this length wraps round to 87. That is less than
    // the 94 bytes of the body, so a check for too large a sum would let it pass.
    PutLe(hugeLength.data() + 72, 0xFFFFFFFFu, 4);
    const Case cases[] = {
        {"87 bytes", shortBody, kMsgEMapReply, 22},
        {"length mismatch", mismatch, kMsgEMapReply, 22},
        {"length field wraps", hugeLength, kMsgEMapReply, 22},
        {"another message", Reply("", 7, 1, 1, map), 1100, 22},
        {"unknown reply type", Reply("", 7, 3, 1, map), kMsgEMapReply, 22},
        {"stale id", Reply("", 6, 1, 1, map), kMsgEMapReply, 0},
        {"id 0", Reply("", 0, 1, 1, map), kMsgEMapReply, 0},
        {"status 0", Reply("", 7, 1, 0, map), kMsgEMapReply, 0},
        {"no payload", Reply("", 7, 1, 1, {}), kMsgEMapReply, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send(c.body, c.type), c.result);
        EXPECT_TRUE(Blob(5).empty());
    }
    // The exchange posts its notices, so they arrive only when the queue is pumped; without this
    // call the check for none would prove nothing.
    RecordingWindow::Pump();
    EXPECT_TRUE(blobs.got.empty());

    EXPECT_EQ(Send(Reply("", 7, 1, 1, map)), 0);
    EXPECT_EQ(Blob(5), map);
    RecordingWindow::Pump();
    EXPECT_EQ(blobs.got, (std::vector<Received>{{WM_APP + 0x70, 5, 0}}));

    // Without an expected id (also the id 0 a server may echo) nothing is kept.
    exchange.ClearBlob(5);
    EXPECT_TRUE(Blob(5).empty());
    EXPECT_EQ(Send(Reply("", 0, 1, 1, map)), 0);
    EXPECT_TRUE(Blob(5).empty());
}

// Picture replies are matched by the GUID in their text, not by their id: 1, 9 and 10 are used
// here without any being expected. Only the first GUID of the list can be answered, and a match
// removes it, so that the next becomes the head.
TEST_F(EMapChannel, PicturesAreWrittenOnlyForTheHeadOfTheList)
{
    exchange.SetFolder(2);
    exchange.SetGuids(5, {kFirst, kSecond});
    const std::vector<BYTE> picture = {1, 2, 3, 4};
    const std::string first = "0a0a0a0a-1111-2222-3333-444444444444";
    // The 36 characters of the GUID and 28 more fill all 64 bytes of the text field. The reply
    // must be refused although it begins with the GUID that is wanted.
    std::vector<BYTE> noTerminator = Reply(first + std::string(28, 'x'), 1, 2, 1, picture);
    struct Case {
        const char* what;
        std::vector<BYTE> body;
    };
    const Case refused[] = {
        {"unrequested GUID", Reply("0b0b0b0b-1111-2222-3333-444444444444", 1, 2, 1, picture)},
        {"nil GUID", Reply("00000000-0000-0000-0000-000000000000", 1, 2, 1, picture)},
        {"not a GUID", Reply("../../etc/passwd", 1, 2, 1, picture)},
        {"no terminator", noTerminator},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send(c.body), 0);
        EXPECT_EQ(exchange.GetGuidCount(5), 2);
    }
    // The second GUID is in the list but not at its head, so its picture must not have been
    // written.
    EXPECT_FALSE(OnDisk(kSecond, 2));
    EXPECT_FALSE(fs::exists(m_root / "DATA" / "CONNECTION0002" / "00000000-0000-0000-0000-000000000000"));

    // Upper-case text names the same picture; the file gets the canonical name.
    EXPECT_EQ(Send(Reply("0A0A0A0A-1111-2222-3333-444444444444", 9, 2, 1, picture)), 0);
    EXPECT_TRUE(OnDisk(kFirst, 2));
    EXPECT_EQ(exchange.GetGuidCount(5), 1);
    // The same reply again finds another head and changes nothing.
    EXPECT_EQ(Send(Reply(first, 9, 2, 1, picture)), 0);
    EXPECT_EQ(exchange.GetGuidCount(5), 1);

    // A server without the picture: nothing written, the list moves on.
    EXPECT_EQ(Send(Reply("0b0b0b0b-1111-2222-3333-444444444444", 10, 2, 0, {})), 0);
    EXPECT_FALSE(OnDisk(kSecond, 2));
    // Status 0 removes the GUID as well; otherwise one missing picture would hold up the rest of
    // the list.
    EXPECT_EQ(exchange.GetGuidCount(5), 0);
    RecordingWindow::Pump();
    // SetGuids, then one post per removal.
    EXPECT_EQ(guids.got.size(), 3u);
}

// The automatic map and the import window ask the same server: each gets
// its own e-map and pictures and hears only of those, so a reply to one
// never ends or feeds the other's wait.
TEST_F(EMapChannel, TheMapAndTheImportEachGetTheirOwnReplies)
{
    RecordingWindow importBlobs, importGuids;
    exchange.SetBlobTarget2(importBlobs.Hwnd(), WM_APP + 101);
    exchange.SetGuidTarget2(importGuids.Hwnd(), WM_APP + 102);
    constexpr auto kImport = EMapRequester::Import;
    // Both requesters use slot 5 and are told apart by the request id, 3 for the map and 4 for the
    // import. Calls that name no requester mean the map.
    exchange.SetExpectedId(5, 3);
    exchange.SetExpectedId(5, 4, kImport);
    const std::vector<BYTE> mapBytes = {0xFF, 1, 'E', 'M', 'A', 'P', 1};
    const std::vector<BYTE> importBytes = {0xFF, 1, 'E', 'M', 'A', 'P', 2};

    EXPECT_EQ(Send(Reply("", 3, 1, 1, mapBytes)), 0);
    RecordingWindow::Pump();
    EXPECT_EQ(Blob(5), mapBytes);
    CEMapStream stream;
    exchange.GetBlob(5, stream, kImport);
    EXPECT_TRUE(stream.GetBytes().empty());
    EXPECT_EQ(blobs.got.size(), 1u);
    EXPECT_TRUE(importBlobs.got.empty());

    EXPECT_EQ(Send(Reply("", 4, 1, 1, importBytes)), 0);
    RecordingWindow::Pump();
    exchange.GetBlob(5, stream, kImport);
    EXPECT_EQ(stream.GetBytes(), importBytes);
    EXPECT_EQ(Blob(5), mapBytes);
    EXPECT_EQ(blobs.got.size(), 1u);
    EXPECT_EQ(importBlobs.got, (std::vector<Received>{{WM_APP + 101, 5, 0}}));

    // The map waits for the second picture, the import for both.
    exchange.SetGuids(5, {kSecond});
    exchange.SetGuids(5, {kFirst, kSecond}, kImport);
    RecordingWindow::Pump();
    // Drops the posts of the two SetGuids calls, so that the counts below are of removals only.
    guids.got.clear();
    importGuids.got.clear();
    const std::vector<BYTE> picture = {1, 2, 3};
    // The second GUID is the map's head but stands behind the first for the import, so this one
    // reply empties the map's list and leaves the import's at 2.
    EXPECT_EQ(Send(Reply("0b0b0b0b-1111-2222-3333-444444444444", 8, 2, 1, picture)), 0);
    RecordingWindow::Pump();
    EXPECT_TRUE(OnDisk(kSecond));
    EXPECT_EQ(exchange.GetGuidCount(5), 0);
    EXPECT_EQ(exchange.GetGuidCount(5, kImport), 2);
    EXPECT_EQ(guids.got.size(), 1u);
    EXPECT_TRUE(importGuids.got.empty()) << "the map's picture says nothing to the import";

    EXPECT_EQ(Send(Reply("0a0a0a0a-1111-2222-3333-444444444444", 9, 2, 1, picture)), 0);
    // The import needs this picture again, because the earlier reply came while another GUID was
    // its head. The map's list is empty by now, so its window hears nothing more.
    EXPECT_EQ(Send(Reply("0b0b0b0b-1111-2222-3333-444444444444", 10, 2, 1, picture)), 0);
    RecordingWindow::Pump();
    EXPECT_EQ(exchange.GetGuidCount(5, kImport), 0);
    EXPECT_EQ(importGuids.got.size(), 2u);
    EXPECT_EQ(guids.got.size(), 1u);

    // Going down clears the map's share only.
    exchange.ClearBlob(5);
    EXPECT_TRUE(Blob(5).empty());
    exchange.GetBlob(5, stream, kImport);
    EXPECT_EQ(stream.GetBytes(), importBytes);
}

TEST(EMapExchange, RequestsAndIds)
{
    CEMapExchange exchange;
    EXPECT_EQ(exchange.NextRequestId(), 1u);
    EXPECT_EQ(exchange.NextRequestId(), 2u);
    const auto emap = BuildEMapRequest(kRequestEMap, 2, nullptr);
    // An e-map request names no picture, so its 64 bytes of text are zeros. In a request the type
    // is at 64 and the id at 68, the reverse of a reply.
    EXPECT_EQ(std::count(emap.begin(), emap.begin() + 64, 0), 64);
    EXPECT_EQ(GetLe(emap.data() + 64, 4), 1u);
    EXPECT_EQ(GetLe(emap.data() + 68, 4), 2u);
    const auto image = BuildEMapRequest(kRequestImage, 3, &kFirst);
    // The string ends at the first zero byte, so this also shows that the GUID text is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data())), "0a0a0a0a-1111-2222-3333-444444444444");
    EXPECT_EQ(GetLe(image.data() + 64, 4), 2u);
    EXPECT_EQ(GetLe(image.data() + 68, 4), 3u);

    GUID head;
    EXPECT_FALSE(exchange.PeekGuid(0, &head));
    exchange.SetGuids(0, {kFirst, kSecond});
    // Taking out a GUID behind the head must leave the head as it is.
    exchange.RemoveGuid(0, kSecond);
    ASSERT_TRUE(exchange.PeekGuid(0, &head));
    EXPECT_EQ(head, kFirst);
    // Slot 64 is one past the last and counts as empty.
    EXPECT_EQ(exchange.GetGuidCount(64), 0);
}

} // namespace
