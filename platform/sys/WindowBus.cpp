/*
 * Lets programs of one user find each other's windows by title and post requests to them over Unix
 * datagram sockets. A published window is a pair of files in the runtime folder, a socket and a
 * title file. Senders scan that folder, compare titles and send one packet to each match; the
 * receiver waits for requests and then drains them through a handler on its own thread. The folder
 * is the only state the programs share, and a successful post means the packet was queued, not
 * that it was handled.
 */
#include "platform/sys/WindowBus.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"
#include "platform/base/Errors.h"
#include "platform/msg/Message.h"
#include "platform/sys/RuntimeDir.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kMagic = 0x5A454D57; // "ZEMW"

// Senders refuse longer names and the receiver drops them, so the receive buffer can have a fixed
// size.
constexpr size_t kMaxMessageName = 255;

// One request on the wire: this header, then the registered message's name.
struct Packet {
    // The struct is sent as raw bytes, so both programs must agree on its layout. Four 32-bit
    // fields come before the 64-bit ones and two after them, which gives 40 bytes without padding.
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t message; // fixed-number messages; 0 when the name says it
    std::uint32_t sender;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::uint32_t nameLength;
    std::uint32_t reserved;
};

struct Outgoing {
    Packet header;
    std::string name;
};

std::string Folder() { return zem::sys::RuntimeSubDir("windows"); }

// Titles are compared as wide text and without regard to case, so the bytes in the title file need
// not match exactly.
bool SameTitle(const std::string& a, const std::string& b) { return EqualNoCase(AnsiToWide(a), AnsiToWide(b)); }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FillAddress(const std::string& path, sockaddr_un* addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    // A path that fills sun_path completely is refused too, so that a terminating null always
    // remains from the memset.
    if (path.size() >= sizeof(addr->sun_path))
        return false;
    std::memcpy(addr->sun_path, path.data(), path.size());
    return true;
}

// Sends one packet; false when nobody listens there any more.
bool SendTo(const std::string& socketPath, const Outgoing& out)
{
    sockaddr_un addr;
    if (!FillAddress(socketPath, &addr))
        return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::string bytes(reinterpret_cast<const char*>(&out.header), sizeof(out.header));
    bytes += out.name;
    ssize_t n;
    while ((n = sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                       sizeof(addr))) < 0 &&
           errno == EINTR) {
    }
    ::close(fd);
    // A datagram arrives whole or not at all, so one send is enough and no loop over a remainder
    // is needed.
    return n == static_cast<ssize_t>(bytes.size());
}

struct Published {
    std::string title;
    std::string socketPath;
    std::string titlePath;
    DWORD pid;
};

// Every published window; files of programs that ended are cleaned away.
std::vector<Published> ListWindows()
{
    std::vector<Published> out;
    const std::string dir = Folder();
    if (dir.empty())
        return out;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // The suffix test also passes over the ".title.new" files of windows that are still being
        // published.
        if (!name.ends_with(".title"))
            continue;
        const std::string stem = name.substr(0, name.size() - 6);
        // The stem is process id, dash, counter. The conversion stops at the dash, so "1234-0"
        // gives 1234, and a stem that does not start with a number gives 0.
        const DWORD pid = static_cast<DWORD>(std::strtoul(stem.c_str(), nullptr, 10));
        Published p{ReadFile(dir + "/" + name), dir + "/" + stem + ".sock", dir + "/" + name, pid};
        // Signal 0 only asks whether the process exists. Just ESRCH proves it gone; a refusal for
        // lack of rights still means it is running. Id 0 is sorted out first because kill would
        // take it as the caller's own process group.
        if (pid == 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            ::unlink(p.socketPath.c_str());
            ::unlink(p.titlePath.c_str());
            continue;
        }
        out.push_back(std::move(p));
    }
    closedir(d);
    return out;
}

Outgoing MakeRequest(WindowRequest::Kind kind, UINT message, const std::string& name, WPARAM wParam, LPARAM lParam)
{
    return Outgoing{Packet{kMagic, static_cast<std::uint32_t>(kind), message, static_cast<std::uint32_t>(getpid()),
                           wParam, lParam, static_cast<std::uint32_t>(name.size()), 0},
                    name};
}

bool PostToTitle(const std::string& title, const Outgoing& out)
{
    bool any = false;
    for (const auto& w : ListWindows())
        if (SameTitle(w.title, title))
            any = SendTo(w.socketPath, out) || any;
    return any;
}

} // namespace

std::unique_ptr<CWindowEndpoint> CWindowEndpoint::Publish(const std::string& title)
{
    static std::atomic<unsigned> counter{0};
    const std::string dir = Folder();
    if (dir.empty())
        return nullptr;
    // The counter keeps several windows of one process apart: process 1234 publishes 1234-0, then
    // 1234-1.
    const std::string stem = dir + "/" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const std::string socketPath = stem + ".sock";
    const std::string titlePath = stem + ".title";
    sockaddr_un addr;
    if (!FillAddress(socketPath, &addr))
        return nullptr;
    // The socket must be non-blocking, because Pump ends when recv finds the queue empty.
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    ::unlink(socketPath.c_str());
    // bind fails when the path exists, hence the unlink before it: an ended process with the same
    // id may have left its socket there.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The title file appears last, so a finder never sees a window without its socket.
    const std::string temp = titlePath + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << title;
        if (!out) {
            ::close(fd);
            ::unlink(socketPath.c_str());
            return nullptr;
        }
    }
    // The rename puts the title in place in one step, so a finder cannot read a half-written one.
    // The block above has closed the stream by now.
    if (::rename(temp.c_str(), titlePath.c_str()) != 0) {
        ::close(fd);
        ::unlink(socketPath.c_str());
        ::unlink(temp.c_str());
        return nullptr;
    }
    // From here the endpoint owns the descriptor and both files, and its destructor removes them.
    return std::unique_ptr<CWindowEndpoint>(new CWindowEndpoint(title, socketPath, titlePath, fd));
}

