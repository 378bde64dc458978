// The event receiver against the simulator's event sender over loopback:
// the listener thread, its connections and the event list together.
#include "client/core/EventReceiverSettings.h"
#include "client/net/EventSocket.h"
#include "client/net/EventThread.h"
#include "client/net/MessageHeader.h"
#include "client/net/NetworkEventList.h"
#include "platform/msg/MessageQueue.h"
#include "framework/tests/SettingsTestEnv.h"
#include "tools/simulator/EventSender.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zem::sim::OutsideEvent;
using zem::sim::SendOutsideEvents;
using zem::sim::SendResult;

// An upper bound for every wait in these tests, not a delay: a wait returns as soon as its
// condition holds, so only a failing test spends the full time.
constexpr auto kLimit = 30s;

// What the listener thread logged, readable from the test thread.
struct LogRecorder {
    // Guards lines, which the listener thread appends to while the test thread reads.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> lines;

    void Add(const std::string& line)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            lines.push_back(line);
        }
        // Notified after the inner scope has released the lock, so a woken waiter does not run
        // straight into it.
        changed.notify_all();
    }
    // Matches whole lines only; tests that need a prefix go through Copy instead.
    bool Has(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
    // Lines are not used up, so one logged earlier satisfies the wait at once. To wait for a
    // repeated action, a test needs a line whose text differs from the earlier one.
    bool WaitFor(const std::string& line) { return WaitUntil([&] { return Has(line); }); }
    std::vector<std::string> Copy()
    {
        // Returns a snapshot, so the caller can loop over it while the listener thread goes on
        // logging.
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
    // Waits for a condition that may change without a log line (a port set
    // just after its line); re-checked at every line and every 10 ms.
    bool WaitUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            // The condition runs unlocked because it may call Has or Copy, which take this same
            // non-recursive mutex; holding it here would deadlock.
            hold.unlock();
            if (done())
                return true;
            hold.lock();
            // Checked after the condition, so the condition is tried at least once and once more
            // after the last sleep.
            if (std::chrono::steady_clock::now() >= end)
                return false;
            // The short timeout also covers a line added between the check and the relock, whose
            // notification nobody was waiting for.
            changed.wait_for(hold, 10ms);
        }
    }
};

// The receiver's listener with its log lines kept instead of discarded.
class LoggedEventThread : public CEventThread {
public:
    LoggedEventThread(CNetworkEventList& list, CEventReceiverSettings& settings, LogRecorder& log, size_t max)
        : CEventThread(list, settings, max), m_log(log)
    {
    }
    using CListeningThread::kClosedMessage;

protected:
    void LogLine(const std::string& text, const std::string&, DWORD) override { m_log.Add(text); }

private:
    // Held by reference and written from the listener thread, so the recorder must outlive the
    // thread.
    LogRecorder& m_log;
};

