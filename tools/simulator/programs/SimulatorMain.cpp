// zem_simulator: plays one or more recording servers for the client, for the
// demo and for trying things by hand. Reads its configuration file, prints the
// ports, then takes commands on standard input (type "help") until it gets
// "quit", SIGINT or SIGTERM.

#include "platform/base/CodePage.h"
#include "tools/simulator/SimCommands.h"
#include "tools/simulator/Simulator.h"

#include <unistd.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

using namespace zem::sim;

namespace {

// Builds a configuration from a file or from defaults, lets command line options change its first
// server, and runs the simulator until a signal arrives. The main thread starts the servers,
// attaches a log observer to each and then waits in sigwait, while a second thread reads commands.
// Both ways of stopping, a typed command and an outside signal, end in that same wait, so Stop is
// called from one place. All normal output goes through Print.
constexpr const char* kUsage =
    "usage: zem_simulator [-c FILE] [--port P] [--cameras N] [--login plain|challenge] [--version V] [-v]\n"
    "  -c FILE     configuration file (see tools/README.md); without it one server\n"
    "              \"main\" with 4 cameras, 4 inputs, 2 outputs and 1 audio channel\n"
    "  --port P    video port of the first server (control is P + 1); 0 = any free pair\n"
    "  -v          print every message the servers receive (logins, refusals and\n"
    "              closes of logged-in connections are always printed)\n";

// Keeps lines whole, since the main thread and the console thread both print.
std::mutex g_printLock;

void Print(const std::string& line)
{
    std::lock_guard lock(g_printLock);
    // endl flushes, so a program reading the output through a pipe sees each line at once.
    std::cout << line << std::endl;
}

std::string Describe(const std::string& server, const Record& r)
{
    std::ostringstream s;
    s << "[" << server << "] " << ToString(r.channel) << " #" << r.conn << " " << ToString(r.kind);
    if (r.kind == EventKind::Message) {
        // At most 32 bytes of the body follow: 40 bytes show as 64 hex digits and "...", an empty
        // body as its length alone.
        s << " type " << r.type << " length " << r.body.size();
        // Login bodies carry passwords: show only that one arrived.
        const bool login = (r.channel == Channel::Control && (r.type == 20 || r.type == 44)) ||
                           (r.channel == Channel::Video && (r.type == 3 || r.type == 31));
        if (login)
            s << " (login)";
        else if (!r.body.empty())
            s << " " << Hex(std::span(r.body.data(), std::min<std::size_t>(r.body.size(), 32)))
              << (r.body.size() > 32 ? "..." : "");
    } else if (r.kind == EventKind::LoggedIn || r.kind == EventKind::Refused) {
        s << " user \"" << r.user << "\" status " << r.status;
    }
    return s.str();
}

SimConfig DefaultConfig()
{
    SimConfig cfg;
    ServerConfig s;
    s.name = "main";
    s.port = 9000;
    s.SetCameraCount(4);
    s.SetInputCount(4);
    s.SetOutputCount(2);
    s.SetAudioCount(1);
    // Indexes count from 0: this is the second camera, and the dome below is the fourth.
    s.cameras[1].codec = kCodecH264;
    s.cameras[3].flags = 0x07; // a dome
    cfg.servers.push_back(s);
    return cfg;
}

} // namespace

int main(int argc, char** argv)
{
    // The options are only collected in the loop and applied after it, so their order does not
    // matter: "--port 9100 -c FILE" still changes the port that FILE sets.
    std::optional<SimConfig> cfg;
    std::optional<int> port;
    bool verbose = false;
    std::string error;
    ServerConfig overrides;
    std::optional<int> cameras;
    std::optional<LoginMode> login;
    std::optional<std::uint32_t> version;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value matches no branch below and ends in the usage text with
        // status 2.
        const bool hasValue = i + 1 < argc;
        if ((arg == "-c" || arg == "--config") && hasValue) {
            cfg = LoadSimConfig(argv[++i], &error);
            if (!cfg) {
                std::fprintf(stderr, "zem_simulator: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--port" && hasValue) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--cameras" && hasValue) {
            cameras = std::atoi(argv[++i]);
        } else if (arg == "--login" && hasValue) {
            const std::string v = argv[++i];
            login = v == "challenge" ? LoginMode::Challenge : LoginMode::Plain;
        } else if (arg == "--version" && hasValue) {
            version = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "-v") {
            verbose = true;
        } else {
            std::fputs(kUsage, stderr);
            return arg == "-h" || arg == "--help" ? 0 : 2;
        }
    }
    if (!cfg)
        cfg = DefaultConfig();
    // front() needs at least one server in the list; DefaultConfig adds one.
    auto& first = cfg->servers.front();
    if (port)
        first.port = static_cast<std::uint16_t>(*port);
    // A count outside the range is pulled to its nearest end, so -3 gives no cameras.
    if (cameras)
        first.SetCameraCount(std::clamp(*cameras, 0, kMaxItems));
    if (login)
        first.login = *login;
    if (version)
        first.version = *version;

    // SIGINT and SIGTERM are taken by sigwait below, in every thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before Start and the console thread, because new threads inherit the mask. A
    // thread with these signals unblocked could receive one, and its default action would end the
    // process without Stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Simulator sim(*cfg);
    // A failed start exits with 1; usage and configuration errors exit with 2.
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "zem_simulator: %s\n", error.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < sim.Count(); ++i) {
        auto& s = sim.Server(i);
        Print("server " + s.Name() + ": video port " + std::to_string(s.VideoPort()) + ", control port " +
              std::to_string(s.ControlPort()));
        // Logins, refusals and closes always; every message with -v.
        const std::string name = s.Name();
        // The name is captured by value, because the local string is gone after this turn of the
        // loop while the observer stays attached.
        s.Log().SetObserver([name, verbose](const Record& r) {
            // A malformed message is printed even without -v; a close counts only if the record
            // names a user.
            const bool notable = r.kind == EventKind::LoggedIn || r.kind == EventKind::Refused ||
                                 r.kind == EventKind::Malformed ||
                                 (r.kind == EventKind::Closed && !r.user.empty());
            if (verbose || notable)
                Print(Describe(name, r));
        });
    }
    Print("ready; type help for commands");

    std::thread console([&sim] {
        std::string line;
        // The end of the input ends only this thread; the servers keep running until a signal
        // comes.
        while (std::getline(std::cin, line)) {
            // Quitting sends the process a SIGTERM, which wakes the sigwait in main, so the
            // servers are stopped there and not from this thread.
            if (line == "quit" || line == "exit") {
                ::kill(::getpid(), SIGTERM);
                return;
            }
            const std::string answer = RunCommand(sim, line);
            if (!answer.empty())
                Print(answer);
        }
    });
    console.detach(); // blocked in a read; the process ends under it

    int sig = 0;
    // A signal that came during start-up is still pending because it was blocked, and is taken
    // here at once.
    sigwait(&signals, &sig);
    sim.Stop();
    return 0;
}
