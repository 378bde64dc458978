// The configuration file, several servers in one process, and the sender of
// outside events against a scripted listener.

#include "tools/simulator/EventSender.h"
#include "tools/simulator/Simulator.h"
#include "tools/simulator/tests/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace zem::sim {
namespace {

using namespace test;

// Checks the parser against one text with two differing servers and a table of bad lines, then
// starts real servers from the same text and talks to them over loopback. The event sender is
// tested against FakeListener, which serves one connection on its own thread and stores the bodies
// it receives. Servers and listener use ports picked by the system and read back afterwards. The
// expected masks, offsets and bytes are written out by hand, so a change of format shows up here.
constexpr const char* kTwoServers = R"(
# two servers
[server yard]
port = 0
version = 22
login = challenge
challenge_text = xyz
user.operator = secret
cameras = 2
camera.5.name = Dome
camera.5.dome = 7
camera.5.codec = h264
camera.5.size = 320x240
camera.5.clip_frames = 50
camera.5.max_fps = 25
camera.5.dome_command.46 = 3, Wiper on
inputs = 3
outputs = 1
audio = 1
emap = builtin
audio_text.2 = Bell

watermark_id = 00112233445566778899aabbccddeeff
watermark_key = 0102030405060708

[server office]
port = 0
text = Office
state_interval_ms = 0
)";

TEST(ConfigTest, ParsesServersItemsAndDefaults)
{
    std::string error;
    const auto cfg = ParseSimConfig(kTwoServers, &error);
    ASSERT_TRUE(cfg) << error;
    ASSERT_EQ(cfg->servers.size(), 2u);
    const auto& yard = cfg->servers[0];
    EXPECT_EQ(yard.name, "yard");
    EXPECT_EQ(yard.version, 22u);
    EXPECT_EQ(yard.login, LoginMode::Challenge);
    EXPECT_EQ(yard.users.at("operator"), "secret");
    // "cameras = 2" sets bits 0 and 1, and the camera.5 lines add bit 5: 1 + 2 + 32 = 0x23.
    EXPECT_EQ(yard.CameraMask(), 0x23u);
    // Default names count from 1 while the indexes count from 0.
    EXPECT_EQ(yard.cameras[0].name, "Camera 1");
    EXPECT_EQ(yard.cameras[5].name, "Dome");
    EXPECT_EQ(yard.cameras[5].flags, 7u);
    EXPECT_EQ(yard.cameras[5].codec, kCodecH264);
    EXPECT_EQ(yard.cameras[5].width, 320);
    EXPECT_EQ(yard.cameras[5].clipFrames, 50);
    EXPECT_EQ(yard.cameras[5].maxFps, 25);
    EXPECT_EQ(yard.cameras[0].clipFrames, 0);
    ASSERT_EQ(yard.cameras[5].domeNamed.size(), 1u);
    // The value "3, Wiper on" is split at the comma into the kind and the name, without the blank
    // between them.
    EXPECT_EQ(yard.cameras[5].domeNamed[0].kind, 3u);
    EXPECT_EQ(yard.cameras[5].domeNamed[0].name, "Wiper on");
    // Three inputs set bits 0 to 2: 1 + 2 + 4 = 7.
    EXPECT_EQ(yard.InputMask(), 0x7u);
    EXPECT_EQ(yard.AudioMask(), 0x1u);
    EXPECT_FALSE(yard.emap.empty());
    EXPECT_EQ(yard.EffectiveChallengeValue(), 8u); // e-maps on offer
    // Only audio_text.2 is given, so the list must grow to 3 entries for index 2 to exist.
    ASSERT_EQ(yard.audioTexts.size(), 3u);
    EXPECT_EQ(yard.audioTexts[2], "Bell");
    ASSERT_TRUE(yard.watermark);
    // Hex pairs are stored in the order written: the last pair of the id lands in byte 15, the
    // first pair of the key in byte 0.
    EXPECT_EQ(yard.watermark->id[15], 0xFF);
    EXPECT_EQ(yard.watermark->key[0], 0x01);
    // Settings of one section must not carry over into the next.
    EXPECT_FALSE(cfg->servers[1].watermark);
    EXPECT_EQ(cfg->servers[1].text, "Office");
    EXPECT_EQ(cfg->servers[1].stateIntervalMs, 0);
    EXPECT_EQ(cfg->servers[1].EffectiveChallengeValue(), 0u);
}

