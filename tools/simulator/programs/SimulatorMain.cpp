// zem_simulator: plays one or more recording servers for the client, for the
// demo and for trying things by hand. Reads its configuration file, prints the
// ports, then takes commands on standard input (type "help") until it gets
// "quit", SIGINT or SIGTERM.

#include "platform/base/CodePage.h"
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

constexpr const char* kUsage =
    "usage: zem_simulator [-c FILE] [--port P] [--cameras N] [--login plain|challenge] [--version V] [-v]\n"
    "  -c FILE     configuration file (see tools/README.md); without it one server\n"
    "              \"main\" with 4 cameras, 4 inputs, 2 outputs and 1 audio channel\n"
    "  --port P    video port of the first server (control is P + 1); 0 = any free pair\n"
    "  -v          print every message the servers receive\n";

constexpr const char* kHelp =
    "commands (SERVER is a server name; TARGET is control, video or all):\n"
    "  list\n"
    "  event SERVER EVENT INDEX          control message 10\n"
    "  input SERVER N on|off             input alarm (events 22/23)\n"
    "  contact SERVER N on|off           input contact (events 12/13)\n"
    "  output SERVER N on|off            output state (events 10/11)\n"
    "  state SERVER CAMERA SIGNAL MOTION INDICATOR   (0 or 1 each)\n"
    "  analytics SERVER CAMERA [TEXT]\n"
    "  text SERVER INDEX TEXT            control message 81\n"
    "  timelimit SERVER SECONDS          video message 33\n"
    "  close SERVER TARGET [reset]\n"
    "  stall SERVER TARGET on|off\n"
    "  malformed SERVER TARGET type|negative|oversized|maxlength|wronglength|unknownitem|truncated\n"
    "  badframe SERVER CAMERA length|trailer|nopicture|camera|short\n"
    "  burst SERVER CAMERA COUNT\n"
    "  refuse SERVER TARGET STATUS|off [hello]\n"
    "  chunk SERVER BYTES                split writes (0: whole)\n"
    "  restart SERVER MILLISECONDS\n"
    "  quit\n";

std::mutex g_printLock;

void Print(const std::string& line)
{
    std::lock_guard lock(g_printLock);
    std::cout << line << std::endl;
}

