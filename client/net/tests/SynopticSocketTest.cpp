// The reachability probe against the simulator: a server that answers the
// keep-alive, one that stays silent, one that is not there, a host that
// cannot be resolved; and the lookup never holds up the probing thread.
#include "client/net/SynopticSocket.h"

#include "client/net/ConnectionLink.h"
#include "platform/msg/tests/PumpUntil.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

struct ResultSink : ISynopticProbeSink {
    std::optional<BOOL> result;
    int reports = 0;
    void OnProbeResult(BOOL reachable) override
    {
        result = reachable;
        ++reports;
    }
};

// Holds the lookups of a test resolver until released. Shared with the
// lookup threads, which may outlive the test's frame.
struct LookupGate {
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    bool entered = false;

    static std::shared_ptr<LookupGate> Install()
    {
        auto gate = std::make_shared<LookupGate>();
        CHostLookup::SetResolverForTesting([gate](const std::string&, int& error) {
            std::unique_lock<std::mutex> hold(gate->lock);
            gate->entered = true;
            gate->cv.notify_all();
            gate->cv.wait(hold, [&] { return gate->release; });
            error = 0;
            return std::string("127.0.0.1");
        });
        return gate;
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> hold(lock);
        return cv.wait_for(hold, std::chrono::seconds(30), [&] { return entered; });
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            release = true;
        }
        cv.notify_all();
    }
};

class SynopticProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        zem::sim::ServerConfig cfg;
        cfg.name = "probe target";
        server = std::make_unique<zem::sim::SimServer>(cfg);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    void TearDown() override
    {
        CHostLookup::SetResolverForTesting(nullptr);
        if (server)
            server->Stop();
    }
    // Runs one probe on this thread and pumps until it reports.
    std::optional<BOOL> Probe(const std::string& host, const std::string& port, UINT timeoutMs = 20000)
    {
        ResultSink sink;
        CSynopticSocket probe(sink, timeoutMs);
        probe.Start(host, port);
        EXPECT_FALSE(probe.IsIdle());
        EXPECT_TRUE(PumpUntil([&] { return sink.result.has_value(); }, 60000));
        EXPECT_TRUE(probe.IsIdle());
        EXPECT_EQ(sink.reports, sink.result ? 1 : 0);
        return sink.result;
    }
    std::string VideoPort() const { return std::to_string(server->VideoPort()); }

    std::unique_ptr<zem::sim::SimServer> server;
};

TEST_F(SynopticProbe, ServerThatAnswersTheKeepAliveIsReachable)
{
    EXPECT_EQ(Probe("127.0.0.1", VideoPort()), TRUE);
    EXPECT_EQ(Probe("localhost", VideoPort()), TRUE);
}

// The probe reads the port text as the connections do: a server they log
// in to is reachable whatever blanks the address book entry carries.
TEST_F(SynopticProbe, PortTextIsReadAsTheConnectionsReadIt)
{
    for (const std::string& port : {VideoPort() + " ", " " + VideoPort(), "\t" + VideoPort() + "\t", "+" + VideoPort(),
                                    VideoPort() + "x"}) {
        SCOPED_TRACE("\"" + port + "\"");
        EXPECT_EQ(ServerPortNumber(port), static_cast<int>(server->VideoPort()));
        EXPECT_EQ(Probe("127.0.0.1", port), TRUE);
    }
}

TEST_F(SynopticProbe, SilentServerIsUnreachableAfterTheTimeOut)
{
    server->SetStalled(zem::sim::Target::Control, true);
    EXPECT_EQ(Probe("127.0.0.1", VideoPort(), 300), FALSE);
}

TEST_F(SynopticProbe, UnreachableCases)
{
    const std::string freePort = VideoPort();
    server->Stop();
    struct Case {
        const char* name;
        std::string host;
        std::string port;
    } cases[] = {
        {"nothing listens", "127.0.0.1", freePort},
        {"unknown host", "no-such-host.invalid", freePort},
        {"port text no number", "127.0.0.1", "nine"},
        {"port out of range", "127.0.0.1", "65535"},
        {"empty host", "", freePort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Probe(c.host, c.port), FALSE);
    }
}

TEST_F(SynopticProbe, TheLookupDoesNotHoldUpTheProbingThread)
{
    auto gate = LookupGate::Install();
    ResultSink sink;
    CSynopticSocket probe(sink);
    probe.Start("slow.example", VideoPort());
    ASSERT_TRUE(gate->WaitEntered());
    // Start returned while the lookup is still held, and this thread's
    // messages go on being handled meanwhile.
    PumpPending();
    EXPECT_FALSE(sink.result.has_value());
    gate->Release();
    ASSERT_TRUE(PumpUntil([&] { return sink.result.has_value(); }));
    EXPECT_EQ(sink.result, TRUE);
}

TEST_F(SynopticProbe, AProbeDestroyedDuringItsLookupIsNotCalled)
{
    auto gate = LookupGate::Install();
    ResultSink sink;
    {
        CSynopticSocket probe(sink);
        probe.Start("gone.example", VideoPort());
        ASSERT_TRUE(gate->WaitEntered());
    }
    gate->Release();
    // The lookup's post goes to a window that no longer exists; a probe made
    // afterwards gets only its own result.
    CHostLookup::SetResolverForTesting(nullptr);
    ResultSink second;
    CSynopticSocket next(second);
    next.Start("127.0.0.1", VideoPort());
    ASSERT_TRUE(PumpUntil([&] { return second.result.has_value(); }));
    EXPECT_EQ(second.result, TRUE);
    EXPECT_EQ(sink.reports, 0);
}

} // namespace