TEST(ConfigTest, BadLinesAreRefusedWithTheirNumber)
{
    // error is a piece of text that the parser's message must contain, not the whole message.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"port = 9000\n", "line 1"},
        {"[server a]\nport = 70000\n", "line 2"},
        {"[server a]\n\ncamera.0.size = 100x100\n", "line 3"},
        {"[server a]\ncamera.32.name = x\n", "line 2"},
        {"[server a]\ncamera.0.codec = mpeg\n", "line 2"},
        {"[server a]\ncamera.0.max_fps = 61\n", "line 2"},
        {"[server a]\ncamera.0.clip_frames = -1\n", "line 2"},
        {"[server a]\nlogin = maybe\n", "line 2"},
        {"[server a]\nwatermark_key = 01020304\n", "line 2"},
        {"[server a]\nwatermark_id = zz112233445566778899aabbccddeeff\n", "line 2"},
        {"[server a]\nnonsense\n", "line 2"},
        {"[server a\n", "line 1"},
        {"[client a]\n", "line 1"},
        {"[server a]\nemap = /nonexistent/file\n", "line 2"},
        {"", "no [server"},
    };
    for (const auto& c : cases) {
        std::string error;
        // EXPECT rather than ASSERT, so that one failing case does not hide the rest; the text is
        // printed to tell them apart.
        EXPECT_FALSE(ParseSimConfig(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(ConfigTest, FilePathsAreTakenFromTheFilesFolder)
{
    const std::string dir = ::testing::TempDir();
    {
        // Both streams are temporaries that close at the end of their statement, so the files are
        // complete before LoadSimConfig reads them.
        std::ofstream(dir + "/sim_map.bin", std::ios::binary) << "MAPDATA";
        // The map is named without a folder, so it is found only if the path is resolved against
        // the folder of sim.ini, unless the test happens to run there.
        std::ofstream(dir + "/sim.ini") << "[server s]\nemap = sim_map.bin\n";
    }
    std::string error;
    const auto cfg = LoadSimConfig(dir + "/sim.ini", &error);
    ASSERT_TRUE(cfg) << error;
    EXPECT_EQ(std::string(cfg->servers[0].emap.begin(), cfg->servers[0].emap.end()), "MAPDATA");
}

TEST(SimulatorTest, StartsEveryServerOnItsOwnPorts)
{
    std::string error;
    const auto cfg = ParseSimConfig(kTwoServers, &error);
    ASSERT_TRUE(cfg) << error;
    Simulator sim(*cfg);
    ASSERT_TRUE(sim.Start(&error)) << error;
    ASSERT_EQ(sim.Count(), 2u);
    SimServer* yard = sim.Find("yard");
    SimServer* office = sim.Find("office");
    ASSERT_TRUE(yard && office);
    EXPECT_NE(yard->VideoPort(), office->VideoPort());
    // Clients rely on the control port being the video port plus 1, so a free port alone is not
    // enough: the pair must be free.
    EXPECT_EQ(yard->ControlPort(), yard->VideoPort() + 1);

    RawClient a, b;
    ASSERT_TRUE(a.Connect(yard->VideoPort()));
    ASSERT_TRUE(b.Connect(office->VideoPort()));
    Message ra, rb;
    EXPECT_EQ(LoginVideo(a, "operator", "secret", &ra), 0u);
    // The office section lists no users, and a made-up name and password are expected to get in.
    EXPECT_EQ(LoginVideo(b, "x", "y", &rb), 0u);
    // The login reply carries the camera mask at offset 8, the same 0x23 that the parser test
    // expects.
    EXPECT_EQ(ReadU32(ra.body, 8), 0x23u);
    EXPECT_EQ(ReadNarrow(rb.body, 36, 30), "Office");
    // Each server records only its own client.
    EXPECT_EQ(yard->Log().Find(Match::Event(EventKind::LoggedIn)).size(), 1u);
    EXPECT_EQ(office->Log().Find(Match::Event(EventKind::LoggedIn)).size(), 1u);
}

TEST(SimulatorTest, TakenPortIsAnError)
{
    ServerConfig first;
    SimServer a(first);
    ASSERT_TRUE(a.Start());
    ServerConfig second;
    // Takes the port the first server really got, which is known only after its Start.
    second.port = a.VideoPort();
    SimServer b(second);
    std::string error;
    EXPECT_FALSE(b.Start(&error));
    EXPECT_FALSE(error.empty());
}

// A scripted event listener: accepts one connection, acknowledges events
// whose receiver password matches, closes otherwise.
class FakeListener {
public:
    explicit FakeListener(std::string password) : m_password(std::move(password))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        // The port stays 0 from the initialisation above, so the system picks a free one and
        // getsockname reads it back.
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(m_fd, 4);
        socklen_t len = sizeof sa;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len);
        m_port = ntohs(sa.sin_port);
        // Started last, when the socket is listening and m_port is set. A sender may connect
        // before the thread reaches accept; the connection then waits in the backlog.
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeListener()
    {
        // The thread must end before the socket is closed and before m_thread is destroyed, since
        // destroying a joinable std::thread terminates the process. Serve waits in accept until
        // someone connects, so a test must connect once or this never returns.
        Join();
        ::close(m_fd);
    }
    std::uint16_t Port() const { return m_port; }
    // Waits until the sender has gone; then the bodies can be read.
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Filled by the listener's thread without a lock, so read it only after Join.
    std::vector<Bytes> bodies;

private:
    void Serve()
    {
        const int c = ::accept(m_fd, nullptr, nullptr);
        for (;;) {
            std::uint8_t header[8];
            if (!ReadAll(c, header, 8))
                break;
            Bytes body(ReadU32(std::span(header, 8), 4));
            // The body is read only if the header says type 1 and 396 bytes; the order of the
            // conditions matters.
            if (ReadU32(std::span(header, 8), 0) != 1 || body.size() != 396 || !ReadAll(c, body.data(), body.size()))
                break;
            // Stored before the password check, so a refused event is recorded as well.
            bodies.push_back(body);
            if (ReadNarrow(body, 192, 32) != m_password)
                break;
            // Type 2 and body length 4, both little-endian, then a body of four zero bytes.
            const std::uint8_t ack[12] = {2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
            ::send(c, ack, sizeof ack, MSG_NOSIGNAL);
        }
        ::close(c);
    }
    static bool ReadAll(int fd, std::uint8_t* p, std::size_t n)
    {
        // recv may return fewer bytes than asked for, so a 396-byte body can take several rounds.
        while (n) {
            const ssize_t r = ::recv(fd, p, n, 0);
            // 0 means that the peer closed the connection, a negative value is an error; either
            // way the message stays incomplete.
            if (r <= 0)
                return false;
            p += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }

    std::string m_password;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

TEST(EventSenderTest, EventsAreAcknowledgedInOrder)
{
    OutsideEvent first, second;
    first.receiverPassword = second.receiverPassword = "listen";
    first.text = "first";
    second.text = "second";
    FakeListener listener("listen");
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", listener.Port(), {first, second}), SendResult::Acknowledged);
    listener.Join(); // the sender closed its connection
    ASSERT_EQ(listener.bodies.size(), 2u);
    EXPECT_EQ(ReadNarrow(listener.bodies[0], 224, 128), "first");
    EXPECT_EQ(ReadNarrow(listener.bodies[1], 224, 128), "second");
}

TEST(EventSenderTest, BodyLayoutIsByteExact)
{
    OutsideEvent e;
    // Fills its 32-byte field to the last byte, so a login cut to 31 bytes and a zero would fail
    // the comparison below.
    e.login = std::string(32, 'L');
    e.password = "pw";
    e.receiverPassword = "listen";
    e.text = "Door forced";
    e.source = "Plant 2";
    e.serverPort = 9000;
    e.loginOption = 1;
    e.actionKind = 3;
    e.actionParameter = 7;
    const Bytes b = EventBody(e);
    ASSERT_EQ(b.size(), 396u);
    const Bytes framed = Frame(kEventMessageType, b);
    ASSERT_EQ(framed.size(), 404u);
    // 396 is 0x018C, so the length goes out as 8C 01 00 00 after the type 1.
    EXPECT_EQ(Bytes(framed.begin(), framed.begin() + 8), (Bytes{1, 0, 0, 0, 0x8C, 1, 0, 0}));
    EXPECT_EQ(std::string(b.begin() + 128, b.begin() + 160), std::string(32, 'L'));
    EXPECT_EQ(ReadNarrow(b, 160, 32), "pw");
    EXPECT_EQ(ReadNarrow(b, 192, 32), "listen");
    // The fields follow each other without gaps: this one starts at 224 and is 128 bytes long, so
    // the source starts at 352 and the first number at 384.
    EXPECT_EQ(ReadNarrow(b, 224, 128), "Door forced");
    EXPECT_EQ(ReadNarrow(b, 352, 32), "Plant 2");
    EXPECT_EQ(ReadU32(b, 384), 9000u);
    EXPECT_EQ(ReadU32(b, 388), 1u);
    EXPECT_EQ(ReadU16(b, 392), 3);
    EXPECT_EQ(ReadU16(b, 394), 7);
}

TEST(EventSenderTest, WrongPasswordEndsWithoutAcknowledgement)
{
    OutsideEvent e;
    e.receiverPassword = "wrong";
    FakeListener listener("listen");
    // The listener leaves its loop without an acknowledgement and closes, which the sender must
    // report as Closed and not as a failed connection.
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", listener.Port(), {e}), SendResult::Closed);
}

TEST(EventSenderTest, NobodyListeningIsAConnectFailure)
{
    ServerConfig cfg;
    std::uint16_t port;
    {
        // The server runs only to obtain a port number that was free a moment ago and that nobody
        // listens on once the block ends.
        SimServer s(cfg);
        ASSERT_TRUE(s.Start());
        port = s.VideoPort();
    } // stopped: the port is closed again
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", port, {OutsideEvent{}}), SendResult::ConnectFailed);
}

} // namespace
} // namespace zem::sim
