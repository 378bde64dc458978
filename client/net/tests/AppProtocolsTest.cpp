/*
 * Checks which protocol receives a message type, and how a registry builds handlers from its
 * factories. The test protocols write Start, OnMessage and Close into one shared log, so a test
 * compares who was called, and in what order, with a literal list. The handler works on raw
 * pointers, so the protocols are declared before it and outlive it; its destruction is itself a
 * tested step, since that is when the protocols are closed.
 */
#include "client/net/AppProtocols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Calls {
    std::vector<std::string> log;
};

class TestProtocol : public INetProtocol {
public:
    TestProtocol(Calls& calls, std::string name, LONG first, LONG last, std::vector<LONG> accepts, LONG answer = 0)
        : m_calls(calls), m_name(std::move(name)), m_first(first), m_last(last), m_accepts(std::move(accepts)),
          m_answer(answer)
    {
    }
    void Start(DWORD, DWORD, DWORD c, DWORD d) override
    {
        m_calls.log.push_back(m_name + ".start " + std::to_string(c) + " " + std::to_string(d));
    }
    LONG OnMessage(LONG type, const BYTE*, LONG) override
    {
        m_calls.log.push_back(m_name + "." + std::to_string(type));
        return m_answer;
    }
    BOOL HasPendingOutput() override { return pending; }
    LONG FirstId() override { return m_first; }
    LONG LastId() override { return m_last; }
    // An empty list accepts whatever type is asked about; otherwise the type must be listed, which
    // lets a protocol leave gaps inside its declared range.
    BOOL AcceptsId(LONG type) override
    {
        return m_accepts.empty() || std::find(m_accepts.begin(), m_accepts.end(), type) != m_accepts.end();
    }
    void Close() override { m_calls.log.push_back(m_name + ".close"); }

    BOOL pending = FALSE;

private:
    Calls& m_calls;
    std::string m_name;
    LONG m_first, m_last;
    std::vector<LONG> m_accepts;
    LONG m_answer;
};

TEST(AppProtocolHandler, RangesAcceptedTypesAndCatchAll)
{
    Calls calls;
    // The zero-first and the inverted protocol act as catch-alls. Type 102 lies in the first range
    // but is not accepted there, so both catch-alls get it, although 102 is outside 0 to 50. Type
    // 200 is claimed by two protocols and goes to the later one alone. The null entry in the list
    // is skipped.
    TestProtocol ranged(calls, "r", 100, 105, {101, 103}, 10035);
    TestProtocol zeroFirst(calls, "z", 0, 50, {});
    TestProtocol inverted(calls, "i", 9, 3, {});
    TestProtocol early(calls, "e", 200, 200, {});
    TestProtocol late(calls, "l", 150, 250, {200});
    {
        CAppProtocolHandler handler({&ranged, nullptr, &zeroFirst, &inverted, &early, &late});
        const struct {
            LONG type;
            LONG result;
            std::vector<std::string> log;
        } cases[] = {
            {101, 10035, {"r.101"}},
            {103, 10035, {"r.103"}},
            {102, 0, {"z.102", "i.102"}},
            {200, 0, {"l.200"}},
            {-1, 0, {"z.-1", "i.-1"}},
            {99999, 0, {"z.99999", "i.99999"}},
        };
        for (const auto& c : cases) {
            calls.log.clear();
            EXPECT_EQ(handler.Dispatch(c.type, nullptr, 0), c.result) << c.type;
            EXPECT_EQ(calls.log, c.log) << c.type;
        }
        calls.log.clear();
        handler.Start(0, 0, 3, 40);
        EXPECT_EQ(calls.log, (std::vector<std::string>{"r.start 3 40", "z.start 3 40", "i.start 3 40",
                                                        "e.start 3 40", "l.start 3 40"}));
        EXPECT_FALSE(handler.AnyPending());
        late.pending = TRUE;
        EXPECT_TRUE(handler.AnyPending());
        // Cleared so that the log compared after the block holds nothing but the calls made while
        // the handler is destroyed.
        calls.log.clear();
    }
    EXPECT_EQ(calls.log, (std::vector<std::string>{"r.close", "z.close", "i.close", "e.close", "l.close"}));
}

// The last id is the largest 32-bit value. One table entry per declared id would mean over two
// billion, and a loop counting up to and including it could not step past it. The message must
// still arrive, and once.
TEST(AppProtocolHandler, HugeDeclaredRangeStaysBounded)
{
    Calls calls;
    TestProtocol wide(calls, "w", 1, 0x7FFFFFFF, {});
    CAppProtocolHandler handler({&wide});
    EXPECT_EQ(handler.Dispatch(10000, nullptr, 0), 0);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"w.10000"}));
}

// Keeps ownership of the protocols it makes and gives out plain pointers, so it has to outlive the
// handlers. Release just counts, which lets the test see that the registry calls it once.
class Factory : public INetProtocolFactory {
public:
    Factory(Calls& calls, int& released) : m_calls(calls), m_released(released) {}
    INetProtocol* CreateProtocol(INetSocket* socket) override
    {
        sockets.push_back(socket);
        made.push_back(std::make_unique<TestProtocol>(m_calls, "f", 0, 0, std::vector<LONG>{}));
        return made.back().get();
    }
    void Release() override { ++m_released; }
    std::vector<INetSocket*> sockets;
    std::vector<std::unique_ptr<TestProtocol>> made;

private:
    Calls& m_calls;
    int& m_released;
};

TEST(AppProtocols, EachHandlerGetsItsOwnObjectsAndFactoriesAreReleased)
{
    Calls calls;
    int released = 0;
    Factory factory(calls, released);
    {
        CAppProtocols registry;
        registry.Register(nullptr);
        registry.Register(&factory);
        // The socket addresses are made up; the factory stores them for comparison and does not
        // dereference them.
        auto a = registry.CreateHandler(reinterpret_cast<INetSocket*>(0x10));
        auto b = registry.CreateHandler(reinterpret_cast<INetSocket*>(0x20));
        EXPECT_EQ(factory.made.size(), 2u);
        EXPECT_EQ(factory.sockets[1], reinterpret_cast<INetSocket*>(0x20));
    }
    EXPECT_EQ(released, 1);
}

// With no factories a handler is still created, even for a null socket, and a message nobody takes
// yields 0 and not an error.
TEST(AppProtocols, EmptyRegistryHandlesNothing)
{
    CAppProtocols registry;
    auto handler = registry.CreateHandler(nullptr);
    EXPECT_EQ(handler->Dispatch(5, nullptr, 0), 0);
    EXPECT_FALSE(handler->AnyPending());
    handler->Start(0, 0, 0, 0);
}

} // namespace
