/*
 * Runs one simulated recording server: a pair of TCP listeners and their connections, served by
 * one poll loop on a thread of its own. Received bytes pass through the connection's MessageReader
 * to Handle, which logs each message and gives it to the login steps or the control or video
 * answers; replies are queued and written at the end of the turn. Commands from other threads
 * reach the connection and item state through Impl::Call, so that state needs no lock. Pictures
 * come from a MediaSource through a queue under postLock. Start builds everything before the
 * thread begins, and Stop joins the thread before tearing it down.
 */
#include "tools/simulator/SimServer.h"

#include "platform/base/CodePage.h"
#include "platform/base/Time.h"
#include "tools/simulator/AudioPacket.h"
#include "tools/simulator/Md5.h"
#include "tools/simulator/MediaSource.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace zem::sim {

using Clock = std::chrono::steady_clock;

namespace {

// Frames are dropped for a connection whose unsent bytes exceed this: a slow
// client gets fewer pictures instead of an ever-growing queue.
constexpr std::size_t kMaxFrameBacklog = 8u << 20;
// How long a connection we closed waits for the peer's end before it is cut.
constexpr auto kHalfCloseGrace = std::chrono::seconds(5);
// Message types that SendMalformed puts on its headers for the length tests, one for control
// connections and one for the others.
constexpr std::int32_t kControlUnknownType = 9999;
constexpr std::int32_t kVideoIgnoredLarge = 17;

// A connection goes from Hello to Credentials or Challenge, depending on the login mode, and then
// to LoggedIn or Refused. A refusal set for the hello leads straight from Hello to Refused.
// Refused is final: later messages are logged and otherwise ignored.
enum class Phase { Hello, Credentials, Challenge, LoggedIn, Refused };

// State of one accepted socket, used by the I/O thread. After Drop it stays in conns, marked dead,
// until Reap removes it; Run's list of pointers and the loops over conns rely on nothing being
// erased in the middle of a turn.
struct Conn {
    std::uint64_t id = 0;
    Channel channel = Channel::Control;
    int fd = -1;
    std::uint16_t peerPort = 0;
    MessageReader reader;
    // Unsent bytes are out from outPos to the end. Write advances outPos and seldom moves the
    // data, so a large queue is not shifted after each send.
    Bytes out;
    std::size_t outPos = 0;
    Phase phase = Phase::Hello;
    // The text actually sent to this client; OnChallengeLogin computes the expected response from
    // it.
    std::u16string challenge;
    std::string user;
    // The queue is to be emptied and the connection then ended. Nothing more can be queued once
    // this is set, so the last message must go in before it.
    bool closeAfterFlush = false;
    // Set when our FIN has gone out. Input is then read and thrown away until the peer closes or
    // the grace period measured from halfClosedAt runs out.
    bool halfClosed = false;
    Clock::time_point halfClosedAt{};
    bool dead = false;
    // Video and stream connections.
    bool display = false;
    // The cameras the client asked for, cut to those present. It takes effect in subscribed only
    // when the client is logged in and has its display in use, as UpdateDemand works out.
    std::uint32_t wanted = 0;
    std::uint32_t subscribed = 0;
    // The rate asked for by the client for each camera; 0 means that it has not asked and the
    // camera's own rate applies.
    std::array<int, kMaxItems> fps{};
    // Holds H.264 pictures back until a key frame comes. It is set for new viewers, after pictures
    // were skipped for a full queue and after a format change, since a decoder cannot start from a
    // picture that builds on others.
    std::array<bool, kMaxItems> needKey{};
    std::optional<Clock::time_point> timeLimitAt;
    // Control connections.
    std::uint32_t audioMask = 0xFFFFFFFFu;

    std::size_t Pending() const { return out.size() - outPos; }
};

// Returns a listening socket or -1, having closed whatever it opened. The address must be a
// numeric IPv4 one, as inet_pton does not resolve names. With port 0 the system picks one, and
// getsockname is what tells the caller which. SO_REUSEADDR lets a restarted server bind again
// while old connections still linger in the system.
int ListenOn(const std::string& address, std::uint16_t port, std::uint16_t* actual)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *actual = ntohs(sa.sin_port);
    return fd;
}

// Setting the descriptor to -1 makes a second call harmless and marks a listener as down for Run
// and Tick.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

struct SimServer::Impl {
    // The name is copied before c is moved from. This works because members are initialised in
    // declaration order, so name must stay declared above cfg.
    explicit Impl(ServerConfig c) : name(c.name), cfg(std::move(c)) { ResetItemState(); }

    const std::string name; // fixed for the server's life, read from any thread

    // ---- configuration and shared state ----
    mutable std::mutex cfgLock;
    // The I/O thread reads it without the lock, being the one that writes while the server runs.
    // Other threads need cfgLock or must come in through Call.
    ServerConfig cfg; // written on the I/O thread (restart) under cfgLock
    MessageLog log;
    std::unique_ptr<MediaSource> media;
    // Atomic because FramesSent reads the counters from any thread without a Call.
    std::array<std::atomic<std::uint64_t>, kMaxItems> framesSent{};

    int listenVideo = -1;
    int listenControl = -1;
    // An eventfd that ends the poll early when a command, a picture batch or the stop request is
    // waiting.
    int wakeFd = -1;
    // Stays set after the first successful listen, through Stop and Restart, so the server comes
    // back on the same ports even when the configuration said 0.
    std::atomic<std::uint16_t> port{0};
    std::thread io;
    // Lets Call notice that it is already on the I/O thread, where waiting for itself would never
    // end.
    std::atomic<std::thread::id> ioId{};
    std::atomic<bool> running{false};
    std::mutex lifeLock; // held by Start and Stop, and by commands while not running

    std::mutex postLock;
    // guarded by postLock
    std::deque<std::function<void()>> posted;
    // Picture batches on their way from the media source to the I/O thread; MakeMedia keeps no
    // more than the latest 64.
    std::deque<MediaBatch> frames;
    // Once it is set the loop ends and Call queues nothing more. Start clears it again.
    bool stopping = false;

    // ---- owned by the I/O thread ----
    std::map<std::uint64_t, std::unique_ptr<Conn>> conns;
    // Ids count up and are not reused, so a held picture reply cannot reach a later connection by
    // mistake.
    std::uint64_t nextConnId = 1;
    // One bit for each item, bit i for slot i, in these and the masks below.
    std::uint32_t inputAlarm = 0, inputContact = 0, outputState = 0;
    std::uint32_t camSignal = 0, camMotion = 0, camIndicator = 0, switchState = 0;
    std::uint32_t audioB = 0, audioC = 0;
    // Picture replies held back (connection id, reply body) while
    // holdEmapImages is set, released one at a time by the test.
    bool holdEmapImages = false;
    std::deque<std::pair<std::uint64_t, Bytes>> heldEmapImages;
    // Index 0 is for control connections and 1 for the rest, here and in the two arrays that
    // follow. A stalled side keeps receiving, but nothing is written to it.
    bool stall[2] = {false, false};
    bool loginUnanswered[2] = {false, false};
    struct Refusal {
        std::optional<std::uint32_t> status;
        LoginPhase phase = LoginPhase::Credentials;
    } refusal[2];
    // 0 means no limit. Otherwise at most this many bytes go out on a connection in one turn of
    // the loop.
    std::size_t writeChunk = 0;
    // While set, logins are answered with the expired status even when the password is right. A
    // connection reaching its time limit sets it, and GoDown or SetExpired clears it.
    bool expired = false;
    // Set while the server plays dead after Restart. Tick calls ComeBack once this time has
    // passed, and again each turn until the ports can be opened.
    std::optional<Clock::time_point> downUntil;
    std::optional<ServerConfig> pendingConfig;
    Clock::time_point nextState{}, nextAudio{}, nextToggle{}, nextAnalytics{};
    // Where the round-robin search for the next input or camera starts. It can reach 32, which the
    // modulo in the search brings back to 0.
    int toggleIndex = 0, analyticsIndex = 0;
    // Each input's last ten alarm activations, newest first (local
    // FILETIME, 0 = empty), as control message 33 reports them.
    std::array<std::array<std::uint64_t, 10>, kMaxItems> inputHistory{};
    std::array<std::uint64_t, kMaxItems> audioPhase{};
    MicrophoneAudio microphone; // I/O thread

    // ---------------------------------------------------------------- setup

    void ResetItemState()
    {
        // Takes the starting state from the configuration, at construction and when a restart
        // brings a new one. Contacts, the audio flags and the alarm history are left as they were.
        inputAlarm = outputState = camSignal = camMotion = camIndicator = switchState = 0;
        for (int i = 0; i < kMaxItems; ++i) {
            const auto bit = 1u << i;
            if (cfg.inputs[i].present && cfg.inputs[i].alarm)
                inputAlarm |= bit;
            if (cfg.outputs[i].present && cfg.outputs[i].state)
                outputState |= bit;
            const auto& cam = cfg.cameras[i];
            if (!cam.present)
                continue;
            camSignal |= cam.signal ? bit : 0;
            camMotion |= cam.motion ? bit : 0;
            camIndicator |= cam.indicator ? bit : 0;
            switchState |= (cam.flags & 0x08) ? bit : 0;
        }
    }

