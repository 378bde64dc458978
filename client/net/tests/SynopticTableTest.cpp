// The synoptic table over loopback: the simulator answers the probe, a
// stalled simulator stays silent, a port without a listener refuses. Hosts
// 127.0.0.x are all this machine, which gives many distinct servers.
#include "client/net/SynopticTable.h"
#include "platform/msg/tests/PumpUntil.h"
#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

// Builds one address book record. With check 0 the table keeps no entry for the host and reports
// kNotTested.
CAddress1 Server(const std::string& name, const std::string& host, const std::string& port, int check = 1)
{
    CAddress1 a;
    a.m_name = name;
    a.m_host = host;
    a.m_port = port;
    a.m_synopticCheck = check;
    return a;
}

// Gives a test one port that answers probes and one that refuses them. Tests that check due times
// call Tick() by hand instead of starting the timer, so they decide when a probe begins, and use
// WaitIdle before they look at its outcome.
class SynopticTable : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        zem::sim::ServerConfig cfg;
        server = std::make_unique<zem::sim::SimServer>(cfg);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        port = std::to_string(server->VideoPort());
        // A port pair that nobody listens on once its server is gone.
        zem::sim::SimServer gone(cfg);
        // Runs beside the first server, so the two cannot hold the same port and closedPort
        // differs from port.
        ASSERT_TRUE(gone.Start(&error)) << error;
        closedPort = std::to_string(gone.VideoPort());
        gone.Stop();
    }
    void TearDown() override
    {
        if (server)
            server->Stop();
        SettingsTest::TearDown();
    }
    // Pumps until the table has no probe running.
    static bool WaitIdle(CSynopticTable& table)
    {
        // Probe results reach the table through this thread's messages, so a plain sleep would not
        // let it go idle.
        return PumpUntil([&] { return !table.IsBusy(); }, 60000);
    }

    std::unique_ptr<zem::sim::SimServer> server;
    std::string port;
    std::string closedPort;
    // A table sees changes to this book on its next Tick(), so tests edit records in place. The
    // book must outlive the tables.
    CAddressBook1 book;
};

TEST_F(SynopticTable, MarksAnsweringSilentAndUnknownServers)
{
    zem::sim::ServerConfig cfg;
    zem::sim::SimServer silent(cfg);
    std::string error;
    ASSERT_TRUE(silent.Start(&error)) << error;
    silent.SetStalled(zem::sim::Target::Control, true);

    book.Add(Server("answers", "127.0.0.1", port));
    book.Add(Server("silent", "127.0.0.2", std::to_string(silent.VideoPort())));
    book.Add(Server("unknown", "no-such-host.invalid", port));
    book.Add(Server("unchecked", "127.0.0.3", port, 0));

    // A 20 ms tick and a 500 ms probe time-out replace the defaults to keep the test short.
    CSynopticTable table(book, 20, 500);
    table.Start();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return table.GetStateForHost(book.GetAt(0)) == CSynopticTable::kActive &&
                   table.GetStateForHost(book.GetAt(1)) == CSynopticTable::kInactive &&
                   table.GetStateForHost(book.GetAt(2)) == CSynopticTable::kInactive;
        },
        120000));
    EXPECT_EQ(table.GetStateForHost(book.GetAt(3)), CSynopticTable::kNotTested);
    table.Stop();
    silent.Stop();
}

TEST_F(SynopticTable, FortyServersStretchTheCycleBeyondThePeriod)
{
    for (int i = 1; i <= 40; ++i)
        book.Add(Server("s" + std::to_string(i), "127.0.0." + std::to_string(i), closedPort));
    CSynopticTable table(book);
    ASSERT_FALSE(table.IsActive());
    table.Tick();
    const auto& entries = table.GetEntries();
    ASSERT_EQ(entries.size(), 40u);
    // The last due entry goes first.
    EXPECT_EQ(entries[39].due, 80000);
    EXPECT_EQ(entries[39].state, CSynopticTable::kChecking);
    // Entry 0 began at 0 and the tick took 2000 off it. It stays overdue until a later tick picks
    // it.
    EXPECT_EQ(entries[0].due, -2000);
    EXPECT_TRUE(table.IsBusy());
    ASSERT_TRUE(WaitIdle(table));
}