// A blocking loopback client that writes raw bytes, for what the event
// sender never sends.
class RawClient {
public:
    explicit RawClient(UINT port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The result is kept rather than asserted, because one test expects the connection to
        // fail.
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Connected() const { return m_connected; }
    bool Send(const std::vector<BYTE>& bytes)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test process. A partial write counts as failure.
        return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until the peer closes (true) or the limit passes (false);
    // whatever arrived before is in received.
    bool WaitClosed(std::vector<BYTE>* received = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        for (;;) {
            // Recomputed on every pass, so a peer that trickles bytes cannot stretch the limit.
            // The check below also keeps a negative timeout, which means waiting forever, away
            // from poll.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{m_fd, POLLIN, 0};
            // A timeout and an interrupted call both go back to the deadline check.
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            BYTE buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
            // Zero is an orderly close and a negative result an error such as a reset. Both count
            // as closed, since a peer that closes with unread input may cause a reset.
            if (n <= 0)
                return true;
            if (received)
                received->insert(received->end(), buffer, buffer + n);
        }
    }
    // Reads exactly n bytes within the limit.
    bool Read(size_t n, std::vector<BYTE>& out)
    {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        // Bytes already in out count towards n: after Read(12, answer), Read(24, answer) waits for
        // only 12 more.
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            BYTE buffer[4096];
            // Asking for no more than what is missing leaves later bytes in the socket for the
            // next read.
            const ssize_t n2 = recv(m_fd, buffer, std::min(sizeof(buffer), n - out.size()), 0);
            // Unlike in WaitClosed, a close here is a failure, because the expected bytes did not
            // all come.
            if (n2 <= 0)
                return false;
            out.insert(out.end(), buffer, buffer + n2);
        }
        return true;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// Puts the type and the body length in front of the body. A non-negative announced value replaces
// the real length, so Frame(1, {}, 500) is a bare header that promises 500 bytes.
std::vector<BYTE> Frame(LONG type, const std::vector<BYTE>& body, LONG announced = -1)
{
    std::vector<BYTE> out(kMsgHeaderSize + body.size());
    WriteLe32(out.data(), type);
    WriteLe32(out.data() + 4, announced >= 0 ? announced : static_cast<LONG>(body.size()));
    std::copy(body.begin(), body.end(), out.begin() + kMsgHeaderSize);
    return out;
}

// Wraps the body the simulator's sender would use, so that RawClient can split, join or follow
// valid events with other bytes.
std::vector<BYTE> EventFrame(const OutsideEvent& e)
{
    const zem::sim::Bytes body = zem::sim::EventBody(e);
    return Frame(kEventMessageType, std::vector<BYTE>(body.begin(), body.end()));
}

// The default receiver password matches the one set in Start. The other values all differ from one
// another, so fields swapped on the way into the record would show up.
OutsideEvent Event(const std::string& text, const std::string& password = "Secret-1")
{
    OutsideEvent e;
    e.receiverPassword = password;
    e.text = text;
    e.source = "gate";
    e.login = "operator";
    e.password = "server-pw";
    e.serverPort = 9100;
    e.loginOption = 3;
    e.actionKind = 2;
    e.actionParameter = 7;
    return e;
}

// Gives each test a running listener of its own, with its own list, settings and log.
class EventReceiver : public ::testing::Test {
protected:
    void SetUp() override { Start(0); }
    void TearDown() override { StopThread(); }

    // Port 0 lets the system pick a free port, so tests do not collide; the real number comes from
    // GetListeningPort.
    void Start(UINT port, size_t maxConnections = CListeningThread::kDefaultMaxConnections)
    {
        settings.SetPassword("Secret-1");
        settings.SetPort(port);
        thread = new LoggedEventThread(list, settings, log, maxConnections);
        ASSERT_TRUE(thread->CreateThread());
        thread->SetActive(TRUE);
        // Activation is carried out on the listener thread, so the port is still 0 for a while
        // after SetActive returns.
        ASSERT_TRUE(log.WaitUntil([&] { return thread->GetListeningPort() != 0; }));
        this->port = thread->GetListeningPort();
    }
    void StopThread()
    {
        if (thread)
            thread->StopAndDelete();
        // Cleared so that a later call, such as the one from TearDown, does not touch the deleted
        // thread.
        thread = nullptr;
    }
    std::vector<std::string> Texts()
    {
        std::vector<CNetworkEventRecord> fetched;
        // Fetching takes the events, so each call returns only those that arrived since the one
        // before.
        list.FetchNew(fetched);
        std::vector<std::string> texts;
        for (const auto& r : fetched)
            texts.push_back(r.eventText);
        return texts;
    }

    // The thread is given the list, settings and log by reference. TearDown stops it before these
    // members are destroyed.
    CNetworkEventList list;
    CEventReceiverSettings settings;
    LogRecorder log;
    LoggedEventThread* thread = nullptr;
    UINT port = 0;
};

TEST_F(EventReceiver, AcceptedEventIsAcknowledgedAndListedWithItsFields)
{
    ASSERT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("door open")}),
              SendResult::Acknowledged);
    std::vector<CNetworkEventRecord> fetched;
    // There is no wait between the send and this fetch: the test relies on an event being listed
    // before its acknowledgement goes out.
    ASSERT_EQ(list.FetchNew(fetched), 1u);
    const CNetworkEventRecord& r = fetched[0];
    EXPECT_EQ(r.eventText, "door open");
    EXPECT_EQ(r.source, "gate");
    EXPECT_EQ(r.login, "operator");
    EXPECT_EQ(r.password, "server-pw");
    EXPECT_EQ(r.senderAddress, "127.0.0.1");
    EXPECT_EQ(r.port, 9100u);
    EXPECT_EQ(r.loginOption, 3u);
    EXPECT_EQ(r.actionKind, 2);
    EXPECT_EQ(r.actionParameter, 7);
    // Taking an event leaves it in the shown list, which is counted separately from the untaken
    // ones.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FetchNew(fetched), 0u) << "an event is taken once";
}