std::string Describe(const std::string& server, const Record& r)
{
    std::ostringstream s;
    s << "[" << server << "] " << ToString(r.channel) << " #" << r.conn << " " << ToString(r.kind);
    if (r.kind == EventKind::Message) {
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

bool ParseTarget(const std::string& s, Target& t)
{
    if (s == "control")
        t = Target::Control;
    else if (s == "video")
        t = Target::Video;
    else if (s == "all")
        t = Target::All;
    else
        return false;
    return true;
}

bool OnOff(const std::string& s) { return s == "on" || s == "1"; }

std::string Execute(Simulator& sim, const std::string& line)
{
    std::istringstream in(line);
    std::string cmd, name;
    in >> cmd;
    if (cmd.empty())
        return {};
    if (cmd == "help")
        return kHelp;
    if (cmd == "list") {
        std::ostringstream out;
        for (std::size_t i = 0; i < sim.Count(); ++i) {
            auto& s = sim.Server(i);
            out << s.Name() << ": video port " << s.VideoPort() << ", control port " << s.ControlPort() << "\n";
            for (const auto& c : s.Connections())
                out << "  #" << c.id << " " << ToString(c.channel) << (c.loggedIn ? " logged in as \"" + c.user + "\"" : "")
                    << " wanted 0x" << std::hex << c.wantedMask << std::dec << "\n";
        }
        return out.str();
    }
    in >> name;
    SimServer* s = sim.Find(name);
    if (!s)
        return "no server \"" + name + "\"";
    std::string a, b, c;
    if (cmd == "event") {
        std::uint32_t ev = 0, idx = 0;
        if (!(in >> ev >> idx))
            return "event SERVER EVENT INDEX";
        s->SendEvent(ev, idx);
    } else if (cmd == "input" || cmd == "contact" || cmd == "output") {
        int n = 0;
        if (!(in >> n >> a))
            return cmd + " SERVER N on|off";
        if (cmd == "input")
            s->SetInputAlarm(n, OnOff(a));
        else if (cmd == "contact")
            s->SetInputContact(n, OnOff(a));
        else
            s->SetOutput(n, OnOff(a));
    } else if (cmd == "state") {
        int cam = 0, sig = 0, mot = 0, ind = 0;
        if (!(in >> cam >> sig >> mot >> ind))
            return "state SERVER CAMERA SIGNAL MOTION INDICATOR";
        s->SetCameraState(cam, sig, mot, ind);
    } else if (cmd == "analytics") {
        msg::AnalyticsEvent e;
        if (!(in >> e.camera))
            return "analytics SERVER CAMERA [TEXT]";
        std::getline(in >> std::ws, a);
        if (!a.empty())
            e.text = Utf8ToWide(a);
        s->SendAnalytics(e);
    } else if (cmd == "text") {
        std::uint32_t idx = 0;
        if (!(in >> idx))
            return "text SERVER INDEX TEXT";
        std::getline(in >> std::ws, a);
        s->SendText(idx, Utf8ToWide(a));
    } else if (cmd == "timelimit") {
        std::uint32_t sec = 0;
        if (!(in >> sec))
            return "timelimit SERVER SECONDS";
        s->SendTimeLimit(sec);
    } else if (cmd == "close" || cmd == "stall" || cmd == "malformed" || cmd == "refuse") {
        Target t;
        in >> a >> b >> c;
        if (!ParseTarget(a, t))
            return cmd + ": TARGET is control, video or all";
        if (cmd == "close")
            s->CloseConnections(t, b == "reset");
        else if (cmd == "stall")
            s->SetStalled(t, OnOff(b));
        else if (cmd == "refuse") {
            if (b == "off")
                s->SetRefusal(t, std::nullopt);
            else
                s->SetRefusal(t, static_cast<std::uint32_t>(std::strtoul(b.c_str(), nullptr, 10)),
                              c == "hello" ? LoginPhase::Hello : LoginPhase::Credentials);
        } else {
            static const std::pair<const char*, Malformed> kinds[] = {
                {"type", Malformed::TypeTooLarge},     {"negative", Malformed::NegativeLength},
                {"oversized", Malformed::Oversized},   {"maxlength", Malformed::MaxLength},
                {"wronglength", Malformed::WrongLength}, {"unknownitem", Malformed::UnknownItem},
                {"truncated", Malformed::Truncated}};
            for (const auto& [k, v] : kinds)
                if (b == k) {
                    s->SendMalformed(t, v);
                    return "ok";
                }
            return "unknown kind " + b;
        }
    } else if (cmd == "badframe") {
        int cam = 0;
        if (!(in >> cam >> a))
            return "badframe SERVER CAMERA KIND";
        static const std::pair<const char*, BadFrame> kinds[] = {
            {"length", BadFrame::LengthMismatch}, {"trailer", BadFrame::TrailerTooLong},
            {"nopicture", BadFrame::NoPicture},   {"camera", BadFrame::UnknownCamera},
            {"short", BadFrame::Short}};
        for (const auto& [k, v] : kinds)
            if (a == k) {
                s->SendBadFrame(cam, v);
                return "ok";
            }
        return "unknown kind " + a;
    } else if (cmd == "burst") {
        int cam = 0, count = 0;
        if (!(in >> cam >> count))
            return "burst SERVER CAMERA COUNT";
        s->SendBurst(cam, count);
    } else if (cmd == "chunk") {
        std::size_t bytes = 0;
        if (!(in >> bytes))
            return "chunk SERVER BYTES";
        s->SetWriteChunk(bytes);
    } else if (cmd == "restart") {
        long ms = 0;
        if (!(in >> ms))
            return "restart SERVER MILLISECONDS";
        s->Restart(std::chrono::milliseconds(ms));
    } else {
        return "unknown command; type help";
    }
    return "ok";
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
    s.cameras[1].codec = kCodecH264;
    s.cameras[3].flags = 0x07; // a dome
    cfg.servers.push_back(s);
    return cfg;
}

} // namespace

int main(int argc, char** argv)
{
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
    auto& first = cfg->servers.front();
    if (port)
        first.port = static_cast<std::uint16_t>(*port);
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
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Simulator sim(*cfg);
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "zem_simulator: %s\n", error.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < sim.Count(); ++i) {
        auto& s = sim.Server(i);
        Print("server " + s.Name() + ": video port " + std::to_string(s.VideoPort()) + ", control port " +
              std::to_string(s.ControlPort()));
        if (verbose) {
            const std::string name = s.Name();
            s.Log().SetObserver([name](const Record& r) { Print(Describe(name, r)); });
        }
    }
    Print("ready; type help for commands");

    std::thread console([&sim] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit" || line == "exit") {
                ::kill(::getpid(), SIGTERM);
                return;
            }
            const std::string answer = Execute(sim, line);
            if (!answer.empty())
                Print(answer);
        }
    });
    console.detach(); // blocked in a read; the process ends under it

    int sig = 0;
    sigwait(&signals, &sig);
    sim.Stop();
    return 0;
}
