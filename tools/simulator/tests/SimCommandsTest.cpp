// The console commands of the zem_simulator program, scripted.

#include "tools/simulator/SimCommands.h"
#include "tools/simulator/tests/RawClient.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zem::sim {
namespace {

using namespace test;

// Gives each test a running simulator with one server, "main", and a control connection that is
// already logged in.
class SimCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerConfig s;
        s.name = "main";
        s.SetCameraCount(2);
        s.SetInputCount(2);
        s.SetOutputCount(1);
        s.stateIntervalMs = 0;
        s.audioPacketMs = 0;
        SimConfig cfg;
        cfg.servers.push_back(s);
        sim = std::make_unique<Simulator>(cfg);
        ASSERT_TRUE(sim->Start());
        ASSERT_TRUE(control.Connect(sim->Server(0).ControlPort()));
        ASSERT_EQ(LoginControl(control, "u", "p"), 0u);
        // Drops what the server sends up to and including this message, so a test starts reading
        // after it.
        ASSERT_TRUE(control.ReceiveType(msg::kCtlStateMasks));
    }

    // Members are destroyed in reverse order, so the control socket closes before the simulator
    // goes.
    std::unique_ptr<Simulator> sim;
    RawClient control;
};

TEST_F(SimCommandsTest, EventCommandsReachTheClient)
{
    struct Case {
        const char* line;
        std::uint32_t event, index;
    };
    // Switching an input on or off gives different event codes, 22 and 23, while `event` passes
    // its code and index through unchanged.
    const Case cases[] = {
        {"input main 1 on", 22, 1}, {"input main 1 off", 23, 1}, {"contact main 0 on", 12, 0},
        {"output main 0 on", 10, 0}, {"event main 18 1", 18, 1},
    };
    // The cases share one connection, so a surplus event from one command would be read by the
    // next case and fail it there.
    for (const auto& c : cases) {
        EXPECT_EQ(RunCommand(*sim, c.line), "ok") << c.line;
        auto m = control.ReceiveType(msg::kCtlEvent);
        ASSERT_TRUE(m) << c.line;
        EXPECT_EQ(ReadU32(m->body, 0), c.event) << c.line;
        EXPECT_EQ(ReadU32(m->body, 4), c.index) << c.line;
    }
}

TEST_F(SimCommandsTest, UserStateCommandReachesTheVideoConnection)
{
    RawClient video;
    ASSERT_TRUE(video.Connect(sim->Server(0).VideoPort()));
    ASSERT_EQ(LoginVideo(video, "u", "p"), 0u);
    struct Case {
        const char* line;
        std::uint32_t a, b;
    };
    // B is optional and arrives as 0 when left out.
    const Case cases[] = {{"userstate main 1", 1, 0}, {"userstate main 2 7", 2, 7}, {"userstate main 0", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(RunCommand(*sim, c.line), "ok") << c.line;
        auto m = video.ReceiveType(msg::kVidUserState);
        ASSERT_TRUE(m) << c.line;
        EXPECT_EQ(ReadU32(m->body, 0), c.a) << c.line;
        EXPECT_EQ(ReadU32(m->body, 4), c.b) << c.line;
    }
    // A missing A and one that is not a number both get the usage text.
    EXPECT_EQ(RunCommand(*sim, "userstate main"), "userstate SERVER A [B]");
    EXPECT_EQ(RunCommand(*sim, "userstate main x"), "userstate SERVER A [B]");
}

TEST_F(SimCommandsTest, HistoryCommandSendsTheInputsActivations)
{
    // The input must go on first, so that its history holds an activation with a time other than
    // 0.
    EXPECT_EQ(RunCommand(*sim, "input main 1 on"), "ok");
    EXPECT_EQ(RunCommand(*sim, "history main 1"), "ok");
    auto h = control.ReceiveType(msg::kCtlInputHistory);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->body[0], 1);
    // The first entry's time is the eight bytes from offset 5, compared with the server's own
    // record for input 1.
    EXPECT_EQ(ReadU64(h->body, 5), sim->Server(0).InputHistoryTimes(1)[0]);
    EXPECT_NE(ReadU64(h->body, 5), 0u);
    // 32 is the first index outside the range.
    EXPECT_EQ(RunCommand(*sim, "history main 32"), "history SERVER INPUT(0-31)");
}

