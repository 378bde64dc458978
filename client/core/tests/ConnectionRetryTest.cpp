// The retry decision on each timer tick: which states and errors reconnect,
// which disarm, and that the operator's disconnect is never undone.

#include "client/core/ConnectionRetry.h"
#include "client/core/ConnectionStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A slot without sockets: Connect records the call and, like the real slot,
// resets the status and starts connecting.
class CFakeSlot : public IConnectionRetryTarget {
public:
    CConnectionStatus* GetStatus() override { return &m_status; }
    void Connect(const CAddress1& address, int mode) override
    {
        m_connects.push_back({address.m_host, mode});
        m_status.Reset();
        m_status.BeginConnecting();
    }

    // Brings the status into a state; failed states carry the error.
    void Enter(int state, int error = 0)
    {
        m_status.Reset();
        if (state == CConnectionStatus::kStateIdle)
            return;
        m_status.BeginConnecting();
        if (state == CConnectionStatus::kStateConnected) {
            m_status.SetLoggedIn(CConnectionStatus::kChannelVideo);
            m_status.SetLoggedIn(CConnectionStatus::kChannelControl);
        }
        if (state == CConnectionStatus::kStateFailed)
            m_status.SetError(error);
    }

    struct Call {
        std::string host;
        int mode;
    };
    std::vector<Call> m_connects;

private:
    CConnectionStatus m_status;
};

CAddress1 Server(const std::string& host)
{
    CAddress1 a;
    a.m_name = "north gate";
    a.m_host = host;
    a.m_port = "9000";
    return a;
}

struct TickCase {
    const char* what;
    int state;
    int error;
    bool reconnects;
    bool armedAfter;
};

class RetryTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(RetryTick, DecidesFromStateAndError)
{
    const TickCase& c = GetParam();
    CFakeSlot slot;
    CConnectionRetry retry;
    retry.Set(Server("10.0.0.7"), 1, &slot);
    slot.Enter(c.state, c.error);
    ASSERT_EQ(slot.GetStatus()->GetState(), c.state) << c.what;

    retry.OnTimer();