    bool OpenListeners(std::string* error)
    {
        // A port used before wins over the configured one, so clients find the server again after
        // a restart, even one with a new configuration.
        const std::uint16_t wanted = port.load() ? port.load() : cfg.port;
        // The two ports must be neighbours. When the system picks port P and P + 1 is taken, both
        // are given up and another P is tried, up to 100 times. With a fixed port there is no
        // other choice, so the first failure is final.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::uint16_t p = 0, q = 0;
            const int v = ListenOn(cfg.bindAddress, wanted, &p);
            if (v < 0) {
                if (error)
                    *error = "cannot listen on " + cfg.bindAddress + ":" + std::to_string(wanted);
                return false;
            }
            // Port 65535 has no neighbour above it; adding 1 would wrap round to 0, which means
            // "any port".
            const int c = p < 65535 ? ListenOn(cfg.bindAddress, static_cast<std::uint16_t>(p + 1), &q) : -1;
            if (c >= 0) {
                listenVideo = v;
                listenControl = c;
                port = p;
                return true;
            }
            ::close(v);
            if (wanted != 0) {
                if (error)
                    *error = "cannot listen on control port " + std::to_string(wanted + 1);
                return false;
            }
        }
        if (error)
            *error = "no pair of free ports found";
        return false;
    }

    void MakeMedia()
    {
        // The callback hands the batch over and wakes the loop. It may touch only what postLock
        // guards, as connections belong to the I/O thread.
        media = std::make_unique<MediaSource>(cfg, [this](MediaBatch&& batch) {
            {
                std::lock_guard lock(postLock);
                frames.push_back(std::move(batch));
                // The I/O thread is behind: old pictures are worth nothing.
                while (frames.size() > 64)
                    frames.pop_front();
            }
            Wake();
        });
    }

    void Wake() const
    {
        // Several writes before the loop gets round to reading add up in the eventfd's counter and
        // cause a single wake-up, which is enough because TakePosted takes everything at once.
        const std::uint64_t one = 1;
        if (wakeFd >= 0)
            [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }

    // Runs fn on the I/O thread and waits for it. When the server is not
    // running, fn runs on the caller's thread under the life lock, which
    // Start and Stop hold while they build and tear down what fn touches.
    void Call(const std::function<void()>& fn)
    {
        // A direct call on the I/O thread: posting and waiting here would block the loop that has
        // to run the work.
        if (std::this_thread::get_id() == ioId.load()) {
            fn();
            return;
        }
        // The lock is given up before posting. Stop holds it while it joins the I/O thread, so a
        // caller that kept it while waiting would hold up Stop. On the branch where the server is
        // not running it stays held, so fn must not use Call, Start or Stop itself.
        std::unique_lock life(lifeLock);
        if (!running.load()) {
            fn();
            return;
        }
        life.unlock();
        std::promise<void> done;
        auto finished = done.get_future();
        bool queued = false;
        {
            std::lock_guard lock(postLock);
            if (!stopping) {
                // Capturing fn and done by reference is fine because this call does not return
                // before the work has run, either in the loop or in Stop's clean-up.
                posted.push_back([&] {
                    fn();
                    done.set_value();
                });
                queued = true;
            }
        }
        if (!queued) {
            // Stop is under way: wait until it is done, then try again.
            { std::lock_guard again(lifeLock); }
            Call(fn);
            return;
        }
        Wake();
        finished.wait();
    }

    // --------------------------------------------------------------- sending

    bool Stalled(const Conn& c) const { return stall[c.channel == Channel::Control ? 0 : 1]; }

    static bool InTarget(const Conn& c, Target t)
    {
        // The second test says "both are control or neither is", so Target::Video covers each
        // connection that is not a control one.
        return t == Target::All || (t == Target::Control) == (c.channel == Channel::Control);
    }

    void QueueBytes(Conn& c, const Bytes& bytes)
    {
        // Bytes for a connection that is ending are dropped silently. This keeps late broadcasts
        // from following a refusal or from being sent after our FIN.
        if (c.dead || c.halfClosed || c.closeAfterFlush)
            return;
        c.out.insert(c.out.end(), bytes.begin(), bytes.end());
    }

    void Send(Conn& c, std::int32_t type, const Bytes& body)
    {
        QueueBytes(c, Frame(type, body));
    }

    template <typename F>
    void ForEach(Target t, F&& f)
    {
        for (auto& [id, c] : conns)
            if (!c->dead && InTarget(*c, t))
                f(*c);
    }

    template <typename F>
    void ForEachLoggedIn(Channel ch, F&& f)
    {
        // Skips connections still in their login, so a broadcast cannot land between a client's
        // login and its reply.
        for (auto& [id, c] : conns)
            if (!c->dead && c->channel == ch && c->phase == Phase::LoggedIn)
                f(*c);
    }

    void Broadcast(Channel ch, std::int32_t type, const Bytes& body)
    {
        ForEachLoggedIn(ch, [&](Conn& c) { Send(c, type, body); });
    }

    void BroadcastEvent(std::uint32_t event, std::uint32_t index)
    {
        Broadcast(Channel::Control, msg::kCtlEvent, msg::Event(event, index));
    }

    void BroadcastState()
    {
        // The body is built once for all. Stalled connections are left out because this message
        // repeats each interval and would pile up in a queue that nobody empties.
        const Bytes body = msg::StateMasks(camMotion, audioB, camSignal, audioC, camIndicator);
        ForEachLoggedIn(Channel::Control, [&](Conn& c) {
            if (!Stalled(c))
                Send(c, msg::kCtlStateMasks, body);
        });
    }

    void Write(Conn& c)
    {
        // Called for each connection at the end of a turn. What the socket does not take now stays
        // queued, and Run asks poll to report when there is room again.
        if (c.dead || Stalled(c))
            return;
        while (c.Pending() > 0) {
            std::size_t n = c.Pending();
            if (writeChunk)
                n = std::min(n, writeChunk);
            const ssize_t sent = ::send(c.fd, c.out.data() + c.outPos, n, MSG_NOSIGNAL);
            if (sent < 0) {
                // A full socket buffer or an interrupted call is not an error; the rest goes out
                // on a later turn.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    Drop(c);
                return;
            }
            c.outPos += static_cast<std::size_t>(sent);
            if (writeChunk)
                break; // one chunk per turn of the loop, so chunks travel apart
        }
        if (c.Pending() == 0) {
            c.out.clear();
            c.outPos = 0;
            // The queue is empty, so the last message has been handed to the system and our side
            // can be closed.
            if (c.closeAfterFlush && !c.halfClosed)
                HalfClose(c);
        } else if (c.outPos > (1u << 20) && c.outPos * 2 > c.out.size()) {
            // Sent bytes are cut off only when they exceed 1 MiB and make up more than half the
            // buffer: with 3 MiB queued and 1.6 MiB sent, 1.4 MiB moves to the front. Each move is
            // thus paid for by a larger amount already sent.
            c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.outPos));
            c.outPos = 0;
        }
    }

    // Our side is done: send FIN and wait for the peer's, so that what we
    // sent last (a refusal, say) is read before the connection goes.
    void HalfClose(Conn& c)
    {
        c.halfClosed = true;
        c.halfClosedAt = Clock::now();
        ::shutdown(c.fd, SHUT_WR);
    }

    // Closes the socket and marks the connection dead but leaves it in conns, so this may be
    // called from inside a loop over conns. A second call does nothing, which keeps the log to one
    // Closed record for each connection.
    void Drop(Conn& c, bool reset = false)
    {
        if (c.dead)
            return;
        if (reset) {
            // Lingering for zero seconds makes close send a reset and throw away unsent data, in
            // place of the normal FIN.
            const linger lg{1, 0};
            ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        }
        CloseFd(c.fd);
        c.dead = true;
        Record r;
        r.kind = EventKind::Closed;
        r.channel = c.channel;
        r.conn = c.id;
        r.user = c.user;
        r.time = Clock::now();
        log.Add(std::move(r));
    }

    // ----------------------------------------------------------- connections

    void Accept(int listenFd, Channel ch)
    {
        // Takes all waiting clients, until accept4 on the non-blocking listener has no more to
        // give.
        for (;;) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Conn>();
            c->id = nextConnId++;
            c->channel = ch;
            c->fd = fd;
            c->peerPort = ntohs(peer.sin_port);
            // Start at a key frame for whichever camera is asked for.
            c->needKey.fill(true);
            Record r;
            r.kind = EventKind::Accepted;
            r.channel = ch;
            r.conn = c->id;
            r.time = Clock::now();
            log.Add(std::move(r));
            conns.emplace(c->id, std::move(c));
        }
    }

    void Read(Conn& c)
    {
        std::uint8_t buf[65536];
        // Reads until the socket is empty. Messages may arrive split or several at once; the
        // reader keeps the incomplete rest for the next call.
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n == 0) {
                Drop(c);
                return;
            }
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    Drop(c);
                return;
            }
            // Input still has to be read, because the zero-length result that follows it is how we
            // learn that the peer has closed.
            if (c.halfClosed)
                continue; // we are leaving; what the peer still says is dropped
            c.reader.Append(buf, static_cast<std::size_t>(n));
            Message m;
            for (;;) {
                const auto r = c.reader.Next(m);
                if (r == MessageReader::Result::NeedMore)
                    break;
                if (r == MessageReader::Result::Malformed) {
                    Record rec;
                    rec.kind = EventKind::Malformed;
                    rec.channel = c.channel;
                    rec.conn = c.id;
                    rec.time = Clock::now();
                    log.Add(std::move(rec));
                    // After a bad header there is no telling where the next message starts, so the
                    // connection cannot go on.
                    Drop(c);
                    return;
                }
                Handle(c, m);
                if (c.dead)
                    return;
            }
        }
    }

    void Handle(Conn& c, const Message& m)
    {
        // Logged before anything is decided, so tests can see messages that get no answer, those
        // after a refusal included. The user is empty until the login has finished.
        Record r;
        r.kind = EventKind::Message;
        r.channel = c.channel;
        r.conn = c.id;
        r.type = m.type;
        r.body = m.body;
        r.user = c.user;
        r.time = Clock::now();
        log.Add(std::move(r));
        if (c.phase == Phase::Refused || c.closeAfterFlush)
            return;
        if (c.channel == Channel::Control)
            HandleControl(c, m);
        else
            HandleVideo(c, m);
    }

    // ----------------------------------------------------------------- login

    struct LoginTypes {
        std::int32_t login, challengeLogin, challenge;
        std::size_t loginLength;
    };

    // Both channels share one login procedure and differ in message numbers and in length: the
    // video login has one byte more, which HandleLogin does not read.
    static LoginTypes TypesOf(Channel ch)
    {
        if (ch == Channel::Control)
            return {msg::kCtlLogin, msg::kCtlChallengeLogin, msg::kCtlChallenge, 60};
        return {msg::kVidLogin, msg::kVidChallengeLogin, msg::kVidChallenge, 61};
    }

    // True when the message was part of the login.
    bool HandleLogin(Conn& c, const Message& m)
    {
        // A login takes two messages. The first is a login message whose contents are not looked
        // at and which brings a reply or a challenge; the second carries the credentials in the
        // form the mode asks for. Other messages before the login is done are swallowed.
        const auto t = TypesOf(c.channel);
        const bool isLogin = m.type == t.login && m.body.size() == t.loginLength;
        const bool isChallengeLogin = m.type == t.challengeLogin && m.body.size() == 224;
        // Login messages are taken and left without a reply, and the phase does not move. When the
        // switch is turned off, the client can go on from where it was.
        if (loginUnanswered[c.channel == Channel::Control ? 0 : 1] && c.phase != Phase::LoggedIn &&
            c.phase != Phase::Refused)
            return isLogin || isChallengeLogin;
        switch (c.phase) {
        case Phase::Hello:
            if (isLogin)
                OnHello(c);
            return true;
        case Phase::Credentials:
            if (isLogin)
                OnPlainLogin(c, ReadNarrow(m.body, 0, 30), ReadNarrow(m.body, 30, 30));
            else if (isChallengeLogin)
                Finish(c, WideToAnsi(ReadWide(m.body, 0, 48)), Verdict(c, false));
            return true;
        case Phase::Challenge:
            // The credentials must come in the form the server asked for. The other form is a
            // complete but wrong login: Verdict gets false, and the client is refused instead of
            // left waiting.
            if (isChallengeLogin)
                OnChallengeLogin(c, m.body);
            else if (isLogin)
                Finish(c, ReadNarrow(m.body, 0, 30), Verdict(c, false));
            return true;
        case Phase::LoggedIn:
        case Phase::Refused:
            return false;
        }
        return false;
    }

    std::optional<std::uint32_t> RefusalFor(Channel ch, LoginPhase phase) const
    {
        // A preset refusal applies to one step of the login only, so tests can refuse at the hello
        // or after the password.
        const auto& r = refusal[ch == Channel::Control ? 0 : 1];
        if (r.status && r.phase == phase)
            return r.status;
        return std::nullopt;
    }

    void SendLoginReply(Conn& c, std::uint32_t status)
    {
        if (c.channel == Channel::Control)
            Send(c, msg::kCtlLoginReply, msg::ControlLoginReply(cfg.serverValue, cfg.version, status));
        else
            Send(c, msg::kVidLoginReply, msg::VideoLoginReply(cfg, status));
    }

    void OnHello(Conn& c)
    {
        if (auto status = RefusalFor(c.channel, LoginPhase::Hello)) {
            Finish(c, {}, *status);
            return;
        }
        if (cfg.login == LoginMode::Challenge) {
            // Cut to 47 characters and kept in that form, so that the response is checked against
            // exactly what the client was sent.
            c.challenge = Utf8ToWide(cfg.challengeText).substr(0, 47);
            Send(c, TypesOf(c.channel).challenge, msg::Challenge(c.challenge, cfg.EffectiveChallengeValue()));
            c.phase = Phase::Challenge;
            return;
        }
        // In plain mode the first login is answered with OK and the server's details; this does
        // not log the client in yet.
        SendLoginReply(c, msg::kStatusOk);
        c.phase = Phase::Credentials;
    }

    const std::string* PasswordOf(const std::string& userAnsi) const
    {
        // Compares in the ANSI code page because that is how names arrive, while the configuration
        // holds UTF-8. Returns null for an unknown user.
        for (const auto& [name, password] : cfg.users)
            if (Utf8ToAnsi(name) == userAnsi)
                return &password;
        return nullptr;
    }

    std::uint32_t Verdict(const Conn& c, bool credentialsOk) const
    {
        // The order decides which reason the client sees: a status set by the test comes first,
        // then an expired session, and the password last.
        if (auto status = RefusalFor(c.channel, LoginPhase::Credentials))
            return *status;
        if (expired)
            return msg::kStatusExpired;
        return credentialsOk ? msg::kStatusOk : msg::kStatusRefused;
    }

    void OnPlainLogin(Conn& c, const std::string& user, const std::string& password)
    {
        // With no users configured, any name and password will do. Otherwise ok starts false, and
        // an unknown user stays refused.
        bool ok = cfg.users.empty();
        if (const auto* expected = PasswordOf(user))
            ok = Utf8ToAnsi(*expected) == password;
        Finish(c, user, Verdict(c, ok));
    }

    void OnChallengeLogin(Conn& c, const Bytes& body)
    {
        const std::string user = WideToAnsi(ReadWide(body, 0, 48));
        // The user name fills the first 48 UTF-16 characters, 96 bytes, and the response the next
        // 48. It is narrowed character by character, then compared with the response computed from
        // the stored password and this connection's challenge.
        const std::u16string responseWide = ReadWide(body, 96, 48);
        const std::string response(responseWide.begin(), responseWide.end());
        bool ok = cfg.users.empty();
        if (const auto* password = PasswordOf(user))
            ok = ChallengeResponse(Utf8ToAnsi(*password), c.challenge) == response;
        Finish(c, user, Verdict(c, ok));
    }

    void Finish(Conn& c, const std::string& user, std::uint32_t status)
    {
        c.user = user;
        // The reply is queued before closeAfterFlush is set below; the other way round QueueBytes
        // would drop it and a refused client would never learn why.
        SendLoginReply(c, status);
        Record r;
        r.channel = c.channel;
        r.conn = c.id;
        r.user = user;
        r.status = status;
        r.time = Clock::now();
        if (status != msg::kStatusOk) {
            r.kind = EventKind::Refused;
            log.Add(std::move(r));
            c.phase = Phase::Refused;
            c.closeAfterFlush = true;
            return;
        }
        r.kind = EventKind::LoggedIn;
        log.Add(std::move(r));
        c.phase = Phase::LoggedIn;
        if (c.channel == Channel::Control) {
            // A new client gets the current state at once and need not wait for the next interval.
            Send(c, msg::kCtlStateMasks, msg::StateMasks(camMotion, audioB, camSignal, audioC, camIndicator));
            return;
        }
        if (cfg.timeLimitSec) {
            Send(c, msg::kVidTimeLimit, msg::TimeLimit(cfg.timeLimitSec));
            // The deadline runs from the login. Tick acts on it, and when it passes all
            // connections are ended, not just this one.
            c.timeLimitAt = Clock::now() + std::chrono::seconds(cfg.timeLimitSec);
        }
        if (cfg.userStateA || cfg.userStateB)
            Send(c, msg::kVidUserState, msg::UserState(cfg.userStateA, cfg.userStateB));
    }

    // --------------------------------------------------------------- control

    void HandleControl(Conn& c, const Message& m)
    {
        // The keep-alive is answered in every phase: the reachability probe
        // sends it without logging in.
        if (m.type == msg::kCtlKeepAlive && m.body.size() == 4) {
            if (!Stalled(c))
                Send(c, msg::kCtlKeepAliveReply, msg::KeepAliveReply());
            return;
        }
        // From here on messages with an unexpected body length are ignored without an answer; the
        // lengths checked also cover the offsets read below.
        if (HandleLogin(c, m))
            return;
        const auto& b = m.body;
        switch (m.type) {
        case msg::kCtlOutput:
            if (b.size() == 2)
                OnOutputSwitch(b[0], b[1]);
            break;
        case msg::kCtlDome:
            if (b.size() == 52)
                OnDomeCommand(c, ReadU16(b, 0), ReadU16(b, 2));
            break;
        case msg::kCtlAudioMask:
            if (b.size() == 12)
                c.audioMask = ReadU32(b, 0);
            break;
        case msg::kCtlMicrophone:
            OnMicrophone(b);
            break;
        case msg::kCtlCameraSwitch:
            if (b.size() == 20)
                OnCameraSwitch(ReadU32(b, 8), ReadU32(b, 12) != 0);
            break;
        case msg::kCtlConfirmAlarm:
            if (b.size() == 5)
                OnConfirmAlarm(c, b[0]);
            break;
        case msg::kCtlDomeInfoRequest:
            if (b.size() == 16)
                OnDomeInfoRequest(c, ReadU32(b, 0), ReadU32(b, 4));
            break;
        case msg::kCtlButton:
            if (b.size() == 16 && ReadU32(b, 0) == 0 && ReadU32(b, 4) == 1)
                SendTexts(c);
            break;
        case msg::kCtlEmapRequest:
            if (b.size() == 72)
                OnEmapRequest(c, ReadNarrow(b, 0, 64), ReadU32(b, 64), ReadU32(b, 68));
            break;
        default:
            break; // recorded; nothing to answer
        }
    }

    // The index is unsigned, so a negative number cast by a caller turns into a large one and
    // fails here too.
    bool CameraPresent(std::uint32_t i) const { return i < kMaxItems && cfg.cameras[i].present; }

    void OnOutputSwitch(std::uint32_t output, std::uint32_t value)
    {
        if (output >= kMaxItems || !cfg.outputs[output].present)
            return;
        const auto bit = 1u << output;
        outputState = value ? (outputState | bit) : (outputState & ~bit);
        // The new state goes to all control clients, the sender included, and is also what
        // AnswerItem reports in its in/out masks. The event is sent even when the output already
        // had that value.
        BroadcastEvent(value ? msg::kEvOutputOn : msg::kEvOutputOff, output);
    }

    void OnDomeCommand(Conn& c, std::uint32_t camera, std::uint32_t code)
    {
        if (!CameraPresent(camera))
            return;
        // The acknowledgement goes to the sender alone, while the state events below go to all
        // control clients.
        if (cfg.cameras[camera].domeAckCommands)
            Send(c, msg::kCtlDomeAck, msg::DomeAck(static_cast<std::uint8_t>(camera)));
        // Browsing presets runs a sequence on the dome: its state value follows.
        if (code == 14)
            BroadcastEvent(msg::kEvDomeValue1, camera);
        else if (code == 15)
            BroadcastEvent(msg::kEvDomeValue0, camera);
    }

    void OnCameraSwitch(std::uint32_t camera, bool on)
    {
        if (!CameraPresent(camera))
            return;
        const auto bit = 1u << camera;
        switchState = on ? (switchState | bit) : (switchState & ~bit);
        BroadcastEvent(on ? msg::kEvSwitch1 : msg::kEvSwitch0, camera);
    }

    void OnDomeInfoRequest(Conn& c, std::uint32_t kind, std::uint32_t camera)
    {
        // A camera without any dome bit gets no answer, not an empty list. SendDomeSupported and
        // SendDomeNames come through here as well and keep to the same rule.
        if (!CameraPresent(camera) || (cfg.cameras[camera].flags & 7) == 0)
            return;
        if (kind == 2)
            Send(c, msg::kCtlDomeNames, msg::DomeNames(camera, cfg.cameras[camera].domeNamed));
        else if (kind == 1)
            Send(c, msg::kCtlDomeSupported, msg::DomeSupported(camera, cfg.cameras[camera].domeSupported));
    }

    void SendTexts(Conn& c)
    {
        // Gaps are skipped but numbers are kept: with texts at 0 and 3, the client gets indexes 0
        // and 3.
        for (std::size_t i = 0; i < cfg.audioTexts.size(); ++i)
            if (!cfg.audioTexts[i].empty())
                Send(c, msg::kCtlText, msg::Text(static_cast<std::uint32_t>(i), 1, Utf8ToWide(cfg.audioTexts[i])));
    }

    void OnEmapRequest(Conn& c, std::string text, std::uint32_t type, std::uint32_t id)
    {
        // Type 1 asks for the e-map file and type 2 for a picture by its GUID. A missing file or
        // picture is still answered, with 0 in place of 1 and no data, so the client does not wait
        // for it.
        if (type == 1) {
            Send(c, msg::kCtlEmapReply, msg::EmapReply({}, id, 1, cfg.emap.empty() ? 0 : 1, cfg.emap));
            return;
        }
        if (type != 2)
            return;
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
        const auto it = cfg.emapImages.find(text);
        const Bytes none;
        const Bytes& payload = it == cfg.emapImages.end() ? none : it->second;
        Bytes reply = msg::EmapReply(text, id, 2, payload.empty() ? 0 : 1, payload);
        if (holdEmapImages) {
            // Kept by connection id and not by pointer, since the connection may be gone when the
            // test lets the reply out.
            heldEmapImages.emplace_back(c.id, std::move(reply));
            return;
        }
        Send(c, msg::kCtlEmapReply, reply);
    }

    // Sends the oldest held picture reply to its connection when that is
    // still open; false when nothing was held.
    bool ReleaseHeldEmapImage()
    {
        if (heldEmapImages.empty())
            return false;
        auto [connId, reply] = std::move(heldEmapImages.front());
        heldEmapImages.pop_front();
        const auto it = conns.find(connId);
        // A reply for a closed connection is thrown away but still counts as released, so a caller
        // looping until false empties the queue.
        if (it != conns.end() && !it->second->dead)
            Send(*it->second, msg::kCtlEmapReply, reply);
        return true;
    }

    // ----------------------------------------------------------------- video

    void HandleVideo(Conn& c, const Message& m)
    {
        if (m.type == msg::kVidKeepAlive && m.body.size() == 1) {
            if (!Stalled(c))
                Send(c, msg::kVidIgnored, msg::VideoIgnored());
            return;
        }
        if (HandleLogin(c, m))
            return;
        const auto& b = m.body;
        switch (m.type) {
        case msg::kVidItemRequest:
            if (b.size() == 2)
                AnswerItem(c, b[0], b[1]);
            break;
        case msg::kVidDisplayInUse:
            if (b.size() == 4) {
                c.display = ReadU32(b, 0) != 0;
                // Each change to what a client wants ends in UpdateDemand, which is what starts or
                // stops its pictures.
                UpdateDemand();
            }
            break;
        case msg::kVidWantedMask:
            if (b.size() == 4) {
                c.wanted = ReadU32(b, 0) & cfg.CameraMask();
                UpdateDemand();
            }
            break;
        case msg::kVidWanted:
            if (b.size() == 16 && ReadU32(b, 0) < kMaxItems) {
                const auto bit = 1u << ReadU32(b, 0);
                c.wanted = ReadU32(b, 4) ? (c.wanted | bit) : (c.wanted & ~bit);
                // Bits of absent cameras are cleared, so UpdateDemand and the media source see
                // present cameras only.
                c.wanted &= cfg.CameraMask();
                UpdateDemand();
            }
            break;
        case msg::kVidFrameRate:
            if (b.size() == 16 && ReadU32(b, 0) < kMaxItems && ReadU32(b, 4) >= 1 && ReadU32(b, 4) <= 60) {
                c.fps[ReadU32(b, 0)] = static_cast<int>(ReadU32(b, 4));
                UpdateDemand();
            }
            break;
        default:
            break; // recorded; the camera requests change nothing else here
        }
    }

    void AnswerItem(Conn& c, std::uint32_t kind, std::uint32_t index)
    {
        if (index >= kMaxItems)
            return;
        const auto i = static_cast<std::uint8_t>(index);
        switch (kind) {
        case 1:
            if (cfg.cameras[i].present) {
                // The switch bit of the configured flags is just the starting value; the live one
                // replaces it. Flags 0x28 with the switch now off are sent as 0x20.
                const auto flags = (cfg.cameras[i].flags & ~0x08u) | ((switchState >> i) & 1u ? 0x08u : 0u);
                Send(c, msg::kVidCameraInfo, msg::CameraInfo(i, flags, Utf8ToAnsi(cfg.cameras[i].name)));
            }
            break;
        case 2:
            if (cfg.inputs[i].present)
                Send(c, msg::kVidInputName, msg::ItemName(i, Utf8ToAnsi(cfg.inputs[i].name)));
            break;
        case 3:
            if (cfg.outputs[i].present)
                Send(c, msg::kVidOutputName, msg::ItemName(i, Utf8ToAnsi(cfg.outputs[i].name)));
            break;
        case 4:
            Send(c, msg::kVidInoutMasks, msg::InoutMasks(inputAlarm, outputState));
            break;
        case 5:
            if (cfg.audio[i].present)
                Send(c, msg::kVidAudioName, msg::AudioName(i, Utf8ToAnsi(cfg.audio[i].name)));
            break;
        case 7:
            if (cfg.cameras[i].present)
                Send(c, msg::kVidCameraValues, msg::CameraValues(i, cfg.cameras[i].values));
            break;
        default:
            break;
        }
    }

    // A camera is sent to a connection that is logged in, has the display in
    // use (11 {1}) and wants the camera (40 or 13).
    void UpdateDemand()
    {
        // Works out from scratch which cameras each connection gets and how fast the source must
        // produce them. Where viewers differ, the highest rate wins: 5 and 12 frames per second
        // give 12, and both then get 12.
        MediaSource::Demand demand{};
        for (auto& [id, c] : conns) {
            const std::uint32_t now =
                (!c->dead && c->channel == Channel::Video && c->phase == Phase::LoggedIn && c->display) ? c->wanted : 0;
            // Cameras that were not subscribed before: subscribed 0011 and now 0110 give 0100.
            // Viewers who already had the camera are thus not made to wait for a key frame again.
            const std::uint32_t fresh = now & ~c->subscribed;
            c->subscribed = now;
            for (int i = 0; i < kMaxItems; ++i) {
                if (!(now & (1u << i)))
                    continue;
                // The client's rate if it gave one, else the camera's, and then no more than
                // maxFps when that is set. With 25 asked for and maxFps 10 the result is 10.
                int fps = c->fps[i] ? c->fps[i] : cfg.cameras[i].fps;
                if (cfg.cameras[i].maxFps > 0)
                    fps = std::min(fps, cfg.cameras[i].maxFps);
                demand[static_cast<std::size_t>(i)] = std::max(demand[static_cast<std::size_t>(i)], fps);
                if (fresh & (1u << i)) {
                    // A new viewer of an H.264 camera needs a key frame to start.
                    c->needKey[static_cast<std::size_t>(i)] = true;
                    if (IsH264Codec(cfg.cameras[i].codec) && media)
                        media->ForceKey(i);
                }
            }
        }
        // There is no source before the first Start.
        if (media)
            media->SetDemand(demand);
    }

    void DeliverFrames(MediaBatch& batch)
    {
        for (auto& f : batch) {
            const auto cam = static_cast<std::size_t>(f.camera);
            for (auto& [id, c] : conns) {
                if (c->dead || !(c->subscribed & (1u << f.camera)) || Stalled(*c))
                    continue;
                // Applies to H.264 only; each JPEG picture stands alone and can be shown at once.
                if (f.h264 && c->needKey[cam] && !f.key)
                    continue;
                // The picture is skipped for this connection only. Later H.264 pictures would
                // build on the missing one, so it has to wait for the next key frame even after
                // the queue has drained.
                if (c->Pending() > kMaxFrameBacklog) {
                    c->needKey[cam] = true;
                    continue;
                }
                Send(*c, msg::kVidFrame, f.body);
                c->needKey[cam] = false;
                ++framesSent[cam];
            }
        }
    }

    // ------------------------------------------------------------- schedules

    // The audio every control connection would get now: one block of its
    // tone per present channel.
    std::vector<AudioEntry> AudioEntries()
    {
        const std::uint32_t present = cfg.AudioMask();
        std::vector<AudioEntry> all;
        for (int i = 0; i < kMaxItems; ++i) {
            if (!(present & (1u << i)))
                continue;
            AudioEntry e;
            e.channel = i;
            e.sampleRate = cfg.audio[i].sampleRate;
            e.codec = cfg.audioCodec;
            // Block length and data length are 16-bit fields of the packet.
            const int maxSamples = cfg.audioCodec == kSoundCodecPcm16 ? 32000 : 65000;
            // Packets asked for while the schedule is off are 100 ms long.
            const int ms = cfg.audioPacketMs > 0 ? cfg.audioPacketMs : 100;
            // 8000 samples a second for 100 ms give 800. At 48000 and 1000 ms the sum is 48000,
            // which 16-bit samples cut to 32000, or 64000 bytes, so that the length still fits its
            // field.
            const int count = std::min(e.sampleRate * ms / 1000, maxSamples);
            e.samples = ToneBlock(cfg.audio[i].toneHz, e.sampleRate, count, audioPhase[static_cast<std::size_t>(i)]);
            all.push_back(std::move(e));
        }
        return all;
    }

    static std::int64_t AudioStamp()
    {
        FILETIME ft;
        GetSystemTimeAsFileTime(&ft);
        return static_cast<std::int64_t>(FileTimeToU64(ft));
    }

    void SendAudio()
    {
        // The tone is made once and shared, so clients get the same samples with the same time
        // stamp. A client whose mask leaves no channel gets no packet.
        const std::vector<AudioEntry> all = AudioEntries();
        const std::int64_t stamp = AudioStamp();
        ForEachLoggedIn(Channel::Control, [&](Conn& c) {
            if (Stalled(c))
                return;
            std::vector<AudioEntry> entries;
            for (const auto& e : all)
                if (c.audioMask & (1u << e.channel))
                    entries.push_back(e);
            if (!entries.empty())
                Send(c, msg::kCtlAudioData, msg::AudioData(0, BuildAudioPacket(stamp, entries)));
        });
    }

    void SendBadAudio(BadAudio kind)
    {
        std::vector<AudioEntry> entries = AudioEntries();
        // With no channel configured one block of a tenth of a second is made up, so there is
        // always a packet to spoil.
        if (entries.empty()) {
            AudioEntry e;
            e.samples = ToneBlock(440, e.sampleRate, e.sampleRate / 10, audioPhase[0]);
            entries.push_back(std::move(e));
        }
        Bytes p = BuildAudioPacket(AudioStamp(), entries);
        // Writes a 16-bit number with the low byte first, the order the packet uses.
        const auto put16 = [&p](std::size_t at, std::uint16_t v) {
            p[at] = static_cast<std::uint8_t>(v);
            p[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        const std::size_t n = entries.size();
        // Read before the packet is changed; ZeroRate needs the first entry's channel to find its
        // rate.
        const std::uint16_t channel0 = ReadU16(p, 206);
        switch (kind) {
        case BadAudio::Short:
            p.resize(kAudioTableSize - 1);
            break;
        case BadAudio::TooManyEntries:
            put16(12, kMaxAudioEntries + 1);
            break;
        case BadAudio::ZeroTimeStamp:
            std::fill(p.begin(), p.begin() + 8, std::uint8_t{0});
            break;
        case BadAudio::OverlongEntry:
            // Makes the last entry claim 100 more than it has. With three entries its field is at
            // 142 + 4 = 146.
            put16(142 + 2 * (n - 1), static_cast<std::uint16_t>(ReadU16(p, 142 + 2 * (n - 1)) + 100));
            break;
        case BadAudio::BadChannel:
            // Channels run from 0 to 31, so 40 cannot exist.
            put16(206, 40);
            break;
        case BadAudio::ZeroRate:
            // Rates are indexed by channel and not by entry: channel 2 has its rate at offset 18.
            put16(14 + 2 * channel0, 0);
            break;
        }
        ForEachLoggedIn(Channel::Control, [&](Conn& c) { Send(c, msg::kCtlAudioData, msg::AudioData(0, p)); });
    }

    // The client's microphone: blocks that keep the message's rules are kept.
    void OnMicrophone(const Bytes& b)
    {
        // The length at offset 0 must match the rest of the body and be even, as samples take two
        // bytes. A block of 1600 bytes makes a body of 1612 and holds 800 samples. The size test
        // comes first, so the length is read only when it is there.
        if (b.size() < 12 || b.size() != 12 + static_cast<std::size_t>(ReadU32(b, 0)) || ReadU32(b, 0) % 2 != 0)
            return;
        const std::size_t count = (b.size() - 12) / 2;
        for (std::size_t i = 0; i < count; ++i)
            microphone.samples.push_back(static_cast<std::int16_t>(ReadU16(b, 12 + 2 * i)));
        // Keeps the latest 2,880,000 samples, one minute at 48000 a second or six at 8000, and
        // drops older ones. The list of block sizes is capped in the same way at 1000.
        const std::size_t keep = 60 * 48000;
        if (microphone.samples.size() > keep)
            microphone.samples.erase(microphone.samples.begin(),
                                     microphone.samples.begin() +
                                         static_cast<std::ptrdiff_t>(microphone.samples.size() - keep));
        microphone.rate = ReadU32(b, 4);
        ++microphone.blocks;
        microphone.blockSamples.push_back(static_cast<std::uint32_t>(count));
        if (microphone.blockSamples.size() > 1000)
            microphone.blockSamples.erase(microphone.blockSamples.begin());
    }

    void ToggleNextInput()
    {
        for (int k = 0; k < kMaxItems; ++k) {
            // Starts after the input toggled last and wraps round, skipping absent ones, so
            // present inputs take turns. With none present all 32 slots are tried and nothing
            // happens.
            const int i = (toggleIndex + k) % kMaxItems;
            if (!cfg.inputs[i].present)
                continue;
            toggleIndex = i + 1;
            SetInputAlarm(i, !(inputAlarm & (1u << i)));
            return;
        }
    }

    void SendNextAnalytics()
    {
        for (int k = 0; k < kMaxItems; ++k) {
            const int i = (analyticsIndex + k) % kMaxItems;
            if (!cfg.cameras[i].present)
                continue;
            // Same turn-taking as in ToggleNextInput, over the cameras.
            analyticsIndex = i + 1;
            msg::AnalyticsEvent e;
            e.camera = i;
            e.text = u"Analytics event on " + Utf8ToWide(cfg.cameras[i].name);
            const Bytes tagged = msg::TaggedEvent(e);
            Broadcast(Channel::Control, msg::kCtlAnalytics, msg::Analytics(1, tagged));
            return;
        }
    }

    void SetInputAlarm(int input, bool on)
    {
        if (input < 0 || input >= kMaxItems)
            return;
        const auto bit = 1u << input;
        // Only a change from off to on counts as an activation; repeating "on" sends the event
        // again but adds no history entry.
        if (on && !(inputAlarm & bit)) {
            auto& times = inputHistory[static_cast<std::size_t>(input)];
            // Moves each time one place back, dropping the oldest. The ranges overlap, so the copy
            // has to run from the end; a forward copy would fill the list with the first entry.
            std::copy_backward(times.begin(), times.end() - 1, times.end());
            times[0] = LocalNow();
        }
        inputAlarm = on ? (inputAlarm | bit) : (inputAlarm & ~bit);
        BroadcastEvent(on ? msg::kEvAlarmOn : msg::kEvAlarmOff, static_cast<std::uint32_t>(input));
    }

    static std::uint64_t LocalNow()
    {
        FILETIME utc, local;
        GetSystemTimeAsFileTime(&utc);
        if (!FileTimeToLocalFileTime(&utc, &local))
            local = utc;
        return FileTimeToU64(local);
    }

    // The client confirmed an input's alarm: it gets the input's history.
    void OnConfirmAlarm(Conn& c, std::uint32_t input)
    {
        if (input >= kMaxItems || !cfg.inputs[input].present)
            return;
        // Goes only to the client that confirmed. The alarm itself stays as it is.
        Send(c, msg::kCtlInputHistory,
             msg::InputHistory(static_cast<std::uint8_t>(input), inputHistory[input].data()));
    }

    static bool Due(Clock::time_point now, Clock::time_point& next, int intervalMs)
    {
        if (intervalMs <= 0 || now < next)
            return false;
        const auto interval = std::chrono::milliseconds(intervalMs);
        // Steps from the planned time, not from now, so small delays do not add up: due at 5000
        // and seen at 5020, with an interval of 1000, the next is at 6000. If that has also
        // passed, say at 9000, the plan restarts at 10000 and the missed turns are not made up.
        next = next + interval < now ? now + interval : next + interval;
        return true;
    }

    void Tick(Clock::time_point now)
    {
        if (downUntil && now >= *downUntil)
            ComeBack();
        // While the server is down, or its ports are still taken, no schedule runs.
        if (listenVideo < 0)
            return;
        if (Due(now, nextState, cfg.stateIntervalMs))
            BroadcastState();
        // The mask is tested first, so the audio schedule stands still while no channel is
        // present.
        if (cfg.AudioMask() && Due(now, nextAudio, cfg.audioPacketMs))
            SendAudio();
        if (Due(now, nextToggle, cfg.inputToggleMs))
            ToggleNextInput();
        if (Due(now, nextAnalytics, cfg.analyticsMs))
            SendNextAnalytics();
        bool limitReached = false;
        for (auto& [id, c] : conns) {
            if (c->timeLimitAt && now >= *c->timeLimitAt)
                limitReached = true;
            if (c->halfClosed && !c->dead && now - c->halfClosedAt > kHalfCloseGrace)
                Drop(*c);
        }
        if (limitReached) {
            // The connection's time is up: the server ends it and refuses the
            // user until the limit is lifted.
            expired = true;
            for (auto& [id, c] : conns)
                if (!c->dead)
                    Drop(*c);
        }
    }

    // ---------------------------------------------------------------- restart

    void GoDown(std::chrono::milliseconds downtime, std::optional<ServerConfig> config)
    {
        // Playing dead: connections and listeners go, but the loop keeps running so that commands
        // still work and Tick can bring the server back. UpdateDemand then sees dead connections
        // only and sets the demand to zero.
        for (auto& [id, c] : conns)
            Drop(*c);
        CloseFd(listenVideo);
        CloseFd(listenControl);
        UpdateDemand();
        pendingConfig = std::move(config);
        downUntil = Clock::now() + downtime;
        expired = false; // a restarted server has forgotten the expired session
    }

    void ComeBack()
    {
        if (pendingConfig) {
            // The old source is stopped before cfg is replaced, as it was made from the old one;
            // MakeMedia then puts a new source in its place.
            if (media)
                media->Stop();
            {
                std::lock_guard lock(cfgLock);
                cfg = std::move(*pendingConfig);
                // Name() hands out the fixed name without a lock, so a new configuration must not
                // change it.
                cfg.name = name;
            }
            // Cleared before the ports are tried, so a retry on the next turn does not apply the
            // configuration a second time.
            pendingConfig.reset();
            ResetItemState();
            MakeMedia();
            media->Start();
        }
        if (!OpenListeners(nullptr))
            return; // ports still taken: try again on the next turn
        downUntil.reset();
        LogListening();
    }

    void LogListening()
    {
        Record r;
        r.kind = EventKind::Listening;
        r.time = Clock::now();
        log.Add(std::move(r));
    }

    // ------------------------------------------------------------ the loop

    // Takes posted commands and frames; false when the server stops.
    bool TakePosted()
    {
        // Reading resets the eventfd's counter. The descriptor does not block, so a turn that
        // began by timeout just reads nothing.
        std::uint64_t drained;
        [[maybe_unused]] auto n = ::read(wakeFd, &drained, sizeof drained);
        std::deque<std::function<void()>> work;
        std::deque<MediaBatch> batches;
        {
            std::lock_guard lock(postLock);
            // Leaves before taking the queue, so commands still in it are found and run by Stop.
            if (stopping)
                return false;
            // The queues are swapped out and worked through without the lock, so callers and the
            // media source are not held up while commands and deliveries run.
            work.swap(posted);
            batches.swap(frames);
        }
        // Commands go before pictures, so a stall or a format change in the queue already holds
        // for the pictures of this turn.
        for (auto& fn : work)
            fn();
        for (auto& b : batches)
            DeliverFrames(b);
        return true;
    }

    void Run()
    {
        ioId = std::this_thread::get_id();
        std::vector<pollfd> fds;
        std::vector<Conn*> order;
        for (;;) {
            fds.clear();
            order.clear();
            fds.push_back({wakeFd, POLLIN, 0});
            // Positions 0 to 2 are fixed, which is why connection i is found at fds[i + 3] below.
            // A closed listener stays in the list as -1, which poll skips.
            fds.push_back({listenVideo, static_cast<short>(listenVideo >= 0 ? POLLIN : 0), 0});
            fds.push_back({listenControl, static_cast<short>(listenControl >= 0 ? POLLIN : 0), 0});
            for (auto& [id, c] : conns) {
                short events = POLLIN;
                // Asking for POLLOUT on a stalled or empty connection would make poll return at
                // once each time and keep the thread spinning.
                if (c->Pending() && !Stalled(*c))
                    events |= POLLOUT;
                fds.push_back({c->fd, events, 0});
                order.push_back(c.get());
            }
            ::poll(fds.data(), fds.size(), writeChunk ? 2 : 20);
            if (!TakePosted())
                return;
            // The listener is checked again because a command just run may have taken the server
            // down.
            if (listenVideo >= 0 && (fds[1].revents & POLLIN))
                Accept(listenVideo, Channel::Video);
            if (listenControl >= 0 && (fds[2].revents & POLLIN))
                Accept(listenControl, Channel::Control);
            // Goes by the list made before poll, so connections accepted in this turn are left for
            // the next. A command may have dropped some of the others, whose descriptors are
            // closed by now.
            for (std::size_t i = 0; i < order.size(); ++i)
                if (!order[i]->dead && (fds[i + 3].revents & (POLLIN | POLLHUP | POLLERR)))
                    Read(*order[i]);
            Tick(Clock::now());
            // Written after reading and schedules, so answers made in this turn leave in the same
            // turn.
            for (auto& [id, c] : conns)
                Write(*c);
            Reap();
        }
    }

    void Reap()
    {
        // The one place where the running loop erases connections, at the end of a turn when no
        // pointers to them are in use. The demand is worked out anew so that cameras nobody
        // watches any more are not produced.
        bool any = false;
        for (auto it = conns.begin(); it != conns.end();) {
            if (it->second->dead) {
                it = conns.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        if (any)
            UpdateDemand();
    }
};

// -------------------------------------------------------------------- public

SimServer::SimServer(ServerConfig cfg) : m_impl(std::make_unique<Impl>(std::move(cfg))) {}

SimServer::~SimServer()
{
    // The I/O thread uses Impl, so it has to be joined before the members go.
    Stop();
}

bool SimServer::Start(std::string* error)
{
    auto& d = *m_impl;
    // Starting a running server succeeds and changes nothing. Ports are opened first because that
    // can fail, and at that point there is nothing to undo.
    std::lock_guard life(d.lifeLock);
    if (d.running)
        return true;
    if (!d.OpenListeners(error))
        return false;
    d.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
        std::lock_guard lock(d.postLock);
        d.stopping = false;
    }
    const auto now = Clock::now();
    // All schedules are due at once, so the first turn of the loop already sends.
    d.nextState = d.nextAudio = d.nextToggle = d.nextAnalytics = now;
    d.MakeMedia();
    d.media->Start();
    // Set under the life lock and before the thread exists; a command that gets the lock after
    // this posts its work, and the loop picks it up as soon as it runs.
    d.running = true;
    d.LogListening();
    d.io = std::thread([&d] { d.Run(); });
    return true;
}

void SimServer::Stop()
{
    // The order matters: the flag is set before the wake-up so the loop sees it, and the thread is
    // joined before connections are touched here. Must not be called on the I/O thread, which
    // cannot join itself.
    auto& d = *m_impl;
    std::lock_guard life(d.lifeLock);
    if (!d.running)
        return;
    {
        std::lock_guard lock(d.postLock);
        d.stopping = true;
    }
    d.Wake();
    d.io.join();
    d.ioId = std::thread::id();
    // Stopped while wakeFd is still open, since its callback writes to it.
    d.media->Stop();
    for (auto& [id, c] : d.conns)
        d.Drop(*c);
    d.conns.clear();
    CloseFd(d.listenVideo);
    CloseFd(d.listenControl);
    CloseFd(d.wakeFd);
    d.downUntil.reset();
    // Commands posted while the loop was ending still run, so no caller waits forever.
    std::deque<std::function<void()>> left;
    {
        std::lock_guard lock(d.postLock);
        left.swap(d.posted);
        d.frames.clear();
    }
    d.running = false;
    // Runs on the thread that called Stop, with the life lock held, when the connections are
    // already gone. State changes still take effect, while sends find nobody.
    for (auto& fn : left)
        fn();
}

bool SimServer::IsRunning() const { return m_impl->running; }
const std::string& SimServer::Name() const { return m_impl->name; }
std::uint16_t SimServer::VideoPort() const { return m_impl->port; }
std::uint16_t SimServer::ControlPort() const { return static_cast<std::uint16_t>(m_impl->port + 1); }
MessageLog& SimServer::Log() { return m_impl->log; }

ServerConfig SimServer::Config() const
{
    // Returns a copy, so the caller can keep it while the server goes on changing its own.
    std::lock_guard lock(m_impl->cfgLock);
    return m_impl->cfg;
}

void SimServer::SendEvent(std::uint32_t event, std::uint32_t index)
{
    m_impl->Call([&] { m_impl->BroadcastEvent(event, index); });
}

void SimServer::SetInputAlarm(int input, bool on)
{
    m_impl->Call([&] { m_impl->SetInputAlarm(input, on); });
}

void SimServer::SetInputContact(int input, bool on)
{
    // The contact is separate from the alarm: it changes neither inputAlarm nor the history.
    m_impl->Call([&] {
        if (input < 0 || input >= kMaxItems)
            return;
        const auto bit = 1u << input;
        m_impl->inputContact = on ? (m_impl->inputContact | bit) : (m_impl->inputContact & ~bit);
        m_impl->BroadcastEvent(on ? msg::kEvInputOn : msg::kEvInputOff, static_cast<std::uint32_t>(input));
    });
}

void SimServer::SetOutput(int output, bool on)
{
    m_impl->Call([&] {
        if (output >= 0)
            m_impl->OnOutputSwitch(static_cast<std::uint32_t>(output), on);
    });
}

void SimServer::SetCameraState(int camera, bool signal, bool motion, bool indicator)
{
    m_impl->Call([&] {
        auto& d = *m_impl;
        if (camera < 0 || camera >= kMaxItems)
            return;
        const auto bit = 1u << camera;
        d.camSignal = signal ? (d.camSignal | bit) : (d.camSignal & ~bit);
        d.camMotion = motion ? (d.camMotion | bit) : (d.camMotion & ~bit);
        d.camIndicator = indicator ? (d.camIndicator | bit) : (d.camIndicator & ~bit);
        // Sent at once, so a test need not wait for the interval. SetAudioFlags does the same.
        d.BroadcastState();
    });
}

void SimServer::SetAudioFlags(std::uint32_t flagB, std::uint32_t flagC)
{
    m_impl->Call([&] {
        m_impl->audioB = flagB;
        m_impl->audioC = flagC;
        m_impl->BroadcastState();
    });
}

void SimServer::SendInputHistory(int input, const std::uint64_t times[10])
{
    // Sends the caller's times without storing them; a confirmed alarm is still answered from the
    // server's own history.
    m_impl->Call([&] {
        m_impl->Broadcast(Channel::Control, msg::kCtlInputHistory,
                          msg::InputHistory(static_cast<std::uint8_t>(input), times));
    });
}

void SimServer::SendInputHistory(int input)
{
    m_impl->Call([&] {
        if (input < 0 || input >= kMaxItems)
            return;
        m_impl->Broadcast(Channel::Control, msg::kCtlInputHistory,
                          msg::InputHistory(static_cast<std::uint8_t>(input),
                                            m_impl->inputHistory[static_cast<std::size_t>(input)].data()));
    });
}

std::array<std::uint64_t, 10> SimServer::InputHistoryTimes(int input) const
{
    std::array<std::uint64_t, 10> times{};
    m_impl->Call([&] {
        if (input >= 0 && input < kMaxItems)
            times = m_impl->inputHistory[static_cast<std::size_t>(input)];
    });
    return times;
}

void SimServer::SendAudioActive(std::uint32_t mask)
{
    m_impl->Call([&] { m_impl->Broadcast(Channel::Control, msg::kCtlAudioActive, msg::AudioActive(mask)); });
}

void SimServer::SendAnalytics(const msg::AnalyticsEvent& event, std::uint32_t kind)
{
    // The event is encoded on the caller's thread, as this needs no server state; only the sending
    // goes through Call.
    const Bytes tagged = msg::TaggedEvent(event);
    m_impl->Call([&] { m_impl->Broadcast(Channel::Control, msg::kCtlAnalytics, msg::Analytics(kind, tagged)); });
}

void SimServer::SendText(std::uint32_t index, const std::u16string& text, std::uint32_t kind)
{
    m_impl->Call([&] { m_impl->Broadcast(Channel::Control, msg::kCtlText, msg::Text(index, kind, text)); });
}

void SimServer::SendDomeSupported(int camera)
{
    // Has the request handler answer for each logged-in control client, as if each had asked; 1
    // selects the supported commands and 2, in SendDomeNames, the names.
    m_impl->Call([&] {
        m_impl->ForEachLoggedIn(Channel::Control,
                                [&](Conn& c) { m_impl->OnDomeInfoRequest(c, 1, static_cast<std::uint32_t>(camera)); });
    });
}

void SimServer::SendDomeNames(int camera)
{
    m_impl->Call([&] {
        m_impl->ForEachLoggedIn(Channel::Control,
                                [&](Conn& c) { m_impl->OnDomeInfoRequest(c, 2, static_cast<std::uint32_t>(camera)); });
    });
}

void SimServer::SetDomeFlags(int camera, std::uint32_t bits)
{
    m_impl->Call([&] {
        auto& d = *m_impl;
        if (!d.CameraPresent(static_cast<std::uint32_t>(camera)))
            return;
        {
            // The lock covers just the write, because Config() may be copying on another thread.
            // Video clients are then sent the camera's description again, as if they had asked for
            // it.
            std::lock_guard lock(d.cfgLock);
            auto& flags = d.cfg.cameras[camera].flags;
            flags = (flags & ~7u) | (bits & 7u);
        }
        d.ForEachLoggedIn(Channel::Video, [&](Conn& c) { d.AnswerItem(c, 1, static_cast<std::uint32_t>(camera)); });
    });
}

void SimServer::SendTimeLimit(std::uint32_t seconds)
{
    m_impl->Call([&] { m_impl->Broadcast(Channel::Video, msg::kVidTimeLimit, msg::TimeLimit(seconds)); });
}

void SimServer::SendUserState(std::uint32_t a, std::uint32_t b)
{
    m_impl->Call([&] { m_impl->Broadcast(Channel::Video, msg::kVidUserState, msg::UserState(a, b)); });
}

void SimServer::SendRaw(Target target, std::int32_t type, const Bytes& body)
{
    // Reaches connections that are not logged in too, unlike the broadcasts, so tests can disturb
    // a login.
    m_impl->Call([&] { m_impl->ForEach(target, [&](Conn& c) { m_impl->Send(c, type, body); }); });
}

void SimServer::SendRawBytes(Target target, const Bytes& bytes)
{
    m_impl->Call([&] { m_impl->ForEach(target, [&](Conn& c) { m_impl->QueueBytes(c, bytes); }); });
}

void SimServer::CloseConnections(Target target, bool reset)
{
    m_impl->Call([&] {
        m_impl->ForEach(target, [&](Conn& c) {
            if (reset) {
                m_impl->Drop(c, true);
                return;
            }
            // Orderly: what is queued still goes out, then FIN.
            c.closeAfterFlush = true;
            // Closes now when nothing is waiting. Write would do the same later, but not for a
            // stalled connection.
            if (c.Pending() == 0)
                m_impl->HalfClose(c);
        });
    });
}

void SimServer::SetStalled(Target target, bool on)
{
    m_impl->Call([&] {
        // Target::All passes both tests and sets both sides.
        if (target != Target::Video)
            m_impl->stall[0] = on;
        if (target != Target::Control)
            m_impl->stall[1] = on;
    });
}

void SimServer::SetLoginUnanswered(Target target, bool on)
{
    m_impl->Call([&] {
        if (target != Target::Video)
            m_impl->loginUnanswered[0] = on;
        if (target != Target::Control)
            m_impl->loginUnanswered[1] = on;
    });
}

void SimServer::SendMalformed(Target target, Malformed kind)
{
    m_impl->Call([&] {
        m_impl->ForEach(target, [&](Conn& c) {
            const bool control = c.channel == Channel::Control;
            const std::int32_t ignored = control ? kControlUnknownType : kVideoIgnoredLarge;
            auto& d = *m_impl;
            switch (kind) {
            case Malformed::TypeTooLarge:
                d.QueueBytes(c, Header(kMaxMessageType + 1, 0));
                break;
            case Malformed::NegativeLength:
                d.QueueBytes(c, Header(ignored, -1));
                break;
            case Malformed::Oversized:
                // One byte over the limit in the header alone; no body follows.
                d.QueueBytes(c, Header(ignored, kMaxBodyLength + 1));
                break;
            case Malformed::MaxLength:
                // Exactly at the limit, with the whole body of zeros behind it, so the message is
                // complete and the stream goes on after it.
                d.QueueBytes(c, Header(ignored, kMaxBodyLength));
                d.QueueBytes(c, Bytes(static_cast<std::size_t>(kMaxBodyLength), 0));
                break;
            case Malformed::WrongLength:
                if (control)
                    d.Send(c, msg::kCtlStateMasks, Bytes(27, 0xFF));
                else
                    d.Send(c, msg::kVidCameraInfo, Bytes(34, 0));
                break;
            case Malformed::UnknownItem:
                if (control)
                    d.Send(c, msg::kCtlEvent, msg::Event(msg::kEvAlarmOn, 40));
                else
                    d.Send(c, msg::kVidCameraInfo, msg::CameraInfo(40, 0, "Ghost"));
                break;
            case Malformed::Truncated:
                // Promises 100 bytes, sends 50 and then ends the connection. The flag comes last
                // because QueueBytes drops everything once it is set.
                d.QueueBytes(c, Header(control ? kControlUnknownType : msg::kVidIgnored, 100));
                d.QueueBytes(c, Bytes(50, 0));
                c.closeAfterFlush = true;
                break;
            }
        });
    });
}

void SimServer::SendBadFrame(int camera, BadFrame kind)
{
    MediaFrameOut f = m_impl->media ? m_impl->media->MakeJpegFrame(camera) : MediaFrameOut{};
    Bytes body = std::move(f.body);
    // The length read below takes up bytes 17 to 20, so a shorter body cannot be used.
    if (body.size() < 21)
        return; // not running
    auto put32 = [&](std::size_t off, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            body[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::uint32_t n = ReadU32(body, 17);
    switch (kind) {
    case BadFrame::LengthMismatch:
        put32(17, n + 100);
        break;
    case BadFrame::TrailerTooLong:
        // Writes a number larger than the picture length n at offset 10; the other cases leave
        // that field alone.
        put32(10, n + 10);
        break;
    case BadFrame::NoPicture:
        body[15] = msg::kFrameDelta;
        body[16] = 0;
        break;
    case BadFrame::UnknownCamera:
        // Byte 14 is the camera number; 40 lies beyond the last possible one, 31.
        body[14] = 40;
        break;
    case BadFrame::Short:
        body.resize(10);
        break;
    }
    m_impl->Call([&] {
        auto& d = *m_impl;
        // To the viewers of the camera, or to every video connection when it has none.
        bool anyViewer = false;
        // The mask with 31 keeps the shift within 32 bits for any camera number.
        d.ForEachLoggedIn(Channel::Video, [&](Conn& c) { anyViewer = anyViewer || (c.subscribed & (1u << (camera & 31))); });
        d.ForEachLoggedIn(Channel::Video, [&](Conn& c) {
            if (!anyViewer || (c.subscribed & (1u << (camera & 31))))
                d.Send(c, msg::kVidFrame, body);
        });
    });
}

void SimServer::SendBurst(int camera, int count)
{
    if (m_impl->media)
        m_impl->media->RequestBurst(camera, count);
}

void SimServer::SetRefusal(Target target, std::optional<std::uint32_t> status, LoginPhase phase)
{
    m_impl->Call([&] {
        for (int ch = 0; ch < 2; ++ch) {
            // Control is 0 and video 1, as in the other arrays. An empty status lifts the refusal
            // for the sides named.
            if ((ch == 0 && target == Target::Video) || (ch == 1 && target == Target::Control))
                continue;
            m_impl->refusal[ch].status = status;
            m_impl->refusal[ch].phase = phase;
        }
    });
}

void SimServer::SetWriteChunk(std::size_t bytes)
{
    m_impl->Call([&] { m_impl->writeChunk = bytes; });
}

void SimServer::Restart(std::chrono::milliseconds downtime, std::optional<ServerConfig> config)
{
    // Returns as soon as the server is down. It comes back later from the loop's Tick, so a caller
    // has to wait for that, for example by the Listening record in the log.
    m_impl->Call([&] { m_impl->GoDown(downtime, std::move(config)); });
}

void SimServer::SetCameraFormat(int camera, int width, int height, int codec)
{
    m_impl->Call([&] {
        auto& d = *m_impl;
        if (camera < 0 || camera >= kMaxItems || width < 16 || height < 16 || width > 4080 || height > 4080)
            return;
        CameraConfig cam;
        {
            std::lock_guard lock(d.cfgLock);
            auto& c = d.cfg.cameras[camera];
            // Rounds down to a multiple of 8, so 1083 becomes 1080; the configuration file refuses
            // such sizes instead.
            c.width = width & ~7;
            c.height = height & ~7;
            c.codec = codec;
            // A copy goes to the media source, so the lock need not be held while it changes over.
            cam = c;
        }
        // Every viewer must start over at the key frame of the new format.
        for (auto& [id, c] : d.conns)
            c->needKey[static_cast<std::size_t>(camera)] = true;
        if (d.media)
            d.media->Reconfigure(camera, cam);
    });
}

void SimServer::HoldEmapImages(bool hold)
{
    m_impl->Call([&] {
        m_impl->holdEmapImages = hold;
        // Ending the hold lets out all replies still waiting, oldest first.
        if (!hold)
            while (m_impl->ReleaseHeldEmapImage()) {
            }
    });
}

std::size_t SimServer::HeldEmapImages() const
{
    std::size_t n = 0;
    m_impl->Call([&] { n = m_impl->heldEmapImages.size(); });
    return n;
}

bool SimServer::ReleaseEmapImage()
{
    bool released = false;
    m_impl->Call([&] { released = m_impl->ReleaseHeldEmapImage(); });
    return released;
}

void SimServer::SetExpired(bool expired)
{
    m_impl->Call([&] { m_impl->expired = expired; });
}

std::vector<ConnectionInfo> SimServer::Connections() const
{
    // A snapshot taken on the I/O thread. Dropped connections that Reap has not removed yet are
    // left out.
    std::vector<ConnectionInfo> out;
    m_impl->Call([&] {
        for (const auto& [id, c] : m_impl->conns) {
            if (c->dead)
                continue;
            ConnectionInfo info;
            info.id = c->id;
            info.channel = c->channel;
            info.loggedIn = c->phase == Phase::LoggedIn;
            info.user = c->user;
            info.peerPort = c->peerPort;
            info.displayInUse = c->display;
            info.wantedMask = c->wanted;
            out.push_back(info);
        }
    });
    return out;
}

std::uint64_t SimServer::FramesSent(int camera) const
{
    if (camera < 0 || camera >= kMaxItems)
        return 0;
    return m_impl->framesSent[static_cast<std::size_t>(camera)];
}

} // namespace zem::sim

namespace zem::sim {

void SimServer::SendBadAudio(BadAudio kind)
{
    m_impl->Call([&] { m_impl->SendBadAudio(kind); });
}

void SimServer::SetAudioChannel(int channel, bool present, int sampleRate)
{
    // The packet stores rates in 16 bits, hence the upper limit, and 0 is kept for SendBadAudio's
    // ZeroRate.
    if (channel < 0 || channel >= kMaxItems || sampleRate <= 0 || sampleRate > 65535)
        return;
    m_impl->Call([&] {
        std::lock_guard<std::mutex> guard(m_impl->cfgLock);
        m_impl->cfg.audio[channel].present = present;
        m_impl->cfg.audio[channel].sampleRate = sampleRate;
    });
}

MicrophoneAudio SimServer::Microphone() const
{
    MicrophoneAudio copy;
    m_impl->Call([&] { copy = m_impl->microphone; });
    return copy;
}

bool SimServer::SaveMicrophoneWav(const std::string& path) const
{
    // Works on a copy, so the slow file writing does not hold up the I/O thread.
    const MicrophoneAudio mic = Microphone();
    ByteWriter w;
    const auto bytes = static_cast<std::uint32_t>(mic.samples.size() * 2);
    const std::uint32_t rate = mic.rate ? mic.rate : 8000;
    // A plain WAV file with one channel of 16-bit PCM. The size after RIFF leaves out its own
    // eight bytes: 8000 samples give 16000 bytes of data, 16036 there and a file of 16044. If no
    // block has come yet, the rate is 8000 and the data part is empty.
    w.Raw(Bytes{'R', 'I', 'F', 'F'}).U32(36 + bytes).Raw(Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    w.U32(16).U16(1).U16(1).U32(rate).U32(rate * 2).U16(2).U16(16);
    w.Raw(Bytes{'d', 'a', 't', 'a'}).U32(bytes);
    for (auto v : mic.samples)
        w.U16(static_cast<std::uint16_t>(v));
    const Bytes file = w.Take();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // as well, since buffered data may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace zem::sim