CWindowEndpoint::CWindowEndpoint(std::string title, std::string socketPath, std::string titlePath, int fd)
    : m_title(std::move(title)), m_socketPath(std::move(socketPath)), m_titlePath(std::move(titlePath)), m_fd(fd)
{
}

CWindowEndpoint::~CWindowEndpoint()
{
    ::unlink(m_titlePath.c_str());
    ::unlink(m_socketPath.c_str());
    ::close(m_fd);
}

int CWindowEndpoint::Pump(const std::function<void(const WindowRequest&)>& handler)
{
    int count = 0;
    for (;;) {
        // One byte more than the largest valid packet, 296 against 295. A longer datagram is cut
        // to 296 bytes and then fails the exact length test below, instead of passing as a valid
        // one.
        char buf[sizeof(Packet) + kMaxMessageName + 1];
        const ssize_t n = recv(m_fd, buf, sizeof(buf), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Normally this is the empty queue, the way out of the loop; any other receive error ends
        // it as well.
        if (n < 0)
            return count;
        // Anything that is not one whole request of ours is dropped.
        Packet p{};
        if (n < static_cast<ssize_t>(sizeof(p)))
            continue;
        // Copied rather than cast, because the char buffer need not be aligned for the 64-bit
        // fields.
        std::memcpy(&p, buf, sizeof(p));
        if (p.magic != kMagic || p.kind > 2 || p.nameLength > kMaxMessageName ||
            static_cast<size_t>(n) != sizeof(p) + p.nameLength)
            continue;
        WindowRequest r;
        r.kind = static_cast<WindowRequest::Kind>(p.kind);
        // The name is not null-terminated in the packet; its length, checked above, sets its end.
        r.messageName.assign(buf + sizeof(p), p.nameLength);
        if (r.kind == WindowRequest::Kind::Close)
            r.message = WM_CLOSE;
        else if (!r.messageName.empty())
            r.message = RegisterWindowMessage(r.messageName.c_str());
        else
            r.message = p.message;
        // Numbers from kFirstRegisteredMessage up are accepted only when they come from a name
        // registered here, since a bare number in that range need not mean the same message in
        // another program.
        const bool badNumber = r.message == 0 || (r.messageName.empty() && r.message >= kFirstRegisteredMessage);
        if (r.kind == WindowRequest::Kind::Message && badNumber)
            continue;
        r.wParam = p.wParam;
        r.lParam = p.lParam;
        r.senderProcessId = p.sender;
        // Counts accepted requests, even when there is no handler to receive them.
        ++count;
        if (handler)
            handler(r);
    }
}

bool CWindowEndpoint::WaitForRequest(DWORD milliseconds)
{
    pollfd p{m_fd, POLLIN, 0};
    // 0xFFFFFFFF means wait forever, which poll expects as -1. Other values are capped at
    // 0x7FFFFFFF, as 0x80000000 would otherwise turn negative and also wait forever.
    const int timeout = milliseconds == 0xFFFFFFFFu ? -1 : static_cast<int>(std::min<DWORD>(milliseconds, 0x7FFFFFFF));
    int rc;
    while ((rc = poll(&p, 1, timeout)) < 0 && errno == EINTR) {
    }
    return rc == 1;
}

bool FindWindowByTitle(const std::string& title, DWORD* processId)
{
    for (const auto& w : ListWindows()) {
        if (!SameTitle(w.title, title))
            continue;
        // With several windows of the same title, the first one in directory order is reported,
        // and that order is not defined.
        if (processId)
            *processId = w.pid;
        return true;
    }
    return false;
}

bool PostMessageToWindow(const std::string& title, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == 0 || message >= kFirstRegisteredMessage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return PostToTitle(title, MakeRequest(WindowRequest::Kind::Message, message, {}, wParam, lParam));
}

bool PostRegisteredMessageToWindow(const std::string& title, const std::string& messageName, WPARAM wParam,
                                   LPARAM lParam)
{
    if (messageName.empty() || messageName.size() > kMaxMessageName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The number is sent as 0 and the name travels instead, so that the receiver looks up its own
    // number for it.
    return PostToTitle(title, MakeRequest(WindowRequest::Kind::Message, 0, messageName, wParam, lParam));
}

bool BringWindowToFront(const std::string& title)
{
    return PostToTitle(title, MakeRequest(WindowRequest::Kind::BringToFront, 0, {}, 0, 0));
}

bool CloseWindowByTitle(const std::string& title)
{
    return PostToTitle(title, MakeRequest(WindowRequest::Kind::Close, WM_CLOSE, {}, 0, 0));
}

int BroadcastRegisteredMessage(const std::string& messageName, WPARAM wParam, LPARAM lParam)
{
    if (messageName.empty() || messageName.size() > kMaxMessageName)
        return 0;
    const Outgoing out = MakeRequest(WindowRequest::Kind::Message, 0, messageName, wParam, lParam);
    int count = 0;
    // No window is left out, so the caller's own published windows get the message and are counted
    // too.
    for (const auto& w : ListWindows())
        count += SendTo(w.socketPath, out) ? 1 : 0;
    return count;
}