// While nobody takes the events, the receiver still acknowledges every one
// and keeps the newest: it never goes deaf.
TEST_F(EventReceiver, EventsBeyondTheUntakenLimitAreStillAcknowledged)
{
    const size_t total = CNetworkEventList::kMaxUndelivered + 5;
    std::vector<OutsideEvent> events;
    for (size_t i = 0; i < total; ++i)
        events.push_back(Event("event " + std::to_string(i)));
    ASSERT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), events), SendResult::Acknowledged);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), CNetworkEventList::kMaxUndelivered);
    // With five events over the limit, events 0 to 4 are the ones dropped.
    EXPECT_EQ(texts.front(), "event 5");
    EXPECT_EQ(texts.back(), "event " + std::to_string(total - 1));
    ASSERT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("next")}), SendResult::Acknowledged);
    EXPECT_EQ(Texts(), std::vector<std::string>{"next"});
}

TEST_F(EventReceiver, RefusedPasswordsCloseTheConnectionWithoutAnAnswer)
{
    struct Case {
        const char* name;
        std::string password;
    } cases[] = {
        {"wrong", "nope"},
        {"letter case", "secret-1"},
        {"longer", "Secret-12"},
        {"empty", ""},
    };
    // The cases near the real password show that the whole text is compared, with letter case and
    // length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("x", c.password)}),
                  SendResult::Closed);
    }
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(list.GetCount(), 0);
    // The listener itself goes on.
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("after")}), SendResult::Acknowledged);
    EXPECT_EQ(Texts(), std::vector<std::string>{"after"});
}

TEST_F(EventReceiver, EmptyConfiguredPasswordAcceptsAnEmptyField)
{
    // Changed while the listener runs, so the new password has to take effect without a restart.
    // The second send shows that an empty password is still compared and does not admit
    // everything.
    settings.SetPassword("");
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("a", "")}), SendResult::Acknowledged);
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("b", "x")}), SendResult::Closed);
    EXPECT_EQ(Texts(), std::vector<std::string>{"a"});
}

TEST_F(EventReceiver, WrongTypeOrLengthClosesWithoutAnAnswer)
{
    const zem::sim::Bytes good = zem::sim::EventBody(Event("x"));
    std::vector<BYTE> body(good.begin(), good.end());
    // A valid body is 396 bytes, so this one and the next miss the length by one on either side.
    std::vector<BYTE> shorter(body.begin(), body.end() - 1);
    std::vector<BYTE> longer = body;
    longer.push_back(0);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"type 2", Frame(2, body)},
        {"type 34", Frame(34, std::vector<BYTE>(4, 0))},
        {"395 bytes", Frame(1, shorter)},
        {"397 bytes", Frame(1, longer)},
        // Only the header of a huge body: refused before any of it is queued.
        {"10 MB announced", Frame(1, {}, 10000000)},
        {"2 GB announced", Frame(1, {}, 0x7FFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new connection, because the previous one ends with the listener
        // closing it.
        RawClient client(port);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(c.bytes));
        std::vector<BYTE> answer;
        // Collects whatever arrives before the close, so an acknowledgement sent first would be
        // noticed.
        EXPECT_TRUE(client.WaitClosed(&answer));
        EXPECT_TRUE(answer.empty());
    }
    EXPECT_TRUE(Texts().empty());
}

TEST_F(EventReceiver, GoodEventsBeforeABadMessageOnOneConnectionAreKept)
{
    RawClient client(port);
    ASSERT_TRUE(client.Connected());
    std::vector<BYTE> bytes = EventFrame(Event("one"));
    const std::vector<BYTE> two = EventFrame(Event("two"));
    bytes.insert(bytes.end(), two.begin(), two.end());
    // Only a header follows the two events, so the refusal has to come from the announced length
    // alone.
    const std::vector<BYTE> bad = Frame(1, {}, 500);
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    ASSERT_TRUE(client.Send(bytes));
    std::vector<BYTE> answer;
    EXPECT_TRUE(client.WaitClosed(&answer));
    const std::vector<BYTE> ack = Frame(kEventAckType, std::vector<BYTE>(4, 0));
    std::vector<BYTE> twoAcks = ack;
    twoAcks.insert(twoAcks.end(), ack.begin(), ack.end());
    // Exact equality shows one 12-byte acknowledgement for each good event and nothing for the bad
    // message.
    EXPECT_EQ(answer, twoAcks);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(EventReceiver, BurstOfAHundredIsDeliveredOnceInOrder)
{
    std::vector<OutsideEvent> burst;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        burst.push_back(Event("event " + std::to_string(i)));
        expected.push_back("event " + std::to_string(i));
    }
    ASSERT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), burst), SendResult::Acknowledged);
    EXPECT_EQ(Texts(), expected);
    // The first fetch took everything, so a second delivery of any event would appear here.
    EXPECT_TRUE(Texts().empty());
    // The shown list keeps the 21 newest.
    ASSERT_EQ(list.GetCount(), 21);
    CNetworkEventRecord first, last;
    ASSERT_TRUE(list.GetAt(0, first));
    ASSERT_TRUE(list.GetAt(20, last));
    // Index 0 is the oldest entry kept: with 21 of 100 left, that is event 79, and index 20 is
    // event 99.
    EXPECT_EQ(first.eventText, "event 79");
    EXPECT_EQ(last.eventText, "event 99");
}