TEST_F(SynopticTable, PeriodInMinutesIsMultipliedOutWithoutOverflow)
{
    struct Case {
        int period;
        // Due times in ms. Period 0 falls back to one tick for the single entry, 2000. 35791 *
        // 60000 = 2147460000 still fits an int, while 35792 * 60000 = 2147520000 would pass
        // INT_MAX (2147483647) and is capped there.
        int due;
    } cases[] = {{0, 2000}, {1, 60000}, {35791, 35791 * 60000}, {35792, INT_MAX}, {40000, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        book.RemoveAll();
        book.Add(Server("one", "127.0.0.1", closedPort));
        CSynopticTable table(book);
        table.SetPeriod(c.period);
        // Without rechecks the failing probe adds no entries. Period and count are set in each
        // round because the previous round's table wrote its settings when it was destroyed.
        table.SetRecheckCount(0);
        table.Tick();
        ASSERT_EQ(table.GetEntries().size(), 1u);
        EXPECT_EQ(table.GetEntries()[0].due, c.due);
        ASSERT_TRUE(WaitIdle(table));
        EXPECT_EQ(table.GetStateForHost(book.GetAt(0)), CSynopticTable::kInactive);
        // Due again on the next tick only when the cycle is one tick long.
        table.Tick();
        EXPECT_EQ(table.IsBusy(), c.due == 2000);
        ASSERT_TRUE(WaitIdle(table));
    }
}

TEST_F(SynopticTable, FailedPeriodicProbeSchedulesRechecksThatDoNotMultiply)
{
    book.Add(Server("refuses", "127.0.0.1", closedPort));
    CSynopticTable table(book);
    table.Tick();
    ASSERT_TRUE(WaitIdle(table));
    EXPECT_EQ(table.GetStateForHost(book.GetAt(0)), CSynopticTable::kInactive);
    auto entries = table.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, CSynopticTable::kPeriodic);
    // The failure adds one 2000 ms tick for each of the two rechecks to the one-minute period:
    // 64000.
    EXPECT_EQ(entries[0].due, 60000 + 2 * 2000);
    EXPECT_EQ(entries[1].kind, CSynopticTable::kRecheck);
    EXPECT_EQ(entries[1].due, 5000);
    EXPECT_EQ(entries[2].kind, CSynopticTable::kRecheck);
    EXPECT_EQ(entries[2].due, 10000);

    // Ticks until the second recheck has run: each recheck runs once and is
    // gone, and its failure adds no further rechecks.
    int probes = 0;
    // At 2000 ms a tick, the 5000 ms recheck comes due on the third tick (-1000) and the 10000 ms
    // one on the fifth (0). The periodic entry, at 64000, stays far from due.
    for (int tick = 0; tick < 6; ++tick) {
        table.Tick();
        if (table.IsBusy()) {
            ++probes;
            ASSERT_TRUE(WaitIdle(table));
        }
    }
    EXPECT_EQ(probes, 2);
    entries = table.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, CSynopticTable::kPeriodic);
}

TEST_F(SynopticTable, RecheckThatSucceedsMakesTheServerActiveAgain)
{
    book.Add(Server("late", "127.0.0.1", port));
    CSynopticTable table(book, CSynopticTable::kTickMs, 300);
    server->SetStalled(zem::sim::Target::Control, true);
    table.Tick();
    ASSERT_TRUE(WaitIdle(table));
    ASSERT_EQ(table.GetStateForHost(book.GetAt(0)), CSynopticTable::kInactive);
    server->SetStalled(zem::sim::Target::Control, false);
    int probes = 0;
    // The recheck at 5000 ms runs on the third tick. The loop ends with that probe, which leaves
    // the second recheck waiting.
    for (int tick = 0; tick < 3 && probes == 0; ++tick) {
        table.Tick();
        if (table.IsBusy()) {
            ++probes;
            ASSERT_TRUE(WaitIdle(table));
        }
    }
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(table.GetStateForHost(book.GetAt(0)), CSynopticTable::kActive);
    // The first recheck is gone, the second still waits.
    EXPECT_EQ(table.GetEntries().size(), 2u);
}

TEST_F(SynopticTable, EntriesFollowTheBookByHost)
{
    book.Add(Server("a", "127.0.0.1", port));
    book.Add(Server("a again", "127.0.0.1", port));
    book.Add(Server("b", "127.0.0.2", closedPort));
    CSynopticTable table(book);
    // Host b refuses, and its rechecks would otherwise be counted among the entries below.
    table.SetRecheckCount(0);
    table.Tick();
    ASSERT_TRUE(WaitIdle(table));
    ASSERT_EQ(table.GetEntries().size(), 2u) << "two records with one host share an entry";
    table.Tick();
    ASSERT_TRUE(WaitIdle(table));
    EXPECT_EQ(table.GetStateForHost(book.GetAt(0)), CSynopticTable::kActive);
    EXPECT_EQ(table.GetStateForHost(book.GetAt(1)), CSynopticTable::kActive);
    EXPECT_EQ(table.GetStateForHost(book.GetAt(2)), CSynopticTable::kInactive);

    // The next tick drops the entry together with its kInactive state.
    book.GetAt(2).m_synopticCheck = 0;
    table.Tick();
    EXPECT_EQ(table.GetEntries().size(), 1u);
    EXPECT_EQ(table.GetStateForHost(book.GetAt(2)), CSynopticTable::kNotTested);
    ASSERT_TRUE(WaitIdle(table));
}

TEST_F(SynopticTable, SettingsAreReadAtConstructionAndWrittenAtDestruction)
{
    {
        CRegStorage store(CSynopticTable::kRegistryKey);
        ASSERT_TRUE(store.WriteDword("Period", 7));
        ASSERT_TRUE(store.WriteDword("RecheckTime", 9));
        // No setting of the table: its absence later shows that the destructor clears foreign
        // values from the key.
        ASSERT_TRUE(store.WriteDword("Stray", 1));
    }
    {
        CSynopticTable table(book);
        EXPECT_EQ(table.GetPeriod(), 7);
        // RecheckCount was not stored, so the default applies.
        EXPECT_EQ(table.GetRecheckCount(), 2);
        EXPECT_EQ(table.GetRecheckTime(), 9);
        EXPECT_FALSE(table.IsActive());
        table.SetRecheckCount(4);
        // Being started is a setting too: it is stored as Active = 1 when the scope ends.
        table.Start();
    }
    CRegStorage store(CSynopticTable::kRegistryKey);
    DWORD v = 0;
    ASSERT_TRUE(store.ReadDword("RecheckCount", &v));
    EXPECT_EQ(v, 4u);
    ASSERT_TRUE(store.ReadDword("Active", &v));
    EXPECT_EQ(v, 1u);
    EXPECT_FALSE(store.ReadDword("Stray", &v));
    CSynopticTable again(book);
    EXPECT_TRUE(again.IsActive());
    again.Stop();
}

} // namespace
