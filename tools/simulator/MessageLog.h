#pragma once
// The record of everything a simulated server received and of the life of its
// connections, in arrival order, with waits for tests.
//
// Thread-safe: the server's I/O thread appends, any thread reads and waits.
// Waits use a condition variable and a time-out; they never poll.

#include "tools/simulator/Wire.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zem::sim {

// Port P carries the video connection and the per-camera stream connections;
// the server cannot tell them apart at login, so both are Video here.
enum class Channel : std::uint8_t { Control, Video };

enum class EventKind : std::uint8_t {
    Accepted,  // a connection was accepted
    Message,   // a message arrived (type, body)
    LoggedIn,  // the login on this connection succeeded (user)
    Refused,   // the login was refused (status)
    Closed,    // the connection ended (by either side)
    Malformed, // the peer sent a header out of range; the connection is closed
    Listening, // the server listens (at start and when it comes back after a restart)
};

struct Record {
    std::uint64_t seq = 0;   // 1, 2, 3, ... in order of arrival
    EventKind kind = EventKind::Message;
    Channel channel = Channel::Control;
    std::uint64_t conn = 0;  // connection id, unique within the server
    std::int32_t type = 0;   // message type (kind Message)
    Bytes body;              // message body (kind Message)
    std::uint32_t status = 0; // login status (LoggedIn 0, Refused the status sent)
    std::string user;        // login user name, ANSI (LoggedIn, Refused)
    std::chrono::steady_clock::time_point time;

    std::uint32_t U32(std::size_t off) const { return ReadU32(body, off); }
    std::uint8_t U8(std::size_t off) const { return ReadU8(body, off); }
};

// What a wait looks for; unset fields match anything.
struct Match {
    std::optional<EventKind> kind = EventKind::Message;
    std::optional<Channel> channel;
    std::optional<std::int32_t> type;
    std::optional<std::uint64_t> conn;
    std::function<bool(const Record&)> where;

    bool operator()(const Record& r) const;

    static Match Msg(Channel ch, std::int32_t type) { return Match{EventKind::Message, ch, type, {}, {}}; }
    static Match Event(EventKind k, std::optional<Channel> ch = {}) { return Match{k, ch, {}, {}, {}}; }
};

class MessageLog {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    void Add(Record r);
    void Clear();

    std::vector<Record> Snapshot() const;
    std::vector<Record> Find(const Match& m, std::uint64_t afterSeq = 0) const;
    std::uint64_t LastSeq() const;

    // The first matching record with seq > afterSeq, waiting up to timeout.
    std::optional<Record> WaitFor(const Match& m, std::chrono::milliseconds timeout = kDefaultWait,
                                  std::uint64_t afterSeq = 0) const;
    // The first n matching records with seq > afterSeq, or fewer on time-out.
    std::vector<Record> WaitForCount(const Match& m, std::size_t n,
                                     std::chrono::milliseconds timeout = kDefaultWait,
                                     std::uint64_t afterSeq = 0) const;

    // Records matching each step in this order (others may come between),
    // all within one time-out; fewer than the steps when it ran out.
    std::vector<Record> WaitForSequence(const std::vector<Match>& steps,
                                        std::chrono::milliseconds timeout = kDefaultWait,
                                        std::uint64_t afterSeq = 0) const;

    // Keeps at most this many records and this many body bytes, dropping
    // the oldest (a long demo run with a microphone must not grow forever).
    void SetLimit(std::size_t records, std::size_t bodyBytes = 64u << 20);
    // Called with every new record, on the thread that adds it, outside the
    // log's lock (the command-line program prints what arrives).
    void SetObserver(std::function<void(const Record&)> observer);

private:
    void Trim(); // m_lock held

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    // guarded by m_lock
    std::deque<Record> m_records;
    std::uint64_t m_nextSeq = 1;
    std::size_t m_limit = 200000;
    std::size_t m_byteLimit = 64u << 20;
    std::size_t m_bytes = 0;
    std::mutex m_observerLock;
    std::function<void(const Record&)> m_observer; // guarded by m_observerLock
};

const char* ToString(EventKind k);
const char* ToString(Channel c);

} // namespace zem::sim