TEST_F(EventReceiver, BackToBackEventsInOneWriteAreAcknowledgedInOrder)
{
    RawClient client(port);
    ASSERT_TRUE(client.Connected());
    std::vector<BYTE> bytes = EventFrame(Event("first"));
    const std::vector<BYTE> second = EventFrame(Event("second"));
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Split inside the second header, to cross a read boundary there.
    const size_t cut = 404 + 3;
    // The first frame is 404 bytes, an 8-byte header and a 396-byte body, so this write ends three
    // bytes into the second frame.
    ASSERT_TRUE(client.Send(std::vector<BYTE>(bytes.begin(), bytes.begin() + cut)));
    std::vector<BYTE> answer;
    // Waiting for the first acknowledgement makes sure the listener has handled event one before
    // the rest of the second header is sent.
    ASSERT_TRUE(client.Read(12, answer));
    ASSERT_TRUE(client.Send(std::vector<BYTE>(bytes.begin() + cut, bytes.end())));
    ASSERT_TRUE(client.Read(24, answer));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(EventReceiver, ConnectionsBeyondTheBoundAreClosedAtOnce)
{
    // SetUp has already started a listener with the default bound, so it is replaced by one that
    // holds two connections.
    StopThread();
    Start(0, 2);
    RawClient a(port), b(port);
    // Numbering starts at 0, so this line means both connections are held. A finished connect
    // alone does not show that, since the system completes it before the listener accepts.
    ASSERT_TRUE(log.WaitFor("Connected 1"));
    RawClient c(port);
    ASSERT_TRUE(c.Connected());
    EXPECT_TRUE(c.WaitClosed());
    // Checked without waiting: the refusal must be logged before the client can see the close.
    EXPECT_TRUE(log.Has("Refused 2"));
    // The two held connections still work.
    ASSERT_TRUE(a.Send(EventFrame(Event("from a"))));
    std::vector<BYTE> ack;
    ASSERT_TRUE(a.Read(12, ack));
    ASSERT_TRUE(b.Send(EventFrame(Event("from b"))));
    // Without this, Read would find 12 bytes already present and return without reading b's
    // answer.
    ack.clear();
    ASSERT_TRUE(b.Read(12, ack));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"from a", "from b"}));
}

TEST_F(EventReceiver, ClosedConnectionIsFoundByIdAndAStaleCloseChangesNothing)
{
    // Held by pointer so that the test can close this client midway while b stays open.
    auto a = std::make_unique<RawClient>(port);
    RawClient b(port);
    ASSERT_TRUE(log.WaitFor("Connected 1"));
    // A close message naming no current connection (one dropped or closed
    // before its message was handled) is ignored.
    PostThreadMessageA(thread->m_nThreadID, LoggedEventThread::kClosedMessage, 0, 77);
    a.reset();
    ASSERT_TRUE(log.WaitFor("Disconnected 0"));
    // The last argument is the connection number. Connection 0 has just gone, so this repeats a
    // close that was already handled.
    PostThreadMessageA(thread->m_nThreadID, LoggedEventThread::kClosedMessage, 0, 0);
    ASSERT_TRUE(b.Send(EventFrame(Event("still here"))));
    std::vector<BYTE> ack;
    ASSERT_TRUE(b.Read(12, ack));
    EXPECT_EQ(Texts(), std::vector<std::string>{"still here"});
    int disconnects = 0;
    for (const std::string& l : log.Copy())
        disconnects += l.rfind("Disconnected", 0) == 0;
    EXPECT_EQ(disconnects, 1);
}