TEST_F(SimCommandsTest, MisbehaviourCommandsTakeEffect)
{
    EXPECT_EQ(RunCommand(*sim, "malformed main control type"), "ok");
    // Type 10001 is one above the highest that MessageReader accepts, so Receive would give
    // nullopt here; the eight header bytes are read raw instead.
    const Bytes header = control.ReceiveRaw(8);
    ASSERT_EQ(header.size(), 8u);
    EXPECT_EQ(ReadI32(header, 0), 10001);

    EXPECT_EQ(RunCommand(*sim, "refuse main control 4 hello"), "ok");
    // The refusal is tried on a new connection, which keeps `control` open for the close command.
    RawClient second;
    ASSERT_TRUE(second.Connect(sim->Server(0).ControlPort()));
    EXPECT_EQ(LoginControl(second, "u", "p"), 4u);
    EXPECT_EQ(RunCommand(*sim, "refuse main control off"), "ok");

    EXPECT_EQ(RunCommand(*sim, "close main all"), "ok");
    // WaitClosed discards bytes without parsing them, so the malformed header sent earlier does
    // not matter.
    EXPECT_TRUE(control.WaitClosed());
}

TEST_F(SimCommandsTest, AudioCommandsTakeEffect)
{
    EXPECT_EQ(RunCommand(*sim, "audio main 2 on 8000"), "ok");
    EXPECT_EQ(RunCommand(*sim, "badaudio main count"), "ok");
    auto m = control.ReceiveType(msg::kCtlAudioData);
    ASSERT_TRUE(m);
    // Both offsets start after 12 bytes: the mask is at byte 20, where channel 2 is 1 << 2 = 4,
    // and the count at byte 24.
    EXPECT_EQ(ReadU32(m->body, 12 + 8), 0x4u); // channel 2 is on
    EXPECT_EQ(ReadU16(m->body, 12 + 12), 33);   // and the count broken
    const std::string path = ::testing::TempDir() + "sim-mic.wav";
    EXPECT_EQ(RunCommand(*sim, "mic main " + path), "ok");
    std::remove(path.c_str());
}

TEST_F(SimCommandsTest, DomeCommandDescribesTheCameraAgainWithItsNewBits)
{
    RawClient video;
    ASSERT_TRUE(video.Connect(sim->Server(0).VideoPort()));
    ASSERT_EQ(LoginVideo(video, "u", "p"), 0u);
    EXPECT_EQ(RunCommand(*sim, "dome main 1 5"), "ok");
    auto m = video.ReceiveType(msg::kVidCameraInfo);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->body[0], 1);
    // The mask keeps the three low bits that the command sets; 5 is bits 0 and 2. Other flag bits
    // may have any value.
    EXPECT_EQ(ReadU32(m->body, 1) & 7u, 5u);
    EXPECT_EQ(sim->Server(0).Config().cameras[1].flags & 7u, 5u);
    // A second value shows that the bits are replaced, not added: 5 | 2 would give 7.
    EXPECT_EQ(RunCommand(*sim, "dome main 1 2"), "ok");
    m = video.ReceiveType(msg::kVidCameraInfo);
    ASSERT_TRUE(m);
    EXPECT_EQ(ReadU32(m->body, 1) & 7u, 2u) << "bits 0 and 2 cleared, bit 1 set";
}

TEST_F(SimCommandsTest, BadLinesAreAnsweredNotObeyed)
{
    // Covers unknown commands, servers and keywords, missing arguments, a path that cannot be
    // written, and values just out of range, such as 8 for the three dome bits.
    const char* const lines[] = {"bogus main", "event nosuch 1 2", "event main", "close main sideways",
                                 "malformed main video weird", "badframe main 0 odd", "badaudio main loud",
                                 "audio main 32 on 8000", "audio main 0 on 0", "mic main",
                                 "dome main 32 1", "dome main 0 8", "dome main 0",
                                 "mic main /nonexistent-folder/mic.wav"};
    for (const char* line : lines) {
        // Only a non-empty answer other than "ok" is required, so the wording of the errors can
        // change without breaking the test.
        const std::string answer = RunCommand(*sim, line);
        EXPECT_FALSE(answer.empty()) << line;
        EXPECT_NE(answer, "ok") << line;
    }
    EXPECT_NE(RunCommand(*sim, "help").find("commands"), std::string::npos);
    EXPECT_NE(RunCommand(*sim, "list").find("main: video port"), std::string::npos);
}

} // namespace
} // namespace zem::sim
