// zem_event_send: sends events to the client's outside event listener and
// waits for each acknowledgement. Passwords come from the environment, never
// from the command line (other local users can read a command line):
//   ZEM_EVENT_RECEIVER_PASSWORD  the listener's password
//   ZEM_EVENT_SERVER_PASSWORD    the password for reaching the sender's server
// Exit status: 0 every event acknowledged, 1 refused (closed without an
// acknowledgement) or timed out, 2 usage or connection error.

#include "platform/base/CodePage.h"
#include "tools/simulator/EventSender.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zem::sim;

namespace {

constexpr const char* kUsage =
    "usage: zem_event_send [--host H] [--port P] [--text T] [--source S] [--login L]\n"
    "                      [--server-port P] [--login-option N] [--action K] [--param N]\n"
    "                      [--count N] [--timeout-ms MS]\n"
    "  defaults: host 127.0.0.1, port 8000, server port 8000, one event\n"
    "  passwords: ZEM_EVENT_RECEIVER_PASSWORD and ZEM_EVENT_SERVER_PASSWORD\n";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    unsigned long port = 8000, count = 1, timeoutMs = 10000;
    OutsideEvent e;
    e.text = "Event from zem_event_send";
    e.source = "zem_event_send";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return arg == "-h" || arg == "--help" ? 0 : 2;
        }
        const std::string v = argv[++i];
        const unsigned long n = std::strtoul(v.c_str(), nullptr, 10);
        if (arg == "--host")
            host = v;
        else if (arg == "--port")
            port = n;
        else if (arg == "--text")
            e.text = Utf8ToAnsi(v);
        else if (arg == "--source")
            e.source = Utf8ToAnsi(v);
        else if (arg == "--login")
            e.login = Utf8ToAnsi(v);
        else if (arg == "--server-port")
            e.serverPort = static_cast<std::uint32_t>(n);
        else if (arg == "--login-option")
            e.loginOption = static_cast<std::uint32_t>(n);
        else if (arg == "--action")
            e.actionKind = static_cast<std::uint16_t>(n);
        else if (arg == "--param")
            e.actionParameter = static_cast<std::uint16_t>(n);
        else if (arg == "--count")
            count = n;
        else if (arg == "--timeout-ms")
            timeoutMs = n;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (port == 0 || port > 65535) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    e.receiverPassword = Utf8ToAnsi(Env("ZEM_EVENT_RECEIVER_PASSWORD"));
    e.password = Utf8ToAnsi(Env("ZEM_EVENT_SERVER_PASSWORD"));
    const std::vector<OutsideEvent> events(count, e);
    const SendResult r = SendOutsideEvents(host, static_cast<std::uint16_t>(port), events,
                                           std::chrono::milliseconds(timeoutMs));
    std::printf("zem_event_send: %s\n", ToString(r));
    if (r == SendResult::Acknowledged)
        return 0;
    return r == SendResult::ConnectFailed ? 2 : 1;
}