TEST_F(EventReceiver, RestartsOnTheSamePortAtOnce)
{
    const UINT first = port;
    // A connection the listener closes itself leaves its side in TIME_WAIT.
    RawClient held(first);
    // Waits until the listener holds the connection, so that the stop below has something to
    // close.
    ASSERT_TRUE(log.WaitFor("Connected 0"));
    // The setting still holds 0, which would give the restart a new port instead of the same one.
    settings.SetPort(first);
    thread->SetActive(FALSE);
    thread->SetActive(TRUE);
    ASSERT_TRUE(log.WaitFor("Start listening on port " + std::to_string(first)));
    EXPECT_TRUE(held.WaitClosed());
    ASSERT_TRUE(log.WaitUntil([&] { return thread->GetListeningPort() == first; }));
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(first), {Event("again")}), SendResult::Acknowledged);
    EXPECT_EQ(Texts(), std::vector<std::string>{"again"});
    for (const std::string& l : log.Copy())
        EXPECT_EQ(l.find("ERROR"), std::string::npos) << l;
}

TEST_F(EventReceiver, StartWhileListeningStopsFirstAndStopEndsListening)
{
    RawClient held(port);
    ASSERT_TRUE(log.WaitFor("Connected 0"));
    settings.SetPort(port);
    // No stop is requested here, so the Stop line expected below has to come from the start
    // itself.
    thread->SetActive(TRUE);
    ASSERT_TRUE(log.WaitFor("Start listening on port " + std::to_string(port)));
    EXPECT_TRUE(held.WaitClosed()) << "a start closes every connection first";
    const std::vector<std::string> lines = log.Copy();
    // The first line shows port 0 because a start logs the configured port, while the Stop line
    // carries the port actually bound.
    const std::vector<std::string> expected = {"Start listening on port 0", "Connected 0",
                                               "Stop listening on port " + std::to_string(port),
                                               "Start listening on port " + std::to_string(port)};
    EXPECT_EQ(lines, expected) << "no Disconnected line for connections closed by a stop";
    ASSERT_TRUE(log.WaitUntil([&] { return thread->GetListeningPort() == port; }));
    thread->SetActive(FALSE);
    ASSERT_TRUE(log.WaitUntil([&] { return thread->GetListeningPort() == 0; }));
    EXPECT_FALSE(RawClient(port).Connected());
    // A stop while not listening changes nothing.
    thread->SetActive(FALSE);
    // The port can only come back if the surplus stop before this left the thread able to start
    // again.
    thread->SetActive(TRUE);
    ASSERT_TRUE(log.WaitUntil([&] { return thread->GetListeningPort() == port; }));
}

TEST_F(EventReceiver, PortInUseIsReportedAndTheThreadGoesOn)
{
    // A second receiver on the first one's port.
    CNetworkEventList otherList;
    CEventReceiverSettings otherSettings;
    otherSettings.SetPort(port);
    LogRecorder otherLog;
    auto* other = new LoggedEventThread(otherList, otherSettings, otherLog, 4);
    ASSERT_TRUE(other->CreateThread());
    other->SetActive(TRUE);
    // Only the prefix is compared, and the failure is an EXPECT so that the second thread is still
    // stopped below.
    EXPECT_TRUE(otherLog.WaitUntil([&] {
        for (const std::string& l : otherLog.Copy())
            if (l.rfind("ERROR: ", 0) == 0)
                return true;
        return false;
    }));
    EXPECT_EQ(other->GetListeningPort(), 0u);
    // Must come before the end of the test, where the list, settings and log this thread was given
    // are destroyed.
    other->StopAndDelete();
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("first owns it")}),
              SendResult::Acknowledged);
}

TEST_F(EventReceiver, PasswordsNeverReachTheLog)
{
    // The listener's own lines go to the recorder through LogLine; this captures the application
    // log, so both places are searched.
    CLogCapture appLog;
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("x")}), SendResult::Acknowledged);
    EXPECT_EQ(SendOutsideEvents("127.0.0.1", static_cast<uint16_t>(port), {Event("x", "guess")}), SendResult::Closed);
    // Waits for the second connection to end, so that the lines of the accepted and the refused
    // event are in the log before it is searched.
    ASSERT_TRUE(log.WaitFor("Disconnected 1"));
    for (const std::string& l : log.Copy()) {
        EXPECT_EQ(l.find("Secret-1"), std::string::npos) << l;
        EXPECT_EQ(l.find("guess"), std::string::npos) << l;
        EXPECT_EQ(l.find("server-pw"), std::string::npos) << l;
    }
    EXPECT_FALSE(appLog.Contains("Secret-1"));
    EXPECT_FALSE(appLog.Contains("guess"));
}

} // namespace
