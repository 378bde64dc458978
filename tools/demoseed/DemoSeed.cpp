// zem_demo_seed: writes the demo's settings (DemoSettings.h).
//
//   ZEM_REGISTRY_DIR=build/demo-registry zem_demo_seed [--host H] [--port P]... [--events PORT]
//
// Each --port adds a server to the group "Demo". --events makes the outside
// event listener listen on PORT with the password of
// ZEM_EVENT_RECEIVER_PASSWORD (never on the command line) and show every
// server's cameras on an event.
//
// Run it on a throw-away registry folder: it replaces the address book and
// the groups there.

#include "tools/demoseed/DemoSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    std::vector<std::string> ports;
    unsigned long eventPort = 0;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 < argc && std::strcmp(argv[i], "--host") == 0) {
            host = argv[i + 1];
        } else if (i + 1 < argc && std::strcmp(argv[i], "--port") == 0) {
            ports.push_back(argv[i + 1]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--events") == 0) {
            char* end = nullptr;
            eventPort = std::strtoul(argv[i + 1], &end, 10);
            if (*end || eventPort == 0 || eventPort > 65535) {
                std::fprintf(stderr, "zem_demo_seed: --events takes a port, 1..65535\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: zem_demo_seed [--host H] [--port P]... [--events PORT]\n");
            return 2;
        }
    }
    if (!std::getenv("ZEM_REGISTRY_DIR")) {
        std::fprintf(stderr, "zem_demo_seed: set ZEM_REGISTRY_DIR to the demo's registry folder\n");
        return 2;
    }
    if (ports.empty())
        ports.push_back("9000");
    const char* password = std::getenv("ZEM_EVENT_RECEIVER_PASSWORD");
    SeedDemoSettings(host, ports, static_cast<unsigned>(eventPort), password ? password : "");
    for (const std::string& port : ports)
        std::printf("zem_demo_seed: group \"Demo\" with %s:%s\n", host.c_str(), port.c_str());
    return 0;
}