    EXPECT_EQ(slot.m_connects.size(), c.reconnects ? 1u : 0u) << c.what;
    if (c.reconnects) {
        EXPECT_EQ(slot.m_connects[0].host, "10.0.0.7");
        EXPECT_EQ(slot.m_connects[0].mode, 1) << "the stored mode goes back to Connect";
    }
    EXPECT_EQ(retry.IsArmed(), c.armedAfter) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    States, RetryTick,
    ::testing::Values(TickCase{"idle after a drop", 1, 0, true, true},
                      TickCase{"still connecting", 2, 0, false, true},
                      TickCase{"connected", 3, 0, false, true},
                      TickCase{"connection reset by peer", 4, 10054, true, true},
                      TickCase{"connection refused", 4, 10061, true, true},
                      TickCase{"login refused, wrong password", 4, 5, true, true},
                      TickCase{"login refused 1238", 4, 1238, true, true},
                      TickCase{"login time restriction", 4, 1239, false, false},
                      TickCase{"account expired", 4, 1931, false, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ConnectionRetry, UnarmedRetryDoesNothing)
{
    CFakeSlot slot;
    CConnectionRetry retry;
    EXPECT_FALSE(retry.IsArmed());
    retry.OnTimer();
    EXPECT_TRUE(slot.m_connects.empty());
}

TEST(ConnectionRetry, EmptyHostNeverReconnects)
{
    CFakeSlot slot;
    CConnectionRetry retry;
    retry.Set(Server(""), 0, &slot);
    for (int tick = 0; tick < 3; ++tick)
        retry.OnTimer();
    EXPECT_TRUE(slot.m_connects.empty());
    EXPECT_TRUE(retry.IsArmed());
}

TEST(ConnectionRetry, DisconnectByOperatorStaysDisconnected)
{
    CFakeSlot slot;
    CConnectionRetry retry;
    retry.Set(Server("10.0.0.7"), 0, &slot);
    // The operator's disconnect clears the retry first, then resets the slot.
    retry.Clear();
    slot.Enter(CConnectionStatus::kStateIdle);
    retry.OnTimer();
    EXPECT_TRUE(slot.m_connects.empty());
    EXPECT_FALSE(retry.IsArmed());
    EXPECT_TRUE(retry.GetAddress().m_host.empty()) << "a cleared retry forgets the server";
}

TEST(ConnectionRetry, KeepsRetryingAServerThatKeepsFailing)
{
    CFakeSlot slot;
    CConnectionRetry retry;
    retry.Set(Server("10.0.0.7"), 0, &slot);
    for (int attempt = 0; attempt < 4; ++attempt) {
        slot.Enter(CConnectionStatus::kStateFailed, 10061);
        retry.OnTimer();
        // The next tick finds the new attempt connecting and leaves it.
        retry.OnTimer();
    }
    EXPECT_EQ(slot.m_connects.size(), 4u);
    EXPECT_TRUE(retry.IsArmed());
}

TEST(ConnectionRetry, NewTargetReplacesTheOld)
{
    CFakeSlot slot;
    CConnectionRetry retry;
    retry.Set(Server("10.0.0.7"), 0, &slot);
    retry.Set(Server("10.0.0.8"), 1, &slot);
    retry.OnTimer();
    ASSERT_EQ(slot.m_connects.size(), 1u);
    EXPECT_EQ(slot.m_connects[0].host, "10.0.0.8");
    EXPECT_EQ(slot.m_connects[0].mode, 1);
}

// Ticks from a refusal's first sighting up to and including the tick that
// connects again, for `refusals` refusals in a row (each attempt refused).
std::vector<int> TicksUntilEachRetry(CConnectionRetry& retry, CFakeSlot& slot, int refusals)
{
    std::vector<int> waits;
    for (int r = 0; r < refusals; ++r) {
        slot.Enter(CConnectionStatus::kStateFailed, 5);
        const size_t before = slot.m_connects.size();
        int ticks = 0;
        while (slot.m_connects.size() == before && ticks < 1000) {
            retry.OnTimer();
            ++ticks;
        }
        waits.push_back(ticks);
    }
    return waits;
}

// A refused password is tried again, but each refusal doubles the wait, up
// to 5 minutes, so an account that the server locks after a few bad logins
// is not hammered every 5 s.
TEST(ConnectionRetry, WrongPasswordBacksOffUpToFiveMinutes)
{
    CFakeSlot slot;
    CConnectionRetry retry;
    retry.Set(Server("10.0.0.7"), 0, &slot);
    EXPECT_EQ(TicksUntilEachRetry(retry, slot, 9), (std::vector<int>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    EXPECT_TRUE(retry.IsArmed());
}

TEST(ConnectionRetry, BackOffStartsAgainAfterLoginNewTargetOrDisconnect)
{
    // Each leaves the retry armed for the same server.
    struct Case {
        const char* what;
        void (*reset)(CConnectionRetry&, CFakeSlot&);
    } cases[] = {
        {"a login seen by the tick",
         [](CConnectionRetry& retry, CFakeSlot& slot) {
             slot.Enter(CConnectionStatus::kStateConnected);
             retry.OnTimer();
         }},
        {"a login reported by the slot", [](CConnectionRetry& retry, CFakeSlot&) { retry.OnLoggedIn(); }},
        {"a new target", [](CConnectionRetry& retry, CFakeSlot& slot) { retry.Set(Server("10.0.0.7"), 0, &slot); }},
        {"the operator's disconnect, then a new connect",
         [](CConnectionRetry& retry, CFakeSlot& slot) {
             retry.Clear();
             retry.Set(Server("10.0.0.7"), 0, &slot);
         }},
    };
    for (const Case& c : cases) {
        CFakeSlot slot;
        CConnectionRetry retry;
        retry.Set(Server("10.0.0.7"), 0, &slot);
        ASSERT_EQ(TicksUntilEachRetry(retry, slot, 4), (std::vector<int>{1, 2, 4, 8})) << c.what;
        EXPECT_EQ(retry.GetNextBackoffTicks(), 16) << c.what;
        c.reset(retry, slot);
        EXPECT_EQ(retry.GetNextBackoffTicks(), 1) << c.what;
        EXPECT_EQ(TicksUntilEachRetry(retry, slot, 2), (std::vector<int>{1, 2})) << c.what;
    }
}

// Network errors between refusals neither wait nor cut the refusals' wait
// short: only a login does.
TEST(ConnectionRetry, NetworkErrorsDoNotResetTheBackOff)
{
    CFakeSlot slot;
    CConnectionRetry retry;
    retry.Set(Server("10.0.0.7"), 0, &slot);
    ASSERT_EQ(TicksUntilEachRetry(retry, slot, 3), (std::vector<int>{1, 2, 4}));
    slot.Enter(CConnectionStatus::kStateFailed, 10061);
    retry.OnTimer();
    EXPECT_EQ(slot.m_connects.size(), 4u) << "a refused connection is tried at the next tick";
    EXPECT_EQ(TicksUntilEachRetry(retry, slot, 1), (std::vector<int>{8}));
}

} // namespace
